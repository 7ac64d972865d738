// The frame as the browser's canvas takes it: RGB with an opaque alpha.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

inline void to_rgba(const std::vector<uint8_t>& rgb, std::vector<uint8_t>& rgba) {
    rgba.resize(rgb.size() / 3 * 4);
    for (size_t i = 0, o = 0; i < rgb.size(); i += 3, o += 4) {
        rgba[o] = rgb[i];
        rgba[o + 1] = rgb[i + 1];
        rgba[o + 2] = rgb[i + 2];
        rgba[o + 3] = 255;
    }
}

} // namespace host
