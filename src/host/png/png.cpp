/*
 * Turns PNG bytes into pixels and pixels into PNG bytes through libpng, with strings in memory on
 * both sides. Reading goes from read_png_file to read_png_bytes, which checks signature and size
 * before it allocates pixels, then unpacks to palette numbers or to four bytes a pixel. The two
 * encoders describe their image in a Layout and hand it to encode, which appends to the caller's
 * string. A libpng error goes through on_png_error, which keeps the message and jumps back to the
 * setjmp of the running read or encode, where the libpng structs are freed.
 */
#include "host/png/png.h"
#include "host/png/png_encoder.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "host/io/output_file.h"
#include "host/words/words.h"
#include "pc98/host_file.h"
#include "pc98/machine.h"

namespace host {

namespace {

// libpng reads from and writes to memory: the file is read once and
// written whole.
struct Source {
    const std::string* bytes;
    size_t at;
};

void read_from(png_structp png, png_bytep data, size_t size) {
    auto* src = static_cast<Source*>(png_get_io_ptr(png));
    // Compared by subtraction, so a huge size cannot wrap the sum; at starts at 8 in a string of
    // at least 8 bytes and moves only after this check. png_error does not return, so the copy
    // below is reached only with enough bytes left.
    if (src->bytes->size() - src->at < size) png_error(png, "the file ends inside the image");
    std::memcpy(data, src->bytes->data() + src->at, size);
    src->at += size;
}

void append_to(png_structp png, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), size);
}
// Appending to a string leaves nothing to flush. Passing a function keeps libpng from using its
// own flush, which expects a FILE.
void no_flush(png_structp) {}

// Large enough for any picture or sprite strip; a header claiming more is
// refused before its pixels are allocated.
constexpr uint64_t MAX_PIXELS = 4u << 20;

// libpng requires that an error handler not return. The message is copied before the jump, because
// it may lie in a stack frame that the jump abandons.
void on_png_error(png_structp png, png_const_charp msg) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = msg;
    png_longjmp(png, 1);
}
// Replaces libpng's default handler, which prints warnings to stderr.
void on_png_warning(png_structp, png_const_charp) {}

} // namespace

bool read_png_file(const std::string& path, PngImage& out, std::string& error) {
    std::string bytes, why;
    if (!pc98::read_regular_file(path, pc98::DOS_MAX_FILE_BYTES, bytes, &why)) {
        error = path + ": " + why;
        return false;
    }
    return read_png_bytes(bytes, path, out, error);
}

bool read_png_bytes(const std::string& bytes, const std::string& path, PngImage& out,
                    std::string& error) {
    // The length test comes first, since png_sig_cmp reads eight bytes whatever the string holds.
    if (bytes.size() < 8 ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
        error = trf("%s: not a PNG file", {path});
        return false;
    }
    // Reading starts behind the signature already checked; png_set_sig_bytes below tells libpng
    // the same eight bytes are gone. The two must agree, or libpng looks for the first chunk in
    // the wrong place.
    Source src{&bytes, 8};
    std::string png_error;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &png_error, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = trf("%s: out of memory", {path});
        return false;
    }
    // Declared ahead of setjmp, so that a jump back does not pass over their construction and the
    // error return still destroys them.
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    // Errors from the libpng calls below come back here with a nonzero value. This must be set
    // before the first of them that can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": " + (png_error.empty() ? std::string(tr("broken PNG")) : png_error);
        return false;
    }
    png_set_read_fn(png, &src, read_from);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    int w = static_cast<int>(png_get_image_width(png, info));
    int h = static_cast<int>(png_get_image_height(png, info));
    int type = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    // Each side and the product have their own limit: 2048 x 2048 is exactly MAX_PIXELS and
    // passes, 8192 x 513 has allowed sides but too many pixels. The product is taken in 64 bits.
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192 ||
        static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > MAX_PIXELS) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = trf("%s: image size out of range", {path});
        return false;
    }
    // A failure before this point leaves out as the caller passed it; a later one can leave it
    // with size, palette or part of the pixels.
    out = PngImage{};
    out.width = w;
    out.height = h;
    out.indexed = type == PNG_COLOR_TYPE_PALETTE;
    if (out.indexed) {
        png_colorp pal = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &pal, &count);
        png_bytep trans = nullptr;
        int ntrans = 0;
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_get_tRNS(png, info, &trans, &ntrans, nullptr);
        // tRNS may be shorter than the palette, and entries past its end are opaque: with 16
        // colours and one tRNS byte, entry 0 takes that byte and entries 1 to 15 get 255.
        for (int i = 0; i < count; i++)
            out.palette.push_back({pal[i].red, pal[i].green, pal[i].blue,
                                   static_cast<uint8_t>(i < ntrans ? trans[i] : 255)});
        // Spreads 1, 2 and 4-bit numbers to a byte each, so that rows[y][x] below is one colour
        // number at every depth.
        if (depth < 8) png_set_packing(png);
    } else {
        // These steps bring the other colour types to 8-bit RGBA: 16-bit samples lose their low
        // byte, grey becomes RGB, small depths are scaled up, and a tRNS colour becomes alpha.
        // Where no alpha results, the filler supplies 255 as the fourth byte, which the copy loop
        // with its 4 * x relies on.
        if (depth == 16) png_set_strip_16(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        if (depth < 8) png_set_expand(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        if (!(type & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Must follow the transformations, since only then does png_get_rowbytes give the size of a
    // converted row: 2560 bytes for 640 RGBA pixels, 640 for palette numbers.
    png_read_update_info(png, info);
    size_t stride = png_get_rowbytes(png, info);
    pixels.resize(stride * static_cast<size_t>(h));
    // The pointers lead into pixels, which must not be resized from here on. They outlast the
    // libpng structs, so the rows can still be read after those are destroyed.
    for (int y = 0; y < h; y++) rows.push_back(pixels.data() + stride * static_cast<size_t>(y));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    out.rgba.resize(n);
    if (out.indexed) {
        out.index.resize(n);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint8_t i = rows[y][x];
                size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + x;
                // A depth can hold numbers that the palette lacks, such as 12 in a 4-bit image
                // with 10 colours. That refuses the image instead of reading past the palette.
                if (i >= out.palette.size()) {
                    error = trf("%s: pixel index outside the palette", {path});
                    return false;
                }
                out.index[at] = i;
                out.rgba[at] = out.palette[i];
            }
    } else {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint8_t* p = rows[y] + 4 * x;
                out.rgba[static_cast<size_t>(y) * static_cast<size_t>(w) + x] = {p[0], p[1], p[2],
                                                                                 p[3]};
            }
    }
    return true;
}

namespace {

// An image as libpng writes it: rows of `stride` bytes from `rows`.
struct Layout {
    // The initialisers in the encoders below rely on this field order. rows is borrowed, so the
    // caller's pixels must stay alive until encode returns.
    int width, height, depth, colour;
    size_t stride;
    const uint8_t* rows;
    std::vector<png_color> palette; // colour PNG_COLOR_TYPE_PALETTE only
    std::vector<png_byte> trans;    // empty when every entry is opaque
    int filters = 0;                // PNG_FILTER_* to choose among; 0: libpng's choice
    int level = -1;                 // zlib's compression level; -1: its default
};

// libpng reports failures by longjmp, so this part holds nothing with a
// destructor and nothing the caller computes lives across it.
bool encode(std::string* out, const Layout& img, std::string& png_error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &png_error, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        png_error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Bytes are appended, not assigned: out should arrive empty, and after a failure it keeps what
    // was written up to then.
    png_set_write_fn(png, out, append_to, no_flush);
    // Filter and level have to be set before the first row, when libpng sets up its row buffers
    // and zlib.
    if (img.filters != 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, img.filters);
    if (img.level >= 0) png_set_compression_level(png, img.level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.width),
                 static_cast<png_uint_32>(img.height), img.depth, img.colour, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette goes in before tRNS, whose entries refer to it; png_write_info then writes both
    // ahead of the image data.
    if (!img.palette.empty())
        png_set_PLTE(png, info, img.palette.data(), static_cast<int>(img.palette.size()));
    if (!img.trans.empty())
        png_set_tRNS(png, info, img.trans.data(), static_cast<int>(img.trans.size()), nullptr);
    png_write_info(png, info);
    for (int y = 0; y < img.height; y++)
        png_write_row(png, img.rows + img.stride * static_cast<size_t>(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool encode_rgb_png(const std::vector<uint8_t>& rgb, int w, int h, std::string& out,
                    std::string* error) {
    // A frame is written at every snapshot. Trying each filter on each row
    // is most of libpng's time on it, and the screen's flat colours pack
    // about as well unfiltered.
    const Layout img{w,          h,  8,  PNG_COLOR_TYPE_RGB, static_cast<size_t>(w) * 3,
                     rgb.data(), {}, {}, PNG_FILTER_NONE};
    std::string png_error;
    if (encode(&out, img, png_error)) return true;
    if (error) *error = png_error.empty() ? "PNG encoding failed" : png_error;
    return false;
}

bool encode_packed_png(const PackedImage& packed, std::string& out, std::string* error) {
    Layout img{packed.width,  packed.height,      packed.depth, PNG_COLOR_TYPE_PALETTE,
               packed.stride, packed.rows.data(), {},           {}};
    // Colour numbers of flat areas: unfiltered rows pack best (and fastest).
    img.filters = PNG_FILTER_NONE;
    img.level = packed.level;
    bool any_trans = false;
    for (const Rgba& c : packed.palette) {
        img.palette.push_back({c.r, c.g, c.b});
        img.trans.push_back(c.a);
        any_trans = any_trans || c.a != 255;
    }
    // With every alpha at 255 the list is emptied and encode writes no tRNS chunk. A single other
    // alpha keeps the list whole, one byte for each colour.
    if (!any_trans) img.trans.clear();
    std::string png_error;
    if (encode(&out, img, png_error)) return true;
    if (error) *error = png_error.empty() ? std::string(tr("cannot write PNG")) : png_error;
    return false;
}

bool write_png_indexed(const std::string& path, int width, int height,
                       const std::vector<uint8_t>& index, const std::vector<Rgba>& palette,
                       std::string& error, const std::vector<std::string>& inputs) {
    // The file is built in memory first, so a refused size or colour number returns before path is
    // touched.
    std::string bytes, why;
    if (!encode_png_indexed(width, height, index, palette, bytes, &why)) {
        error = path + ": " + why;
        return false;
    }
    FileIds reads;
    for (const std::string& in : inputs) reads.add(in);
    if (write_whole_file(path, bytes, reads, why)) return true;
    error = path + ": " + why;
    return false;
}

} // namespace host
