/*
 * Draws the state of a PC-98 machine into an RGB frame and compares pixels with values worked out
 * here, then follows the frame into PNG files and snapshots. Tests change the fixture's machine
 * through its graphics fields and through bytes fed to the console, call render, and read the
 * shared rgb buffer; that buffer keeps the previous frame until render is called again. A small
 * font built in memory makes glyph pixels predictable, and a picture with position-dependent
 * colours shows where text lets the graphics through. The last tests cover loading a font from
 * text and from disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "host/headless/snapshot.h"
#include "host/png/png.h"
#include "host/render/font.h"
#include "host/render/frame.h"
#include "pc98/machine.h"

namespace {

using namespace pc98;

struct Px {
    uint8_t r, g, b;
    bool operator==(const Px&) const = default;
};

// Lets a failed comparison print the colour. The int casts are needed because a stream would write
// uint8_t values as characters.
std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << ")";
}

constexpr Px BLACK{0, 0, 0}, WHITE{255, 255, 255}, RED{255, 0, 0}, GREEN{0, 255, 0};

// Builds one font line: the code, a colon, then 16 rows. A narrow glyph keeps its 8 pixels in the
// high byte of each row, so 8100h is written as "81"; a wide one writes all four digits.
std::string hex_line(uint32_t code, const uint16_t rows[16], bool wide) {
    char buf[80];
    std::string line;
    std::snprintf(buf, sizeof buf, "%04X:", code);
    line = buf;
    for (int r = 0; r < 16; ++r) {
        std::snprintf(buf, sizeof buf, wide ? "%04X" : "%02X", wide ? rows[r] : rows[r] >> 8);
        line += buf;
    }
    return line + "\n";
}

// A font whose glyphs tell left from right and top from bottom.
const host::Font& test_font() {
    static const host::Font font = [] {
        uint16_t a[16], kan[16], circle[16], blank[16] = {};
        for (int r = 0; r < 16; ++r) {
            // Row 0 gives 81h, row 1 gives 41h, row 7 just 01h, and row 8 starts over at 81h. The
            // shift moves the byte to the high half, where hex_line takes narrow rows from.
            a[r] = static_cast<uint16_t>(((0x80 >> (r % 8)) | 0x01) << 8); // diagonal, right edge
            kan[r] = r < 8 ? 0xFF00 : 0x00FF; // top left and bottom right
            circle[r] = 0xA500;               // 8 wide, for a full-width code
        }
        // The closing line is no glyph; the parser must pass over it and still keep the four real
        // ones.
        const std::string text = hex_line(0x20, blank, false) + hex_line(0x41, a, false) +
                                 hex_line(0x6F22, kan, true) + hex_line(0x25CE, circle, false) +
                                 "not a glyph line\n";
        host::Font f;
        host::parse_hex_font(text, "test", f);
        return f;
    }();
    return font;
}

// The same formula as the A in test_font, without the shift. Both must change together, or the
// expected cells no longer match the font.
uint8_t glyph_a(int r) {
    return static_cast<uint8_t>((0x80 >> (r % 8)) | 0x01);
}

class RenderTest : public ::testing::Test {
  protected:
    void put(std::string_view bytes) {
        // The cast keeps bytes from 80h up, such as Shift-JIS lead bytes, from turning negative
        // where char is signed.
        for (char ch : bytes) console_write(m.console, static_cast<uint8_t>(ch));
    }
    void set_pixel(int page, int x, int y, int colour) {
        // A line is 80 bytes of 8 pixels, the leftmost in the top bit: x = 10, y = 2 gives byte
        // 161 and mask 20h.
        const size_t at = static_cast<size_t>(y * 80 + x / 8);
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        for (int p = 0; p < PLANES; ++p) {
            uint8_t& b = m.gfx.planes[page][p][at];
            // Plane p takes bit p of the colour, so colour 5 sets planes 0 and 2 and clears the
            // others. Clearing matters when a pixel is drawn over an earlier one.
            b = static_cast<uint8_t>(colour >> p & 1 ? b | bit : b & ~bit);
        }
    }
    // A picture in which every pixel's colour depends on where it is.
    static int picture(int x, int y) { return (x + 3 * y) % 16; }
    void draw_picture(int page) {
        for (int y = 0; y < host::FRAME_H; ++y)
            for (int x = 0; x < host::FRAME_W; ++x) set_pixel(page, x, y, picture(x, y));
    }
    void analog_palette() {
        m.gfx.analog = true;
        // The sixteen entries all differ, and none is black, white or pure red, so a palette
        // colour cannot pass for those text colours or for a dark screen.
        for (int i = 0; i < 16; ++i)
            m.gfx.analog_palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(15 - i),
                                       static_cast<uint8_t>((i * 7) % 16)};
    }
    // Expected RGB for palette entry i. Multiplying by 17 spreads 0..15 over 0..255, as 15 * 17 =
    // 255.
    static Px analog(int i) {
        return {static_cast<uint8_t>(17 * i), static_cast<uint8_t>(17 * (15 - i)),
                static_cast<uint8_t>(17 * ((i * 7) % 16))};
    }
    void render() { host::render_frame(m, test_font(), rgb); }
    Px at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * host::FRAME_W + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // Every pixel of the cell: lit where the pattern says, else the picture.
    void expect_cell(int row, int col, const uint8_t pattern[16], Px lit, const char* what) {
        // Unlit pixels are compared with the picture through the analog palette, so the caller
        // must first draw the picture on the shown page, set that palette and turn the display on.
        // A failed ASSERT here leaves just this helper; the test goes on.
        for (int r = 0; r < 16; ++r)
            for (int k = 0; k < 8; ++k) {
                const int x = col * 8 + k, y = row * 16 + r;
                const Px want = pattern[r] & (0x80 >> k) ? lit : analog(picture(x, y));
                ASSERT_EQ(at(x, y), want) << what << " at cell pixel " << k << "," << r;
            }
    }

    Machine m;
    std::vector<uint8_t> rgb;
};

TEST_F(RenderTest, GraphicsThroughTheAnalogPalette) {
    draw_picture(1);
    analog_palette();
    m.gfx.display_on = true;
    m.gfx.display_page = 1; // page 0 stays blank
    render();
    ASSERT_EQ(rgb.size(), size_t{640 * 400 * 3});
    for (int y = 0; y < host::FRAME_H; ++y)
        for (int x = 0; x < host::FRAME_W; ++x) ASSERT_EQ(at(x, y), analog(picture(x, y)));
    m.gfx.display_page = 0;
    render();
    // Page 0 is blank, yet colour 0 still goes through the palette: entry 0 is (0, 255, 0), not
    // black.
    EXPECT_EQ(at(5, 5), analog(0));
}

TEST_F(RenderTest, DigitalPaletteRegistersHoldTwoColoursEach) {
    for (int c = 0; c < 16; ++c) set_pixel(0, c, 0, c);
    m.gfx.display_on = true;
    const struct {
        std::array<uint8_t, 4> regs; // A8h, AAh, ACh, AEh
        int shown[8];                // colour shown for plane colour 0..7
    } cases[] = {
        {{0x37, 0x15, 0x26, 0x04}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {{0x70, 0x61, 0x52, 0x43}, {4, 6, 5, 7, 3, 1, 2, 0}},
        {{0xFF, 0xFF, 0xFF, 0x8F}, {0, 7, 7, 7, 7, 7, 7, 7}}, // bit 3 of a nibble means nothing
    };
    for (const auto& k : cases) {
        m.gfx.digital = k.regs;
        render();
        for (int c = 0; c < 16; ++c) {
            const int grb = k.shown[c & 7]; // the intensity plane plays no part
            // The digital value has green in bit 2, red in bit 1 and blue in bit 0, so 6 shows as
            // yellow (255, 255, 0).
            const Px want{static_cast<uint8_t>(grb & 2 ? 255 : 0),
                          static_cast<uint8_t>(grb & 4 ? 255 : 0),
                          static_cast<uint8_t>(grb & 1 ? 255 : 0)};
            EXPECT_EQ(at(c, 0), want) << "plane colour " << c;
        }
    }
}

TEST_F(RenderTest, DisplayOffShowsBlackUnderTheText) {
    draw_picture(0);
    analog_palette();
    put("A");
    render();
    // Starts at x = 8 because the A fills the first cell. The picture and palette are set but
    // display_on is not, so black here can only mean that the graphics are left out.
    for (int y = 0; y < host::FRAME_H; ++y)
        for (int x = 8; x < host::FRAME_W; ++x) ASSERT_EQ(at(x, y), BLACK);
    for (int r = 0; r < 16; ++r)
        for (int k = 0; k < 8; ++k) ASSERT_EQ(at(k, r), glyph_a(r) & (0x80 >> k) ? WHITE : BLACK);
}

TEST_F(RenderTest, TextLiesOverThePicture) {
    draw_picture(0);
    analog_palette();
    m.gfx.display_on = true;
    // Rows and columns in the sequence count from 1, so this lands in cell row 1, column 0. The
    // three A's take columns 0 to 2; the two-byte characters take 3-4 and 5-6.
    put("\x1b[2;1H\x1b[32mA\x1b[30mA\x1b[40mA\x1b[41m\x81\x9d\x1b[m\x8a\xbf");
    render();
    uint8_t a[16], inverse[16], ring_left[16], ring_right[16], kan_left[16], kan_right[16];
    for (int r = 0; r < 16; ++r) {
        a[r] = glyph_a(r);
        inverse[r] = static_cast<uint8_t>(~a[r]);
        // The font holds this glyph 8 pixels wide, but its code fills two cells, so each pixel is
        // doubled. A background colour lights the pixels outside the strokes, hence the inversion.
        ring_left[r] = static_cast<uint8_t>(~0xCC); // A5h, every pixel doubled: CC33h
        ring_right[r] = static_cast<uint8_t>(~0x33);
        kan_left[r] = r < 8 ? 0xFF : 0x00;
        kan_right[r] = r < 8 ? 0x00 : 0xFF;
    }
    const uint8_t none[16] = {};
    expect_cell(1, 0, a, GREEN, "green");
    expect_cell(1, 1, a, BLACK, "black is opaque");
    expect_cell(1, 2, inverse, BLACK, "black label: the picture shows through the strokes");
    expect_cell(1, 3, ring_left, RED, "red block, left");
    expect_cell(1, 4, ring_right, RED, "red block, right");
    expect_cell(1, 5, kan_left, WHITE, "full-width, left");
    expect_cell(1, 6, kan_right, WHITE, "full-width, right");
    expect_cell(0, 0, none, WHITE, "untouched cell");
    expect_cell(1, 7, none, WHITE, "blank");
}

TEST_F(RenderTest, AttributesShapeTheCell) {
    draw_picture(0);
    analog_palette();
    m.gfx.display_on = true;
    // The third A is expected underlined but neither secret nor reversed, though no plain reset
    // stands between 47;8 and 4: a new sequence replaces those attributes instead of adding to
    // them. The 81h is cut off from a second byte by the escape and must take one cell of its own.
    put("\x1b[8mA\x1b[47;8mA\x1b[4mA\x1b[m\x1b[5mA\x1b[mB\x81\x1b[mA");
    // The attribute is set straight in the cell, after the text is written, since writing the A
    // would set the cell anew.
    m.console.cells[0][6].attr |= ATTR_VLINE;
    uint8_t none[16] = {}, a[16], underlined[16], box[16], vline[16];
    for (int r = 0; r < 16; ++r) {
        a[r] = glyph_a(r);
        underlined[r] = r == 15 ? 0xFF : glyph_a(r);
        box[r] = r == 1 || r == 14 ? 0x7E : r > 1 && r < 14 ? 0x42 : 0;
        vline[r] = static_cast<uint8_t>(glyph_a(r) | 0x80);
    }
    render();
    expect_cell(0, 0, none, WHITE, "secret");
    expect_cell(0, 1, none, WHITE, "secret reversed");
    expect_cell(0, 2, underlined, WHITE, "underline");
    expect_cell(0, 3, a, WHITE, "blinking, lit phase");
    expect_cell(0, 4, box, WHITE, "no glyph in the font");
    expect_cell(0, 5, box, WHITE, "lead byte on its own");
    expect_cell(0, 6, vline, WHITE, "vertical line");

    // Blinking follows the machine's clock: dark in the fourth step of 30 frames.
    const struct {
        uint64_t frame;
        bool lit;
    } phases[] = {{29, true}, {61, true}, {95, false}, {119, false}, {121, true}, {215, false}};
    for (const auto& p : phases) {
        // The extra 1000 ns puts the clock inside the frame, clear of its boundary.
        m.now = frame_start_ns(p.frame) + 1000;
        render();
        expect_cell(0, 3, p.lit ? a : none, WHITE, p.lit ? "blink lit" : "blink dark");
        expect_cell(0, 2, underlined, WHITE, "no blink");
    }
}

TEST_F(RenderTest, BottomRowBelongsToTheKeyLine) {
    draw_picture(0);
    analog_palette();
    m.gfx.display_on = true;
    // Hides the key line, writes an A on the 25th row, then shows the key line again. The A must
    // vanish from the frame but stay in its cell, as hiding the line later brings it back without
    // a new write.
    put("\x1b[>1h\x1b[25;1HA\x1b[1;1H\x1b[>1l");
    const uint8_t none[16] = {};
    uint8_t a[16];
    for (int r = 0; r < 16; ++r) a[r] = glyph_a(r);
    render();
    expect_cell(24, 0, none, WHITE, "under the key line");
    put("\x1b[>1h");
    render();
    expect_cell(24, 0, a, WHITE, "key line off");
}

// A folder that lives as long as the object. Its path depends on the process and the running test,
// so make it inside a test body, and one at a time: a second one in the same test would empty the
// first.
class TempDir {
  public:
    TempDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("zoq-render-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

TEST_F(RenderTest, PngHoldsTheFrameExactly) {
    TempDir dir;
    draw_picture(0);
    analog_palette();
    m.gfx.display_on = true;
    put("\x1b[41mA\x8a\xbf");
    render();
    const std::string path = dir / "frame.png";
    std::string error;
    ASSERT_TRUE(host::write_png(path, rgb, host::FRAME_W, host::FRAME_H, &error)) << error;
    host::PngImage img;
    ASSERT_TRUE(host::read_png_file(path, img, error)) << error;
    ASSERT_EQ(img.width, host::FRAME_W);
    ASSERT_EQ(img.height, host::FRAME_H);
    for (size_t i = 0; i < img.rgba.size(); ++i) {
        // The frame carries no alpha, so the reader must give 255, fully opaque.
        const host::Rgba want{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255};
        ASSERT_EQ(img.rgba[i], want) << "pixel " << i;
    }

    EXPECT_FALSE(host::write_png(dir / "no-such-folder/frame.png", rgb, 640, 400, &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // 401 lines need 769920 bytes but rgb holds 768000. The size must be refused before a file is
    // created.
    EXPECT_FALSE(host::write_png(dir / "short.png", rgb, 640, 401, &error));
    EXPECT_FALSE(std::filesystem::exists(dir / "short.png"));
}

// A snapshot is a palette PNG of the colours the frame shows, 4-bit when
// they are 16 or fewer, whose pixels are the rendered frame's.
TEST_F(RenderTest, SnapshotIsAPalettePngOfTheFramesPixels) {
    struct Case {
        const char* what;
        bool picture, analog, display_on;
        const char* text;
        size_t colours; // in the PNG's palette
        int depth;
    };
    const Case cases[] = {
        {"analog picture, red and white text", true, true, true, "\x1b[31mA\x1b[0mA\x8a\xbf", 18,
         8},
        {"display off, white text", true, true, false, "A", 2, 4},
        {"digital picture, white text", true, false, true, "A", 8, 4},
        {"blank", false, false, false, "", 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The machine is shared by all rows, so graphics and console go back to their defaults
        // first; otherwise the picture, palette or text of the row before would change the colour
        // count.
        m.gfx = Graphics{};
        m.console = Console{};
        if (c.picture) draw_picture(0);
        if (c.analog) analog_palette();
        m.gfx.display_on = c.display_on;
        put(c.text);
        render();
        TempDir dir;
        host::Snapshots snaps;
        snaps.dir = dir / "";
        snaps.font = &test_font();
        std::string error;
        ASSERT_TRUE(snaps.take(m, "s", error)) << error;
        const std::string bytes = [&] {
            std::ifstream in(dir / "s.png", std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        // Signature 8 bytes, chunk length 4, type 4, width 4 and height 4 put the bit depth at
        // offset 24 and the colour type at 25.
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(bytes[24], c.depth); // IHDR: bit depth
        EXPECT_EQ(bytes[25], 3);       // colour type: palette
        host::PngImage img;
        ASSERT_TRUE(host::read_png_bytes(bytes, "s.png", img, error)) << error;
        EXPECT_EQ(img.palette.size(), c.colours);
        ASSERT_EQ(img.rgba.size(), rgb.size() / 3);
        for (size_t i = 0; i < img.rgba.size(); ++i) {
            const host::Rgba want{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255};
            ASSERT_EQ(img.rgba[i], want) << "pixel " << i;
        }
    }
}

// The font is read for the first snapshot whose frame shows text, and not
// before: a frame without text needs no glyph.
TEST_F(RenderTest, SnapshotReadsTheFontOnlyForAFrameWithText) {
    TempDir dir;
    host::Snapshots snaps;
    snaps.dir = dir / "";
    // The file does not exist, so a successful take shows that the font was not read, and the
    // later failure shows that it was.
    snaps.font_path = dir / "no-such-font.hex";
    std::string error;
    draw_picture(0);
    m.gfx.display_on = true;
    put("\x1b[7m\x1b[0m\x1b[2J"); // modes and a clear draw nothing
    EXPECT_TRUE(snaps.take(m, "picture", error)) << error;
    EXPECT_TRUE(std::filesystem::exists(dir / "picture.png"));
    put(" \x1b[7m "); // a reversed space draws a block
    EXPECT_FALSE(snaps.take(m, "text", error));
    EXPECT_NE(error.find("no-such-font.hex"), std::string::npos) << error;
}

TEST(Font, MissingOrEmptyFontIsAnErrorNamingTheFile) {
    const std::string missing = "/nonexistent/zoq/unifont_jp.hex";
    try {
        host::load_font(missing);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
    host::Font f;
    // The first line has no colon and the second has far too few digits. With no glyph left the
    // parse must throw, whereas test_font's one bad line among good ones is let through.
    EXPECT_THROW(host::parse_hex_font("hello\n0041:12\n", "junk.hex", f), std::runtime_error);
}

TEST(Font, TheConfiguredUnifontHoldsTheProgramsGlyphs) {
    const std::string path = host::default_font_path();
    ASSERT_FALSE(path.empty());
    const host::Font& font = host::load_font(path);
    // Comparing addresses, not contents, shows that the second call returns the same object.
    EXPECT_EQ(&host::load_font(path), &font); // read once
    const struct {
        char32_t ch;
        int width;
    } glyphs[] = {{U'A', 8}, {U'ﾛ', 8}, {U'漢', 16}, {U'①', 16}, {U'－', 16}, {U'◎', 8}};
    for (const auto& g : glyphs) {
        int width = 0;
        EXPECT_NE(host::font_glyph(font, g.ch, width), nullptr) << uint32_t(g.ch);
        EXPECT_EQ(width, g.width) << uint32_t(g.ch);
    }
    int width = 0;
    // The last Unicode code point stands for a character without a glyph, which is answered with a
    // null pointer and no exception.
    EXPECT_EQ(host::font_glyph(font, 0x10FFFF, width), nullptr);
}

} // namespace
