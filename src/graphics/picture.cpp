// Picture files: "PC", a 48-character palette, then the four planes raw.
#include "graphics.h"
#include "planes.h"
#include "platform.h"

using namespace pc;

Palette16 picture_palette;

static constexpr uint16_t CHUNK = 6400; // 80 rows: five reads a plane

// Only '0'..'9' and 'a'..'f' count; anything else leaves the component.
static int hex_digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void load_picture(const char* name) {
    FILE* f = fopen(name, "r");
    if (!f) return;
    int s0 = fgetc(f);
    int s1 = fgetc(f);
    fclose(f);
    if (s0 != 'P' || s1 != 'C') return;

    f = fopen(name, "r");
    if (!f) return;
    fgetc(f);
    int c = fgetc(f);
    // kept: green, red, blue for each colour; a read at the end of the data
    // keeps the character before it, as the old scanf-style loop did.
    static const int ORDER[3] = {1, 0, 2};
    for (int i = 0; i < 16; i++) {
        for (int k = 0; k < 3; k++) {
            int got = fgetc(f);
            if (got != EOF) c = got;
            int v = hex_digit(c);
            if (v >= 0) picture_palette.rgb[i][ORDER[k]] = static_cast<uint8_t>(v);
        }
    }

    // kept: the planes go from the file straight into graphics memory, so the
    // picture shows in the old palette until the new one is loaded below.
    int16_t handle = fileno(f);
    for (uint16_t seg : PLANE_SEGMENTS)
        for (uint16_t off = 0; off < 5 * CHUNK; off += CHUNK) dos_read(handle, seg, off, CHUNK);
    fclose(f);

    for (int16_t i = 0; i < 16; i++)
        set_palette_entry(i, picture_palette.rgb[i][1], picture_palette.rgb[i][0],
                          picture_palette.rgb[i][2]);
}
