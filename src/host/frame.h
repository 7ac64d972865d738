// The frame a person sees: the displayed graphics page through the palette,
// blank while the graphics display is off, with the text screen over it.
#pragma once
#ifdef ZOQ_GAME_CODE
#error "machine and host internals are outside the game's wall: use pc98/platform.h"
#endif
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc98/machine.h"

namespace host {

constexpr int FRAME_W = 640;
constexpr int FRAME_H = 400;

struct Font; // Unifont JP glyphs, 8 x 16 and 16 x 16

// Loads a .hex font; throws std::runtime_error naming the file when it fails.
const Font& load_font(const std::string& path);
std::string default_font_path(); // the Unifont JP file the build was configured with

// Renders the machine's frame as 8-bit RGB, FRAME_W * FRAME_H * 3 bytes.
void render_frame(const pc98::Machine& m, const Font& font, std::vector<uint8_t>& rgb);

// Writes 8-bit RGB as a PNG; false (and errno-style message) when it fails.
bool write_png(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h,
               std::string* error = nullptr);

} // namespace host
