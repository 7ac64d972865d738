// The game's two picture formats as the content tools see them. The game
// itself reads them (src/graphics: load_picture, load_sprite_sheet); the
// tools read through the same code on a machine of their own, and write
// them here.
//
// PictureFile ("zoq1.pc", "zoq2.pc"), 128050 bytes:
//   "PC"; 48 palette characters, green, red, blue for colours 0..15, each
//   one of '0'..'9' 'a'..'f' (upper case is not a digit); then the blue,
//   red, green and intensity planes, 32000 bytes each: 400 rows of 80
//   bytes, leftmost pixel in bit 7. Colour = blue + 2 red + 4 green + 8 I.
//
// SpriteSheetFile ("zoq.ep"), text without line breaks:
//   "EP"; 48 palette characters as above; a two-character count (first
//   '1' = 16, second a lower-case hex digit; at most 7 are used); then per
//   sprite 32 rows of 32 cells, '0'..'9' 'A'..'F' a colour, 'N' not painted.
//   A cell is a 2 x 2 pixel square of the 64 x 64 sprite; colour 0 and 'N'
//   are both transparent when the sprite is drawn.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics.h"

namespace host {

constexpr int PICTURE_W = 640;
constexpr int PICTURE_H = 400;
constexpr size_t PICTURE_FILE_BYTES = 128050;

struct Picture {
    std::vector<uint8_t> pixels; // PICTURE_W * PICTURE_H colour numbers
    Palette16 palette{};
};

using SpriteCells = std::array<uint8_t, 32 * 32>; // 0..15, or TRANSPARENT_CELL

struct SpriteSheet {
    Palette16 palette{};
    std::vector<SpriteCells> sprites; // at most MAX_SPRITES
};

// A built sprite as it stands in sprite_table: colour numbers, with the
// transparent pixels (mask bit 1) as -1.
using SpritePixels = std::array<int8_t, 64 * 64>;

std::vector<uint8_t> encode_picture(const Picture& p);
std::string encode_sprite_sheet(const SpriteSheet& s);
// Whole or not at all, never over one of the files the tool read (inputs).
bool write_file(const std::string& path, const void* data, size_t size, std::string& error,
                const std::vector<std::string>& inputs = {});

// Reads through the game's load_picture on a fresh machine; false with a
// message for a file the game would not show as the author meant (missing,
// wrong signature, short, a palette character that is not a digit).
bool read_picture(const std::string& path, Picture& out, std::string& error);
// Reads through load_sprite_sheet; out.sprites are the filled slots, and
// palette is what the sheet put into the palette registers.
bool read_sprite_sheet(const std::string& path, Palette16& palette,
                       std::vector<SpritePixels>& sprites, std::string& error);
// The same on bytes already read; path names them to the machine and in errors.
bool read_picture_bytes(const std::string& data, const std::string& path, Picture& out,
                        std::string& error);
bool read_sprite_sheet_bytes(const std::string& data, const std::string& path, Palette16& palette,
                             std::vector<SpritePixels>& sprites, std::string& error);

} // namespace host
