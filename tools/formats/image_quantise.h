// From PNG colours to the machine's 16 colour numbers and 4-bit palette.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics.h"
#include "host/png/png.h"

namespace host {

// 8-bit component to the nearest 4-bit level, and back as the screen shows it.
inline uint8_t to_level(uint8_t v) {
    return static_cast<uint8_t>((v + 8) / 17);
}
inline uint8_t from_level(uint8_t v) {
    return static_cast<uint8_t>(17 * v);
}

// Without changing any colour beyond the 4-bit rounding: a palette PNG of at
// most 16 entries keeps its indices; otherwise the distinct colours are
// numbered in order of first appearance. False when there are more than 16.
bool map_exact(const PngImage& img, std::vector<uint8_t>& index, Palette16& palette,
               std::string& error);

// Median cut to 16 colours, then each pixel to the nearest one, with
// Floyd-Steinberg error diffusion when dither is set.
void quantise(const PngImage& img, bool dither, std::vector<uint8_t>& index, Palette16& palette);

// The colour number in palette nearest to c, searched from first to 15.
uint8_t nearest_colour(const Palette16& palette, int r, int g, int b, int first = 0);

} // namespace host
