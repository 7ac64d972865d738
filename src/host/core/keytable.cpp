/*
 * Translates between three ways of naming a key: the HID usage, the browser's code string and the
 * PC-98 scan codes it presses. The lookups scan one constant table from the top and stop at the
 * first match, so they share no changing state and can be called in any order. A second table
 * holds the keys the window acts on itself. The two overlap, F1 and Return being in both, so a
 * caller has to ask window_key() before it passes a key on to the machine.
 */
#include "host/core/keytable.h"

#include "host/words/words.h"

#include "hardware.h"

namespace host {

namespace {

using namespace pc98; // the scan codes

// One host key. A usage may stand in one row only, since the lookups stop at the first hit, but
// several rows may press the same PC-98 key: Enter and NumpadEnter both give SCAN_RETURN, and both
// Shift keys give SCAN_SHIFT.
struct Entry {
    uint16_t usage;        // HID Usage Tables, keyboard page 07h
    std::string_view code; // KeyboardEvent.code of the same key
    uint8_t pc98;
    uint8_t second; // a second PC-98 key, NONE for none
};

// Marks an unused second key, so it must stay different from every scan code put in that column.
constexpr uint8_t NONE = 0xFF;

// The JIS board of the PC-98 puts @ [ after P and : ] after ;, where a US
// board has [ ] and ' \. PageUp scrolls the text back, which is ROLL DOWN on
// the PC-98; PageDown is ROLL UP. End stands for HELP, Scroll Lock for STOP
// and PrintScreen for COPY. F11, F12 and Pause belong to the host.
constexpr Entry TABLE[] = {
    {0x04, "KeyA", SCAN_A, NONE},
    {0x05, "KeyB", SCAN_B, NONE},
    {0x06, "KeyC", SCAN_C, NONE},
    {0x07, "KeyD", SCAN_D, NONE},
    {0x08, "KeyE", SCAN_E, NONE},
    {0x09, "KeyF", SCAN_F, NONE},
    {0x0A, "KeyG", SCAN_G, NONE},
    {0x0B, "KeyH", SCAN_H, NONE},
    {0x0C, "KeyI", SCAN_I, SCAN_KP8},
    {0x0D, "KeyJ", SCAN_J, SCAN_KP4},
    {0x0E, "KeyK", SCAN_K, SCAN_KP2},
    {0x0F, "KeyL", SCAN_L, SCAN_KP6},
    {0x10, "KeyM", SCAN_M, SCAN_KP1},
    {0x11, "KeyN", SCAN_N, NONE},
    {0x12, "KeyO", SCAN_O, NONE},
    {0x13, "KeyP", SCAN_P, NONE},
    {0x14, "KeyQ", SCAN_Q, NONE},
    {0x15, "KeyR", SCAN_R, NONE},
    {0x16, "KeyS", SCAN_S, NONE},
    {0x17, "KeyT", SCAN_T, NONE},
    {0x18, "KeyU", SCAN_U, NONE},
    {0x19, "KeyV", SCAN_V, NONE},
    {0x1A, "KeyW", SCAN_W, NONE},
    {0x1B, "KeyX", SCAN_X, NONE},
    {0x1C, "KeyY", SCAN_Y, NONE},
    {0x1D, "KeyZ", SCAN_Z, NONE},
    {0x1E, "Digit1", SCAN_1, NONE},
    {0x1F, "Digit2", SCAN_2, NONE},
    {0x20, "Digit3", SCAN_3, NONE},
    {0x21, "Digit4", SCAN_4, NONE},
    {0x22, "Digit5", SCAN_5, NONE},
    {0x23, "Digit6", SCAN_6, NONE},
    {0x24, "Digit7", SCAN_7, NONE},
    {0x25, "Digit8", SCAN_8, NONE},
    {0x26, "Digit9", SCAN_9, NONE},
    {0x27, "Digit0", SCAN_0, NONE},
    {0x28, "Enter", SCAN_RETURN, NONE},
    {0x29, "Escape", SCAN_ESC, NONE},
    {0x2A, "Backspace", SCAN_BS, NONE},
    {0x2B, "Tab", SCAN_TAB, NONE},
    {0x2C, "Space", SCAN_SPACE, NONE},
    {0x2D, "Minus", SCAN_MINUS, NONE},
    {0x2E, "Equal", SCAN_CARET, NONE},
    {0x2F, "BracketLeft", SCAN_AT, NONE},
    {0x30, "BracketRight", SCAN_LBRACKET, NONE},
    {0x31, "Backslash", SCAN_RBRACKET, NONE},
    {0x32, "", SCAN_RBRACKET, NONE}, // non-US # ~: a browser says Backslash
    {0x33, "Semicolon", SCAN_SEMICOLON, NONE},
    {0x34, "Quote", SCAN_COLON, NONE},
    {0x36, "Comma", SCAN_COMMA, SCAN_KP2},
    {0x37, "Period", SCAN_PERIOD, SCAN_KP3},
    {0x38, "Slash", SCAN_SLASH, NONE},
    {0x39, "CapsLock", SCAN_CAPS, NONE},
    {0x3A, "F1", SCAN_F1, NONE},
    {0x3B, "F2", SCAN_F2, NONE},
    {0x3C, "F3", SCAN_F3, NONE},
    {0x3D, "F4", SCAN_F4, NONE},
    {0x3E, "F5", SCAN_F5, NONE},
    {0x3F, "F6", SCAN_F6, NONE},
    {0x40, "F7", SCAN_F7, NONE},
    {0x41, "F8", SCAN_F8, NONE},
    {0x42, "F9", SCAN_F9, NONE},
    {0x43, "F10", SCAN_F10, NONE},
    {0x46, "PrintScreen", SCAN_COPY, NONE},
    {0x47, "ScrollLock", SCAN_STOP, NONE},
    {0x49, "Insert", SCAN_INS, NONE},
    {0x4A, "Home", SCAN_HOME, NONE},
    {0x4B, "PageUp", SCAN_ROLLDOWN, NONE},
    {0x4C, "Delete", SCAN_DEL, NONE},
    {0x4D, "End", SCAN_HELP, NONE},
    {0x4E, "PageDown", SCAN_ROLLUP, NONE},
    {0x4F, "ArrowRight", SCAN_RIGHT, NONE},
    {0x50, "ArrowLeft", SCAN_LEFT, NONE},
    {0x51, "ArrowDown", SCAN_DOWN, NONE},
    {0x52, "ArrowUp", SCAN_UP, NONE},
    {0x54, "NumpadDivide", SCAN_KPSLASH, NONE},
    {0x55, "NumpadMultiply", SCAN_KPSTAR, NONE},
    {0x56, "NumpadSubtract", SCAN_KPMINUS, NONE},
    {0x57, "NumpadAdd", SCAN_KPPLUS, NONE},
    {0x58, "NumpadEnter", SCAN_RETURN, NONE},
    {0x59, "Numpad1", SCAN_KP1, NONE},
    {0x5A, "Numpad2", SCAN_KP2, NONE},
    {0x5B, "Numpad3", SCAN_KP3, NONE},
    {0x5C, "Numpad4", SCAN_KP4, NONE},
    {0x5D, "Numpad5", SCAN_KP5, NONE},
    {0x5E, "Numpad6", SCAN_KP6, NONE},
    {0x5F, "Numpad7", SCAN_KP7, NONE},
    {0x60, "Numpad8", SCAN_KP8, NONE},
    {0x61, "Numpad9", SCAN_KP9, NONE},
    {0x62, "Numpad0", SCAN_KP0, NONE},
    {0x63, "NumpadDecimal", SCAN_KPPERIOD, NONE},
    {0x67, "NumpadEqual", SCAN_KPEQUAL, NONE},
    {0x68, "F13", SCAN_VF1, NONE},
    {0x69, "F14", SCAN_VF2, NONE},
    {0x6A, "F15", SCAN_VF3, NONE},
    {0x85, "NumpadComma", SCAN_KPCOMMA, NONE},
    {0x87, "IntlRo", SCAN_RO, NONE},
    {0x88, "KanaMode", SCAN_KANA, NONE},
    {0x89, "IntlYen", SCAN_YEN, NONE},
    {0x8A, "Convert", SCAN_XFER, NONE},
    {0x8B, "NonConvert", SCAN_NFER, NONE},
    {0xE0, "ControlLeft", SCAN_CTRL, NONE},
    {0xE1, "ShiftLeft", SCAN_SHIFT, NONE},
    {0xE2, "AltLeft", SCAN_GRPH, NONE},
    {0xE4, "ControlRight", SCAN_CTRL, NONE},
    {0xE5, "ShiftRight", SCAN_SHIFT, NONE},
    {0xE6, "AltRight", SCAN_GRPH, NONE},
};

} // namespace

// The first key of the row comes first in the list, the second one after it if there is one. Usage
// 0x10 (KeyM) gives SCAN_M and SCAN_KP1 with a count of 2, 0x04 (KeyA) gives SCAN_A alone, and
// 0x44 (F11), which has no row, gives an empty list.
KeyList pc98_keys_for(uint16_t hid_usage) {
    KeyList t;
    for (const Entry& e : TABLE) {
        if (e.usage != hid_usage) continue;
        // The count doubles as the index of the next free slot, so a fresh KeyList has to start at
        // 0 and have room for two codes.
        t.scan[t.count++] = e.pc98;
        if (e.second != NONE) t.scan[t.count++] = e.second;
        break;
    }
    return t;
}

// The view points at a string literal of the table, so it stays valid for the whole run. An empty
// result does not prove that the key is unknown: usage 0x32 has a row, but no code of its own.
std::string_view key_code_of(uint16_t hid_usage) {
    for (const Entry& e : TABLE)
        if (e.usage == hid_usage) return e.code;
    return {};
}

// The order here is the order of the help page, which prints an action once, at its first entry
// and with that entry's label. Entries with the same action should therefore carry the same label.
// An entry without Shift or Alt also takes its key off the page's list of game keys.
const std::array<HostKey, 10> HOST_KEYS = {{
    // cells: 23 after "window: "
    {HID_F1, false, false, WindowKey::help, words_id("these keys")},
    // cells: 23 after "window: "
    {HID_SLASH, true, false, WindowKey::help, words_id("these keys")},
    // cells: 23 after "window: "
    {HID_F11, false, false, WindowKey::fullscreen, words_id("full screen")},
    // cells: 23 after "window: "
    {HID_RETURN, false, true, WindowKey::fullscreen, words_id("full screen")},
    // cells: 23 after "window: "
    {HID_F12, false, false, WindowKey::screenshot, words_id("screenshot")},
    // cells: 23 after "window: "
    {HID_PAUSE, false, false, WindowKey::pause, words_id("pause")},
    // cells: 23 after "window: "
    {HID_F8, false, false, WindowKey::mute, words_id("sound off, on")},
    // cells: 23 after "window: "
    {HID_F9, false, false, WindowKey::volume_down, words_id("volume down")},
    // cells: 23 after "window: "
    {HID_F10, false, false, WindowKey::volume_up, words_id("volume up")},
    // cells: 23 after "window: "
    {HID_KP_ENTER, false, true, WindowKey::fullscreen, words_id("full screen")},
}};

// A modifier is required where the entry asks for it and ignored where it does not. Slash (0x38)
// gives help with Shift and none without it, while F1 gives help even with Alt held. Because extra
// modifiers are let through, a plain entry placed before a modified one for the same key would
// hide it.
WindowKey window_key(uint16_t hid_usage, bool shift, bool alt) {
    for (const HostKey& k : HOST_KEYS)
        if (k.usage == hid_usage && (shift || !k.shift) && (alt || !k.alt)) return k.what;
    return WindowKey::none;
}

std::optional<uint16_t> key_usage_by_code(std::string_view code) {
    // Without this test an empty code would match the row for 0x32, which has none, and a key the
    // browser could not name would be taken for that one.
    if (code.empty()) return std::nullopt;
    for (const Entry& e : TABLE)
        if (e.code == code) return e.usage;
    return std::nullopt;
}

} // namespace host
