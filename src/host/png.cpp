/*
 * Encodes 8-bit RGB pixels as a PNG in memory and can then put the result in a file. encode_png
 * checks the size and hands the raw pointers to encode, where libpng sends its output through
 * append and its failures through on_error. write_png calls write_whole_file only after the
 * encoding has succeeded, so an encoding error does not touch the path.
 */
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "host/output_file.h"
#include "host/png.h"

namespace host {

namespace {

void on_error(png_structp png, png_const_charp message) {
    auto* why = static_cast<const char* volatile*>(png_get_error_ptr(png));
    if (why) *why = message;
    // libpng requires that an error handler does not return; this jumps to the setjmp in encode.
    png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

void append(png_structp png, png_bytep data, size_t size) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), size);
}
void no_flush(png_structp) {}

// libpng reports failures by longjmp, so this part holds nothing with a
// destructor. Returns null on success, else what went wrong.
const char* encode(std::string* out, const uint8_t* rgb, int w, int h) {
    static const char* const NO_MEMORY = "out of memory";
    // Set by the error handler after setjmp, so volatile.
    const char* volatile why = nullptr;
    // The address of why becomes the error pointer that on_error reads back and fills.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, const_cast<const char**>(&why),
                                              on_error, on_warning);
    if (!png) return NO_MEMORY;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return NO_MEMORY;
    }
    // setjmp returns 0 when first called and non-zero when on_error jumps back. It has to stand
    // before the calls below, which may fail that way.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return why ? why : "PNG encoding failed";
    }
    png_set_write_fn(png, out, append, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, rgb + static_cast<size_t>(y) * static_cast<size_t>(w) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return nullptr;
}

} // namespace

bool encode_png(const std::vector<uint8_t>& rgb, int w, int h, std::string& out,
                std::string* error) {
    out.clear();
    // The signs are tested before the casts to size_t. A 2 x 2 image needs 2 * 2 * 3 = 12 bytes;
    // with fewer, encode would read past the end of rgb.
    if (w <= 0 || h <= 0 || rgb.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 3) {
        if (error) *error = "image size does not match its pixels";
        return false;
    }
    if (const char* why = encode(&out, rgb.data(), w, h)) {
        if (error) *error = why;
        return false;
    }
    return true;
}

bool write_png(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h,
               std::string* error) {
    std::string bytes, why;
    if (!encode_png(rgb, w, h, bytes, error)) return false;
    // The empty FileIds means that no file is protected as an input of the run.
    if (write_whole_file(path, bytes, FileIds{}, why)) return true;
    if (error) *error = why;
    return false;
}

} // namespace host
