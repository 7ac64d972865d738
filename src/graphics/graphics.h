// The graphics screen: set-up, palette, box fill, pictures, sprites.
#pragma once
#include <cstdint>

// Colour numbers 0..15: bit 0 blue plane, bit 1 red, bit 2 green, bit 3 intensity.
struct Palette16 {
    uint8_t rgb[16][3]; // red, green, blue, 0..15 each
};

// A 64 x 64 sprite: four planes (blue, red, green, intensity) and a mask
// whose 1 bits are transparent; 64 rows of 8 bytes each, as on the screen.
struct MaskedSprite {
    uint8_t planes[4][64][8];
    uint8_t mask[64][8];
};

constexpr int16_t MAX_SPRITES = 7;
constexpr uint8_t TRANSPARENT_CELL = 16;
constexpr int16_t SPRITE_CELLS = 32; // a sheet's sprite is 32 x 32 cells of 2 x 2 pixels

extern const Palette16 DEFAULT_PALETTE;
extern Palette16 picture_palette;
extern MaskedSprite sprite_table[MAX_SPRITES];
// The sheet's cells of the sprite being built; a row cut short keeps what
// was there.
extern uint8_t cell_grid[SPRITE_CELLS * SPRITE_CELLS + 1];

void graphics_init();
void graphics_end();
void clear_planes();
void fill_box(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void set_palette(const Palette16& p);
void set_palette_entry(int16_t index, int16_t green, int16_t red, int16_t blue);

void load_picture(const char* name);

void load_sprite_sheet(const char* name);
void draw_sprite_cells();
MaskedSprite capture_sprite();

void draw_sprite(const MaskedSprite& sprite, int16_t x, int16_t y);
