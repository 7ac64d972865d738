// zoq-ep2png: a sprite sheet (zoq.ep) to a PNG preview of the built sprites.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tool_args.h"

#include "host/words/words.h"

#include "formats/image_formats.h"
#include "formats/image_quantise.h"
#include "host/png/png.h"

static const char* const USAGE =
    // cells: 80
    host::words_text("usage: zoq-ep2png [--palette PICTURE.pc] [--scale N] SHEET.ep OUT.png\n"
                     "Builds the sprites as the game does and writes them side by side, 64 x 64\n"
                     "each, transparent where the game lets the screen show through. Colours\n"
                     "are the sheet's own palette, or with --palette those of the picture the\n"
                     "sprites will stand on (zoq2.pc). --scale N enlarges N times (1-8).\n");

// The sheet is loaded by the game's own code, its sprites are laid in one row as colour numbers,
// and the row is written as an indexed PNG with 17 palette entries. A failed read or write prints
// its reason and exits with 1.
int main(int argc, char** argv) {
    std::string in, out, palette_file;
    int scale = 1;
    int status = parse_tool_args(argc, argv, "zoq-ep2png", USAGE,
                                 {{"--palette", true,
                                   [&](const char* v) {
                                       palette_file = v;
                                       return true;
                                   }},
                                  {"--scale", true,
                                   [&](const char* v) {
                                       // atoi gives 0 for text that does not begin with a number,
                                       // so the range test refuses that as well.
                                       scale = std::atoi(v);
                                       if (scale >= 1 && scale <= 8) return true;
                                       tool_message("zoq-ep2png",
                                                    std::string(host::tr("--scale takes 1 to 8")));
                                       return false;
                                   }}},
                                 in, out);
    // A negative status means carry on; anything else is already the exit code.
    if (status >= 0) return status;
    std::string error;
    Palette16 palette;
    std::vector<host::SpritePixels> sprites;
    if (!host::read_sprite_sheet(in, palette, sprites, error)) {
        tool_message("zoq-ep2png", error);
        return 1;
    }
    // This has to follow the sheet's loading, which fills palette itself and would overwrite the
    // picture's colours.
    if (!palette_file.empty()) {
        host::Picture pic;
        if (!host::read_picture(palette_file, pic, error)) {
            tool_message("zoq-ep2png", error);
            return 1;
        }
        palette = pic.palette;
    }
    std::vector<host::Rgba> pal;
    for (const auto& e : palette.rgb)
        pal.push_back(
            {host::from_level(e[0]), host::from_level(e[1]), host::from_level(e[2]), 255});
    pal.push_back({0, 0, 0, 0}); // 16: the screen shows through
    int side = 64 * scale;
    int w = side * static_cast<int>(sprites.size());
    std::vector<uint8_t> index(static_cast<size_t>(w * side));
    for (int y = 0; y < side; y++)
        for (int x = 0; x < w; x++) {
            // With scale 2 a sprite is 128 wide, so x = 130, y = 5 falls in sprite 1 at source
            // pixel (1, 2), element 2 * 64 + 1 = 129.
            int k = x / side, sx = x % side / scale, sy = y / scale;
            int8_t c = sprites[static_cast<size_t>(k)][static_cast<size_t>(sy * 64 + sx)];
            // Transparent pixels arrive as -1, which a plain cast would turn into 255, past the
            // last palette entry; they become 16 instead.
            index[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(c < 0 ? 16 : c);
        }
    if (!host::write_png_indexed(out, w, side, index, pal, error, {in, palette_file})) {
        tool_message("zoq-ep2png", error);
        return 1;
    }
    return 0;
}
