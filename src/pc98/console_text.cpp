// The text screen read back as UTF-8: what the terminal copy, a snapshot and
// a script's until see of the console.
#include "pc98/console.h"

#include <cstring>
#include <string>

#include "pc98/sjis.h"

namespace pc98 {

namespace {

bool blank(char32_t ch) {
    return ch == U' ' || ch == U'\u3000';
}

static_assert(sizeof(Cell) == sizeof(uint32_t), "a cell is one word: searched as words");

uint32_t cell_bits(const Cell& cell) {
    uint32_t w;
    std::memcpy(&w, &cell, sizeof w);
    return w;
}

// The character a cell's code shows as text.
char32_t shown_char(uint16_t code) {
    char32_t ch = sjis_to_unicode(code);
    return ch < 0x20 || ch == 0x7F ? U'\uFFFD' : ch;
}

std::string row_text(const Console& c, int r, bool trim) {
    std::string out;
    out.reserve(TEXT_COLS * 3);
    size_t kept = 0;
    for (int col = 0; col < TEXT_COLS; ++col) {
        const Cell& cell = c.cells[r][col];
        if (cell.kind == CellKind::right) continue;
        char32_t ch = shown_char(cell.code);
        append_utf8(out, ch);
        if (!blank(ch)) kept = out.size();
    }
    if (trim) out.resize(kept);
    return out;
}

} // namespace

std::string console_row_utf8(const Console& c, int r) {
    if (r < 0 || r >= TEXT_ROWS) return {};
    return row_text(c, r, true);
}

std::string console_text_utf8(const Console& c) {
    std::string out;
    for (int r = 0; r < TEXT_ROWS; ++r) {
        std::string row = row_text(c, r, true);
        if (row.empty()) continue;
        out += row;
        out += '\n';
    }
    return out;
}

bool console_contains(const Console& c, const std::string& utf8) {
    for (int r = 0; r < TEXT_ROWS; ++r)
        if (row_text(c, r, false).find(utf8) != std::string::npos) return true;
    return false;
}

ConsoleSearch console_search(const std::string& utf8) {
    ConsoleSearch s{utf8, {}};
    if (utf8.empty()) return s;
    size_t i = 0;
    const char32_t first = next_utf8(utf8, i);
    for (uint16_t code = 0; code < 0x100; ++code)
        if (shown_char(code) == first) s.first_codes.push_back(code);
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!sjis_is_lead(static_cast<uint8_t>(lead))) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const auto code = static_cast<uint16_t>(lead << 8 | trail);
            if (sjis_is_trail(static_cast<uint8_t>(trail)) && shown_char(code) == first)
                s.first_codes.push_back(code);
        }
    }
    return s;
}

bool console_contains_since(const Console& c, const ConsoleSearch& s, uint64_t since) {
    auto may_hold = [&s](const std::array<Cell, TEXT_COLS>& row) {
        if (s.utf8.empty()) return true;
        // The cells as words, compared without a way out of the loop: a
        // few vector steps a row.
        std::array<uint32_t, TEXT_COLS> words;
        std::memcpy(words.data(), row.data(), sizeof words);
        const uint32_t mask = cell_bits(Cell{0xFFFF, 0, static_cast<CellKind>(0xFF)});
        int hits = 0;
        for (uint16_t code : s.first_codes) {
            const uint32_t single = cell_bits(Cell{code, 0, CellKind::single});
            const uint32_t left = cell_bits(Cell{code, 0, CellKind::left});
            for (uint32_t w : words) hits += ((w & mask) == single) | ((w & mask) == left);
        }
        return hits != 0;
    };
    for (int r = 0; r < TEXT_ROWS; ++r)
        if (c.row_changed[r] > since && may_hold(c.cells[r]) &&
            row_text(c, r, false).find(s.utf8) != std::string::npos)
            return true;
    return false;
}

} // namespace pc98
