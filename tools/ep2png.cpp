// ep2png: a sprite sheet (zoq.ep) to a PNG preview of the built sprites.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/image_formats.h"
#include "host/image_png.h"
#include "host/image_quantise.h"

static const char USAGE[] =
    "usage: ep2png [--palette PICTURE.pc] [--scale N] SHEET.ep OUT.png\n"
    "Builds the sprites as the game does and writes them side by side, 64 x 64\n"
    "each, transparent where the game lets the screen show through. Colours\n"
    "are the sheet's own palette, or with --palette those of the picture the\n"
    "sprites will stand on (zoq2.pc). --scale N enlarges N times (1-8).\n";

int main(int argc, char** argv) {
    std::string in, out, palette_file;
    int scale = 1;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (a == "--palette" && i + 1 < argc) {
            palette_file = argv[++i];
        } else if (a == "--scale" && i + 1 < argc) {
            scale = std::atoi(argv[++i]);
            if (scale < 1 || scale > 8) {
                std::fprintf(stderr, "ep2png: --scale takes 1 to 8\n");
                return 2;
            }
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "ep2png: unknown option %s\n%s", a.c_str(), USAGE);
            return 2;
        } else if (in.empty()) {
            in = a;
        } else if (out.empty()) {
            out = a;
        } else {
            std::fputs(USAGE, stderr);
            return 2;
        }
    }
    if (out.empty()) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    std::string error;
    Palette16 palette;
    std::vector<host::SpritePixels> sprites;
    if (!host::read_sprite_sheet(in, palette, sprites, error)) {
        std::fprintf(stderr, "ep2png: %s\n", error.c_str());
        return 1;
    }
    if (!palette_file.empty()) {
        host::Picture pic;
        if (!host::read_picture(palette_file, pic, error)) {
            std::fprintf(stderr, "ep2png: %s\n", error.c_str());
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
            int k = x / side, sx = x % side / scale, sy = y / scale;
            int8_t c = sprites[static_cast<size_t>(k)][static_cast<size_t>(sy * 64 + sx)];
            index[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(c < 0 ? 16 : c);
        }
    if (!host::write_png_indexed(out, w, side, index, pal, error)) {
        std::fprintf(stderr, "ep2png: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
