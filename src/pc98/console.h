// The PC-98 text screen and the console's escape handling, fed with the bytes
// the program writes to standard output. Bytes are Shift-JIS (CP932).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pc98 {

constexpr int TEXT_COLS = 80;
constexpr int TEXT_ROWS = 25;

// Attribute byte: bit 0 visible, 1 blink, 2 reverse, 3 underline, 4 vertical
// line, bits 5-7 colour (blue, red, green).
constexpr uint8_t ATTR_VISIBLE = 0x01;
constexpr uint8_t ATTR_BLINK = 0x02;
constexpr uint8_t ATTR_REVERSE = 0x04;
constexpr uint8_t ATTR_UNDERLINE = 0x08;
constexpr uint8_t ATTR_VLINE = 0x10;
constexpr uint8_t ATTR_DEFAULT = 0xE1; // white, visible

enum class CellKind : uint8_t { single, left, right };

struct Cell {
    uint16_t code = 0x20; // one byte, or lead << 8 | trail for a double-byte character
    uint8_t attr = ATTR_DEFAULT;
    CellKind kind = CellKind::single;
    bool operator==(const Cell&) const = default;
};

struct Console {
    std::array<std::array<Cell, TEXT_COLS>, TEXT_ROWS> cells{};
    int row = 0, col = 0;      // cursor, 0-based
    bool wrap_pending = false; // a character stood in column 80
    uint8_t attr = ATTR_DEFAULT;
    bool cursor_visible = true;
    bool key_line = true; // function-key line shown: 24 rows scroll
    uint64_t changes = 0; // bumped whenever a cell or a mode changes
    // The value of changes when each row's cells last changed, so a reader
    // can look again at only the rows changed since it last looked.
    std::array<uint64_t, TEXT_ROWS> row_changed{};

    // Escape sequence and double-byte state between bytes.
    std::string pending;
    uint8_t lead = 0;
};

void console_reset(Console& c);
void console_write(Console& c, uint8_t byte);
int console_rows(const Console& c); // 24 while the key line shows, else 25

// The read-out (console_text.cpp).
// Row r as UTF-8: double-width characters once, trailing blanks trimmed,
// every character whatever its attribute.
std::string console_row_utf8(const Console& c, int r);
// The non-blank rows, in order, one a line.
std::string console_text_utf8(const Console& c);
// Is TEXT (UTF-8) found within one row?
bool console_contains(const Console& c, const std::string& utf8);
// A text to look for again and again, prepared once: for each of its
// characters the cell codes that show as it, so rows are compared cell by
// cell, not read out as text.
struct ConsoleSearch {
    std::string utf8;
    bool cells = false;          // false: not clean UTF-8, searched as row text
    std::vector<uint16_t> codes; // character i's codes: codes[starts[i]..starts[i + 1])
    std::vector<uint32_t> starts;
};
ConsoleSearch console_search(const std::string& utf8);
bool console_contains(const Console& c, const ConsoleSearch& s);
// Is it found within one of the rows changed after changes stood at `since`?
// Each such row is searched whole.
bool console_contains_since(const Console& c, const ConsoleSearch& s, uint64_t since);
// Is it found within row r (0-based)?
bool console_row_contains(const Console& c, int r, const ConsoleSearch& s);

} // namespace pc98
