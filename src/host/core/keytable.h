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

// The KeyboardEvent.code of a key the table holds ("KeyZ"), else "".
std::string_view key_code_of(uint16_t hid_usage);

// Keys the hosts keep for themselves; the program never sees them.
constexpr uint16_t HID_RETURN = 0x28;
constexpr uint16_t HID_ESCAPE = 0x29;
constexpr uint16_t HID_SLASH = 0x38;
constexpr uint16_t HID_F1 = 0x3A;
constexpr uint16_t HID_F8 = 0x41;
constexpr uint16_t HID_F9 = 0x42;
constexpr uint16_t HID_F10 = 0x43;
constexpr uint16_t HID_F11 = 0x44;
constexpr uint16_t HID_F12 = 0x45;
constexpr uint16_t HID_KP_ENTER = 0x58;
constexpr uint16_t HID_PAUSE = 0x48;

enum class WindowKey : uint8_t {
    none,
    help,
    fullscreen,
    screenshot,
    pause,
    mute,
    volume_down,
    volume_up,
};
// A window key: a host key, alone or with Shift or Alt held.
struct HostKey {
    uint16_t usage;
    bool shift, alt;
    WindowKey what;
    std::string_view label; // what the help says it does
};
// F1 (and ?) the keys, F11 (and Alt+Return) full screen, F12 a screenshot,
// Pause, F8 the sound on and off, F9 and F10 the volume. The program senses
// none of the PC-98 keys F1, F8, F9, F10 and / stand for.
extern const std::array<HostKey, 10> HOST_KEYS;
// What a key pressed with these modifiers does for the window; none for a
// key of the machine's.
WindowKey window_key(uint16_t hid_usage, bool shift, bool alt);

} // namespace host
