// The encoders that each build's PNG library gives: libpng's (png.cpp), or
// stored blocks where there is no zlib (png_stored.cpp), of a frame (8-bit
// RGB whose size is checked) and of packed colour numbers with their
// palette. png_frame.cpp puts the rest around them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/png/png.h"

namespace host {

// Rows of `stride` bytes of colour numbers, `depth` (4 or 8) bits each,
// high nibble first.
struct PackedImage {
    int width = 0, height = 0, depth = 8;
    size_t stride = 0;
    std::vector<uint8_t> rows;
    std::vector<Rgba> palette;
    int level = -1; // zlib's compression level; -1 its default
};
bool encode_packed_png(const PackedImage& img, std::string& out, std::string* error);

bool encode_rgb_png(const std::vector<uint8_t>& rgb, int w, int h, std::string& out,
                    std::string* error);

} // namespace host
