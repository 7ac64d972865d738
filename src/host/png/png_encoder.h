// The encoder of a frame (8-bit RGB whose size is checked) that each build's
// PNG library gives: libpng's (png.cpp), or stored blocks where there is no
// zlib (png_stored.cpp). png_frame.cpp puts the rest around it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

bool encode_rgb_png(const std::vector<uint8_t>& rgb, int w, int h, std::string& out,
                    std::string* error);

} // namespace host
