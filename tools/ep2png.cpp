// ep2png: a sprite sheet (zoq.ep) to a PNG preview of the built sprites.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/image_formats.h"
#include "host/image_png.h"
#include "host/image_quantise.h"

static const char USAGE[] =
    "usage: ep2png [--palette PICTURE.pc] SHEET.ep OUT.png\n"
    "Builds the sprites as the game does and writes them side by side, 64 x 64\n"
    "each, transparent where the game lets the screen show through. Colours\n"
    "are the sheet's own palette, or with --palette those of the picture the\n"
    "sprites will stand on (zoq2.pc).\n";

int main(int argc, char** argv) {
    std::string in, out, palette_file;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (a == "--palette" && i + 1 < argc) {
            palette_file = argv[++i];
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
    int w = 64 * static_cast<int>(sprites.size());
    std::vector<uint8_t> index(static_cast<size_t>(w * 64));
    for (size_t k = 0; k < sprites.size(); k++)
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) {
                int8_t c = sprites[k][static_cast<size_t>(y * 64 + x)];
                index[static_cast<size_t>(y * w) + 64 * k + static_cast<size_t>(x)] =
                    static_cast<uint8_t>(c < 0 ? 16 : c);
            }
    if (!host::write_png_indexed(out, w, 64, index, pal, error)) {
        std::fprintf(stderr, "ep2png: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
