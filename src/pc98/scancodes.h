// The names the headless script and the window host give PC-98 keys.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "hardware.h"

namespace pc98 {

// Ties key names to scan codes through one constexpr table, so lookups in either direction can run
// at compile time. The names are string literals made by the macro, which pastes the same word
// into the SCAN_ constant: ZOQ_KEY(ESC) gives "ESC" and SCAN_ESC. The views therefore stay valid
// for the whole run. Both lookups scan from the front and stop at the first match.
struct KeyName {
    std::string_view name;
    uint8_t scan;
};

// Each key by the name of its scan code in hardware.h, so the two cannot
// disagree.
// clang-format off
#define ZOQ_KEY(name) KeyName{#name, SCAN_##name}
// clang-format on
constexpr KeyName KEY_NAMES[] = {
    ZOQ_KEY(ESC),      ZOQ_KEY(1),     ZOQ_KEY(2),        ZOQ_KEY(3),         ZOQ_KEY(4),
    ZOQ_KEY(5),        ZOQ_KEY(6),     ZOQ_KEY(7),        ZOQ_KEY(8),         ZOQ_KEY(9),
    ZOQ_KEY(0),        ZOQ_KEY(MINUS), ZOQ_KEY(CARET),    ZOQ_KEY(YEN),       ZOQ_KEY(BS),
    ZOQ_KEY(TAB),      ZOQ_KEY(Q),     ZOQ_KEY(W),        ZOQ_KEY(E),         ZOQ_KEY(R),
    ZOQ_KEY(T),        ZOQ_KEY(Y),     ZOQ_KEY(U),        ZOQ_KEY(I),         ZOQ_KEY(O),
    ZOQ_KEY(P),        ZOQ_KEY(AT),    ZOQ_KEY(LBRACKET), ZOQ_KEY(RETURN),    ZOQ_KEY(A),
    ZOQ_KEY(S),        ZOQ_KEY(D),     ZOQ_KEY(F),        ZOQ_KEY(G),         ZOQ_KEY(H),
    ZOQ_KEY(J),        ZOQ_KEY(K),     ZOQ_KEY(L),        ZOQ_KEY(SEMICOLON), ZOQ_KEY(COLON),
    ZOQ_KEY(RBRACKET), ZOQ_KEY(Z),     ZOQ_KEY(X),        ZOQ_KEY(C),         ZOQ_KEY(V),
    ZOQ_KEY(B),        ZOQ_KEY(N),     ZOQ_KEY(M),        ZOQ_KEY(COMMA),     ZOQ_KEY(PERIOD),
    ZOQ_KEY(SLASH),    ZOQ_KEY(RO),    ZOQ_KEY(SPACE),    ZOQ_KEY(XFER),      ZOQ_KEY(ROLLUP),
    ZOQ_KEY(ROLLDOWN), ZOQ_KEY(INS),   ZOQ_KEY(DEL),      ZOQ_KEY(UP),        ZOQ_KEY(LEFT),
    ZOQ_KEY(RIGHT),    ZOQ_KEY(DOWN),  ZOQ_KEY(HOME),     ZOQ_KEY(HELP),      ZOQ_KEY(KPMINUS),
    ZOQ_KEY(KPSLASH),  ZOQ_KEY(KP7),   ZOQ_KEY(KP8),      ZOQ_KEY(KP9),       ZOQ_KEY(KPSTAR),
    ZOQ_KEY(KP4),      ZOQ_KEY(KP5),   ZOQ_KEY(KP6),      ZOQ_KEY(KPPLUS),    ZOQ_KEY(KP1),
    ZOQ_KEY(KP2),      ZOQ_KEY(KP3),   ZOQ_KEY(KPEQUAL),  ZOQ_KEY(KP0),       ZOQ_KEY(KPCOMMA),
    ZOQ_KEY(KPPERIOD), ZOQ_KEY(NFER),  ZOQ_KEY(VF1),      ZOQ_KEY(VF2),       ZOQ_KEY(VF3),
    ZOQ_KEY(VF4),      ZOQ_KEY(VF5),   ZOQ_KEY(STOP),     ZOQ_KEY(COPY),      ZOQ_KEY(F1),
    ZOQ_KEY(F2),       ZOQ_KEY(F3),    ZOQ_KEY(F4),       ZOQ_KEY(F5),        ZOQ_KEY(F6),
    ZOQ_KEY(F7),       ZOQ_KEY(F8),    ZOQ_KEY(F9),       ZOQ_KEY(F10),       ZOQ_KEY(SHIFT),
    ZOQ_KEY(CAPS),     ZOQ_KEY(KANA),  ZOQ_KEY(GRPH),     ZOQ_KEY(CTRL),
};
#undef ZOQ_KEY

// The match is exact and case-sensitive, so "esc" finds nothing although "ESC" does. The optional
// leaves all 256 byte values usable as codes, 0 included; test it for presence before reading the
// code.
constexpr std::optional<uint8_t> scan_code_by_name(std::string_view name) {
    for (const KeyName& k : KEY_NAMES)
        if (k.name == name) return k.scan;
    return std::nullopt;
}

// If two entries shared a scan code, the earlier one in the table would name it, so table order
// matters for such pairs.
constexpr std::optional<std::string_view> key_name(uint8_t scan) {
    for (const KeyName& k : KEY_NAMES)
        if (k.scan == scan) return k.name;
    return std::nullopt;
}

} // namespace pc98
