#include "pc98/console.h"

#include <array>
#include <string_view>

#include "pc98/sjis.h"

namespace pc98 {

namespace {

constexpr uint8_t ESC = 0x1B;
// Longest sequence kept; a longer one is still read to its final byte but
// only to be dropped.
constexpr size_t MAX_PENDING = 32;
constexpr char OVERFLOW_MARK = '\x01';
constexpr int MAX_PARAM = 9999;
constexpr int MAX_PARAMS = 16;

void bump(Console& c) {
    ++c.changes;
}

void touch_rows(Console& c, int first, int end) {
    for (int r = first; r < end; ++r) c.row_changed[r] = c.changes;
}

void store(Console& c, int r, int col, const Cell& cell) {
    Cell& slot = c.cells[r][col];
    if (slot == cell) return;
    slot = cell;
    bump(c);
    c.row_changed[r] = c.changes;
}

// The other half of a double-width character that loses one half goes blank:
// half a glyph would be a different character.
void break_pair(Console& c, int r, int col) {
    const Cell& old = c.cells[r][col];
    int other = -1;
    if (old.kind == CellKind::left && col + 1 < TEXT_COLS &&
        c.cells[r][col + 1].kind == CellKind::right)
        other = col + 1;
    else if (old.kind == CellKind::right && col > 0 && c.cells[r][col - 1].kind == CellKind::left)
        other = col - 1;
    if (other < 0) return;
    Cell blank;
    blank.attr = c.cells[r][other].attr;
    store(c, r, other, blank);
}

void scroll_up(Console& c, int rows) {
    for (int r = 0; r + 1 < rows; ++r) c.cells[r] = c.cells[r + 1];
    c.cells[rows - 1].fill(Cell{});
    bump(c);
    touch_rows(c, 0, rows);
}

void line_feed(Console& c) {
    const int rows = console_rows(c);
    c.wrap_pending = false;
    if (c.row + 1 >= rows) {
        scroll_up(c, rows);
        c.row = rows - 1;
    } else {
        ++c.row;
    }
}

void wrap_if_pending(Console& c) {
    if (!c.wrap_pending) return;
    c.col = 0;
    line_feed(c);
}

void advance(Console& c, int width) {
    c.col += width;
    if (c.col >= TEXT_COLS) {
        c.col = TEXT_COLS - 1;
        c.wrap_pending = true;
    }
}

void put_single(Console& c, uint16_t code) {
    wrap_if_pending(c);
    break_pair(c, c.row, c.col);
    store(c, c.row, c.col, Cell{code, c.attr, CellKind::single});
    advance(c, 1);
}

void put_double(Console& c, uint16_t code) {
    wrap_if_pending(c);
    if (c.col == TEXT_COLS - 1) {
        c.col = 0;
        line_feed(c);
    }
    break_pair(c, c.row, c.col);
    break_pair(c, c.row, c.col + 1);
    store(c, c.row, c.col, Cell{code, c.attr, CellKind::left});
    store(c, c.row, c.col + 1, Cell{code, c.attr, CellKind::right});
    advance(c, 2);
}

void clear_screen(Console& c) {
    for (auto& row : c.cells) row.fill(Cell{});
    c.row = c.col = 0;
    c.wrap_pending = false;
    bump(c);
    touch_rows(c, 0, TEXT_ROWS);
}

void set_key_line(Console& c, bool shown) {
    if (c.key_line == shown) return;
    c.key_line = shown;
    // The key line takes the bottom row back: text standing where the cursor
    // is moves up with the rest of the screen rather than vanish under it.
    if (shown && c.row >= console_rows(c)) {
        scroll_up(c, TEXT_ROWS);
        c.row = console_rows(c) - 1;
    }
    bump(c);
}

void set_cursor_visible(Console& c, bool visible) {
    if (c.cursor_visible == visible) return;
    c.cursor_visible = visible;
    bump(c);
}

uint8_t colour_bits(int blue, int red, int green) {
    return static_cast<uint8_t>(blue << 5 | red << 6 | green << 7);
}

// ANSI colour order (bit 0 red, bit 1 green, bit 2 blue) to attribute bits.
uint8_t ansi_colour(int n) {
    return colour_bits(n >> 2 & 1, n & 1, n >> 1 & 1);
}

// A sequence's parameters, on the stack (a program prints hundreds of
// sequences a screen); -1 stands for an empty one.
struct Params {
    std::array<int, MAX_PARAMS> value{};
    size_t count = 0;
    const int* begin() const { return value.data(); }
    const int* end() const { return value.data() + count; }
};

void select_attributes(Console& c, const Params& params) {
    // Every sequence starts again from the default, so "\e[7m" after "\e[31m"
    // is white reversed, not red reversed.
    uint8_t attr = ATTR_DEFAULT;
    constexpr uint8_t COLOUR = 0xE0;
    static constexpr int ALTERNATE[] = {1, 4, 5, 2, 3, 6, 7}; // codes 17-23, ANSI order
    for (int p : params) {
        if (p <= 0) // 0, or an empty parameter
            attr = ATTR_DEFAULT;
        else if (p == 4)
            attr |= ATTR_UNDERLINE;
        else if (p == 5)
            attr |= ATTR_BLINK;
        else if (p == 7)
            attr |= ATTR_REVERSE;
        else if (p == 8 || p == 16)
            attr &= static_cast<uint8_t>(~ATTR_VISIBLE);
        else if (p >= 17 && p <= 23)
            attr = static_cast<uint8_t>((attr & ~COLOUR) | ansi_colour(ALTERNATE[p - 17]));
        else if (p >= 30 && p <= 37)
            attr = static_cast<uint8_t>((attr & ~COLOUR) | ansi_colour(p - 30));
        else if (p >= 40 && p <= 47)
            attr = static_cast<uint8_t>((attr & ~COLOUR) | ansi_colour(p - 40) | ATTR_REVERSE);
    }
    c.attr = attr;
}

int param(const Params& params, size_t i, int fallback) {
    return i < params.count && params.value[i] > 0 ? params.value[i] : fallback;
}

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Parameters of ESC [ ... final. False when the body holds anything but
// digits and separators.
bool parse_params(std::string_view body, Params& params) {
    int value = -1;
    for (char ch : body) {
        if (ch >= '0' && ch <= '9') {
            value = value < 0 ? 0 : value;
            value = value * 10 + (ch - '0');
            if (value > MAX_PARAM) value = MAX_PARAM;
        } else if (ch == ';') {
            if (params.count >= MAX_PARAMS) return false;
            params.value[params.count++] = value;
            value = -1;
        } else {
            return false;
        }
    }
    if (params.count >= MAX_PARAMS) return false;
    if (value >= 0 || params.count > 0) params.value[params.count++] = value;
    return true;
}

void run_sequence(Console& c, char final) {
    std::string_view body = c.pending;
    body.remove_prefix(2);
    if (!body.empty() && body.back() == OVERFLOW_MARK) return c.pending.clear();
    const bool private_mode = !body.empty() && body[0] == '>';
    if (private_mode) body.remove_prefix(1);
    Params params;
    const bool ok = parse_params(body, params);
    c.pending.clear();
    if (!ok) return;

    if (private_mode) {
        if (final != 'h' && final != 'l') return;
        const bool set = final == 'h';
        for (int p : params) {
            if (p == 1)
                set_key_line(c, !set);
            else if (p == 5)
                set_cursor_visible(c, !set);
        }
        return;
    }
    switch (final) {
    case 'H':
    case 'f':
        c.row = clamp(param(params, 0, 1), 1, console_rows(c)) - 1;
        c.col = clamp(param(params, 1, 1), 1, TEXT_COLS) - 1;
        c.wrap_pending = false;
        break;
    case 'J':
        if (params.count == 1 && params.value[0] == 2) clear_screen(c);
        break;
    case 'm': select_attributes(c, params); break;
    default: break;
    }
}

// One byte while a sequence is open. False when the byte cannot belong to
// it: the sequence is dropped and the byte is taken as ordinary output.
bool continue_sequence(Console& c, uint8_t byte) {
    if (byte == ESC) {
        c.pending.assign(1, static_cast<char>(ESC));
        return true;
    }
    if (byte < 0x20 || byte > 0x7E) {
        c.pending.clear();
        return false;
    }
    if (c.pending.size() == 1) {
        // Only ESC [ is understood; ESC and any other character is eaten.
        if (byte == '[')
            c.pending.push_back('[');
        else
            c.pending.clear();
        return true;
    }
    if (byte >= 0x40) {
        run_sequence(c, static_cast<char>(byte));
        return true;
    }
    if (c.pending.back() == OVERFLOW_MARK) return true;
    if (c.pending.size() >= MAX_PENDING)
        c.pending.push_back(OVERFLOW_MARK);
    else
        c.pending.push_back(static_cast<char>(byte));
    return true;
}

void tab(Console& c) {
    // DOS writes a tab to the console as spaces up to the next multiple of 8.
    do {
        put_single(c, ' ');
    } while (c.col % 8 != 0 && !c.wrap_pending);
}

} // namespace

void console_reset(Console& c) {
    const uint64_t changes = c.changes;
    c = Console{};
    c.changes = changes + 1;
    touch_rows(c, 0, TEXT_ROWS);
}

int console_rows(const Console& c) {
    return c.key_line ? TEXT_ROWS - 1 : TEXT_ROWS;
}

void console_write(Console& c, uint8_t byte) {
    if (!c.pending.empty() && continue_sequence(c, byte)) return;
    if (c.lead != 0) {
        const uint8_t lead = c.lead;
        c.lead = 0;
        if (sjis_is_trail(byte)) {
            put_double(c, static_cast<uint16_t>(lead << 8 | byte));
            return;
        }
        // A lead byte without its trail shows on its own; the byte that
        // broke the pair is taken afresh.
        put_single(c, lead);
    }
    if (sjis_is_lead(byte)) {
        c.lead = byte;
        return;
    }
    switch (byte) {
    case ESC: c.pending.assign(1, static_cast<char>(ESC)); return;
    case '\n': line_feed(c); return;
    case '\r':
        c.col = 0;
        c.wrap_pending = false;
        return;
    case '\b':
        if (c.wrap_pending)
            c.wrap_pending = false;
        else if (c.col > 0)
            --c.col;
        return;
    case '\t': tab(c); return;
    default: break;
    }
    if (byte < 0x20 || byte == 0x7F) return; // other control codes show nothing
    put_single(c, byte);
}

} // namespace pc98
