// Graphics screen set-up and shut-down, palette loads, plane clear.
#include "graphics.h"
#include "platform.h"

using namespace pc;

// Each row is red, green, blue. In the colour number bit 0 is blue, bit 1 red and bit 2 green, so
// 6 is red plus green. Entries 8 to 15 repeat 0 to 7, so bit 3 makes no visible difference with
// this palette.
const Palette16 DEFAULT_PALETTE = {{
    {0, 0, 0},
    {0, 0, 15},
    {15, 0, 0},
    {15, 0, 15},
    {0, 15, 0},
    {0, 15, 15},
    {15, 15, 0},
    {15, 15, 15},
    {0, 0, 0},
    {0, 0, 15},
    {15, 0, 0},
    {15, 0, 15},
    {0, 15, 0},
    {0, 15, 15},
    {15, 15, 0},
    {15, 15, 15},
}};

void set_palette(const Palette16& p) {
    for (uint8_t i = 0; i < 16; i++) {
        // The index goes first: it selects the entry that the three levels are written to.
        outp(PORT_PALETTE_INDEX, i);
        outp(PORT_PALETTE_RED, p.rgb[i][0]);
        outp(PORT_PALETTE_GREEN, p.rgb[i][1]);
        outp(PORT_PALETTE_BLUE, p.rgb[i][2]);
    }
}

// Takes green before red, unlike the red, green, blue rows of Palette16.
void set_palette_entry(int16_t index, int16_t green, int16_t red, int16_t blue) {
    outp(PORT_PALETTE_INDEX, static_cast<uint8_t>(index));
    outp(PORT_PALETTE_GREEN, static_cast<uint8_t>(green));
    outp(PORT_PALETTE_RED, static_cast<uint8_t>(red));
    outp(PORT_PALETTE_BLUE, static_cast<uint8_t>(blue));
}

// Tile-write mode ignores the data, so one word written to the blue window
// zeroes 16 pixels in all four planes.
void clear_planes() {
    outp(GRCG_MODE, GRCG_TDW);
    for (int i = 0; i < 4; i++) outp(GRCG_TILE, 0x00);
    // The count is in words, hence half the byte size.
    fill_words(SEG_PLANE_BLUE, 0, 0, PLANE_VISIBLE_BYTES / 2);
    // Left on, the charger would also catch later writes to the plane windows.
    outp(GRCG_MODE, GRCG_OFF);
}

static void graphics_start() {
    Regs r{};
    r.ah = BIOS_GRAPH_AREA;
    r.ch = 0xC0;
    int86(INT_BIOS, r);
    outp(PORT_MODE_FF2, 0x41);
    outp(PORT_MODE_FF2, MODE_FF2_16_COLOURS);
    r = Regs{};
    r.ah = BIOS_GRAPH_ON;
    int86(INT_BIOS, r);
}

static void graphics_stop() {
    Regs r{};
    r.ah = BIOS_GRAPH_OFF;
    int86(INT_BIOS, r);
}

void graphics_init() {
    outp(PORT_ACCESS_PAGE, 0);
    outp(PORT_DISPLAY_PAGE, 0);
    outp(PORT_MODE_FF2, MODE_FF2_16_COLOURS);
    // Clearing acts on the access page, so that is selected first; the display is started last,
    // over planes already blank.
    clear_planes();
    set_palette(DEFAULT_PALETTE);
    graphics_start();
}

void graphics_end() {
    graphics_stop();
    outp(PORT_MODE_FF2, MODE_FF2_16_COLOURS);
    outp(PORT_ACCESS_PAGE, 0);
    outp(PORT_DISPLAY_PAGE, 0);
    clear_planes();
    set_palette(DEFAULT_PALETTE);
    outp(PORT_MODE_FF2, MODE_FF2_8_COLOURS);
    // The digital palette as the BIOS leaves it: colour n shows as n.
    outp(PORT_PALETTE_BLUE, 0x04);
    // In 8-colour mode each of these ports holds two colours, one per half byte: 0x15 sets colours
    // 1 and 5. The mode switch must therefore come first.
    outp(PORT_PALETTE_GREEN, 0x15);
    outp(PORT_PALETTE_RED, 0x26);
    outp(PORT_PALETTE_INDEX, 0x37);
}
