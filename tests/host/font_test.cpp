// The font the build cut for the text screen against the whole Unifont JP:
// the same glyph for every character a Shift-JIS code stands for, and
// nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/render/font.h"
#include "pc98/sjis.h"

namespace {

TEST(CutFont, HoldsTheGlyphOfEveryCharacterTheScreenCanShowAndNoMore) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ZOQ_FONT_BUILT, ec))
        GTEST_SKIP() << "this build has no Unifont JP to cut";
    const host::Font& full = host::load_font(ZOQ_FONT_DEFAULT);
    const host::Font& cut = host::load_font(ZOQ_FONT_BUILT);
    std::vector<bool> shown(0x10000);
    int compared = 0;
    for (uint32_t code = 0; code < 0x10000; ++code) {
        const char32_t ch = pc98::sjis_to_unicode(static_cast<uint16_t>(code));
        if (ch < 0x20 || ch == 0x7F || ch >= 0x10000 || shown[ch]) continue;
        shown[ch] = true;
        int wf = 0, wc = 0;
        const uint16_t* gf = host::font_glyph(full, ch, wf);
        const uint16_t* gc = host::font_glyph(cut, ch, wc);
        ASSERT_EQ(gf == nullptr, gc == nullptr) << std::hex << static_cast<uint32_t>(ch);
        if (!gf) continue;
        EXPECT_EQ(wf, wc);
        EXPECT_TRUE(std::equal(gf, gf + host::GLYPH_ROWS, gc));
        ++compared;
    }
    EXPECT_GT(compared, 7000); // JIS X 0208 and the half-width forms
    for (uint32_t ch = 0; ch < 0x10000; ++ch) {
        int w = 0;
        if (host::font_glyph(cut, ch, w)) {
            EXPECT_TRUE(shown[ch]) << std::hex << ch;
        }
    }
}

// The compact form keeps what it is asked to keep, exactly, and a file that
// is not a whole one is refused rather than drawn from half its glyphs.
TEST(CompactFont, KeepsTheChosenGlyphsAndRefusesAnythingButAWholeFile) {
    host::Font hex;
    host::parse_hex_font("0041:0000000018242442427E424242420000\n"
                         "3042:80014002200410080810042002400180018002400420081010082004C0038001\n"
                         "0042:0000007C4242427C424242427C000000\n",
                         "test.hex", hex);
    std::vector<bool> keep(0x10000);
    keep[0x41] = keep[0x3042] = true;
    const std::string bytes = host::compact_font(hex, keep);
    host::Font back;
    host::parse_font(bytes, "test.zqf", back);
    for (char32_t ch : {U'A', U'\u3042'}) {
        int wh = 0, wb = 0;
        const uint16_t* gh = host::font_glyph(hex, ch, wh);
        const uint16_t* gb = host::font_glyph(back, ch, wb);
        ASSERT_NE(gb, nullptr);
        EXPECT_EQ(wh, wb);
        EXPECT_TRUE(std::equal(gh, gh + host::GLYPH_ROWS, gb));
    }
    int w = 0;
    EXPECT_EQ(host::font_glyph(back, U'B', w), nullptr);

    const std::string broken[] = {
        bytes.substr(0, bytes.size() - 1),                   // a glyph cut short
        bytes + '\0',                                        // more than its glyphs
        bytes.substr(0, 100),                                // the maps cut short
        host::compact_font(hex, std::vector<bool>(0x10000)), // no glyph at all
    };
    for (const std::string& b : broken) {
        host::Font f;
        EXPECT_THROW(host::parse_font(b, "bad.zqf", f), std::runtime_error) << b.size();
    }
}

} // namespace
