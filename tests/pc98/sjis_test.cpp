#include "pc98/sjis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "support/temp.h"

namespace {

using namespace pc98;

struct Pair {
    const char* utf8;
    const char* sjis;
};

// The characters the program prints, and the ones most easily confused.
const Pair PROGRAM_CHARACTERS[] = {
    {"A", "A"},         {"ﾛ", "\xDB"},
    {"ｱ", "\xB1"},      {"－", "\x81\x7C"},
    {"～", "\x81\x60"}, {"◎", "\x81\x9D"},
    {"■", "\x81\xA1"},  {"☆", "\x81\x99"},
    {"①", "\x87\x40"}, // NEC row 13
    {"Ⅰ", "\x87\x54"}, // NEC row 13 wins over the IBM copy FA4Ah
    {"ⅰ", "\xFA\x40"}, // the IBM code wins over the NEC-selected copy EEEFh
    {"≒", "\x81\xE0"}, // JIS row 2 wins over the NEC row-13 copy
    {"∵", "\x81\xE6"},  {"漢字", "\x8A\xBF\x8E\x9A"},
    {"髙", "\xFB\xFC"},
};

TEST(Sjis, ProgramCharactersRoundTrip) {
    for (const Pair& p : PROGRAM_CHARACTERS) {
        int missing = -1;
        EXPECT_EQ(utf8_to_sjis(p.utf8, &missing), p.sjis) << p.utf8;
        EXPECT_EQ(missing, 0) << p.utf8;
        EXPECT_EQ(sjis_to_utf8(p.sjis), p.utf8) << p.utf8;
    }
}

TEST(Sjis, JisFormsReachTheSameCodes) {
    EXPECT_EQ(utf8_to_sjis("〜"), "\x81\x60"); // WAVE DASH
    EXPECT_EQ(utf8_to_sjis("−"), "\x81\x7C");  // MINUS SIGN
    EXPECT_EQ(utf8_to_sjis("¥"), "\x5C");
}

TEST(Sjis, EveryCodeDecodesToACharacterThatEncodesBack) {
    int mapped = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!sjis_is_lead(static_cast<uint8_t>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!sjis_is_trail(static_cast<uint8_t>(trail))) continue;
            const auto code = static_cast<uint16_t>(lead << 8 | trail);
            const char32_t ch = sjis_to_unicode(code);
            if (ch == 0) continue;
            ++mapped;
            const uint16_t back = unicode_to_sjis(ch);
            ASSERT_NE(back, 0) << std::hex << code;
            ASSERT_EQ(sjis_to_unicode(back), ch) << std::hex << code;
        }
    }
    EXPECT_EQ(mapped, 9604 - 1880); // CP932 less the user-defined rows
    for (int b = 0xA1; b <= 0xDF; ++b)
        EXPECT_EQ(unicode_to_sjis(sjis_to_unicode(static_cast<uint16_t>(b))), b);
}

TEST(Sjis, CharactersWithoutAFormBecomeGeta) {
    const char* geta = "\x81\xAC";
    const struct {
        const char* utf8;
        std::string sjis;
        int missing;
    } cases[] = {
        {"é", geta, 1},
        {"a😀b", std::string("a") + geta + "b", 1},
        {"\xC3", geta, 1},                                           // cut short
        {"\xC0\x80", std::string(geta) + geta, 2},                   // overlong NUL: two bad bytes
        {"\xED\xA0\x80x", std::string(geta) + geta + geta + "x", 3}, // surrogate
    };
    for (const auto& c : cases) {
        int missing = 0;
        EXPECT_EQ(utf8_to_sjis(c.utf8, &missing), c.sjis) << c.utf8;
        EXPECT_EQ(missing, c.missing) << c.utf8;
    }
}

TEST(Sjis, BytesThatFormNoCharacterBecomeReplacement) {
    const struct {
        std::string sjis;
        const char* utf8;
    } cases[] = {
        {"\x81", "\uFFFD"}, // lead at the end
        {"\x81"
         "1",
         "\uFFFD"
         "1"},                  // lead, then a byte that cannot trail it
        {"\x85\x40", "\uFFFD"}, // unassigned row: one character, not two
        {"\xF0\x40", "\uFFFD"}, // user-defined
        {"\x80\xA0\xFD", "\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(sjis_to_utf8(c.sjis), c.utf8);
    EXPECT_EQ(sjis_to_utf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Sjis, Utf8Decoding) {
    EXPECT_TRUE(utf8_valid("abc ｱ 漢 😀"));
    EXPECT_FALSE(utf8_valid("\xC0\xAF"));
    EXPECT_FALSE(utf8_valid("\xED\xB0\x80"));
    EXPECT_FALSE(utf8_valid("\xF4\x90\x80\x80")); // beyond U+10FFFF
    EXPECT_FALSE(utf8_valid("\xE6\xBC"));

    const std::string text = "a\xFF漢😀";
    size_t i = 0;
    EXPECT_EQ(next_utf8(text, i), U'a');
    EXPECT_EQ(next_utf8(text, i), U'\uFFFD');
    EXPECT_EQ(next_utf8(text, i), U'漢');
    EXPECT_EQ(next_utf8(text, i), U'😀');
    EXPECT_EQ(i, text.size());

    std::string out;
    for (char32_t ch : {U'a', U'é', U'漢', U'😀'}) append_utf8(out, ch);
    EXPECT_EQ(out, "aé漢😀");
}

// Which reading of a question file's bytes the machine takes.
TEST(Sjis, TextEncodingIsDecidedAsACarefulReaderWould) {
    struct Case {
        const char* what;
        std::string bytes;
        bool utf8;
        char32_t unlikely; // the UTF-8 character that lost it
    } cases[] = {
        {"ASCII", "A:1,\n@:Q?,1,0,a,b,c;\n", true, 0},
        {"UTF-8 kana", "ネコ", true, 0},
        {"Shift-JIS kanji (no UTF-8)", "\x93\xFA\x96\x7B", false, 0},
        // Half-width katakana in pairs is valid UTF-8 ("Ⱥ", "ؽ"), but those
        // have no Shift-JIS form: the file meant "ﾈｺ ﾘｽ".
        {"half-width katakana", "\xC8\xBA \xD8\xBD?", false, U'Ⱥ'},
        {"the same after a byte-order mark", "\xEF\xBB\xBF\xC8\xBA \xD8\xBD?", true, 0},
        {"the same with one three-byte character", "\xC8\xBA \xD8\xBD\xE3\x81\x82", true, 0},
        // Two-byte UTF-8 the machine can show wins a tie: "α×" over "ﾎｱﾃ\x97".
        {"Greek and a sign", "\xCE\xB1\xC3\x97", true, 0},
        // "à" has no form, but A0h is no Shift-JIS character either.
        {"UTF-8 that is no Shift-JIS", "\xC3\xA0", true, 0},
        // "ąA": as Shift-JIS "ﾄ" and 85h 41h, a pair of the empty row 9.
        {"a Shift-JIS pair the table lacks", "\xC4\x85\x41", true, 0},
        // 箏の弦 in Shift-JIS: valid UTF-8 up to its last byte.
        {"a level-2 kanji that starts like UTF-8", "\xE2\xB5\x82\xCC\x8C\xB7", false, 0},
        {"the same after a byte-order mark", "\xEF\xBB\xBF\xE2\xB5\x82\xCC\x8C\xB7", true, 0},
        {"Shift-JIS that is UTF-8 throughout", "\xE7\x8C\xAB", true, 0}, // "迪ｫ", "猫"
    };
    for (const Case& c : cases) {
        char32_t unlikely = 1;
        EXPECT_EQ(text_is_utf8(c.bytes, &unlikely), c.utf8) << c.what;
        EXPECT_EQ(unlikely, c.unlikely) << c.what;
    }
}

// A valid UTF-8 sequence can start a Shift-JIS file: a lead byte E0h-EFh
// and a trail byte 80h-BFh begin one of three bytes, which a kana's lead
// byte completes. Whatever character of the table comes first, a Shift-JIS
// line of it and ordinary text after it is read as Shift-JIS.
TEST(Sjis, ShiftJisReadsAsShiftJisWhicheverCharacterComesFirst) {
    const std::string follows[] = {utf8_to_sjis("の字は？"), utf8_to_sjis("カ亜、"),
                                   utf8_to_sjis("ょう安！"), utf8_to_sjis("ン愛。")};
    int tried = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!sjis_is_lead(static_cast<uint8_t>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!sjis_is_trail(static_cast<uint8_t>(trail))) continue;
            if (sjis_to_unicode(static_cast<uint16_t>(lead << 8 | trail)) == 0) continue;
            ++tried;
            const std::string first{static_cast<char>(lead), static_cast<char>(trail)};
            for (const std::string& follow : follows) {
                const std::string file = "A:1,\r\n@:" + first + follow + ",1,0,a,b,c;\r\n";
                ASSERT_FALSE(text_is_utf8(file))
                    << std::hex << lead << trail << " " << sjis_to_utf8(first + follow);
            }
        }
    }
    EXPECT_EQ(tried, 9604 - 1880);
}

// The files the project ships and tests with keep the reading they were
// written for: the bundled samples and the fixtures that are not ASCII are
// listed, every other one must be ASCII.
TEST(Sjis, BundledAndFixtureFilesKeepTheirReading) {
    enum Reading { ASCII, UTF8, SJIS };
    const std::map<std::string, Reading> listed = {
        {"assets/sample-en.txt", ASCII},
        {"assets/sample-ja.txt", UTF8},
        {"assets/sample-mini.txt", UTF8},
        {"tests/e2e/fixtures/katakana-sjis.txt", SJIS},
        {"tests/e2e/fixtures/koto-sjis.txt", SJIS},
        {"tests/fixtures/edges/question-edges.txt", SJIS},
        {"tests/fixtures/malformed/invalid-sjis.txt", SJIS},
        {"tests/fixtures/malformed/no-sjis-form.txt", UTF8},
        {"tests/fixtures/pitfalls/wide-digit.txt", UTF8},
        {"tests/fixtures/questions/full-rows.txt", UTF8},
        {"tests/fixtures/questions/sjis.txt", SJIS},
        {"tests/fixtures/questions/utf8.txt", UTF8},
    };
    const std::filesystem::path root = ZOQ_SOURCE_DIR;
    size_t found = 0;
    for (const char* dir : {"assets", "tests/e2e/fixtures", "tests/fixtures"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / dir)) {
            if (entry.path().extension() != ".txt") continue;
            const std::string name = entry.path().lexically_relative(root).generic_string();
            const std::string bytes = support::read_file(entry.path().string());
            Reading reading = text_is_utf8(bytes) ? UTF8 : SJIS;
            if (std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
                reading = ASCII;
            const auto want = listed.find(name);
            found += want != listed.end();
            EXPECT_EQ(reading, want == listed.end() ? ASCII : want->second) << name;
        }
    }
    EXPECT_EQ(found, listed.size());
}

} // namespace
