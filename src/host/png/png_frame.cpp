// The frame as a PNG, whichever encoder the build has.
#include "host/io/output_file.h"
#include "host/png/png.h"
#include "host/png/png_encoder.h"

namespace host {

bool encode_png(const std::vector<uint8_t>& rgb, int w, int h, std::string& out,
                std::string* error) {
    out.clear();
    // The sign test comes first because a negative int cast to size_t would turn into a huge
    // count. The casts keep the product out of int arithmetic, where a large frame would overflow;
    // a 2 by 2 frame needs exactly 12 bytes.
    if (w <= 0 || h <= 0 || rgb.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 3) {
        if (error) *error = "image size does not match its pixels";
        return false;
    }
    return encode_rgb_png(rgb, w, h, out, error);
}

bool write_png(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h,
               std::string* error) {
    std::string bytes, why;
    // encode_png reports through error directly, so why carries just the reason of a failed file
    // write.
    if (!encode_png(rgb, w, h, bytes, error)) return false;
    if (write_whole_file(path, bytes, FileIds{}, why)) return true;
    if (error) *error = why;
    return false;
}

} // namespace host
