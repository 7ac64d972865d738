// Glyphs of a Unifont .hex font, as the frame renderer reads them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/render/frame.h"

namespace host {

constexpr int GLYPH_ROWS = 16;

// Every glyph of the Basic Multilingual Plane that the file holds: 16 rows
// of 16 bits, leftmost pixel in bit 15 (a half-width glyph uses bits 15-8).
// Only the glyphs there take room: the screen's cut of the font is a tenth
// of the plane.
struct Font {
    std::string path;
    std::vector<uint16_t> glyph; // per code point: 0 (none), else 1 + its glyph's number
    std::vector<uint16_t> rows;  // GLYPH_ROWS per glyph
    std::vector<uint8_t> width;  // 8 or 16 per glyph
};

// The glyph of ch and its width (8 or 16); nullptr when the font lacks it.
const uint16_t* font_glyph(const Font& font, char32_t ch, int& width);

// Parses .hex text; the path only names the file in errors.
void parse_hex_font(const std::string& text, const std::string& path, Font& font);

// The compact form the build writes of the glyphs it cuts for the screen
// (tools/fontcut.cpp), a third smaller than .hex even compressed, which the
// web page downloads: "ZQF1"; a bit per BMP code point that has a glyph
// (bit c & 7 of byte c >> 3, 8192 bytes); a bit per code point that is 16
// wide; then each glyph in code order, 16 rows of one byte, or of two bytes
// high byte first when it is 16 wide.
constexpr char COMPACT_FONT_MAGIC[] = "ZQF1";
std::string compact_font(const Font& font, const std::vector<bool>& keep);
// Parses either form; throws std::runtime_error naming path when it is neither.
void parse_font(const std::string& bytes, const std::string& path, Font& font);
// Reads and parses the file, uncached (load_font() keeps what it read);
// throws std::runtime_error naming path when it cannot.
void read_font(const std::string& path, Font& font);

// The kanji (CJK ideographs): most of the glyphs; the program's own screens
// show none before its questions do.
bool is_kanji(char32_t ch);

} // namespace host
