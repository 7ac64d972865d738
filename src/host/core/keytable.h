// Host keys to PC-98 key positions, by USB HID usage so the host's keyboard
// layout does not matter: a key lands where it stands on the PC-98 board.
// The one table of the window, the web page and any later host.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/setup/bindings.h"

namespace host {

// The PC-98 keys a host key presses, none for a key the table does not hold.
// Some letters press a keypad key too, so the second player can answer and
// steer the menu without a keypad: M , . are keypad 1 2 3 and I J K L keypad
// 8 4 2 6.
KeyList pc98_keys_for(uint16_t hid_usage);

// A browser's KeyboardEvent.code ("KeyZ", "Numpad1", "Enter") as its HID
// usage; nothing for a code the table does not hold.
std::optional<uint16_t> key_usage_by_code(std::string_view code);

// Keys the hosts keep for themselves; the program never sees them.
constexpr uint16_t HID_RETURN = 0x28;
constexpr uint16_t HID_F11 = 0x44;
constexpr uint16_t HID_F12 = 0x45;
constexpr uint16_t HID_KP_ENTER = 0x58;
constexpr uint16_t HID_PAUSE = 0x48;

} // namespace host
