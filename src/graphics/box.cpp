// Box fill through the graphic charger, 16 pixels a word.
#include "graphics.h"
#include "platform.h"

using namespace pc;

// Words as the CPU loads them: the low byte is the lower address, pixels
// 0..7 of the group with pixel 0 in bit 7; the high byte holds pixels 8..15.
static const uint16_t LEFT_EDGE[16] = {
    0xFFFF, 0xFF7F, 0xFF3F, 0xFF1F, 0xFF0F, 0xFF07, 0xFF03, 0xFF01,
    0xFF00, 0x7F00, 0x3F00, 0x1F00, 0x0F00, 0x0700, 0x0300, 0x0100,
};
static const uint16_t RIGHT_EDGE[16] = {
    0x0080, 0x00C0, 0x00E0, 0x00F0, 0x00F8, 0x00FC, 0x00FE, 0x00FF,
    0x80FF, 0xC0FF, 0xE0FF, 0xF0FF, 0xF8FF, 0xFCFF, 0xFEFF, 0xFFFF,
};

void fill_box(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
    // kept: y before x, each lower bound clipped before its partner is compared.
    if (y1 > 399) return;
    if (y1 < 0) y1 = 0;
    if (y2 < y1) return;
    if (y2 > 399) y2 = 399;
    if (x1 > 639) return;
    if (x1 < 0) x1 = 0;
    if (x2 < x1) return;
    if (x2 > 639) x2 = 639;

    // In read-modify-write mode each 1 bit written takes the tile bit of
    // every plane and each 0 bit leaves the pixel alone.
    outp(GRCG_MODE, GRCG_RMW);
    for (int bit = 0; bit < 4; bit++) outp(GRCG_TILE, (colour >> bit) & 1 ? 0xFF : 0x00);

    uint16_t start = static_cast<uint16_t>(80 * y1 + 2 * (x1 / 16));
    int16_t rows = static_cast<int16_t>(y2 - y1 + 1);
    int16_t g1 = static_cast<int16_t>(x1 / 16), g2 = static_cast<int16_t>(x2 / 16);
    uint16_t left = LEFT_EDGE[x1 % 16], right = RIGHT_EDGE[x2 % 16];
    if (g1 == g2) {
        uint16_t word = left & right;
        for (int16_t r = 0; r < rows; r++, start += 80) pokew(SEG_PLANE_BLUE, start, word);
    } else {
        int16_t whole = static_cast<int16_t>(g2 - g1 - 1);
        for (int16_t r = 0; r < rows; r++, start += 80) {
            uint16_t off = start;
            pokew(SEG_PLANE_BLUE, off, left);
            off += 2;
            fill_words(SEG_PLANE_BLUE, off, 0xFFFF, static_cast<uint16_t>(whole));
            off = static_cast<uint16_t>(off + 2 * whole);
            pokew(SEG_PLANE_BLUE, off, right);
        }
    }
    outp(GRCG_MODE, GRCG_OFF);
}
