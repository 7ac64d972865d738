#include "host/core/keytable.h"

#include "pc98/scancodes.h"

namespace host {

namespace {

using pc98::scan_code;

struct Entry {
    uint16_t usage;        // HID Usage Tables, keyboard page 07h
    std::string_view code; // KeyboardEvent.code of the same key
    uint8_t pc98;
    uint8_t second; // a second PC-98 key, NONE for none
};

constexpr uint8_t NONE = 0xFF;

// The JIS board of the PC-98 puts @ [ after P and : ] after ;, where a US
// board has [ ] and ' \. PageUp scrolls the text back, which is ROLL DOWN on
// the PC-98; PageDown is ROLL UP. End stands for HELP, Scroll Lock for STOP
// and PrintScreen for COPY. F11, F12 and Pause belong to the host.
constexpr Entry TABLE[] = {
    {0x04, "KeyA", scan_code("A"), NONE},
    {0x05, "KeyB", scan_code("B"), NONE},
    {0x06, "KeyC", scan_code("C"), NONE},
    {0x07, "KeyD", scan_code("D"), NONE},
    {0x08, "KeyE", scan_code("E"), NONE},
    {0x09, "KeyF", scan_code("F"), NONE},
    {0x0A, "KeyG", scan_code("G"), NONE},
    {0x0B, "KeyH", scan_code("H"), NONE},
    {0x0C, "KeyI", scan_code("I"), scan_code("KP8")},
    {0x0D, "KeyJ", scan_code("J"), scan_code("KP4")},
    {0x0E, "KeyK", scan_code("K"), scan_code("KP2")},
    {0x0F, "KeyL", scan_code("L"), scan_code("KP6")},
    {0x10, "KeyM", scan_code("M"), scan_code("KP1")},
    {0x11, "KeyN", scan_code("N"), NONE},
    {0x12, "KeyO", scan_code("O"), NONE},
    {0x13, "KeyP", scan_code("P"), NONE},
    {0x14, "KeyQ", scan_code("Q"), NONE},
    {0x15, "KeyR", scan_code("R"), NONE},
    {0x16, "KeyS", scan_code("S"), NONE},
    {0x17, "KeyT", scan_code("T"), NONE},
    {0x18, "KeyU", scan_code("U"), NONE},
    {0x19, "KeyV", scan_code("V"), NONE},
    {0x1A, "KeyW", scan_code("W"), NONE},
    {0x1B, "KeyX", scan_code("X"), NONE},
    {0x1C, "KeyY", scan_code("Y"), NONE},
    {0x1D, "KeyZ", scan_code("Z"), NONE},
    {0x1E, "Digit1", scan_code("1"), NONE},
    {0x1F, "Digit2", scan_code("2"), NONE},
    {0x20, "Digit3", scan_code("3"), NONE},
    {0x21, "Digit4", scan_code("4"), NONE},
    {0x22, "Digit5", scan_code("5"), NONE},
    {0x23, "Digit6", scan_code("6"), NONE},
    {0x24, "Digit7", scan_code("7"), NONE},
    {0x25, "Digit8", scan_code("8"), NONE},
    {0x26, "Digit9", scan_code("9"), NONE},
    {0x27, "Digit0", scan_code("0"), NONE},
    {0x28, "Enter", scan_code("RETURN"), NONE},
    {0x29, "Escape", scan_code("ESC"), NONE},
    {0x2A, "Backspace", scan_code("BS"), NONE},
    {0x2B, "Tab", scan_code("TAB"), NONE},
    {0x2C, "Space", scan_code("SPACE"), NONE},
    {0x2D, "Minus", scan_code("MINUS"), NONE},
    {0x2E, "Equal", scan_code("CARET"), NONE},
    {0x2F, "BracketLeft", scan_code("AT"), NONE},
    {0x30, "BracketRight", scan_code("LBRACKET"), NONE},
    {0x31, "Backslash", scan_code("RBRACKET"), NONE},
    {0x32, "", scan_code("RBRACKET"), NONE}, // non-US # ~: a browser says Backslash
    {0x33, "Semicolon", scan_code("SEMICOLON"), NONE},
    {0x34, "Quote", scan_code("COLON"), NONE},
    {0x36, "Comma", scan_code("COMMA"), scan_code("KP2")},
    {0x37, "Period", scan_code("PERIOD"), scan_code("KP3")},
    {0x38, "Slash", scan_code("SLASH"), NONE},
    {0x39, "CapsLock", scan_code("CAPS"), NONE},
    {0x3A, "F1", scan_code("F1"), NONE},
    {0x3B, "F2", scan_code("F2"), NONE},
    {0x3C, "F3", scan_code("F3"), NONE},
    {0x3D, "F4", scan_code("F4"), NONE},
    {0x3E, "F5", scan_code("F5"), NONE},
    {0x3F, "F6", scan_code("F6"), NONE},
    {0x40, "F7", scan_code("F7"), NONE},
    {0x41, "F8", scan_code("F8"), NONE},
    {0x42, "F9", scan_code("F9"), NONE},
    {0x43, "F10", scan_code("F10"), NONE},
    {0x46, "PrintScreen", scan_code("COPY"), NONE},
    {0x47, "ScrollLock", scan_code("STOP"), NONE},
    {0x49, "Insert", scan_code("INS"), NONE},
    {0x4A, "Home", scan_code("HOME"), NONE},
    {0x4B, "PageUp", scan_code("ROLLDOWN"), NONE},
    {0x4C, "Delete", scan_code("DEL"), NONE},
    {0x4D, "End", scan_code("HELP"), NONE},
    {0x4E, "PageDown", scan_code("ROLLUP"), NONE},
    {0x4F, "ArrowRight", scan_code("RIGHT"), NONE},
    {0x50, "ArrowLeft", scan_code("LEFT"), NONE},
    {0x51, "ArrowDown", scan_code("DOWN"), NONE},
    {0x52, "ArrowUp", scan_code("UP"), NONE},
    {0x54, "NumpadDivide", scan_code("KPSLASH"), NONE},
    {0x55, "NumpadMultiply", scan_code("KPSTAR"), NONE},
    {0x56, "NumpadSubtract", scan_code("KPMINUS"), NONE},
    {0x57, "NumpadAdd", scan_code("KPPLUS"), NONE},
    {0x58, "NumpadEnter", scan_code("RETURN"), NONE},
    {0x59, "Numpad1", scan_code("KP1"), NONE},
    {0x5A, "Numpad2", scan_code("KP2"), NONE},
    {0x5B, "Numpad3", scan_code("KP3"), NONE},
    {0x5C, "Numpad4", scan_code("KP4"), NONE},
    {0x5D, "Numpad5", scan_code("KP5"), NONE},
    {0x5E, "Numpad6", scan_code("KP6"), NONE},
    {0x5F, "Numpad7", scan_code("KP7"), NONE},
    {0x60, "Numpad8", scan_code("KP8"), NONE},
    {0x61, "Numpad9", scan_code("KP9"), NONE},
    {0x62, "Numpad0", scan_code("KP0"), NONE},
    {0x63, "NumpadDecimal", scan_code("KPPERIOD"), NONE},
    {0x67, "NumpadEqual", scan_code("KPEQUAL"), NONE},
    {0x68, "F13", scan_code("VF1"), NONE},
    {0x69, "F14", scan_code("VF2"), NONE},
    {0x6A, "F15", scan_code("VF3"), NONE},
    {0x85, "NumpadComma", scan_code("KPCOMMA"), NONE},
    {0x87, "IntlRo", scan_code("RO"), NONE},
    {0x88, "KanaMode", scan_code("KANA"), NONE},
    {0x89, "IntlYen", scan_code("YEN"), NONE},
    {0x8A, "Convert", scan_code("XFER"), NONE},
    {0x8B, "NonConvert", scan_code("NFER"), NONE},
    {0xE0, "ControlLeft", scan_code("CTRL"), NONE},
    {0xE1, "ShiftLeft", scan_code("SHIFT"), NONE},
    {0xE2, "AltLeft", scan_code("GRPH"), NONE},
    {0xE4, "ControlRight", scan_code("CTRL"), NONE},
    {0xE5, "ShiftRight", scan_code("SHIFT"), NONE},
    {0xE6, "AltRight", scan_code("GRPH"), NONE},
};

} // namespace

KeyList pc98_keys_for(uint16_t hid_usage) {
    KeyList t;
    for (const Entry& e : TABLE) {
        if (e.usage != hid_usage) continue;
        t.scan[t.count++] = e.pc98;
        if (e.second != NONE) t.scan[t.count++] = e.second;
        break;
    }
    return t;
}

std::optional<uint16_t> key_usage_by_code(std::string_view code) {
    if (code.empty()) return std::nullopt;
    for (const Entry& e : TABLE)
        if (e.code == code) return e.usage;
    return std::nullopt;
}

} // namespace host
