/*
 * Turns one host key into the PC-98 keys it presses. A constant table pairs SDL scancodes with
 * PC-98 scan codes, and the lookup walks it from the top to the first row for the key, then copies
 * one or two codes into the result by value. A key with no row gives an empty result, not an
 * error. Nothing here keeps state: shift, repeat and release are not considered, so the same
 * scancode gives the same answer for a press and for its release.
 */
#include "host/sdl/keymap.h"

#include "pc98/scancodes.h"

namespace host {

namespace {

using pc98::scan_code;

// One row of the table, for one host key. Several rows may give the same PC-98 key, as both shift
// keys do, but a host key should have one row, because the lookup stops at the first.
struct Entry {
    SDL_Scancode sdl;
    // The key at the same place on the PC-98 board. The lookup copies it without comparing it to
    // NONE, so each row must have a real code here.
    uint8_t pc98;
    uint8_t keypad; // second key, 0xFF for none
};

// Marks a row without a second key. Zero would not do as the mark if it were a key's code, so the
// absent key gets a value of its own, tested only in the keypad column.
constexpr uint8_t NONE = 0xFF;

// The JIS board of the PC-98 puts @ [ after P and : ] after ;, where a US
// board has [ ] and ' \. PageUp scrolls the text back, which is ROLL DOWN on
// the PC-98; PageDown is ROLL UP. End stands for HELP, Pause for STOP and
// PrintScreen for COPY. F11 and F12 belong to the window.
constexpr Entry TABLE[] = {
    {SDL_SCANCODE_ESCAPE, scan_code("ESC"), NONE},
    {SDL_SCANCODE_1, scan_code("1"), NONE},
    {SDL_SCANCODE_2, scan_code("2"), NONE},
    {SDL_SCANCODE_3, scan_code("3"), NONE},
    {SDL_SCANCODE_4, scan_code("4"), NONE},
    {SDL_SCANCODE_5, scan_code("5"), NONE},
    {SDL_SCANCODE_6, scan_code("6"), NONE},
    {SDL_SCANCODE_7, scan_code("7"), NONE},
    {SDL_SCANCODE_8, scan_code("8"), NONE},
    {SDL_SCANCODE_9, scan_code("9"), NONE},
    {SDL_SCANCODE_0, scan_code("0"), NONE},
    {SDL_SCANCODE_MINUS, scan_code("MINUS"), NONE},
    {SDL_SCANCODE_EQUALS, scan_code("CARET"), NONE},
    {SDL_SCANCODE_INTERNATIONAL3, scan_code("YEN"), NONE},
    {SDL_SCANCODE_BACKSPACE, scan_code("BS"), NONE},
    {SDL_SCANCODE_TAB, scan_code("TAB"), NONE},
    {SDL_SCANCODE_Q, scan_code("Q"), NONE},
    {SDL_SCANCODE_W, scan_code("W"), NONE},
    {SDL_SCANCODE_E, scan_code("E"), NONE},
    {SDL_SCANCODE_R, scan_code("R"), NONE},
    {SDL_SCANCODE_T, scan_code("T"), NONE},
    {SDL_SCANCODE_Y, scan_code("Y"), NONE},
    {SDL_SCANCODE_U, scan_code("U"), NONE},
    {SDL_SCANCODE_I, scan_code("I"), scan_code("KP8")},
    {SDL_SCANCODE_O, scan_code("O"), NONE},
    {SDL_SCANCODE_P, scan_code("P"), NONE},
    {SDL_SCANCODE_LEFTBRACKET, scan_code("AT"), NONE},
    {SDL_SCANCODE_RIGHTBRACKET, scan_code("LBRACKET"), NONE},
    {SDL_SCANCODE_RETURN, scan_code("RETURN"), NONE},
    {SDL_SCANCODE_A, scan_code("A"), NONE},
    {SDL_SCANCODE_S, scan_code("S"), NONE},
    {SDL_SCANCODE_D, scan_code("D"), NONE},
    {SDL_SCANCODE_F, scan_code("F"), NONE},
    {SDL_SCANCODE_G, scan_code("G"), NONE},
    {SDL_SCANCODE_H, scan_code("H"), NONE},
    {SDL_SCANCODE_J, scan_code("J"), scan_code("KP4")},
    {SDL_SCANCODE_K, scan_code("K"), scan_code("KP2")},
    {SDL_SCANCODE_L, scan_code("L"), scan_code("KP6")},
    {SDL_SCANCODE_SEMICOLON, scan_code("SEMICOLON"), NONE},
    {SDL_SCANCODE_APOSTROPHE, scan_code("COLON"), NONE},
    {SDL_SCANCODE_BACKSLASH, scan_code("RBRACKET"), NONE},
    {SDL_SCANCODE_NONUSHASH, scan_code("RBRACKET"), NONE},
    {SDL_SCANCODE_Z, scan_code("Z"), NONE},
    {SDL_SCANCODE_X, scan_code("X"), NONE},
    {SDL_SCANCODE_C, scan_code("C"), NONE},
    {SDL_SCANCODE_V, scan_code("V"), NONE},
    {SDL_SCANCODE_B, scan_code("B"), NONE},
    {SDL_SCANCODE_N, scan_code("N"), NONE},
    {SDL_SCANCODE_M, scan_code("M"), scan_code("KP1")},
    {SDL_SCANCODE_COMMA, scan_code("COMMA"), scan_code("KP2")},
    {SDL_SCANCODE_PERIOD, scan_code("PERIOD"), scan_code("KP3")},
    {SDL_SCANCODE_SLASH, scan_code("SLASH"), NONE},
    {SDL_SCANCODE_INTERNATIONAL1, scan_code("RO"), NONE},
    {SDL_SCANCODE_SPACE, scan_code("SPACE"), NONE},
    {SDL_SCANCODE_INTERNATIONAL4, scan_code("XFER"), NONE},
    {SDL_SCANCODE_INTERNATIONAL5, scan_code("NFER"), NONE},
    {SDL_SCANCODE_PAGEDOWN, scan_code("ROLLUP"), NONE},
    {SDL_SCANCODE_PAGEUP, scan_code("ROLLDOWN"), NONE},
    {SDL_SCANCODE_INSERT, scan_code("INS"), NONE},
    {SDL_SCANCODE_DELETE, scan_code("DEL"), NONE},
    {SDL_SCANCODE_UP, scan_code("UP"), NONE},
    {SDL_SCANCODE_LEFT, scan_code("LEFT"), NONE},
    {SDL_SCANCODE_RIGHT, scan_code("RIGHT"), NONE},
    {SDL_SCANCODE_DOWN, scan_code("DOWN"), NONE},
    {SDL_SCANCODE_HOME, scan_code("HOME"), NONE},
    {SDL_SCANCODE_END, scan_code("HELP"), NONE},
    {SDL_SCANCODE_KP_MINUS, scan_code("KPMINUS"), NONE},
    {SDL_SCANCODE_KP_DIVIDE, scan_code("KPSLASH"), NONE},
    {SDL_SCANCODE_KP_7, scan_code("KP7"), NONE},
    {SDL_SCANCODE_KP_8, scan_code("KP8"), NONE},
    {SDL_SCANCODE_KP_9, scan_code("KP9"), NONE},
    {SDL_SCANCODE_KP_MULTIPLY, scan_code("KPSTAR"), NONE},
    {SDL_SCANCODE_KP_4, scan_code("KP4"), NONE},
    {SDL_SCANCODE_KP_5, scan_code("KP5"), NONE},
    {SDL_SCANCODE_KP_6, scan_code("KP6"), NONE},
    {SDL_SCANCODE_KP_PLUS, scan_code("KPPLUS"), NONE},
    {SDL_SCANCODE_KP_1, scan_code("KP1"), NONE},
    {SDL_SCANCODE_KP_2, scan_code("KP2"), NONE},
    {SDL_SCANCODE_KP_3, scan_code("KP3"), NONE},
    {SDL_SCANCODE_KP_EQUALS, scan_code("KPEQUAL"), NONE},
    {SDL_SCANCODE_KP_0, scan_code("KP0"), NONE},
    {SDL_SCANCODE_KP_COMMA, scan_code("KPCOMMA"), NONE},
    {SDL_SCANCODE_KP_PERIOD, scan_code("KPPERIOD"), NONE},
    {SDL_SCANCODE_KP_ENTER, scan_code("RETURN"), NONE},
    {SDL_SCANCODE_F1, scan_code("F1"), NONE},
    {SDL_SCANCODE_F2, scan_code("F2"), NONE},
    {SDL_SCANCODE_F3, scan_code("F3"), NONE},
    {SDL_SCANCODE_F4, scan_code("F4"), NONE},
    {SDL_SCANCODE_F5, scan_code("F5"), NONE},
    {SDL_SCANCODE_F6, scan_code("F6"), NONE},
    {SDL_SCANCODE_F7, scan_code("F7"), NONE},
    {SDL_SCANCODE_F8, scan_code("F8"), NONE},
    {SDL_SCANCODE_F9, scan_code("F9"), NONE},
    {SDL_SCANCODE_F10, scan_code("F10"), NONE},
    {SDL_SCANCODE_F13, scan_code("VF1"), NONE},
    {SDL_SCANCODE_F14, scan_code("VF2"), NONE},
    {SDL_SCANCODE_F15, scan_code("VF3"), NONE},
    {SDL_SCANCODE_PAUSE, scan_code("STOP"), NONE},
    {SDL_SCANCODE_PRINTSCREEN, scan_code("COPY"), NONE},
    {SDL_SCANCODE_LSHIFT, scan_code("SHIFT"), NONE},
    {SDL_SCANCODE_RSHIFT, scan_code("SHIFT"), NONE},
    {SDL_SCANCODE_CAPSLOCK, scan_code("CAPS"), NONE},
    {SDL_SCANCODE_INTERNATIONAL2, scan_code("KANA"), NONE},
    {SDL_SCANCODE_LALT, scan_code("GRPH"), NONE},
    {SDL_SCANCODE_RALT, scan_code("GRPH"), NONE},
    {SDL_SCANCODE_LCTRL, scan_code("CTRL"), NONE},
    {SDL_SCANCODE_RCTRL, scan_code("CTRL"), NONE},
};

} // namespace

// Two examples: SDL_SCANCODE_J gives count 2 with the codes of J and KP4 in that order, and
// SDL_SCANCODE_F11, which has no row, gives count 0. Callers must read only the first count codes,
// since the unused places hold zero and not NONE.
KeyTargets pc98_keys_for(SDL_Scancode sc) {
    KeyTargets t;
    // A plain walk in table order; the rows need no sorting, so a new one can go wherever it reads
    // best.
    for (const Entry& e : TABLE) {
        if (e.sdl != sc) continue;
        // The count is both the number of codes so far and the next free place: the first code
        // lands in place 0 and leaves the count at 1.
        t.scan[t.count++] = e.pc98;
        // The second code goes to place 1, the last that the two-place array has. A third key for
        // one host key would need a larger array in KeyTargets.
        if (e.keypad != NONE) t.scan[t.count++] = e.keypad;
        // Stopping here keeps the array in bounds: another row for the same host key would
        // otherwise append past its two places.
        break;
    }
    // Still empty when no row matched, which tells the caller that the key has no PC-98
    // counterpart.
    return t;
}

} // namespace host
