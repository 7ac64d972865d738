// The keys page a host shows over its picture (F1 in the window): the keys
// of the current setup, from the key table, the settings' rebinds, the
// window's own keys and the pads plugged in.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/setup/bindings.h"

namespace host {

// How the host labels a key, by HID usage ("Z", "Keypad 1", "Return").
using KeyNamer = std::function<std::string(uint16_t)>;

// The page's lines, at most 80 columns and 25 lines (the frame's cells).
std::vector<std::string> help_lines(const std::vector<std::pair<uint16_t, KeyList>>& bound,
                                    const PadMap& pads, const std::array<bool, PADS>& plugged,
                                    const KeyNamer& name);

} // namespace host
