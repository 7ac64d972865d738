// make_art: draws the game's own pictures and sprites as palette PNGs, the
// editable sources in assets/src/. zoq-png2pc and zoq-png2ep turn them into the data
// files (assets/src/build.sh runs all three). Everything is drawn in code
// from a few shapes so that the art can be changed and drawn again.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/png/png.h"

namespace {

// One palette for both pictures and the sprites: sprites show in the
// palette of the picture on screen (zoq2.pc), so they are designed together.
enum Colour : uint8_t {
    BLACK,      // 0: transparent in a sprite
    INK,        // outlines
    WHITE,      //
    SILVER,     //
    SLATE,      //
    CREAM,      //
    ORANGE,     // player one
    RUST,       // player one's shade
    SKY,        // player two
    NAVY,       // player two's shade
    PINK,       //
    CRIMSON,    //
    PALE_SKY,   // the game's plain ground for labels
    PALE_GREEN, //
    GREEN,      //
    IVORY,      //
};

const uint8_t PALETTE4[16][3] = {
    {0, 0, 0},   {2, 2, 5},   {15, 15, 15}, {11, 12, 13}, {6, 7, 9},   {15, 13, 9},
    {15, 10, 1}, {12, 5, 1},  {4, 10, 15},  {1, 4, 10},   {15, 8, 10}, {10, 1, 3},
    {9, 14, 15}, {11, 15, 9}, {4, 11, 5},   {15, 15, 11},
};

struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    Canvas(int width, int height, uint8_t fill = 0)
        : w(width), h(height), px(static_cast<size_t>(width * height), fill) {}
    void set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y * w + x)] = c;
    }
    uint8_t get(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
    void rect(int x1, int y1, int x2, int y2, uint8_t c) {
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) set(x, y, c);
    }
    void ellipse(double cx, double cy, double rx, double ry, uint8_t c) {
        for (int y = static_cast<int>(cy - ry - 1); y <= static_cast<int>(cy + ry + 1); y++)
            for (int x = static_cast<int>(cx - rx - 1); x <= static_cast<int>(cx + rx + 1); x++) {
                double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) set(x, y, c);
            }
    }
    void round_rect(int x1, int y1, int x2, int y2, int r, uint8_t c) {
        rect(x1 + r, y1, x2 - r, y2, c);
        rect(x1, y1 + r, x2, y2 - r, c);
        ellipse(x1 + r, y1 + r, r, r, c);
        ellipse(x2 - r + 1, y1 + r, r, r, c);
        ellipse(x1 + r, y2 - r + 1, r, r, c);
        ellipse(x2 - r + 1, y2 - r + 1, r, r, c);
    }
    void triangle(double ax, double ay, double bx, double by, double cx, double cy, uint8_t c) {
        auto side = [](double qx, double qy, double x1, double y1, double x2, double y2) {
            return (x2 - x1) * (qy - y1) - (y2 - y1) * (qx - x1);
        };
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                double qx = x + 0.5, qy = y + 0.5;
                double d1 = side(qx, qy, ax, ay, bx, by), d2 = side(qx, qy, bx, by, cx, cy),
                       d3 = side(qx, qy, cx, cy, ax, ay);
                bool neg = d1 < 0 || d2 < 0 || d3 < 0;
                bool pos = d1 > 0 || d2 > 0 || d3 > 0;
                if (!(neg && pos)) set(x, y, c);
            }
    }
    void line(int x1, int y1, int x2, int y2, uint8_t c) {
        int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        for (int i = 0; i <= n; i++) {
            double t = n ? double(i) / n : 0;
            set(static_cast<int>(std::lround(x1 + t * (x2 - x1))),
                static_cast<int>(std::lround(y1 + t * (y2 - y1))), c);
        }
    }
    // Ordered 4 x 4 dither between two colours: level 0..16 of b over a.
    void dither(int x1, int y1, int x2, int y2, uint8_t a, uint8_t b, int level) {
        static const int BAYER[4][4] = {
            {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) set(x, y, BAYER[y & 3][x & 3] < level ? b : a);
    }
    void blit(const Canvas& src, int x0, int y0, int scale, uint8_t transparent = 255) {
        for (int y = 0; y < src.h * scale; y++)
            for (int x = 0; x < src.w * scale; x++) {
                uint8_t c = src.get(x / scale, y / scale);
                if (c != transparent) set(x0 + x, y0 + y, c);
            }
    }
};

// Sprites are 32 x 32 cells, 0 transparent.

struct Look {
    uint8_t body, shade;
    bool ears; // player two has pointed ears, player one an antenna
};

void draw_body(Canvas& s, const Look& look) {
    if (look.ears) {
        s.triangle(3, 14, 6, 1, 15, 8, INK);
        s.triangle(28, 14, 25, 1, 16, 8, INK);
        s.triangle(5, 13, 7, 3.5, 13, 8, look.body);
        s.triangle(26, 13, 24, 3.5, 18, 8, look.body);
        s.triangle(7, 10, 7.5, 5.5, 10, 8, PINK);
        s.triangle(24, 10, 23.5, 5.5, 21, 8, PINK);
    } else {
        s.line(16, 6, 17, 1, INK);
        s.ellipse(18, 2, 2.6, 2.6, INK);
        s.ellipse(18, 2, 1.6, 1.6, PINK);
    }
    s.ellipse(16, 18, 13, 12, INK);
    s.ellipse(16, 18, 12, 11, look.body);
    // Shade on the lower right, light from the upper left.
    Canvas shade(32, 32);
    shade.ellipse(16, 18, 12, 11, 1);
    shade.ellipse(14.5, 16.5, 12, 11, 0);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            if (shade.get(x, y)) s.set(x, y, look.shade);
    s.ellipse(10, 11, 2.2, 1.5, WHITE);
    // feet
    s.ellipse(10, 29.5, 4, 2.2, INK);
    s.ellipse(22, 29.5, 4, 2.2, INK);
    s.ellipse(10, 29.3, 3, 1.4, look.shade);
    s.ellipse(22, 29.3, 3, 1.4, look.shade);
}

void eyes_open(Canvas& s, int look_dx) {
    for (int cx : {11, 20}) {
        s.ellipse(cx + 0.5, 16, 2.6, 3.4, INK);
        s.ellipse(cx + 0.5, 16, 1.8, 2.6, WHITE);
        s.rect(cx + look_dx, 16, cx + 1 + look_dx, 18, INK);
        s.set(cx + look_dx, 16, WHITE);
    }
}

Canvas sprite_waiting(const Look& look) {
    Canvas s(32, 32);
    draw_body(s, look);
    eyes_open(s, 0);
    s.line(14, 23, 17, 23, INK);
    s.set(13, 22, INK);
    s.set(18, 22, INK);
    s.rect(7, 20, 8, 20, PINK);
    s.rect(23, 20, 24, 20, PINK);
    return s;
}

Canvas sprite_happy(const Look& look) {
    Canvas s(32, 32);
    draw_body(s, look);
    // Closed, smiling eyes: ^ ^
    for (int cx : {11, 20}) {
        s.line(cx - 2, 17, cx, 14, INK);
        s.line(cx + 1, 14, cx + 3, 17, INK);
        s.line(cx - 1, 17, cx, 15, INK);
        s.line(cx + 1, 15, cx + 2, 17, INK);
    }
    // A wide open laugh.
    s.ellipse(16, 21, 5.5, 5, INK);
    s.rect(10, 16, 22, 20, look.body);
    s.ellipse(16, 21, 4.5, 4, CRIMSON);
    s.rect(11, 17, 21, 20, look.body);
    s.line(11, 20, 21, 20, INK);
    s.ellipse(16, 24, 2.5, 1.4, PINK);
    s.ellipse(7.5, 20.5, 1.8, 1.2, PINK);
    s.ellipse(24.5, 20.5, 1.8, 1.2, PINK);
    // Sparkles
    for (auto [x, y] : {std::pair{2, 5}, std::pair{28, 7}}) {
        s.line(x - 2, y, x + 2, y, IVORY);
        s.line(x, y - 2, x, y + 2, IVORY);
        s.set(x, y, WHITE);
    }
    return s;
}

Canvas sprite_dismayed(const Look& look) {
    Canvas s(32, 32);
    draw_body(s, look);
    // Screwed-up eyes: > <
    s.line(9, 14, 12, 16, INK);
    s.line(12, 16, 9, 18, INK);
    s.line(22, 14, 19, 16, INK);
    s.line(19, 16, 22, 18, INK);
    // Wobbling mouth
    for (int x = 11; x <= 20; x++) s.set(x, ((x - 11) / 2) % 2 ? 23 : 24, INK);
    // Gloom lines on the forehead
    for (int x : {12, 15, 18}) s.line(x, 9, x, 12, look.shade == NAVY ? INK : NAVY);
    // A drop of cold sweat
    s.ellipse(27.5, 12, 2.8, 3.6, INK);
    s.line(27, 6, 27, 8, INK);
    s.ellipse(27.5, 12.4, 1.8, 2.6, PALE_SKY);
    s.set(26, 11, WHITE);
    return s;
}

Canvas sprite_star() {
    Canvas s(32, 32);
    auto star = [&](double r_out, double r_in, uint8_t c) {
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                double dx = x + 0.5 - 16, dy = y + 0.5 - 17;
                double a = std::atan2(dy, dx) + M_PI / 2, r = std::hypot(dx, dy);
                double k = std::fmod(a + 20 * M_PI, 2 * M_PI / 5) / (2 * M_PI / 5);
                double edge = r_in + (r_out - r_in) * std::fabs(1 - 2 * k);
                if (r <= edge) s.set(x, y, c);
            }
    };
    star(15.5, 7, INK);
    star(14, 5.8, ORANGE);
    star(8, 3.5, IVORY);
    s.rect(12, 14, 13, 17, INK);
    s.rect(19, 14, 20, 17, INK);
    return s;
}

// A heavy 5 x 7 block alphabet for the logo.
const char* const LOGO[3][7] = {
    {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"},
    {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"},
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
};

void draw_logo(Canvas& c, int x0, int y0, int cell) {
    // Q is drawn from its own rows; swap so the word reads Z O Q.
    const char* const* letters[3] = {LOGO[0], LOGO[2], LOGO[1]};
    auto each_block = [&](auto&& f) {
        for (int k = 0; k < 3; k++)
            for (int r = 0; r < 7; r++)
                for (int col = 0; col < 5; col++)
                    if (letters[k][r][col] == '#')
                        f(x0 + k * (6 * cell) + col * cell, y0 + r * (cell * 16 / 16), r);
    };
    int pad = 4;
    each_block([&](int x, int y, int) {
        c.rect(x - pad + 6, y - pad + 6, x + cell + pad + 6, y + cell + pad + 6, NAVY);
    });
    each_block(
        [&](int x, int y, int) { c.rect(x - pad, y - pad, x + cell + pad, y + cell + pad, INK); });
    each_block([&](int x, int y, int r) {
        c.rect(x, y, x + cell, y + cell, r < 4 ? ORANGE : RUST);
        if (r == 3) c.dither(x, y, x + cell, y + cell, ORANGE, RUST, 8);
    });
    each_block([&](int x, int y, int r) {
        if (r == 0) c.rect(x + 2, y + 2, x + cell - 2, y + 4, IVORY);
    });
}

void sky(Canvas& c, int y1, int y2, uint8_t top, uint8_t bottom) {
    for (int y = y1; y <= y2; y++) {
        int level = 16 * (y - y1) / std::max(1, y2 - y1);
        c.dither(0, y, c.w - 1, y, top, bottom, level);
    }
}

void cloud(Canvas& c, int x, int y, int s) {
    c.ellipse(x, y, 3 * s, 1.4 * s, WHITE);
    c.ellipse(x - 1.5 * s, y - 0.4 * s, 1.6 * s, 1.3 * s, WHITE);
    c.ellipse(x + 1.0 * s, y - 0.9 * s, 1.8 * s, 1.6 * s, WHITE);
}

void hills(Canvas& c, int base, double amp, double freq, double phase, uint8_t col) {
    for (int x = 0; x < c.w; x++) {
        int top = static_cast<int>(base - amp * (0.5 + 0.5 * std::sin(x * freq + phase)));
        c.rect(x, top, x, c.h - 1, col);
    }
}

Canvas title(const Canvas& p1, const Canvas& p2) {
    Canvas c(640, 400, PALE_SKY);
    sky(c, 0, 70, SKY, PALE_SKY);
    c.dither(0, 71, 639, 190, PALE_SKY, WHITE, 2);
    cloud(c, 60, 40, 10);
    cloud(c, 600, 200, 8);
    cloud(c, 250, 22, 7);
    // Menu lines: text rows 6-9, columns 17-41; credits: row 11, columns 14-66.
    c.round_rect(112, 70, 351, 153, 10, SLATE);
    c.round_rect(116, 74, 347, 149, 8, WHITE);
    c.round_rect(90, 155, 549, 180, 8, SLATE);
    c.round_rect(94, 158, 545, 177, 6, WHITE);
    draw_logo(c, 362, 30, 14);
    hills(c, 300, 40, 0.011, 1.0, PALE_GREEN);
    hills(c, 340, 30, 0.017, 4.0, GREEN);
    for (int y = 340; y < 400; y++) c.dither(0, y, 639, y, GREEN, PALE_GREEN, y % 16 < 2 ? 4 : 0);
    c.blit(p1, 120, 236, 4, BLACK);
    c.blit(p2, 392, 236, 4, BLACK);
    return c;
}

// Where the sprites stand: byte columns 5 and 66, pixel row 300, 64 high.
constexpr int SPRITE_LEFT[2] = {40, 528};
// The colour under the sprites; a pose paints it where another pose of the
// same player paints and it does not, so no pose leaves the last one's
// pieces behind (the game draws each over the last without clearing).
constexpr uint8_t GROUND = PALE_GREEN;

Canvas background() {
    Canvas c(640, 400, PALE_SKY);
    sky(c, 0, 88, SKY, PALE_SKY);
    cloud(c, 90, 36, 7);
    cloud(c, 520, 52, 9);
    // Ground for the sprites, plain where they stand (y 300-363).
    c.rect(0, 300, 639, 399, GROUND);
    c.rect(0, 299, 639, 299, GREEN);
    for (int y = 366; y < 400; y++) c.dither(0, y, 639, y, GROUND, GREEN, 2 * (y - 366) / 4);
    for (int left : SPRITE_LEFT) c.ellipse(left + 32, 362, 38, 5, GREEN);
    // Plain light ground for every row the games write: the question line
    // (row 7) on the sky; choices, status panels and messages (rows 11-18)
    // across the screen; and below them, between the two sprites, the timer,
    // the message line and the results (rows 19-24, columns 21-60).
    auto panels = [&](int inset, int r, uint8_t colour) {
        c.round_rect(inset, 146 + inset, 639 - inset, 297 - inset, r, colour);
        c.round_rect(144 + inset, 146 + inset, 495 - inset, 391 - inset, r, colour);
    };
    panels(0, 10, SILVER);
    panels(4, 8, IVORY);
    // Flowers in the grass at the sides, clear of the sprites' shadows.
    for (int i = 0; i < 6; i++) {
        int x = (i < 3 ? 14 : 516) + 44 * (i % 3) + (i % 2) * 9, y = 377 + (i % 3) * 5;
        c.line(x, y, x, y + 8, GREEN);
        for (auto [dx, dy] : {std::pair{-2, 0}, std::pair{2, 0}, std::pair{0, -2}, std::pair{0, 2}})
            c.ellipse(x + dx + 0.5, y + dy + 0.5, 1.6, 1.6, i % 2 ? PINK : WHITE);
        c.ellipse(x + 0.5, y + 0.5, 1.2, 1.2, ORANGE);
    }
    return c;
}

// The poses of one player as the sheet holds them: each paints every cell
// any of them paints, in the ground colour where it has nothing of its own.
void same_outline(Canvas* poses, int count) {
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            bool any = false;
            for (int k = 0; k < count; k++) any = any || poses[k].get(x, y) != BLACK;
            for (int k = 0; any && k < count; k++)
                if (poses[k].get(x, y) == BLACK) poses[k].set(x, y, GROUND);
        }
}

// Colour 0 of the sprite strip is marked transparent, as the game draws it.
bool write(const std::string& path, const Canvas& c, bool sprites = false) {
    std::vector<host::Rgba> pal;
    for (const auto& e : PALETTE4)
        pal.push_back({uint8_t(17 * e[0]), uint8_t(17 * e[1]), uint8_t(17 * e[2]), 255});
    if (sprites) pal[0].a = 0;
    std::string error;
    if (!host::write_png_indexed(path, c.w, c.h, c.px, pal, error)) {
        std::fprintf(stderr, "make_art: %s\n", error.c_str());
        return false;
    }
    return true;
}

} // namespace

// Loading the sheet paints every cell that is not 'N', one box each, and the
// machine's clock counts them: a sheet of another count starts every run at
// another time. The spare sprite, loaded but never drawn, takes up the
// difference so the sheet paints as many cells as it always has.
constexpr int SHEET_CELLS = 4022;

int painted(const Canvas& c) {
    int n = 0;
    for (uint8_t v : c.px) n += v != BLACK;
    return n;
}

bool balance_cells(Canvas* sprites) {
    int used = 0;
    for (int k = 0; k < 6; k++) used += painted(sprites[k]);
    Canvas& spare = sprites[6];
    int want = SHEET_CELLS - used;
    if (want < 0 || want > painted(spare)) {
        std::fprintf(stderr,
                     "make_art: the players' sprites paint %d cells; the spare one cannot "
                     "make them %d\n",
                     used, SHEET_CELLS);
        return false;
    }
    // Trimmed from the outside in: a smaller star.
    while (painted(spare) > want) {
        int best = -1;
        double far = -1;
        for (int i = 0; i < 32 * 32; i++) {
            double d = std::hypot(i % 32 + 0.5 - 16, i / 32 + 0.5 - 17);
            if (spare.px[static_cast<size_t>(i)] != BLACK && d > far) far = d, best = i;
        }
        spare.px[static_cast<size_t>(best)] = BLACK;
    }
    return true;
}

// The menu icon: player one waiting, as PNGs of whole multiples of its 32
// cells and as SVG, one square a cell, for any other size. 192 and 512 are
// what an installed web page asks for.
bool write_icons(const std::string& dir, const Canvas& pose) {
    const int sizes[] = {32, 64, 128, 192, 256, 512};
    for (int size : sizes) {
        Canvas big(size, size);
        big.blit(pose, 0, 0, size / 32);
        if (!write(dir + "/zoq-" + std::to_string(size) + ".png", big, true)) return false;
    }
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                      "viewBox=\"0 0 32 32\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32;) {
            uint8_t c = pose.get(x, y);
            int run = 1;
            while (x + run < 32 && pose.get(x + run, y) == c) run++;
            if (c != BLACK) {
                char rect[128];
                std::snprintf(rect, sizeof rect,
                              "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" "
                              "fill=\"#%02x%02x%02x\"/>\n",
                              x, y, run, 17 * PALETTE4[c][0], 17 * PALETTE4[c][1],
                              17 * PALETTE4[c][2]);
                svg += rect;
            }
            x += run;
        }
    svg += "</svg>\n";
    FILE* f = std::fopen((dir + "/zoq.svg").c_str(), "wb");
    bool ok = f && std::fwrite(svg.data(), 1, svg.size(), f) == svg.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "make_art: cannot write %s/zoq.svg\n", dir.c_str());
    return ok;
}

int main(int argc, char** argv) {
    bool help = argc == 2 && !std::strcmp(argv[1], "--help");
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        std::fputs("usage: make_art OUT_DIR [ICON_DIR]\n"
                   "Draws zoq1.png, zoq2.png and sprites.png (7 sprites of 32 x 32 cells)\n"
                   "into OUT_DIR; zoq-png2pc and zoq-png2ep make the data files from them. With\n"
                   "ICON_DIR, also the menu icon: zoq-32.png ... zoq-512.png and zoq.svg.\n",
                   help ? stdout : stderr);
        return help ? 0 : 2;
    }
    std::string dir = argv[1];
    const Look one{ORANGE, RUST, false}, two{SKY, NAVY, true};
    Canvas sprites[7] = {sprite_waiting(one), sprite_happy(one), sprite_dismayed(one),
                         sprite_waiting(two), sprite_happy(two), sprite_dismayed(two),
                         sprite_star()};
    // The title picture and the icon show the poses as drawn, on their own.
    Canvas title_picture = title(sprites[1], sprites[4]);
    bool ok = argc < 3 || write_icons(argv[2], sprites[0]);
    same_outline(sprites, 3);
    same_outline(sprites + 3, 3);
    ok = ok && balance_cells(sprites);
    Canvas sheet(7 * 32, 32);
    for (int k = 0; k < 7; k++) sheet.blit(sprites[k], 32 * k, 0, 1);
    ok = ok && write(dir + "/sprites.png", sheet, true) &&
         write(dir + "/zoq1.png", title_picture) && write(dir + "/zoq2.png", background());
    return ok ? 0 : 1;
}
