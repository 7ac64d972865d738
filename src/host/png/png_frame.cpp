// The frame as a PNG, whichever encoder the build has.
#include <algorithm>

#include "host/io/output_file.h"
#include "host/png/png.h"
#include "host/png/png_encoder.h"

namespace host {

// Checks the frame for either encoder, which take the size on trust. A 640 x 400 frame must have
// exactly 768000 bytes; the product is formed as size_t after the sign tests, so a negative side
// is not converted.
bool encode_png(const std::vector<uint8_t>& rgb, int w, int h, std::string& out,
                std::string* error) {
    // The libpng encoder appends to out, so old contents would end up in front of the signature.
    out.clear();
    if (w <= 0 || h <= 0 || rgb.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 3) {
        if (error) *error = "image size does not match its pixels";
        return false;
    }
    return encode_rgb_png(rgb, w, h, out, error);
}

bool encode_png_indexed(int width, int height, const std::vector<uint8_t>& index,
                        const std::vector<Rgba>& palette, std::string& out, std::string* error,
                        int level) {
    out.clear();
    // A colour number is one byte, hence at most 256 palette entries, and an empty palette has no
    // valid number.
    if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256 ||
        index.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        if (error) *error = "image size does not match its pixels";
        return false;
    }
    PackedImage img;
    img.width = width;
    img.height = height;
    img.depth = palette.size() <= 16 ? 4 : 8;
    // An odd width rounds up to a whole byte: 5 pixels at 4 bits take 3 bytes.
    img.stride = img.depth == 4 ? static_cast<size_t>(width + 1) / 2 : static_cast<size_t>(width);
    img.rows.assign(img.stride * static_cast<size_t>(height), 0);
    img.palette = palette;
    img.level = level;
    // Collected from the unpacked numbers, because packing drops the high bits: 18 would be stored
    // as 2 and pass for a valid colour. The test after the loop catches it.
    uint8_t top = 0; // the highest colour number
    for (int y = 0; y < height; y++) {
        const uint8_t* from = index.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        uint8_t* row = img.rows.data() + img.stride * static_cast<size_t>(y);
        if (img.depth == 8) {
            for (int x = 0; x < width; x++) top = std::max(top, row[x] = from[x]);
            continue;
        }
        for (int x = 0; x + 1 < width; x += 2) {
            top = std::max({top, from[x], from[x + 1]});
            // The left pixel takes the high nibble: 3 and 10 become 0x3A.
            row[x / 2] = static_cast<uint8_t>(from[x] << 4 | (from[x + 1] & 0x0F));
        }
        // The last pixel of an odd row has no partner; it goes in the high nibble and the low one
        // stays 0.
        if (width % 2) {
            top = std::max(top, from[width - 1]);
            row[width / 2] = static_cast<uint8_t>(from[width - 1] << 4);
        }
    }
    if (top >= palette.size()) {
        if (error) *error = "pixel index outside the palette";
        return false;
    }
    return encode_packed_png(img, out, error);
}

bool write_png(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h,
               std::string* error) {
    std::string bytes, why;
    if (!encode_png(rgb, w, h, bytes, error)) return false;
    if (write_whole_file(path, bytes, FileIds{}, why)) return true;
    if (error) *error = why;
    return false;
}

} // namespace host
