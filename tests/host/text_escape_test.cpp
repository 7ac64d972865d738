#include <gtest/gtest.h>

#include <string>

#include "host/io/text_escape.h"
#include "support/terminal_text.h"

namespace {

// (Joined as std::string("...") + utf8(...): GCC 12 at -O3 takes a literal
// before a string for an overlapping copy, -Wrestrict.)
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(EscapeText, ShowsWhatCouldSteerOrHideAsEscapes) {
    struct Case {
        std::string in, shown;
        bool keep_line_breaks = false;
    } cases[] = {
        {"q.txt --scale 2 ~!", "q.txt --scale 2 ~!"},
        {"問題ファイル　１", "問題ファイル　１"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"a\tb", "a\\x09b"},
        {"a\nb", "a\\x0ab"},
        {"a\nb", "a\nb", true},
        {"a\rb", "a\\x0db", true},
        {"\x7f", "\\x7f"},
        {"\xc2\x9b"
         "31m",
         "\\x9b31m"},
        {"\xc2\x85", "\\x85"},
        {"\x9b\xff", "\\x9b\\xff"},
        {"\xe2\x80", "\\xe2\\x80"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {utf8(0x202E) + "txt.exe", "U+202Etxt.exe"},
        {utf8(0x2066) + utf8(0x2069), "U+2066U+2069"},
        {utf8(0x200E) + utf8(0x061C), "U+200EU+061C"},
        {utf8(0x2028), "U+2028"},
        {std::string("Z") + utf8(0x200B), "ZU+200B"},
        {utf8(0x200C) + utf8(0x200D), "U+200CU+200D"},
        {utf8(0x2060), "U+2060"},
        {utf8(0xFEFF) + "scale", "U+FEFFscale"},
        {std::string("sca") + utf8(0x00AD) + "le", "scaU+00ADle"},
        {utf8(0xE0001) + utf8(0xE0041) + utf8(0xE007F), "U+E0001U+E0041U+E007F"},
        // Spaces one can see, and what a Japanese or an emoji text needs.
        {utf8(0x00A0) + utf8(0x200A) + utf8(0x3000), utf8(0x00A0) + utf8(0x200A) + utf8(0x3000)},
        {utf8(0x2764) + utf8(0xFE0F), utf8(0x2764) + utf8(0xFE0F)},
        {utf8(0xE0080) + utf8(0xE0100), utf8(0xE0080) + utf8(0xE0100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string shown = host::escape_text(c.in, c.keep_line_breaks);
        EXPECT_EQ(shown, c.shown);
        // Escaped once is escaped for good: a message that quotes a
        // message does not double its backslashes.
        EXPECT_EQ(host::escape_text(shown, c.keep_line_breaks), shown);
        if (!c.keep_line_breaks) {
            EXPECT_EQ(support::first_raw_control(shown), std::string::npos) << shown;
        }
    }
}

// Every character, and every byte that starts none: what comes out can be
// shown as it stands.
TEST(EscapeText, NothingRawComesThrough) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string shown = host::escape_text(std::string("<") + utf8(c) + ">");
        ASSERT_EQ(support::first_raw_control(shown), std::string::npos)
            << std::hex << static_cast<unsigned>(c) << " " << shown;
    }
    for (int b = 0x80; b < 0x100; ++b) {
        const std::string shown = host::escape_text(std::string(1, static_cast<char>(b)));
        ASSERT_EQ(support::first_raw_control(shown), std::string::npos) << b;
    }
}

} // namespace
