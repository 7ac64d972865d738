// Glyphs of a Unifont .hex font, as the frame renderer reads them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/frame.h"

namespace host {

constexpr int GLYPH_ROWS = 16;

// Every glyph of the Basic Multilingual Plane that the file holds: 16 rows
// of 16 bits, leftmost pixel in bit 15 (a half-width glyph uses bits 15-8).
struct Font {
    std::string path;
    std::vector<uint16_t> rows; // GLYPH_ROWS per code point
    std::vector<uint8_t> width; // 0 (no glyph), 8 or 16 per code point
};

// The glyph of ch and its width (8 or 16); nullptr when the font lacks it.
const uint16_t* font_glyph(const Font& font, char32_t ch, int& width);

// Parses .hex text; the path only names the file in errors.
void parse_hex_font(const std::string& text, const std::string& path, Font& font);

} // namespace host
