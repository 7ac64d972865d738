// Graphics: box fill through the charger, display set-up, pictures, the
// sprite sheet and masked sprites, each against a fresh machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics.h"
#include "hardware.h"
#include "pc98/machine.h"
#include "support/machine_fixture.h"

namespace {

// The fixture looks into the machine's planes directly instead of calling the program to read
// pixels back, so an expectation never rests on the routine being tested.
class Graphics : public support::MachineTest {
  protected:
    // The base set-up comes first; then the program's globals are cleared, because they outlive a
    // test. Without this a sheet or palette loaded by one test would still be there in the next,
    // and tests of kept values would depend on their order.
    void SetUp() override {
        MachineTest::SetUp();
        picture_palette = Palette16{};
        std::memset(sprite_table, 0, sizeof sprite_table);
    }

    // The access page is looked up on each call, so the reference follows a change of page only
    // when plane() is called again.
    auto& plane(int p) { return m.gfx.planes[m.gfx.access_page][static_cast<size_t>(p)]; }
    // Builds the colour from one bit of each plane, plane 0 giving bit 0. The leftmost pixel of a
    // byte is its top bit: (17, 5) is byte 80 * 5 + 2 = 402, shifted right by 7 - 1 = 6, which is
    // mask 0x40.
    int pixel(int x, int y) {
        int c = 0;
        for (int p = 0; p < 4; p++) c |= (plane(p)[80 * y + x / 8] >> (7 - x % 8) & 1) << p;
        return c;
    }
    // Writes the 32000 visible bytes (80 a row, 400 rows) and leaves the 768 after them alone.
    // Colour 9 is 1001 in binary, so planes 0 and 3 become FF and planes 1 and 2 become 00.
    void fill_screen(int colour) {
        for (int p = 0; p < 4; p++)
            for (int i = 0; i < 32000; i++) plane(p)[i] = colour >> p & 1 ? 0xFF : 0x00;
    }
    // Every visible pixel: `inside` within the box, `outside` elsewhere.
    void expect_screen(int x1, int y1, int x2, int y2, int inside, int outside) {
        // Stops at five wrong pixels; a wholly wrong screen would otherwise report 256000
        // failures.
        int bad = 0;
        for (int y = 0; y < 400 && bad < 5; y++)
            for (int x = 0; x < 640 && bad < 5; x++) {
                // Both corners belong to the box. A box whose second corner lies before its first,
                // such as (0, 0) to (-1, -1), holds no pixel, and callers use that to ask for one
                // colour over the whole screen.
                bool in = x >= x1 && x <= x2 && y >= y1 && y <= y2;
                int want = in ? inside : outside;
                if (pixel(x, y) != want) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << pixel(x, y)
                                  << ", want " << want;
                    bad++;
                }
            }
    }
};

// The first four numbers are the arguments as passed, corners included, and may lie off the
// screen. The expected corners are given by hand rather than computed, so the test does not repeat
// the clipping it checks.
struct Box {
    int16_t x1, y1, x2, y2;
    uint8_t colour;
    int cx1, cy1, cx2, cy2; // what it paints after clipping
};

TEST_F(Graphics, FillBoxPaintsExactlyTheClippedBox) {
    const Box boxes[] = {
        {0, 0, 639, 399, 5, 0, 0, 639, 399},
        {-50, -50, 10000, 10000, 12, 0, 0, 639, 399},
        {17, 5, 17, 5, 15, 17, 5, 17, 5},
        {15, 0, 16, 3, 7, 15, 0, 16, 3},   // two groups, nothing whole between
        {3, 10, 40, 12, 4, 3, 10, 40, 12}, // edge words with neighbours either side
        {18, 7, 19, 8, 11, 18, 7, 19, 8},  // a sheet cell: one masked word a row
        {-5, 398, 700, 420, 6, 0, 398, 639, 399},
        {18, 0, 18, 0, 18 + 32, 18, 0, 18, 0}, // high bits of the colour ignored
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(::testing::Message()
                     << "box " << b.x1 << "," << b.y1 << " " << b.x2 << "," << b.y2);
        // Background 9 has planes 0 and 3 set and planes 1 and 2 clear, so a fill must both set
        // and clear bits. Painting 6 over it changes all four planes, and a plane left out would
        // show as a wrong colour.
        fill_screen(9);
        fill_box(b.x1, b.y1, b.x2, b.y2, b.colour);
        // Only the low four bits choose the colour: 18 + 32 = 50 is 110010 in binary and paints 2.
        expect_screen(b.cx1, b.cy1, b.cx2, b.cy2, b.colour & 15, 9);
        // The charger has to be off again after each box, or later writes to video memory would
        // still go through it.
        EXPECT_EQ(m.gfx.grcg_mode, pc98::GRCG_OFF);
    }
}

// Pixel 17 is the second of the 16-pixel group that starts at x = 16, so as a word its bit is
// 4000h. The high half lies first in memory: byte 2 of the row holds 0x40 and byte 3 holds 0.
TEST_F(Graphics, SinglePixelIsTheWord4000InEveryPlane) {
    fill_box(17, 5, 17, 5, 15);
    for (int p = 0; p < 4; p++) {
        EXPECT_EQ(plane(p)[80 * 5 + 2], 0x40);
        EXPECT_EQ(plane(p)[80 * 5 + 3], 0x00);
        int lit = 0;
        // Counts over the whole 32768-byte plane, so a stray write below the visible rows is
        // noticed as well.
        for (int i = 0; i < 32768; i++) lit += plane(p)[i] != 0;
        EXPECT_EQ(lit, 1);
    }
}

TEST_F(Graphics, ColourNumbersTakeTheirPlaneBits) {
    fill_screen(15);
    // Pixels 0 to 7 fill exactly one byte. Pixel 8 opens the next byte and must keep its 15
    // through both fills.
    fill_box(0, 0, 7, 0, 18); // 18 paints 2: red plane only
    EXPECT_EQ(pixel(0, 0), 2);
    fill_box(0, 0, 7, 0, 0);
    EXPECT_EQ(pixel(3, 0), 0);
    EXPECT_EQ(pixel(8, 0), 15);
}

TEST_F(Graphics, BoxesThatDrawNothingLeaveTheChargerAlone) {
    // The boxes are upside down, right of the screen, below it, above it, reversed in x, and left
    // of it. Corners are inclusive, so x2 = -1 is already wholly outside.
    const int16_t boxes[][4] = {
        {10, 20, 30, 19},  {640, 0, 700, 10},
        {0, 400, 10, 410}, {0, -10, 5, -3}, // y1 clipped to 0 first, then y2 lies above it
        {50, 10, 40, 20},  {-20, 0, -1, 5},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(::testing::Message() << b[0] << "," << b[1] << " " << b[2] << "," << b[3]);
        fill_screen(9);
        m.gfx.grcg_mode = pc98::GRCG_TDW; // a sentinel: any charger write would end it
        fill_box(b[0], b[1], b[2], b[3], 3);
        EXPECT_EQ(m.gfx.grcg_mode, pc98::GRCG_TDW);
        m.gfx.grcg_mode = pc98::GRCG_OFF;
        expect_screen(0, 0, -1, -1, 0, 9);
    }
}

TEST_F(Graphics, InitShowsAClearedPage0InSixteenColours) {
    // Starts from the opposite of what is expected, with page 1 selected and shown and both pages
    // full of a pattern, so that the checks pass only if graphics_init selects and clears page 0
    // itself.
    m.gfx.access_page = 1;
    m.gfx.display_page = 1;
    for (auto& page : m.gfx.planes)
        for (auto& p : page) p.fill(0xA5);
    graphics_init();
    EXPECT_EQ(m.gfx.access_page, 0);
    EXPECT_EQ(m.gfx.display_page, 0);
    EXPECT_TRUE(m.gfx.analog);
    EXPECT_TRUE(m.gfx.display_on);
    EXPECT_EQ(m.gfx.area_mode, 0xC0);
    EXPECT_EQ(m.gfx.grcg_mode, pc98::GRCG_OFF);
    for (int p = 0; p < 4; p++)
        for (int i = 0; i < 32000; i++) ASSERT_EQ(m.gfx.planes[0][p][i], 0) << p << " " << i;
    // The default palette table is stored red, green, blue, unlike the green, red, blue order of
    // set_palette_entry's arguments.
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(m.gfx.analog_palette[i].r, DEFAULT_PALETTE.rgb[i][0]) << i;
        EXPECT_EQ(m.gfx.analog_palette[i].g, DEFAULT_PALETTE.rgb[i][1]) << i;
        EXPECT_EQ(m.gfx.analog_palette[i].b, DEFAULT_PALETTE.rgb[i][2]) << i;
    }
}

TEST_F(Graphics, EndHidesAndReturnsToTheDigitalPalette) {
    graphics_init();
    fill_box(0, 0, 639, 399, 7);
    // Entry 3 is moved off its default so that reading 15, 0, 15 below proves the palette was
    // reloaded. The digital registers are zeroed next for the same reason.
    set_palette_entry(3, 1, 2, 3);
    m.gfx.digital = {0, 0, 0, 0};
    graphics_end();
    EXPECT_FALSE(m.gfx.display_on);
    EXPECT_FALSE(m.gfx.analog);
    EXPECT_EQ(m.gfx.digital, (std::array<uint8_t, 4>{0x37, 0x15, 0x26, 0x04}));
    EXPECT_EQ(m.gfx.analog_palette[3].r, 15);
    EXPECT_EQ(m.gfx.analog_palette[3].g, 0);
    EXPECT_EQ(m.gfx.analog_palette[3].b, 15);
    // The fill with 7 has gone too, so ending also clears the screen and does not merely hide it.
    expect_screen(0, 0, -1, -1, 0, 0);
}

TEST_F(Graphics, PaletteEntryTakesGreenRedBlue) {
    graphics_init();
    // Three different values show which argument reaches which register, and 0x1A arriving as 0x0A
    // shows that only the low four bits are kept.
    set_palette_entry(9, 0x1A, 0x0B, 0x0C);
    EXPECT_EQ(m.gfx.analog_palette[9].g, 0x0A);
    EXPECT_EQ(m.gfx.analog_palette[9].r, 0x0B);
    EXPECT_EQ(m.gfx.analog_palette[9].b, 0x0C);
}

// Lays out a picture as 2 signature bytes, the palette, then four planes of 32000 bytes, 128050 in
// all with 48 palette characters. The pattern repeats only after 256 bytes and is shifted by 31
// from plane to plane, so data that lands at a wrong offset or in a wrong plane does not match.
// The palette length is not checked, which the carriage return test makes use of.
std::string picture_bytes(const std::string& palette48, uint8_t seed) {
    std::string s = "PC" + palette48;
    for (int p = 0; p < 4; p++)
        for (int i = 0; i < 32000; i++) s += static_cast<char>((i * 7 + p * 31 + seed) & 0xFF);
    return s;
}

// Sixteen colours of three hex digits each, in the order green, red, blue. The 16-digit run does
// not line up with the groups of three: colour 0 is 1, 2, 3, while colour 5 takes characters 15 to
// 17 and is 0, 1, 2.
const char* const PAL_A = "123456789abcdef0123456789abcdef0123456789abcdef0";

TEST_F(Graphics, ValidPictureReplacesScreenAndPalette) {
    graphics_init();
    std::string bytes = picture_bytes(PAL_A, 3) + "trailing bytes are ignored";
    load_picture(file("a.pc", bytes).c_str());
    for (int p = 0; p < 4; p++)
        for (int i = 0; i < 32000; i++)
            ASSERT_EQ(plane(p)[i], static_cast<uint8_t>(bytes[50 + 32000 * p + i]))
                << p << " " << i;
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(m.gfx.analog_palette[i].g, digit(PAL_A[3 * i])) << i;
        EXPECT_EQ(m.gfx.analog_palette[i].r, digit(PAL_A[3 * i + 1])) << i;
        EXPECT_EQ(m.gfx.analog_palette[i].b, digit(PAL_A[3 * i + 2])) << i;
        // The palette kept in memory is in red, green, blue order, so the file's first digit,
        // green, is found at index 1.
        EXPECT_EQ(picture_palette.rgb[i][1], digit(PAL_A[3 * i])) << i;
    }
}

TEST_F(Graphics, ShortPictureFillsWhatItHasAndStillLoadsThePalette) {
    graphics_init();
    fill_box(0, 0, 639, 399, 15);
    // Leaves 6500 bytes of plane 0, which is 81 rows and 20 bytes, so the data ends in the middle
    // of a row and planes 1 to 3 get nothing. The white fill before it makes every byte that was
    // not loaded read FF.
    std::string bytes = picture_bytes(PAL_A, 0).substr(0, 50 + 6400 + 100);
    load_picture(file("short.pc", bytes).c_str());
    for (int i = 0; i < 6500; i++) ASSERT_EQ(plane(0)[i], static_cast<uint8_t>(bytes[50 + i]));
    for (int i = 6500; i < 32000; i++) ASSERT_EQ(plane(0)[i], 0xFF) << i;
    for (int p = 1; p < 4; p++) EXPECT_EQ(plane(p)[0], 0xFF);
    EXPECT_EQ(m.gfx.analog_palette[0].g, 1);
    EXPECT_EQ(m.gfx.analog_palette[15].b, 0);
}

TEST_F(Graphics, UpperCasePaletteLettersKeepThePreviousPicturesValues) {
    graphics_init();
    std::string upper = PAL_A;
    for (char& c : upper)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    // Before any picture the kept values are the zeros of power-on.
    load_picture(file("u1.pc", picture_bytes(upper, 0)).c_str());
    // Character 9 is colour 3's green. An upper case letter is not taken as a digit, so the
    // component falls back on picture_palette, not on the default that graphics_init put in the
    // register.
    EXPECT_EQ(m.gfx.analog_palette[3].g, 0); // 'A'
    EXPECT_EQ(m.gfx.analog_palette[0].g, 1); // '1' is a digit
    load_picture(file("a.pc", picture_bytes(PAL_A, 0)).c_str());
    // None of the 48 characters is accepted here, so the whole palette comes from the picture
    // before it. Colour 4's red, for one, is character 13 of PAL_A, an 'e', and stays 14.
    load_picture(file("u2.pc", picture_bytes(std::string(48, 'F'), 0)).c_str());
    EXPECT_EQ(m.gfx.analog_palette[3].g, 10); // as the first picture set it
    EXPECT_EQ(m.gfx.analog_palette[5].b, 2);
    EXPECT_EQ(picture_palette.rgb[4][0], 14);
}

TEST_F(Graphics, CrLfInThePaletteIsOneCharacterAndThePlanesFollowIt) {
    graphics_init();
    // Character 10, a 'b', is replaced by two bytes that text reading turns into a single line
    // feed. The palette therefore still counts 48 characters but takes 49 bytes, and plane 0
    // starts at byte 51 instead of 50.
    std::string pal = std::string(PAL_A).substr(0, 10) + "\r\n" + std::string(PAL_A).substr(11);
    std::string bytes = picture_bytes(pal, 5); // one byte longer than a picture
    load_picture(file("crlf.pc", bytes).c_str());
    // Component 10 (colour 3's red) read the line feed and kept its zero.
    EXPECT_EQ(m.gfx.analog_palette[3].r, 0);
    EXPECT_EQ(m.gfx.analog_palette[3].b, 0x0c);
    EXPECT_EQ(m.gfx.analog_palette[3].g, 0x0a);
    for (int i = 0; i < 32000; i++) ASSERT_EQ(plane(0)[i], static_cast<uint8_t>(bytes[51 + i]));
}

TEST_F(Graphics, PaletteCutShortRepeatsItsLastCharacter) {
    graphics_init();
    // Only two palette characters exist. The remaining 46 components all take the '2', up to
    // colour 15's blue.
    load_picture(file("end.pc", "PC12").c_str());
    EXPECT_EQ(m.gfx.analog_palette[0].g, 1);
    EXPECT_EQ(m.gfx.analog_palette[0].r, 2);
    EXPECT_EQ(m.gfx.analog_palette[15].b, 2);
}

TEST_F(Graphics, MissingOrWrongPictureChangesNothing) {
    graphics_init();
    fill_box(100, 100, 200, 200, 6);
    set_palette_entry(6, 1, 2, 3);
    // The file with a line break between its two letters fails because the second character read
    // is a line feed. The box, the changed entry 6 and the default blue of entry 1 together show
    // that neither screen nor palette was touched.
    for (const std::string& path :
         {dir / "missing.pc", file("wrong.pc", picture_bytes(PAL_A, 0).replace(0, 2, "EP")),
          file("empty.pc", ""), file("cr.pc", "P\r\nC")}) {
        SCOPED_TRACE(path);
        load_picture(path.c_str());
        expect_screen(100, 100, 200, 200, 6, 0);
        EXPECT_EQ(m.gfx.analog_palette[6].r, 2);
        EXPECT_EQ(m.gfx.analog_palette[1].b, 15);
    }
}

const std::string SHEET_PAL(48, '0');

// A row is 32 cells and a sprite 32 rows, with no line breaks between them. Each cell becomes 2 by
// 2 pixels of the 64 by 64 sprite.
std::string rows_of(char c, int n = 32) {
    std::string s;
    for (int i = 0; i < n; i++) s += std::string(32, c);
    return s;
}

// An untouched slot is all zero, mask included. That differs from a fully transparent sprite,
// whose mask is all FF, so a sheet of clear cells still counts as a built slot.
bool slot_empty(int k) {
    static const MaskedSprite EMPTY{};
    return std::memcmp(&sprite_table[k], &EMPTY, sizeof EMPTY) == 0;
}

// A set mask bit means that the background shows through, reported as -1 because 0 is a real
// colour, black.
int sprite_pixel(const MaskedSprite& s, int x, int y) {
    int bit = 7 - x % 8;
    if (s.mask[y][x / 8] >> bit & 1) return -1;
    int c = 0;
    for (int p = 0; p < 4; p++) c |= (s.planes[p][y][x / 8] >> bit & 1) << p;
    return c;
}

// Sprite k all of colour k + 1.
std::string seven_sprites() {
    std::string s;
    for (int k = 0; k < 7; k++) s += rows_of(static_cast<char>('1' + k));
    return s;
}

TEST_F(Graphics, SheetCountIsCappedAndUpperCaseIsNoDigit) {
    const std::pair<const char*, int> counts[] = {{"07", 7}, {"05", 5}, {"08", 7},
                                                  {"10", 7}, {"1f", 7}, {"0A", 0}};
    for (auto [count, built] : counts) {
        SCOPED_TRACE(count);
        // Without this, slots built for a larger count would still be filled when a smaller one is
        // tried. The file always carries seven sprites, so the count alone decides how many are
        // built.
        std::memset(sprite_table, 0, sizeof sprite_table);
        fill_screen(13);
        load_sprite_sheet(file("s.ep", "EP" + SHEET_PAL + count + seven_sprites()).c_str());
        for (int k = 0; k < MAX_SPRITES; k++) {
            EXPECT_EQ(slot_empty(k), k >= built) << k;
            if (k < built) {
                EXPECT_EQ(sprite_pixel(sprite_table[k], 33, 40), k + 1) << k;
            }
        }
        expect_screen(0, 0, -1, -1, 0, 0); // cleared, even for no sprites
    }
}

TEST_F(Graphics, LineFeedAfterARowIsARowOfItsOwn) {
    // Fills the loader's cell grid with 5. The grid keeps its contents between loads, which makes
    // cells that the next sheet does not write recognisable.
    load_sprite_sheet(file("prime.ep", "EP" + SHEET_PAL + "01" + rows_of('5')).c_str());
    // A read takes at most 32 characters, so the line feed is left for the next read, which ends
    // on it at once. Grid row 1 becomes a line feed, a 0 and thirty old cells, and all later rows
    // move down by one, leaving the file's last row unread.
    std::string body = std::string(32, '1') + "\n" + rows_of('2', 31);
    load_sprite_sheet(file("lf.ep", "EP" + SHEET_PAL + "01" + body).c_str());
    const MaskedSprite& s = sprite_table[0];
    EXPECT_EQ(sprite_pixel(s, 0, 0), 1);
    EXPECT_EQ(sprite_pixel(s, 63, 1), 1);
    EXPECT_EQ(sprite_pixel(s, 1, 2), 10); // the line feed, painted in colour 10
    EXPECT_EQ(sprite_pixel(s, 2, 3), -1); // fgets's 0 after it
    EXPECT_EQ(sprite_pixel(s, 4, 2), 5);  // the rest keeps the sheet before
    EXPECT_EQ(sprite_pixel(s, 63, 3), 5);
    EXPECT_EQ(sprite_pixel(s, 0, 4), 2);   // the file's next rows, one grid row lower
    EXPECT_EQ(sprite_pixel(s, 63, 63), 2); // the last row read is the file's row 30
}

TEST_F(Graphics, StrayCellCharactersPaintTheirLowBits) {
    std::string body = rows_of('3');
    body[0] = 'a'; // 97: colour 1
    body[1] = 'N';
    body[2] = '0';
    // 'F' and 'N' are treated apart from other characters. The low bits of 'F' (46h) would give 6,
    // yet it paints 15, and 'N' is transparent.
    body[3] = 'F';
    load_sprite_sheet(file("a.ep", "EP" + SHEET_PAL + "01" + body).c_str());
    const MaskedSprite& s = sprite_table[0];
    EXPECT_EQ(sprite_pixel(s, 0, 0), 1);
    EXPECT_EQ(sprite_pixel(s, 2, 1), -1);
    EXPECT_EQ(sprite_pixel(s, 5, 0), -1);
    EXPECT_EQ(sprite_pixel(s, 6, 0), 15);
    EXPECT_EQ(sprite_pixel(s, 8, 0), 3);
}

TEST_F(Graphics, EndOfFileBuildsTheLastSlotsFromTheLastCells) {
    // The second sprite has only 16 of its 32 rows. Pixel row 40 is cell row 20, which still holds
    // the first sprite's 4, and slots 2 and 3 are built from that same mixed grid.
    std::string body = rows_of('4') + rows_of('6', 16);
    load_sprite_sheet(file("eof.ep", "EP" + SHEET_PAL + "04" + body).c_str());
    EXPECT_EQ(sprite_pixel(sprite_table[0], 10, 10), 4);
    EXPECT_EQ(sprite_pixel(sprite_table[1], 10, 10), 6);
    EXPECT_EQ(sprite_pixel(sprite_table[1], 10, 40), 4); // rows the file did not reach
    EXPECT_EQ(std::memcmp(&sprite_table[2], &sprite_table[1], sizeof(MaskedSprite)), 0);
    EXPECT_EQ(std::memcmp(&sprite_table[3], &sprite_table[1], sizeof(MaskedSprite)), 0);
    EXPECT_TRUE(slot_empty(4));
}

TEST_F(Graphics, ZeroAndNCellsAreBothTransparent) {
    std::string body;
    for (int r = 0; r < 32; r++) body += std::string(16, '0') + std::string(16, 'N');
    load_sprite_sheet(file("t.ep", "EP" + SHEET_PAL + "01" + body).c_str());
    for (int r = 0; r < 64; r++)
        for (int b = 0; b < 8; b++) {
            ASSERT_EQ(sprite_table[0].mask[r][b], 0xFF);
            for (int p = 0; p < 4; p++) ASSERT_EQ(sprite_table[0].planes[p][r][b], 0);
        }
}

TEST_F(Graphics, SheetPaletteGoesToTheRegistersAsRead) {
    m.gfx.analog = true; // the registers only show in 16-colour mode
    std::string pal = "1a2" + std::string(42, '0') + "F7f";
    load_sprite_sheet(file("p.ep", "EP" + pal + "00").c_str());
    EXPECT_EQ(m.gfx.analog_palette[0].g, 1);
    EXPECT_EQ(m.gfx.analog_palette[0].r, 10);
    EXPECT_EQ(m.gfx.analog_palette[0].b, 2);
    // Here an upper case letter is neither converted nor skipped as in a picture: 'F' is 46h, so
    // the register gets 6.
    EXPECT_EQ(m.gfx.analog_palette[15].g, 'F' & 0x0F); // a character code, low bits
    EXPECT_EQ(m.gfx.analog_palette[15].r, 7);
}

TEST_F(Graphics, WrongSheetSignatureChangesNothing) {
    fill_screen(13);
    // The signature fails on its second character, a line feed. The screen must stay at 13, since
    // a sheet that is accepted clears it.
    load_sprite_sheet(file("x.ep", "E\nP" + SHEET_PAL + "01" + rows_of('1')).c_str());
    load_sprite_sheet((dir / "none.ep").c_str());
    EXPECT_TRUE(slot_empty(0));
    expect_screen(0, 0, -1, -1, 0, 13);
}

// Makes an opaque bar of one colour in columns x1 to x2, with the rest transparent. Colour 0 gives
// a wholly transparent sprite, not a black one; opaque black is the all-zero MaskedSprite{}.
MaskedSprite solid(int colour, int x1 = 0, int x2 = 63) {
    MaskedSprite s{};
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            bool on = x >= x1 && x <= x2 && colour != 0;
            int bit = 0x80 >> (x % 8);
            if (!on) {
                s.mask[y][x / 8] = static_cast<uint8_t>(s.mask[y][x / 8] | bit);
                continue;
            }
            for (int p = 0; p < 4; p++)
                if (colour >> p & 1)
                    s.planes[p][y][x / 8] = static_cast<uint8_t>(s.planes[p][y][x / 8] | bit);
        }
    return s;
}

TEST_F(Graphics, SpriteOverSpriteShowsTheFirstWhereTheSecondIsClear) {
    fill_screen(9);
    draw_sprite(solid(3), 5, 300);
    draw_sprite(solid(5, 0, 31), 5, 300);
    for (int y = 290; y < 370; y++)
        for (int x = 30; x < 110; x++) {
            // The x argument of draw_sprite counts bytes, so 5 means pixel 40 and the sprite spans
            // 40 to 103. Columns 40 to 71 must be exactly 5: bits of the 3 beneath that were not
            // removed would give 7.
            int want = x < 40 || x > 103 || y < 300 || y > 363 ? 9 : x < 72 ? 5 : 3;
            ASSERT_EQ(pixel(x, y), want) << x << "," << y;
        }
}

TEST_F(Graphics, AllZeroSlotIsABlackBlockAndAllClearChangesNothing) {
    fill_screen(9);
    // Byte column 66 is pixel 528, so the block runs from 528 to 591. Its clear mask blots out the
    // background while its planes add no colour.
    draw_sprite(MaskedSprite{}, 66, 300);
    expect_screen(528, 300, 591, 363, 0, 9);
    draw_sprite(solid(0), 66, 300);
    draw_sprite(solid(0), 0, 0);
    expect_screen(528, 300, 591, 363, 0, 9);
}

TEST_F(Graphics, BottomRightCornerIsFilledExactly) {
    fill_screen(9);
    // 8 * 72 + 63 = 639 and 336 + 63 = 399, so the sprite ends on the last visible byte, number
    // 31999, without any clipping.
    draw_sprite(solid(14), 72, 336);
    expect_screen(576, 336, 639, 399, 14, 9);
}

TEST_F(Graphics, OffScreenSpritesAreClippedToTheVisiblePlanes) {
    // Cut at the right, left, bottom and top, then wholly outside. Byte column -3 is pixel -24,
    // which leaves columns 0 to 39 on the screen.
    const int16_t places[][2] = {{75, 0}, {-3, 10}, {20, 370}, {20, -40}, {-100, 500}};
    for (const auto& at : places) {
        SCOPED_TRACE(::testing::Message() << at[0] << "," << at[1]);
        fill_screen(9);
        // Row 400 would begin at byte 32000, so the pattern there catches sprite rows written past
        // the bottom edge.
        for (int p = 0; p < 4; p++)
            for (int i = 32000; i < 32768; i++) plane(p)[i] = 0x5A;
        draw_sprite(solid(3), at[0], at[1]);
        // For the place wholly outside, x2 comes out as -737, below x1, so the expected box is
        // empty.
        int x1 = std::max(0, 8 * at[0]), x2 = std::min(639, 8 * at[0] + 63);
        int y1 = std::max(0, static_cast<int>(at[1])), y2 = std::min(399, at[1] + 63);
        expect_screen(x1, y1, x2, y2, 3, 9);
        for (int p = 0; p < 4; p++)
            for (int i = 32000; i < 32768; i++) ASSERT_EQ(plane(p)[i], 0x5A);
    }
}

// The sprites the games draw come from our sheet, in our background's colours.
TEST_F(Graphics, OurSheetHasSevenSpritesThatStandOnTheBackground) {
    std::string assets = std::string(ZOQ_SOURCE_DIR) + "/assets/";
    load_sprite_sheet((assets + "zoq.ep").c_str());
    for (int k = 0; k < MAX_SPRITES; k++) EXPECT_FALSE(slot_empty(k)) << k;
    // Loading the sheet set its own palette, so the defaults are put back before the picture is
    // loaded. Entry 6 then tells whether the picture's palette arrived.
    graphics_init();
    load_picture((assets + "zoq2.pc").c_str());
    EXPECT_NE(m.gfx.analog_palette[6].r, 0); // our palette, not the default's
    draw_sprite(sprite_table[0], 5, 300);
    // The sprite covers x 40 to 103 and y 300 to 363. The first point is inside it and the second
    // is ten rows above.
    EXPECT_NE(pixel(72, 340), pixel(72, 290)); // a body over the ground
}

} // namespace
