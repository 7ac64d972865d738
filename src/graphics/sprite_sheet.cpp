// The sprite sheet: "EP", a palette, a two-character count and 32 x 32 cell
// characters per sprite, read as text and painted cell by cell on the screen.
#include "graphics.h"
#include "planes.h"
#include "platform.h"

using namespace pc;

MaskedSprite sprite_table[MAX_SPRITES];

// kept: fgets puts its 0 after the characters it read: after a full row that is
// cell 0 of the next row, and after row 31 the spare byte, never used.
uint8_t cell_grid[SPRITE_CELLS * SPRITE_CELLS + 1];

static int sheet_digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

static uint8_t cell_value(uint8_t c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c == 'N') return TRANSPARENT_CELL;
    return c;
}

void draw_sprite_cells() {
    for (int16_t r = 0; r < SPRITE_CELLS; r++) {
        for (int16_t c = 0; c < SPRITE_CELLS; c++) {
            uint8_t v = cell_grid[r * SPRITE_CELLS + c];
            if (v == TRANSPARENT_CELL) continue;
            fill_box(static_cast<int16_t>(2 * c), static_cast<int16_t>(2 * r),
                     static_cast<int16_t>(2 * c + 1), static_cast<int16_t>(2 * r + 1), v);
        }
    }
}

MaskedSprite capture_sprite() {
    MaskedSprite s;
    for (uint16_t r = 0; r < 64; r++) {
        for (uint16_t b = 0; b < 8; b++) {
            uint8_t any = 0;
            for (int p = 0; p < 4; p++) {
                s.planes[p][r][b] = peekb(PLANE_SEGMENTS[p], static_cast<uint16_t>(80 * r + b));
                any |= s.planes[p][r][b];
            }
            s.mask[r][b] = static_cast<uint8_t>(~any);
        }
    }
    return s;
}

void load_sprite_sheet(const char* name) {
    char buf[3] = {0, 0, 0};
    FILE* f = fopen(name, "r");
    if (!f) return;
    fgets(buf, 3, f);
    fclose(f);
    if (buf[0] != 'E' || buf[1] != 'P') return;

    f = fopen(name, "r");
    if (!f) return;
    fgets(buf, 3, f);

    int pal[16][3]; // green, red, blue as read; end of file stays -1
    for (auto& entry : pal)
        for (int& v : entry) v = fgetc(f);
    for (auto& entry : pal)
        for (int& v : entry)
            if (sheet_digit(v) >= 0) v = sheet_digit(v);
    for (int16_t i = 0; i < 16; i++)
        set_palette_entry(i, static_cast<int16_t>(pal[i][0]), static_cast<int16_t>(pal[i][1]),
                          static_cast<int16_t>(pal[i][2]));

    fgets(buf, 3, f);
    int16_t count = static_cast<int16_t>((buf[0] == '1' ? 16 : 0) +
                                         (sheet_digit(buf[1]) >= 0 ? sheet_digit(buf[1]) : 0));
    if (count > MAX_SPRITES) count = MAX_SPRITES;

    clear_planes();
    for (int16_t k = 0; k < count; k++) {
        for (int r = 0; r < SPRITE_CELLS; r++) {
            uint8_t* row = &cell_grid[r * SPRITE_CELLS];
            fgets(reinterpret_cast<char*>(row), SPRITE_CELLS + 1, f);
            for (int c = 0; c < SPRITE_CELLS; c++) row[c] = cell_value(row[c]);
        }
        draw_sprite_cells();
        sprite_table[k] = capture_sprite();
        clear_planes();
    }
    fclose(f);
}
