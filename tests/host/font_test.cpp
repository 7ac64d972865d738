// The font the build cut for the text screen against the whole Unifont JP:
// the same glyph for every character a Shift-JIS code stands for, and
// nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "host/font.h"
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

} // namespace
