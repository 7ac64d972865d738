// Masked sprite drawing: screen AND mask OR plane, a word at a time.
#include "graphics.h"
#include "planes.h"
#include "platform.h"

using namespace pc;

static uint16_t word_of(const uint8_t* row, int i) {
    return static_cast<uint16_t>(row[2 * i] | row[2 * i + 1] << 8);
}

// The games keep sprites on screen; a position that is not is clipped to the
// visible 80 x 400 bytes rather than left to wrap into other rows or memory.
void draw_sprite(const MaskedSprite& sprite, int16_t x, int16_t y) {
    bool whole = x >= 0 && x <= 72;
    for (int r = 0; r < 64; r++) {
        int row = y + r;
        if (row < 0 || row >= 400) continue;
        uint16_t off = static_cast<uint16_t>(80 * row + x);
        for (int p = 0; p < 4; p++) {
            uint16_t seg = PLANE_SEGMENTS[p];
            if (whole) {
                for (int w = 0; w < 4; w++) {
                    uint16_t at = static_cast<uint16_t>(off + 2 * w);
                    uint16_t v = peekw(seg, at) & word_of(sprite.mask[r], w);
                    pokew(seg, at, static_cast<uint16_t>(v | word_of(sprite.planes[p][r], w)));
                }
                continue;
            }
            for (int b = 0; b < 8; b++) {
                int col = x + b;
                if (col < 0 || col >= 80) continue;
                uint16_t at = static_cast<uint16_t>(80 * row + col);
                uint8_t v = peekb(seg, at) & sprite.mask[r][b];
                pokeb(seg, at, static_cast<uint8_t>(v | sprite.planes[p][r][b]));
            }
        }
    }
}
