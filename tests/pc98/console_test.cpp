#include "pc98/console.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pc98/sjis.h"

namespace {

using namespace pc98;

void put(Console& c, std::string_view bytes) {
    for (char ch : bytes) console_write(c, static_cast<uint8_t>(ch));
}

// Program text as the machine gets it.
void say(Console& c, std::string_view utf8) {
    put(c, utf8_to_sjis(utf8));
}

std::string row(const Console& c, int r) {
    return console_row_utf8(c, r);
}

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override { console_reset(c); }
    Console c;
};

TEST_F(ConsoleTest, CursorPositioningClampsAndCountsFromOne) {
    const struct {
        const char* seq;
        int row, col;
    } cases[] = {
        {"\x1b[5;10H", 4, 9},    {"\x1b[5;10f", 4, 9},
        {"\x1b[H", 0, 0},        {"\x1b[0;0H", 0, 0},
        {"\x1b[;7H", 0, 6},      {"\x1b[3H", 2, 0},
        {"\x1b[99;99H", 23, 79}, // row 25 belongs to the key line
        {"\x1b[25;80H", 23, 79}, {"\x1b[99999999999999999999;2H", 23, 1},
    };
    for (const auto& k : cases) {
        put(c, "\x1b[12;12H");
        put(c, k.seq);
        EXPECT_EQ(c.row, k.row) << k.seq + 1;
        EXPECT_EQ(c.col, k.col) << k.seq + 1;
    }
    put(c, "\x1b[>1h\x1b[25;1H");
    EXPECT_EQ(c.row, 24);
    put(c, "\x1b[3;4HX");
    EXPECT_EQ(c.cells[2][3].code, 'X');
}

TEST_F(ConsoleTest, ClearBlanksEveryCellAndHomes) {
    put(c, "\x1b[>1h\x1b[41m");
    for (int r = 1; r <= 25; ++r) put(c, "\x1b[" + std::to_string(r) + ";1Hsome text");
    put(c, "\x1b[2J");
    EXPECT_EQ(c.row, 0);
    EXPECT_EQ(c.col, 0);
    for (const auto& line : c.cells)
        for (const Cell& cell : line) {
            EXPECT_EQ(cell.code, ' ');
            EXPECT_EQ(cell.attr, ATTR_DEFAULT); // not a red block
            EXPECT_EQ(cell.kind, CellKind::single);
        }
    EXPECT_EQ(c.attr, 0x45); // the attribute itself stays
    put(c, "abc\x1b[J\x1b[1J\x1b[0J");
    EXPECT_EQ(row(c, 0), "abc"); // only 2 J is a clear
}

TEST_F(ConsoleTest, EachAttributeSequenceStartsFromTheDefault) {
    const struct {
        const char* before;
        const char* seq;
        uint8_t attr;
    } cases[] = {
        {"", "\x1b[0m", 0xE1},         {"", "\x1b[m", 0xE1},
        {"", "\x1b[7m", 0xE5},         {"", "\x1b[8m", 0xE0},
        {"", "\x1b[16m", 0xE0},        {"", "\x1b[4m", 0xE9},
        {"", "\x1b[5m", 0xE3},         {"", "\x1b[30m", 0x01},
        {"", "\x1b[31m", 0x41},        {"", "\x1b[32m", 0x81},
        {"", "\x1b[33m", 0xC1},        {"", "\x1b[34m", 0x21},
        {"", "\x1b[35m", 0x61},        {"", "\x1b[36m", 0xA1},
        {"", "\x1b[37m", 0xE1},        {"", "\x1b[40m", 0x05},
        {"", "\x1b[41m", 0x45},        {"", "\x1b[42m", 0x85},
        {"", "\x1b[44m", 0x25},        {"", "\x1b[45m", 0x65},
        {"", "\x1b[47m", 0xE5},        {"", "\x1b[17m", 0x41},
        {"", "\x1b[18m", 0x21},        {"", "\x1b[19m", 0x61},
        {"", "\x1b[20m", 0x81},        {"", "\x1b[21m", 0xC1},
        {"", "\x1b[22m", 0xA1},        {"", "\x1b[23m", 0xE1},
        {"", "\x1b[31;7m", 0x45},      {"", "\x1b[7;31m", 0x45},
        {"", "\x1b[7;0;34m", 0x21},    {"", "\x1b[41;30m", 0x05},
        {"", "\x1b[1m", 0xE1},         {"", "\x1b[99;2;6m", 0xE1},
        {"\x1b[31m", "\x1b[7m", 0xE5},                                   // not red reversed
        {"\x1b[8m", "\x1b[4m", 0xE9},                                    // visible again
        {"\x1b[44m", "\x1b[m", 0xE1},  {"\x1b[32m", "\x1b[12;5H", 0x81}, // other sequences keep it
    };
    for (const auto& k : cases) {
        put(c, "\x1b[0m");
        put(c, k.before);
        put(c, k.seq);
        EXPECT_EQ(c.attr, k.attr) << "after \"" << k.before << "\" then \"" << k.seq << "\"";
    }
    put(c, "\x1b[1;1H\x1b[41mA\x1b[mB");
    EXPECT_EQ(c.cells[0][0].attr, 0x45);
    EXPECT_EQ(c.cells[0][1].attr, 0xE1);
}

TEST_F(ConsoleTest, DoubleByteCharactersTakeTwoCellsHalfWidthKatakanaOne) {
    say(c, "漢ｱA");
    EXPECT_EQ(c.cells[0][0].kind, CellKind::left);
    EXPECT_EQ(c.cells[0][1].kind, CellKind::right);
    EXPECT_EQ(c.cells[0][0].code, 0x8ABF);
    EXPECT_EQ(c.cells[0][1].code, 0x8ABF);
    EXPECT_EQ(c.cells[0][2].code, 0xB1);
    EXPECT_EQ(c.cells[0][2].kind, CellKind::single);
    EXPECT_EQ(c.cells[0][3].code, 'A');
    EXPECT_EQ(c.col, 4);
    EXPECT_EQ(row(c, 0), "漢ｱA");
}

TEST_F(ConsoleTest, OverwritingHalfAPairBlanksTheOtherHalf) {
    say(c, "漢字");
    put(c, "\x1b[1;2HA"); // right half of 漢
    EXPECT_EQ(row(c, 0), " A字");
    EXPECT_EQ(c.cells[0][0].kind, CellKind::single);

    say(c, "\x1b[2;1H漢字\x1b[2;2H日"); // straddles both
    EXPECT_EQ(row(c, 1), " 日");
    EXPECT_EQ(c.cells[1][3].code, ' ');
    EXPECT_EQ(c.cells[1][3].kind, CellKind::single);

    say(c, "\x1b[3;1H漢\x1b[3;1Hx"); // left half
    EXPECT_EQ(row(c, 2), "x");
    EXPECT_EQ(c.cells[2][1].kind, CellKind::single);
}

TEST_F(ConsoleTest, ColumnEightyLeavesAWrapPending) {
    put(c, std::string(80, 'a'));
    EXPECT_EQ(c.row, 0);
    EXPECT_EQ(c.col, 79);
    EXPECT_TRUE(c.wrap_pending);
    put(c, "\r\nb"); // the program's newline after a full row: no empty row
    EXPECT_EQ(row(c, 1), "b");

    put(c, "\x1b[3;1H" + std::string(80, 'c') + "d");
    EXPECT_EQ(row(c, 3), "d");
    EXPECT_EQ(c.col, 1);

    put(c, "\x1b[5;80He\x1b[5;80Hf"); // positioning cancels the wrap
    EXPECT_EQ(c.row, 4);
    EXPECT_EQ(row(c, 5), "");

    put(c, "\x1b[7;1H" + std::string(79, 'g'));
    say(c, "漢"); // would straddle column 80
    EXPECT_EQ(c.cells[6][79].code, ' ');
    EXPECT_EQ(row(c, 7), "漢");

    put(c, "\x1b[9;1H" + std::string(78, 'h'));
    say(c, "字"); // fits exactly, then waits
    EXPECT_EQ(c.cells[8][79].kind, CellKind::right);
    EXPECT_TRUE(c.wrap_pending);
    EXPECT_EQ(c.row, 8);
}

TEST_F(ConsoleTest, ControlCharacters) {
    put(c, "abc\rX");
    EXPECT_EQ(row(c, 0), "Xbc");
    put(c, "\nY"); // one row down, same column
    EXPECT_EQ(row(c, 1), " Y");
    put(c, "\b\bZ");
    EXPECT_EQ(row(c, 1), "ZY");
    put(c, "\x1b[3;1H\b\bq\tr\t\ts");
    EXPECT_EQ(row(c, 2), "q       r               s");
    put(c, std::string_view("\x1b[4;1H\a\x01\x7f\x1a\0t", 12));
    EXPECT_EQ(row(c, 3), "t"); // other control codes show nothing
}

TEST_F(ConsoleTest, ScrollingUsesTwentyFourRowsWhileTheKeyLineShows) {
    // Row 25, written while the key line was off, lies under it untouched.
    put(c, "\x1b[>1h\x1b[25;1Hbottom\x1b[1;1H\x1b[>1l");
    for (int i = 1; i <= 25; ++i) put(c, "line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(row(c, 0), "line 3");
    EXPECT_EQ(row(c, 22), "line 25");
    EXPECT_EQ(row(c, 23), "");
    EXPECT_EQ(row(c, 24), "bottom");
    EXPECT_EQ(c.row, 23);

    put(c, "\x1b[>1h");
    for (int i = 26; i <= 28; ++i) put(c, "line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(row(c, 0), "line 5"); // the full 25 rows scroll now
    EXPECT_EQ(row(c, 23), "line 28");
    EXPECT_EQ(row(c, 24), "");
    EXPECT_EQ(c.row, 24);

    put(c, "here\x1b[>1l"); // the key line takes the cursor's row back
    EXPECT_EQ(c.row, 23);
    EXPECT_EQ(row(c, 23), "here");
    EXPECT_EQ(row(c, 0), "line 6");
}

TEST_F(ConsoleTest, ModesAndVisibleChangesAreCounted) {
    EXPECT_TRUE(c.cursor_visible);
    EXPECT_TRUE(c.key_line);
    EXPECT_EQ(console_rows(c), 24);

    const struct {
        const char* seq;
        bool counted;
    } steps[] = {
        {"\x1b[>5h", true},    {"\x1b[>5h", false}, {"\x1b[>1h", true},   {"A", true},
        {"\x1b[1;1HA", false}, {"\x1b[31m", false}, {"\x1b[1;1HA", true}, {"\x1b[>5l", true},
        {"\x1b[>1l", true},    {"\x1b[>3h", false},
    };
    for (const auto& s : steps) {
        const uint64_t before = c.changes;
        put(c, s.seq);
        EXPECT_EQ(c.changes != before, s.counted) << s.seq + 1;
    }
    EXPECT_TRUE(c.cursor_visible);
    EXPECT_TRUE(c.key_line);
    put(c, "\x1b[>1;5h");
    EXPECT_FALSE(c.cursor_visible);
    EXPECT_FALSE(c.key_line);
    EXPECT_EQ(console_rows(c), 25);
}

// A reader that looked at changes == since finds text only in rows changed
// after that, and reads such a row whole, old cells with the new.
TEST_F(ConsoleTest, SearchSinceLooksOnlyAtChangedRowsAndReadsThemWhole) {
    say(c, "\x1b[3;1Hold text\x1b[5;1H右の半分");
    const struct {
        const char* write; // then the searches, from the changes before the write
        const char* text;
        bool found;
    } cases[] = {
        {"", "old text", false},                 // nothing changed since
        {"\x1b[3;9H!", "old text!", true},       // the row changed: old cells count
        {"\x1b[3;9H!", "old text", false},       // written again the same: no change
        {"\x1b[4;1Hx", "old text", false},       // another row changed
        {"\x1b[5;3H左", "右左", true},           // a double-width character overwritten
        {"\x1b[5;1H\x1b[2J", "old text", false}, // cleared: every row changed, none holds it
        {"\x1b[24;1Hlast\n", "last", true},      // the scroll moved every row
        {"\x1b[1;1Hend", "", true},              // the empty text stands in any changed row
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.write + (k.write[0] == '\x1b')) + " / " + k.text);
        const uint64_t since = c.changes;
        say(c, k.write);
        EXPECT_EQ(console_contains_since(c, console_search(k.text), since), k.found);
    }
    EXPECT_TRUE(console_contains_since(c, console_search("last"), 0)) << "all rows since 0";
}

// The first character is matched by what a cell shows, so every code that
// shows as it starts a search: a lone lead byte shows as the stand-in.
TEST_F(ConsoleTest, SearchFindsEveryCodeThatShowsAsTheFirstCharacter) {
    put(c, "\x1b[1;1H\x81 x \xDB\xDB");
    for (const char* text : {"\uFFFD x", "ﾛﾛ", "x ﾛ"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(console_contains(c, text));
        EXPECT_TRUE(console_contains_since(c, console_search(text), 0));
    }
    EXPECT_FALSE(console_contains_since(c, console_search("ﾛx"), 0));
}

// The prepared search compares cell codes; what it finds is what the row's
// text holds: any code that shows as a character matches it (∵ has three),
// attributes count for nothing, a right half is no character of its own.
TEST_F(ConsoleTest, CellSearchFindsWhatTheRowTextHolds) {
    put(c, "\x1b[1;1H\x81\xE6\x87\x9A\xFA\x5B \x1b[7m\x82\xA0\x1b[0mb\x81 x\x01\x7F");
    say(c, "\x1b[2;79H右\x1b[3;1H左右\x1b[3;2Hz\x1b[4;1H  ﾛ３ﾛ");
    const struct {
        const char* text;
        bool found;
    } cases[] = {
        {"∵∵∵ あb", true},     // three codes of one character; reverse cells
        {"あb\uFFFD x", true}, // a lone lead byte shows as the stand-in
        {"x\uFFFD", false},    // control codes are not stored
        {"\xE3\x81", true},    // a broken UTF-8 text found inside あ's bytes
        {"\xE3\x81\x82"
         "b",
         true}, // all of あ, then b
        {"\xE3\x81"
         "b",
         false},
        {"右", true},   // a double-width character in the last two columns
        {" z右", true}, // 左 lost its right half: a blank in its place
        {"左", false},
        {"ﾛ３ﾛ", true},
        {"  ﾛ３ﾛ  ", true}, // blanks up to the row's end count
        {"ﾛ３ﾛ\n", false},
        {"右左", false}, // one row only
        {"", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(console_contains(c, k.text), k.found);
        EXPECT_EQ(console_contains(c, console_search(k.text)), k.found);
        EXPECT_EQ(console_contains_since(c, console_search(k.text), 0), k.found);
        bool in_a_row = false; // asked row by row, and past either end
        for (int r = -1; r <= TEXT_ROWS; ++r)
            in_a_row |= console_row_contains(c, r, console_search(k.text));
        EXPECT_EQ(in_a_row, k.found);
    }
    EXPECT_TRUE(console_row_contains(c, 3, console_search("ﾛ３ﾛ")));
    EXPECT_FALSE(console_row_contains(c, 2, console_search("ﾛ３ﾛ")));
}

TEST_F(ConsoleTest, UnknownAndMalformedSequencesAreConsumed) {
    const struct {
        std::string bytes;
        const char* shown;
    } cases[] = {
        {"\x1b[12;34xA", "A"},
        {"\x1bZA", "A"},
        {"\x1b[?25lA", "A"},
        {"\x1b[1 qA", "A"},
        {"\x1b[" + std::string(500, '7') + "HA", "A"},
        {"\x1b[" + std::string(500, ';') + "mA", "A"},
        {"\x1b[5\rA", "A"},         // a control ends the sequence and still acts
        {"\x1b[3\x1b[1;2HA", " A"}, // ESC starts afresh
        {"\x1b\x1b[1;3HA", "  A"},
        {"\x1b[2;J\x1b[>2JA", "A"},
        {"\x1b[1;2;3;4;5HA", " A"},
        {"\x1b[5\x8a\xbf"
         "A",
         "漢A"}, // a character ends it and shows
    };
    for (const auto& k : cases) {
        console_reset(c);
        put(c, k.bytes);
        EXPECT_EQ(console_text_utf8(c), std::string(k.shown) + "\n") << k.bytes.substr(1, 20);
        EXPECT_TRUE(c.pending.empty());
    }
}

TEST_F(ConsoleTest, LeadByteWithoutTrailShowsAloneAndTheByteIsReprocessed) {
    put(c, "\x81"
           "1\x81\r\x9f\x1b[2;1H\xe0");
    EXPECT_EQ(c.cells[0][0].code, 0x9F); // the CR came back to column 1
    EXPECT_EQ(c.cells[0][0].kind, CellKind::single);
    EXPECT_EQ(c.cells[0][1].code, '1');
    EXPECT_EQ(c.cells[0][2].code, 0x81);
    EXPECT_EQ(row(c, 0), "\uFFFD1\uFFFD");
    EXPECT_EQ(row(c, 1), ""); // E0h still waits for its trail
    put(c, "\x40");
    EXPECT_EQ(row(c, 1), "\u6F3E"); // E040h
}

TEST_F(ConsoleTest, TextSnapshots) {
    put(c, "\x1b[8m");
    say(c, "\x1b[2;3H隠れた ﾛ  \x1b[0m\x1b[5;70H  end of  \x1b[25;1Hlast");
    put(c, "\x1b[7;1H\x81\x40\x81\x40"); // full-width blanks only
    EXPECT_EQ(row(c, 1), "  隠れた ﾛ");
    EXPECT_EQ(row(c, 0), "");
    EXPECT_EQ(row(c, 6), "");
    EXPECT_EQ(row(c, -1), "");
    EXPECT_EQ(row(c, 25), "");
    EXPECT_EQ(console_text_utf8(c), "  隠れた ﾛ\n" + std::string(71, ' ') + "end of\n" + "last\n");
    EXPECT_TRUE(console_contains(c, "れた ﾛ"));
    EXPECT_TRUE(console_contains(c, "end of  ")); // blanks up to the row's end count
    EXPECT_TRUE(console_contains(c, ""));
    EXPECT_FALSE(console_contains(c, "end of last"));
    EXPECT_FALSE(console_contains(c, "ﾛ  x"));
    EXPECT_EQ(console_rows(c), 24);
}

// The cursor stays on the screen, pairs stay whole, the pending buffer stays
// small and the text views hold no control character, whatever is written.
TEST(ConsoleSoup, RandomBytesNeverEscapeTheScreen) {
    Console c;
    console_reset(c);
    std::mt19937 rng(12345);
    const std::string alphabet = "\x1b[;>0123456789HfJmhl\r\n\b\t\x81\x9f\xe0\xfc\x40\x7f\x80\xa1";
    for (int i = 0; i < 400000; ++i) {
        const auto r = static_cast<uint32_t>(rng());
        const uint8_t byte = (r & 1) ? static_cast<uint8_t>(r >> 8)
                                     : static_cast<uint8_t>(alphabet[(r >> 8) % alphabet.size()]);
        console_write(c, byte);
        ASSERT_GE(c.row, 0);
        ASSERT_LT(c.row, console_rows(c));
        ASSERT_GE(c.col, 0);
        ASSERT_LT(c.col, TEXT_COLS);
        ASSERT_LE(c.pending.size(), 64u);
        if (i % 1000 != 0) continue;
        for (const auto& line : c.cells)
            for (int col = 0; col < TEXT_COLS; ++col) {
                const CellKind kind = line[col].kind;
                if (kind == CellKind::left) {
                    ASSERT_LT(col + 1, TEXT_COLS);
                    ASSERT_EQ(line[col + 1].kind, CellKind::right);
                    ASSERT_EQ(line[col + 1].code, line[col].code);
                } else if (kind == CellKind::right) {
                    ASSERT_GT(col, 0);
                    ASSERT_EQ(line[col - 1].kind, CellKind::left);
                }
            }
        for (char ch : console_text_utf8(c))
            ASSERT_TRUE(ch == '\n' || static_cast<uint8_t>(ch) >= 0x20) << i;
        ASSERT_TRUE(utf8_valid(console_text_utf8(c)));
    }
}

} // namespace
