// The keys page a host shows over its picture (F1 in the window): the keys
// of the current setup, from the key table, the settings' rebinds, the
// window's own keys and the pads plugged in.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/setup/bindings.h"
#include "host/words/words.h"

namespace host {

// The page's title line.
// cells: 80
constexpr std::string_view HELP_TITLE = words_id("Keys (any key goes back to the game)");

// The PC-98 keys the program senses, and what it does with them: one row of
// the page each.
struct HelpRow {
    std::string_view what;
    std::array<uint8_t, 2> scan; // what the program takes for it; a second of 0xFF: none
};
constexpr uint8_t HELP_NO_SECOND = 0xFF;
extern const std::array<HelpRow, 12> HELP_ROWS;

// How the host labels a key, by HID usage ("Z", "Keypad 1", "Return").
using KeyNamer = std::function<std::string(uint16_t)>;

// The page's lines, at most 80 columns and 25 lines (the frame's cells).
std::vector<std::string> help_lines(const std::vector<std::pair<uint16_t, KeyList>>& bound,
                                    const PadMap& pads, const std::array<bool, PADS>& plugged,
                                    const KeyNamer& name);

} // namespace host
