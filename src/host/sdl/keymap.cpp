#include "host/sdl/keymap.h"

#include "pc98/scancodes.h"

namespace host {

namespace {

constexpr uint8_t scan(const char* name) {
    return *pc98::scan_code_by_name(name);
}

struct Entry {
    SDL_Scancode sdl;
    uint8_t pc98;
    uint8_t keypad; // second key, 0xFF for none
};

constexpr uint8_t NONE = 0xFF;

// The JIS board of the PC-98 puts @ [ after P and : ] after ;, where a US
// board has [ ] and ' \. PageUp scrolls the text back, which is ROLL DOWN on
// the PC-98; PageDown is ROLL UP. End stands for HELP, Pause for STOP and
// PrintScreen for COPY. F11 and F12 belong to the window.
constexpr Entry TABLE[] = {
    {SDL_SCANCODE_ESCAPE, scan("ESC"), NONE},
    {SDL_SCANCODE_1, scan("1"), NONE},
    {SDL_SCANCODE_2, scan("2"), NONE},
    {SDL_SCANCODE_3, scan("3"), NONE},
    {SDL_SCANCODE_4, scan("4"), NONE},
    {SDL_SCANCODE_5, scan("5"), NONE},
    {SDL_SCANCODE_6, scan("6"), NONE},
    {SDL_SCANCODE_7, scan("7"), NONE},
    {SDL_SCANCODE_8, scan("8"), NONE},
    {SDL_SCANCODE_9, scan("9"), NONE},
    {SDL_SCANCODE_0, scan("0"), NONE},
    {SDL_SCANCODE_MINUS, scan("MINUS"), NONE},
    {SDL_SCANCODE_EQUALS, scan("CARET"), NONE},
    {SDL_SCANCODE_INTERNATIONAL3, scan("YEN"), NONE},
    {SDL_SCANCODE_BACKSPACE, scan("BS"), NONE},
    {SDL_SCANCODE_TAB, scan("TAB"), NONE},
    {SDL_SCANCODE_Q, scan("Q"), NONE},
    {SDL_SCANCODE_W, scan("W"), NONE},
    {SDL_SCANCODE_E, scan("E"), NONE},
    {SDL_SCANCODE_R, scan("R"), NONE},
    {SDL_SCANCODE_T, scan("T"), NONE},
    {SDL_SCANCODE_Y, scan("Y"), NONE},
    {SDL_SCANCODE_U, scan("U"), NONE},
    {SDL_SCANCODE_I, scan("I"), scan("KP8")},
    {SDL_SCANCODE_O, scan("O"), NONE},
    {SDL_SCANCODE_P, scan("P"), NONE},
    {SDL_SCANCODE_LEFTBRACKET, scan("AT"), NONE},
    {SDL_SCANCODE_RIGHTBRACKET, scan("LBRACKET"), NONE},
    {SDL_SCANCODE_RETURN, scan("RETURN"), NONE},
    {SDL_SCANCODE_A, scan("A"), NONE},
    {SDL_SCANCODE_S, scan("S"), NONE},
    {SDL_SCANCODE_D, scan("D"), NONE},
    {SDL_SCANCODE_F, scan("F"), NONE},
    {SDL_SCANCODE_G, scan("G"), NONE},
    {SDL_SCANCODE_H, scan("H"), NONE},
    {SDL_SCANCODE_J, scan("J"), scan("KP4")},
    {SDL_SCANCODE_K, scan("K"), scan("KP2")},
    {SDL_SCANCODE_L, scan("L"), scan("KP6")},
    {SDL_SCANCODE_SEMICOLON, scan("SEMICOLON"), NONE},
    {SDL_SCANCODE_APOSTROPHE, scan("COLON"), NONE},
    {SDL_SCANCODE_BACKSLASH, scan("RBRACKET"), NONE},
    {SDL_SCANCODE_NONUSHASH, scan("RBRACKET"), NONE},
    {SDL_SCANCODE_Z, scan("Z"), NONE},
    {SDL_SCANCODE_X, scan("X"), NONE},
    {SDL_SCANCODE_C, scan("C"), NONE},
    {SDL_SCANCODE_V, scan("V"), NONE},
    {SDL_SCANCODE_B, scan("B"), NONE},
    {SDL_SCANCODE_N, scan("N"), NONE},
    {SDL_SCANCODE_M, scan("M"), scan("KP1")},
    {SDL_SCANCODE_COMMA, scan("COMMA"), scan("KP2")},
    {SDL_SCANCODE_PERIOD, scan("PERIOD"), scan("KP3")},
    {SDL_SCANCODE_SLASH, scan("SLASH"), NONE},
    {SDL_SCANCODE_INTERNATIONAL1, scan("RO"), NONE},
    {SDL_SCANCODE_SPACE, scan("SPACE"), NONE},
    {SDL_SCANCODE_INTERNATIONAL4, scan("XFER"), NONE},
    {SDL_SCANCODE_INTERNATIONAL5, scan("NFER"), NONE},
    {SDL_SCANCODE_PAGEDOWN, scan("ROLLUP"), NONE},
    {SDL_SCANCODE_PAGEUP, scan("ROLLDOWN"), NONE},
    {SDL_SCANCODE_INSERT, scan("INS"), NONE},
    {SDL_SCANCODE_DELETE, scan("DEL"), NONE},
    {SDL_SCANCODE_UP, scan("UP"), NONE},
    {SDL_SCANCODE_LEFT, scan("LEFT"), NONE},
    {SDL_SCANCODE_RIGHT, scan("RIGHT"), NONE},
    {SDL_SCANCODE_DOWN, scan("DOWN"), NONE},
    {SDL_SCANCODE_HOME, scan("HOME"), NONE},
    {SDL_SCANCODE_END, scan("HELP"), NONE},
    {SDL_SCANCODE_KP_MINUS, scan("KPMINUS"), NONE},
    {SDL_SCANCODE_KP_DIVIDE, scan("KPSLASH"), NONE},
    {SDL_SCANCODE_KP_7, scan("KP7"), NONE},
    {SDL_SCANCODE_KP_8, scan("KP8"), NONE},
    {SDL_SCANCODE_KP_9, scan("KP9"), NONE},
    {SDL_SCANCODE_KP_MULTIPLY, scan("KPSTAR"), NONE},
    {SDL_SCANCODE_KP_4, scan("KP4"), NONE},
    {SDL_SCANCODE_KP_5, scan("KP5"), NONE},
    {SDL_SCANCODE_KP_6, scan("KP6"), NONE},
    {SDL_SCANCODE_KP_PLUS, scan("KPPLUS"), NONE},
    {SDL_SCANCODE_KP_1, scan("KP1"), NONE},
    {SDL_SCANCODE_KP_2, scan("KP2"), NONE},
    {SDL_SCANCODE_KP_3, scan("KP3"), NONE},
    {SDL_SCANCODE_KP_EQUALS, scan("KPEQUAL"), NONE},
    {SDL_SCANCODE_KP_0, scan("KP0"), NONE},
    {SDL_SCANCODE_KP_COMMA, scan("KPCOMMA"), NONE},
    {SDL_SCANCODE_KP_PERIOD, scan("KPPERIOD"), NONE},
    {SDL_SCANCODE_KP_ENTER, scan("RETURN"), NONE},
    {SDL_SCANCODE_F1, scan("F1"), NONE},
    {SDL_SCANCODE_F2, scan("F2"), NONE},
    {SDL_SCANCODE_F3, scan("F3"), NONE},
    {SDL_SCANCODE_F4, scan("F4"), NONE},
    {SDL_SCANCODE_F5, scan("F5"), NONE},
    {SDL_SCANCODE_F6, scan("F6"), NONE},
    {SDL_SCANCODE_F7, scan("F7"), NONE},
    {SDL_SCANCODE_F8, scan("F8"), NONE},
    {SDL_SCANCODE_F9, scan("F9"), NONE},
    {SDL_SCANCODE_F10, scan("F10"), NONE},
    {SDL_SCANCODE_F13, scan("VF1"), NONE},
    {SDL_SCANCODE_F14, scan("VF2"), NONE},
    {SDL_SCANCODE_F15, scan("VF3"), NONE},
    {SDL_SCANCODE_PAUSE, scan("STOP"), NONE},
    {SDL_SCANCODE_PRINTSCREEN, scan("COPY"), NONE},
    {SDL_SCANCODE_LSHIFT, scan("SHIFT"), NONE},
    {SDL_SCANCODE_RSHIFT, scan("SHIFT"), NONE},
    {SDL_SCANCODE_CAPSLOCK, scan("CAPS"), NONE},
    {SDL_SCANCODE_INTERNATIONAL2, scan("KANA"), NONE},
    {SDL_SCANCODE_LALT, scan("GRPH"), NONE},
    {SDL_SCANCODE_RALT, scan("GRPH"), NONE},
    {SDL_SCANCODE_LCTRL, scan("CTRL"), NONE},
    {SDL_SCANCODE_RCTRL, scan("CTRL"), NONE},
};

} // namespace

KeyTargets pc98_keys_for(SDL_Scancode sc) {
    KeyTargets t;
    for (const Entry& e : TABLE) {
        if (e.sdl != sc) continue;
        t.scan[t.count++] = e.pc98;
        if (e.keypad != NONE) t.scan[t.count++] = e.keypad;
        break;
    }
    return t;
}

} // namespace host
