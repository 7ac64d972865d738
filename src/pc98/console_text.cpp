// The text screen read back as UTF-8: what the terminal copy, a snapshot and
// a script's until see of the console.
#include "pc98/console.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pc98/sjis.h"

namespace pc98 {

namespace {

bool blank(char32_t ch) {
    return ch == U' ' || ch == U'\u3000';
}

// The character a cell's code shows as text.
char32_t shown_char(uint16_t code) {
    char32_t ch = sjis_to_unicode(code);
    return ch < 0x20 || ch == 0x7F ? U'\uFFFD' : ch;
}

// Written into a buffer of the row's longest, then made a string once:
// tests read rows at every change of the screen, rows mostly of ASCII.
std::string row_text(const Console& c, int r, bool trim) {
    char out[TEXT_COLS * 3];
    size_t n = 0, kept = 0;
    for (const Cell& cell : c.cells[r]) {
        if (cell.kind == CellKind::right) continue;
        if (cell.code >= 0x20 && cell.code < 0x7F) {
            out[n++] = static_cast<char>(cell.code);
            if (cell.code != ' ') kept = n;
            continue;
        }
        const char32_t ch = shown_char(cell.code); // of the BMP: three bytes at most
        if (ch < 0x80) {
            out[n++] = static_cast<char>(ch);
        } else if (ch < 0x800) {
            out[n++] = static_cast<char>(0xC0 | ch >> 6);
            out[n++] = static_cast<char>(0x80 | (ch & 0x3F));
        } else {
            out[n++] = static_cast<char>(0xE0 | ch >> 12);
            out[n++] = static_cast<char>(0x80 | (ch >> 6 & 0x3F));
            out[n++] = static_cast<char>(0x80 | (ch & 0x3F));
        }
        if (!blank(ch)) kept = n;
    }
    return std::string(out, trim ? kept : n);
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

namespace {

// Every code a cell can hold, by the character it shows, sorted: built once,
// so a text becomes cell codes by look-ups instead of a pass over the table.
// Codes come in order, so a count of each character places them (the
// characters are all in the BMP), codes of one character in order.
const std::vector<std::pair<char32_t, uint16_t>>& codes_by_char() {
    static const std::vector<std::pair<char32_t, uint16_t>> index = [] {
        std::vector<uint16_t> codes;
        for (uint16_t code = 0; code < 0x100; ++code) codes.push_back(code);
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!sjis_is_lead(static_cast<uint8_t>(lead))) continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail)
                if (sjis_is_trail(static_cast<uint8_t>(trail)))
                    codes.push_back(static_cast<uint16_t>(lead << 8 | trail));
        }
        std::vector<uint32_t> at(0x10001, 0);
        for (uint16_t code : codes) ++at[shown_char(code) + 1];
        for (size_t ch = 1; ch < at.size(); ++ch) at[ch] += at[ch - 1];
        std::vector<std::pair<char32_t, uint16_t>> v(codes.size());
        for (uint16_t code : codes) {
            const char32_t ch = shown_char(code);
            v[at[ch]++] = {ch, code};
        }
        return v;
    }();
    return index;
}

static_assert(sizeof(Cell) == sizeof(uint32_t), "a cell is one word: searched as words");

uint32_t cell_bits(const Cell& cell) {
    uint32_t w;
    std::memcpy(&w, &cell, sizeof w);
    return w;
}

// Does the row hold a cell that shows as the text's first character? The
// cells as words, compared without a way out of the loop: a few vector
// steps a row, so most rows are passed over at that.
bool may_hold(const std::array<Cell, TEXT_COLS>& row, const ConsoleSearch& s) {
    std::array<uint32_t, TEXT_COLS> words;
    std::memcpy(words.data(), row.data(), sizeof words);
    const uint32_t mask = cell_bits(Cell{0xFFFF, 0, static_cast<CellKind>(0xFF)});
    int hits = 0;
    for (uint32_t k = s.starts[0]; k < s.starts[1]; ++k) {
        const uint32_t single = cell_bits(Cell{s.codes[k], 0, CellKind::single});
        const uint32_t left = cell_bits(Cell{s.codes[k], 0, CellKind::left});
        for (uint32_t w : words) hits += ((w & mask) == single) | ((w & mask) == left);
    }
    return hits != 0;
}

// The row's characters are its cells but the right halves, each one code:
// the text is found where each of its characters has one of its codes.
bool row_holds(const Console& c, int r, const ConsoleSearch& s) {
    if (!s.cells) return row_text(c, r, false).find(s.utf8) != std::string::npos;
    const size_t len = s.starts.size() - 1;
    if (len > 0 && !may_hold(c.cells[r], s)) return false;
    std::array<uint16_t, TEXT_COLS> shown;
    size_t n = 0;
    for (const Cell& cell : c.cells[r])
        if (cell.kind != CellKind::right) shown[n++] = cell.code;
    const uint16_t* codes = s.codes.data();
    const uint32_t* starts = s.starts.data();
    auto holds = [&](size_t i, uint16_t code) {
        for (uint32_t k = starts[i]; k < starts[i + 1]; ++k)
            if (codes[k] == code) return true;
        return false;
    };
    for (size_t at = 0; at + len <= n; ++at) {
        size_t i = 0;
        while (i < len && holds(i, shown[at + i])) ++i;
        if (i == len) return true;
    }
    return false;
}

} // namespace

ConsoleSearch console_search(const std::string& utf8) {
    ConsoleSearch s;
    s.utf8 = utf8;
    // Bytes that are not clean UTF-8 may still stand inside a row's UTF-8:
    // such a text is looked for in the row strings.
    s.cells = utf8_valid(utf8);
    if (!s.cells) return s;
    const auto& index = codes_by_char();
    s.starts.push_back(0);
    for (size_t i = 0; i < utf8.size();) {
        const char32_t ch = next_utf8(utf8, i);
        auto [from, to] =
            std::equal_range(index.begin(), index.end(), std::pair{ch, uint16_t{0}},
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto it = from; it != to; ++it) s.codes.push_back(it->second);
        s.starts.push_back(static_cast<uint32_t>(s.codes.size()));
    }
    return s;
}

bool console_contains(const Console& c, const ConsoleSearch& s) {
    for (int r = 0; r < TEXT_ROWS; ++r)
        if (row_holds(c, r, s)) return true;
    return false;
}

bool console_contains_since(const Console& c, const ConsoleSearch& s, uint64_t since) {
    for (int r = 0; r < TEXT_ROWS; ++r)
        if (c.row_changed[r] > since && row_holds(c, r, s)) return true;
    return false;
}

bool console_row_contains(const Console& c, int r, const ConsoleSearch& s) {
    return r >= 0 && r < TEXT_ROWS && row_holds(c, r, s);
}

} // namespace pc98
