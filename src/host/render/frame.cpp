#include "host/render/frame.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "host/render/font.h"
#include "pc98/sjis.h"

namespace host {

namespace {

using pc98::Cell;
using pc98::CellKind;

constexpr int CELL_W = 8;
constexpr int CELL_H = 16;
constexpr int BYTES_PER_LINE = FRAME_W / 8;

// The text blinks in steps of 30 frames; it is dark in one step of four,
// as with the cursor form the BIOS sets up.
constexpr uint64_t BLINK_STEP_FRAMES = 30;

struct Rgb {
    uint8_t r, g, b;
};

void put(std::vector<uint8_t>& rgb, int x, int y, Rgb c) {
    const size_t i = (static_cast<size_t>(y) * FRAME_W + static_cast<size_t>(x)) * 3;
    rgb[i] = c.r;
    rgb[i + 1] = c.g;
    rgb[i + 2] = c.b;
}

// Digital colour from the plane bits (blue, red, green): the register and
// nibble that hold it. Colours 0-3 sit in the high nibbles of AEh, AAh,
// ACh, A8h, colours 4-7 in the low ones.
uint8_t digital_entry(const pc98::Graphics& g, int colour) {
    static constexpr int REGISTER[4] = {3, 1, 2, 0}; // index into g.digital (A8h, AAh, ACh, AEh)
    const uint8_t pair = g.digital[REGISTER[colour & 3]];
    return static_cast<uint8_t>((colour & 4 ? pair : pair >> 4) & 7);
}

void palette_rgb(const pc98::Graphics& g, Rgb out[16]) {
    for (int c = 0; c < 16; ++c) {
        if (g.analog) {
            const pc98::Rgb4 p = g.analog_palette[c];
            out[c] = {static_cast<uint8_t>(17 * (p.r & 15)), static_cast<uint8_t>(17 * (p.g & 15)),
                      static_cast<uint8_t>(17 * (p.b & 15))};
        } else {
            const uint8_t grb = digital_entry(g, c & 7);
            out[c] = {static_cast<uint8_t>(grb & 2 ? 255 : 0),
                      static_cast<uint8_t>(grb & 4 ? 255 : 0),
                      static_cast<uint8_t>(grb & 1 ? 255 : 0)};
        }
    }
}

// Each bit of a plane byte in a byte of its own, the leftmost pixel (bit 7)
// in the lowest.
constexpr auto SPREAD = [] {
    std::array<uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            if (b >> (7 - k) & 1) t[b] |= uint64_t{1} << (8 * k);
    return t;
}();

// The displayed page's colour numbers; put8 takes (x, y, the colours 0-15
// of pixels x to x + 7).
template <typename Put8> void draw_graphics(const pc98::Graphics& g, Put8 put8) {
    const auto& planes = g.planes[g.display_page & 1];
    for (int y = 0; y < FRAME_H; ++y) {
        for (int xb = 0; xb < BYTES_PER_LINE; ++xb) {
            const size_t at = static_cast<size_t>(y * BYTES_PER_LINE + xb);
            const uint64_t c = SPREAD[planes[0][at]] | SPREAD[planes[1][at]] << 1 |
                               SPREAD[planes[2][at]] << 2 | SPREAD[planes[3][at]] << 3;
            uint8_t px[8];
            for (int k = 0; k < 8; ++k) px[k] = static_cast<uint8_t>(c >> (8 * k));
            put8(xb * 8, y, px);
        }
    }
}

// The text's colour number, 0-7: the attribute's green, red and blue bits.
int text_colour(uint8_t attr) {
    return attr >> 5;
}
Rgb text_rgb(int colour) {
    return {static_cast<uint8_t>(colour & 2 ? 255 : 0), static_cast<uint8_t>(colour & 4 ? 255 : 0),
            static_cast<uint8_t>(colour & 1 ? 255 : 0)};
}

// A box stands in for a character the font lacks.
uint16_t box_row(int row, int width) {
    const uint16_t full = width == 16 ? 0x7FFE : 0x7E00;
    const uint16_t sides = width == 16 ? 0x4002 : 0x4200;
    if (row == 1 || row == 14) return full;
    return row > 1 && row < 14 ? sides : 0;
}

// Each pixel of an 8-wide glyph twice, for a full-width code the font draws
// half-width (◎, ±, ×): the machine's own font draws them 16 wide.
uint16_t widen(uint8_t bits) {
    uint16_t out = 0;
    for (int k = 0; k < 8; ++k)
        if (bits & (0x80 >> k)) out = static_cast<uint16_t>(out | 0xC000 >> (2 * k));
    return out;
}

// The 8 pixels of one cell, row by row; bit 7 is the leftmost.
void cell_pattern(const Font& font, const Cell& cell, bool right_half, uint8_t out[CELL_H]) {
    const bool wide = cell.kind != CellKind::single;
    const char32_t ch = pc98::sjis_to_unicode(cell.code);
    int width = 0;
    const uint16_t* glyph = ch >= 0x20 && ch != 0x7F ? font_glyph(font, ch, width) : nullptr;
    for (int r = 0; r < CELL_H; ++r) {
        uint16_t row16 = 0;
        if (!glyph)
            row16 = box_row(r, wide ? 16 : 8);
        else if (wide && width == 8)
            row16 = widen(static_cast<uint8_t>(glyph[r] >> 8));
        else
            row16 = glyph[r];
        out[r] = static_cast<uint8_t>(right_half ? row16 & 0xFF : row16 >> 8);
    }
}

// put takes (x, y, text colour 0-7).
template <typename Put>
void draw_cell(const Font& font, const pc98::Console& c, int row, int col, bool blink_dark,
               Put put) {
    const Cell& cell = c.cells[row][col];
    const uint8_t attr = cell.attr;
    if (!(attr & pc98::ATTR_VISIBLE)) return;
    uint8_t pattern[CELL_H] = {};
    const bool blanked = (attr & pc98::ATTR_BLINK) && blink_dark;
    if (!blanked) cell_pattern(font, cell, cell.kind == CellKind::right, pattern);
    if (attr & pc98::ATTR_UNDERLINE) pattern[CELL_H - 1] = 0xFF;
    if (attr & pc98::ATTR_VLINE)
        for (uint8_t& p : pattern) p |= 0x80;
    const bool reverse = attr & pc98::ATTR_REVERSE;
    const int colour = text_colour(attr);
    const int x0 = col * CELL_W, y0 = row * CELL_H;
    for (int r = 0; r < CELL_H; ++r) {
        const uint8_t lit = reverse ? static_cast<uint8_t>(~pattern[r]) : pattern[r];
        if (lit == 0) continue;
        for (int k = 0; k < CELL_W; ++k)
            if (lit & (0x80 >> k)) put(x0 + k, y0 + r, colour);
    }
}

// The frame the clock is in, exactly as the machine counts them: whole
// periods of 440 lines first, so the products stay within 64 bits.
uint64_t frame_number(uint64_t ns) {
    constexpr uint64_t NS_PER_LINE_RATE = pc98::LINES_PER_FRAME * 1'000'000'000;
    return ns / NS_PER_LINE_RATE * pc98::LINE_RATE_HZ +
           ns % NS_PER_LINE_RATE * pc98::LINE_RATE_HZ / NS_PER_LINE_RATE;
}

template <typename Graphics, typename Text>
void draw_frame(const pc98::Machine& m, const Font& font, Graphics graphics, Text text) {
    if (m.gfx.display_on) draw_graphics(m.gfx, graphics);
    const bool blink_dark = frame_number(m.now) / BLINK_STEP_FRAMES % 4 == 3;
    // While the function-key line shows, the bottom row is its own.
    const int rows = pc98::console_rows(m.console);
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < pc98::TEXT_COLS; ++col)
            draw_cell(font, m.console, row, col, blink_dark, text);
}

} // namespace

void render_frame(const pc98::Machine& m, const Font& font, std::vector<uint8_t>& rgb) {
    rgb.assign(static_cast<size_t>(FRAME_W) * FRAME_H * 3, 0);
    Rgb palette[16];
    palette_rgb(m.gfx, palette);
    draw_frame(
        m, font,
        [&](int x, int y, const uint8_t* c) {
            for (int k = 0; k < 8; ++k) put(rgb, x + k, y, palette[c[k]]);
        },
        [&](int x, int y, int c) { put(rgb, x, y, text_rgb(c)); });
}

void render_frame_indexed(const pc98::Machine& m, const Font& font, std::vector<uint8_t>& index,
                          FramePalette& palette) {
    Rgb graphics[16];
    palette_rgb(m.gfx, graphics);
    for (int c = 0; c < 16; ++c) palette[c] = {graphics[c].r, graphics[c].g, graphics[c].b};
    for (int c = 0; c < 8; ++c) {
        const Rgb t = text_rgb(c);
        palette[FRAME_TEXT_COLOURS + c] = {t.r, t.g, t.b};
    }
    index.assign(static_cast<size_t>(FRAME_W) * FRAME_H, FRAME_TEXT_COLOURS); // text black
    uint8_t* at = index.data();
    const auto to = [at](int x, int y) { return at + static_cast<size_t>(y) * FRAME_W + x; };
    draw_frame(
        m, font, [&](int x, int y, const uint8_t* c) { std::memcpy(to(x, y), c, 8); },
        [&](int x, int y, int c) { *to(x, y) = static_cast<uint8_t>(FRAME_TEXT_COLOURS + c); });
}

bool frame_has_text(const pc98::Machine& m) {
    const int rows = pc98::console_rows(m.console);
    constexpr uint8_t MARKS = pc98::ATTR_REVERSE | pc98::ATTR_UNDERLINE | pc98::ATTR_VLINE;
    for (int row = 0; row < rows; ++row)
        for (const pc98::Cell& cell : m.console.cells[row])
            if ((cell.attr & pc98::ATTR_VISIBLE) && (cell.code != 0x20 || (cell.attr & MARKS)))
                return true;
    return false;
}

void draw_note_over(std::vector<uint8_t>& rgb, const Font& font, std::string_view text) {
    constexpr int MARGIN = 8, PAD = 4;
    std::vector<std::pair<const uint16_t*, int>> glyphs;
    int w = 0;
    for (size_t i = 0; i < text.size();) {
        const char32_t ch = pc98::next_utf8(text, i);
        int width = CELL_W;
        const uint16_t* glyph = font_glyph(font, ch, width);
        if (!glyph) glyph = font_glyph(font, U'?', width);
        glyphs.emplace_back(glyph, width);
        w += width;
    }
    const int right = std::min(FRAME_W, MARGIN + w + 2 * PAD);
    for (int y = MARGIN; y < MARGIN + GLYPH_ROWS + 2 * PAD; ++y)
        for (int x = MARGIN; x < right; ++x) put(rgb, x, y, {0, 0, 0});
    int x = MARGIN + PAD;
    for (const auto& [glyph, width] : glyphs) {
        for (int y = 0; glyph && y < GLYPH_ROWS; ++y)
            for (int dx = 0; dx < width && x + dx < right; ++dx)
                if (glyph[y] & (0x8000 >> dx)) put(rgb, x + dx, MARGIN + PAD + y, {255, 255, 255});
        x += width;
    }
}

void draw_text_over(std::vector<uint8_t>& rgb, const Font& font,
                    const std::vector<std::string>& lines) {
    for (uint8_t& b : rgb) b /= 8;
    for (size_t row = 0; row < lines.size() && row < FRAME_H / CELL_H; ++row) {
        const std::string& l = lines[row];
        int x = 0;
        for (size_t i = 0; i < l.size() && x < FRAME_W;) {
            const char32_t ch = pc98::next_utf8(l, i); // the hosts' key names are UTF-8
            int width = CELL_W;
            const uint16_t* glyph = font_glyph(font, ch, width);
            if (!glyph) glyph = font_glyph(font, U'?', width);
            for (int y = 0; glyph && y < GLYPH_ROWS; ++y)
                for (int dx = 0; dx < width && x + dx < FRAME_W; ++dx)
                    if (glyph[y] & (0x8000 >> dx))
                        put(rgb, x + dx, static_cast<int>(row) * CELL_H + y, {255, 255, 255});
            x += width;
        }
    }
}

} // namespace host
