// zoq-png2ep: a strip of sprites in a PNG to a sprite sheet for the game.
#include <cstdio>
#include <cstring>
#include <string>

#include "tool_args.h"

#include "host/words/words.h"

#include "formats/image_formats.h"
#include "formats/image_quantise.h"
#include "host/png/png.h"

// Cuts a PNG strip into grids of 32 x 32 cells and encodes them as one sheet with a shared
// palette. The image height picks the scale and the palette source is settled next, because the
// pixel loop needs both. Colours come either from the PNG's own indexes or from a nearest match
// against the palette. Writing is the last step, so a refused image leaves the output untouched.
static const char* const USAGE =
    // cells: 80
    host::words_text("usage: zoq-png2ep [--palette PICTURE.pc] IN.png OUT.ep\n"
                     "Makes a sprite sheet from a PNG holding 1 to 7 sprites side by side:\n"
                     "either 32 x 32 cells each (the PNG is 32 high) or 64 x 64 pixels each in\n"
                     "2 x 2 squares (64 high). Transparent pixels become 'N' cells.\n"
                     "A palette PNG gives its colour numbers and palette; any other PNG needs\n"
                     "--palette, and each opaque colour becomes the nearest of colours 1-15 of\n"
                     "that picture (colour 0 shows through when a sprite is drawn).\n");

int main(int argc, char** argv) {
    std::string in, out, palette_file;
    int status = parse_tool_args(argc, argv, "zoq-png2ep", USAGE,
                                 {{"--palette", true,
                                   [&](const char* v) {
                                       palette_file = v;
                                       return true;
                                   }}},
                                 in, out);
    if (status >= 0) return status;
    std::string error;
    host::PngImage img;
    if (!host::read_png_file(in, img, error)) {
        tool_message("zoq-png2ep", error);
        return 1;
    }
    // Zero marks a height that is neither 32 nor 64. A 128 x 64 PNG gets scale 2 and side 64, so
    // it holds two sprites.
    int scale = img.height == 32 ? 1 : img.height == 64 ? 2 : 0;
    int side = 32 * scale;
    // The scale must be tested first: when it is 0, side is 0 too and the remainder would divide
    // by zero. The remainder refuses a strip ending in part of a sprite, such as one 100 wide with
    // side 32.
    if (!scale || img.width % side != 0 || img.width / side < 1 || img.width / side > MAX_SPRITES) {
        tool_message("zoq-png2ep",
                     host::trf("%s: %s x %s; want 1 to %s sprites side by side, each "
                               "32 x 32 (cells) or 64 x 64 (pixels)",
                               {in, std::to_string(img.width), std::to_string(img.height),
                                std::to_string(MAX_SPRITES)}));
        return 1;
    }
    host::SpriteSheet sheet;
    // Giving --palette turns index mode off even for a palette PNG, whose pixels are then matched
    // by their RGB values.
    bool by_index = img.indexed && palette_file.empty();
    if (by_index) {
        // Both bounds are needed: a PNG palette may have more than 16 entries or fewer.
        for (size_t i = 0; i < 16 && i < img.palette.size(); i++) {
            sheet.palette.rgb[i][0] = host::to_level(img.palette[i].r);
            sheet.palette.rgb[i][1] = host::to_level(img.palette[i].g);
            sheet.palette.rgb[i][2] = host::to_level(img.palette[i].b);
        }
    } else if (!palette_file.empty()) {
        host::Picture pic;
        if (!host::read_picture(palette_file, pic, error)) {
            tool_message("zoq-png2ep", error);
            return 1;
        }
        sheet.palette = pic.palette;
    } else {
        tool_message("zoq-png2ep",
                     host::trf("%s is not a palette PNG: give --palette PICTURE.pc", {in}));
        return 1;
    }
    int count = img.width / side;
    for (int k = 0; k < count; k++) {
        host::SpriteCells cells;
        for (int r = 0; r < 32; r++)
            for (int c = 0; c < 32; c++) {
                // At scale 2, row 2, column 3 of the second sprite (k = 1) starts at pixel (64 +
                // 6, 4) = (70, 4) and reaches to (71, 5).
                int x0 = k * side + c * scale, y0 = r * scale;
                // -1 means that no pixel of this cell has been read, so the first one has nothing
                // to agree with.
                int cell = -1;
                for (int dy = 0; dy < scale; dy++)
                    for (int dx = 0; dx < scale; dx++) {
                        size_t at = static_cast<size_t>((y0 + dy) * img.width + x0 + dx);
                        const host::Rgba& px = img.rgba[at];
                        int v;
                        if (px.a < 128)
                            v = TRANSPARENT_CELL;
                        else if (by_index)
                            v = img.index[at];
                        else
                            v = host::nearest_colour(sheet.palette, px.r, px.g, px.b, 1);
                        // An opaque index equal to TRANSPARENT_CELL would pass the first test and
                        // be stored as a hole, so index mode also refuses opaque pixels of 16 and
                        // up. Transparent pixels pass whatever their index.
                        if (v > TRANSPARENT_CELL || (by_index && v >= 16 && px.a >= 128)) {
                            tool_message("zoq-png2ep",
                                         host::trf("%s: pixel (%s, %s) uses colour %s; a sprite "
                                                   "has colours 0-15",
                                                   {in, std::to_string(x0 + dx),
                                                    std::to_string(y0 + dy), std::to_string(v)}));
                            return 1;
                        }
                        // Colour numbers are compared, not RGB: two shades matched to one number
                        // agree, while a transparent pixel beside an opaque one is refused.
                        if (cell >= 0 && v != cell) {
                            tool_message("zoq-png2ep",
                                         host::trf("%s: the 2 x 2 square at (%s, %s) is not one "
                                                   "colour",
                                                   {in, std::to_string(x0), std::to_string(y0)}));
                            return 1;
                        }
                        cell = v;
                    }
                cells[static_cast<size_t>(r * 32 + c)] = static_cast<uint8_t>(cell);
            }
        sheet.sprites.push_back(cells);
    }
    std::string bytes = host::encode_sprite_sheet(sheet);
    if (!host::write_file(out, bytes.data(), bytes.size(), error, {in, palette_file})) {
        tool_message("zoq-png2ep", error);
        return 1;
    }
    return 0;
}
