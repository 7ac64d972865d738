// The frame a person sees: the displayed graphics page through the palette,
// blank while the graphics display is off, with the text screen over it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc98/machine.h"

namespace host {

constexpr int FRAME_W = 640;
constexpr int FRAME_H = 400;

struct Font; // Unifont JP glyphs, 8 x 16 and 16 x 16

// Loads a .hex font; throws std::runtime_error naming the file when it fails.
const Font& load_font(const std::string& path);
// Loads it ahead, so that a --font that will not do is refused before the
// machine starts: false with the reason.
bool preload_font(const std::string& path, std::string& why);
std::string default_font_path(); // the build's cut of Unifont JP, or the whole configured file

// Renders the machine's frame as 8-bit RGB, FRAME_W * FRAME_H * 3 bytes.
void render_frame(const pc98::Machine& m, const Font& font, std::vector<uint8_t>& rgb);

// The frame as colour numbers, FRAME_W * FRAME_H bytes: 0-15 the graphics
// palette's, FRAME_TEXT_COLOURS + 0-7 the text's (its green, red and blue
// bits; + 0 the black where neither draws), with the RGB of each.
constexpr int FRAME_TEXT_COLOURS = 16;
constexpr int FRAME_COLOURS = FRAME_TEXT_COLOURS + 8;
using FramePalette = std::array<std::array<uint8_t, 3>, FRAME_COLOURS>;
void render_frame_indexed(const pc98::Machine& m, const Font& font, std::vector<uint8_t>& index,
                          FramePalette& palette);
// Whether any cell of the text screen draws: a frame without text needs no font.
bool frame_has_text(const pc98::Machine& m);

// Text a host shows over a rendered frame (UTF-8, a line to a row of 8 x 16
// cells): the frame dimmed to an eighth, the text in white. The machine's
// own screen is not touched.
void draw_text_over(std::vector<uint8_t>& rgb, const Font& font,
                    const std::vector<std::string>& lines);

// A note a host shows for a moment over the top left corner of a rendered
// frame (the volume, the pause): white text on a black box. The machine's
// own screen is not touched.
void draw_note_over(std::vector<uint8_t>& rgb, const Font& font, std::string_view text);

} // namespace host
