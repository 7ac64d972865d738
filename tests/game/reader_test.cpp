/*
 * Checks the question file reader: finding the header count, reaching a record by its index,
 * splitting it into text and choices, shuffling the choices and picking questions without repeats.
 * Each test writes its own small file, opens it with the totals already set, seeks to a record and
 * then presents it, in that order. Results are read from the returned line number, from the text
 * on the emulated console and from the program's global reader state. Where the shuffle matters,
 * the random generator is seeded so that the next draw is known.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "pc98/machine.h"
#include "questions.h"
#include "support/machine_fixture.h"

namespace {

// The reader state is a global of the program, so it is reset before each test and its file is
// closed after it.
struct Reader : support::MachineTest {
    void SetUp() override {
        MachineTest::SetUp();
        reader = QuestionReader{};
    }
    void TearDown() override {
        // Most tests leave their file open, so it is closed here while the machine still exists.
        // Closing again after a test has done so itself is allowed.
        close_questions();
        MachineTest::TearDown();
    }
    // Every file gets the same name, so a new one replaces the last. A test that opens a second
    // file closes the first beforehand.
    std::string file(const std::string& bytes) { return MachineTest::file("q.txt", bytes); }
    // Header count of a file, read as start-up reads it.
    int16_t header(const std::string& bytes) {
        pc::FILE* f = pc::fopen(file(bytes).c_str(), "r");
        // Not an ASSERT, because those return without a value and cannot be used in a function
        // that returns one.
        EXPECT_NE(f, nullptr);
        int16_t n = count_questions(f);
        pc::fclose(f);
        return n;
    }
    void open(const std::string& bytes, int16_t total) {
        question_total = total;
        questions_per_game = total;
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(open_questions(file(bytes).c_str()), 1);
    }
    // Rows are counted from 1 here and from 0 in the console.
    std::string row(int r) { return pc98::console_row_utf8(m.console, r - 1); }
    // The question text of record k, as it lands on row 7.
    std::string text_of(int16_t k) {
        EXPECT_EQ(seek_question(k), 1);
        return text_of_current();
    }
    std::string text_of_current() {
        pc98::console_reset(m.console); // the games clear the screen before each question
        present_question();
        return row(7);
    }
};

// A seed whose first draw gives r for rand() % 60.
unsigned seed_for(int r) {
    // Repeats the generator's first step for each seed until the draw fits. Seed 1 gives
    // 1103527590, then 16838 after the division, and 16838 % 60 = 38. The value r must lie in 0 to
    // 59, or the search never ends.
    for (unsigned s = 1;; s++) {
        uint32_t next = s * 1103515245u + 12345u;
        if (static_cast<int>((next / 65536) % 32768) % 60 == r) return s;
    }
}

TEST_F(Reader, HeaderCount) {
    struct Case {
        const char* bytes;
        int16_t count;
    };
    // The marker is an 'A' directly followed by a colon, so "Ask:" is passed over. After it,
    // digits are gathered up to a comma or semicolon and other characters are skipped: "1 2" is 12
    // and "-5" is 5. Values beyond 16 bits stop at 32767. The 1Ah string is split in two because a
    // hex escape would swallow the 5 after it.
    const Case cases[] = {
        {"A:3,\n@:q,1,0,a,b,c;\n", 3},
        {"Planets and animals, 2nd edition\nAsk: me\nA:7;\n", 7},
        {"AA:5,\nA:8,\n", 8}, // a doubled 'A' is no header
        {"A:1 2;\n", 12},
        {"A:-5,\n", 5},
        {"A:,\n", 0},
        {"A:2\n@:3 apples,1,0,a,b,c;\n", 23},     // runs on into the record
        {"A:000000000000000000000000000005,", 0}, // only the first 19 digits count
        {"A:123456789012,", 32767},
        {"no header here\n@:q,1,0,a,b,c;\n", NO_HEADER},
        {"", NO_HEADER},
        {"A", NO_HEADER},
        {"A:3\x1A"
         "5,",
         3}, // 1Ah ends the data
    };
    for (const Case& c : cases) EXPECT_EQ(header(c.bytes), c.count) << c.bytes;
}

TEST_F(Reader, NumberFieldReportsWhatItDropped) {
    pc::FILE* f = pc::fopen(file("12345678901234567890123456789,7;").c_str(), "r");
    FieldScan s{};
    // The field has 29 digits: 19 are kept, 10 are only counted, and the value is capped at 32767.
    // The next read must start with nothing left over from this one.
    EXPECT_EQ(read_number_field(f, &s), 32767);
    EXPECT_EQ(s.kept, 19);
    EXPECT_EQ(s.dropped, 10);
    EXPECT_EQ(s.terminator, ',');
    EXPECT_EQ(read_number_field(f, &s), 7);
    EXPECT_EQ(s.terminator, ';');
    EXPECT_EQ(read_number_field(f, &s), 0);
    EXPECT_EQ(s.terminator, -1); // the end of the data
    pc::fclose(f);
}

TEST_F(Reader, PresentsTheWorkedExample) {
    open("Planets and animals, second edition\n"
         "A:3,\n"
         "@:Which planet is the largest?,2,0,Mars,Jupiter,Venus;\n"
         "(a comment between two records)\n"
         "@:How many legs has a spider?,1,0,8,6,10;\n"
         "@:Sum of 2 and 3?,3,1,6,4,5;\n",
         3);
    pc::srand(seed_for(35));
    ASSERT_EQ(seek_question(0), 1);
    EXPECT_EQ(present_question(), 1);
    EXPECT_EQ(row(7), "          Which planet is the largest?");
    EXPECT_EQ(row(14), "                    ﾛ１ﾛ  Jupiter");
    EXPECT_EQ(row(16), "                    ﾛ２ﾛ  Venus");
    EXPECT_EQ(row(18), "                    ﾛ３ﾛ  Mars");
    EXPECT_EQ(m.console.cells[6][10].attr, 0x05) << "question in attribute 40";
    // Records are visited as 0, 2, 1, so seeking works backwards as well as forwards.
    EXPECT_EQ(text_of(2), "          Sum of 2 and 3?");
    EXPECT_EQ(text_of(1), "          How many legs has a spider?");
}

TEST_F(Reader, SixOrders) {
    struct Case {
        int r;
        const char* lines[3];
        int16_t correct_line[3]; // for correct choice 1, 2, 3
    };
    // The draws have tens digits 0 to 5, one for each order; 49 and 50 are neighbours that must
    // fall on different sides.
    const Case cases[] = {
        {5, {"one", "two", "three"}, {1, 2, 3}},  {15, {"one", "three", "two"}, {1, 3, 2}},
        {25, {"two", "one", "three"}, {2, 1, 3}}, {30, {"two", "three", "one"}, {3, 1, 2}},
        {49, {"three", "one", "two"}, {2, 3, 1}}, {50, {"three", "two", "one"}, {3, 2, 1}},
    };
    open("A:3,\n@:q,1,0,one,two,three;\n@:q,2,0,one,two,three;\n@:q,3,0,one,two,three;\n", 3);
    for (const Case& c : cases) {
        for (int16_t k = 0; k < 3; k++) {
            // Presenting a question draws a number, so the seed is set again before each one to
            // keep the draw at c.r.
            pc::srand(seed_for(c.r));
            pc98::console_reset(m.console);
            ASSERT_EQ(seek_question(k), 1);
            EXPECT_EQ(present_question(), c.correct_line[k]) << c.r << " choice " << k + 1;
            for (int line = 0; line < 3; line++)
                EXPECT_EQ(row(14 + 2 * line), std::string("                    ﾛ") +
                                                  (line == 0   ? "１"
                                                   : line == 1 ? "２"
                                                               : "３") +
                                                  "ﾛ  " + c.lines[line])
                    << c.r;
        }
    }
}

TEST_F(Reader, RecordBoundaries) {
    // Which question text each index reaches.
    struct Case {
        const char* name;
        std::string bytes;
        const char* texts[3];
    };
    // Markers are looked for byte by byte. The full-width space is 81h 40h, and its second byte is
    // the code of '@', so with a colon after it a record begins there. In the last case skipping
    // stops at the semicolon after "a"; the rest of that record holds no marker, so later indexes
    // stay right.
    const Case cases[] = {
        {"comment without a marker is skipped",
         "A:2,\n@:first,1,0,a,b,c;\nnote: this is fine\n@:second,1,0,a,b,c;\n",
         {"first", "second", nullptr}},
        {"comment with a marker shifts later indexes",
         "A:2,\n@:first,1,0,a,b,c;\nsee @: below;\n@:second,1,0,a,b,c;\n",
         {"first", " below;", nullptr}},
        {"doubled @ is no marker",
         "A:2,\n@@:junk;\n@:first,1,0,a,b,c;\n@:second,1,0,a,b,c;\n",
         {"first", "second", nullptr}},
        {"full-width space before a colon is a marker",
         "A:2,\n@:first,1,0,a,b,c;\nmemo\x81\x40:x;\n@:second,1,0,a,b,c;\n",
         {"first", "x;", nullptr}},
        {"semicolon in choice 1 ends the record early for skipping",
         "A:3,\n@:first,1,0,a;b,c,d;\n@:second,1,0,a,b,c;\n@:third,1,0,a,b,c;\n",
         {"first", "second", "third"}},
    };
    for (const Case& c : cases) {
        open(c.bytes, 3);
        for (int16_t k = 0; k < 3 && c.texts[k]; k++)
            EXPECT_EQ(text_of(k), std::string(10, ' ') + c.texts[k]) << c.name << " #" << k;
        close_questions();
    }
}

TEST_F(Reader, ChoiceContents) {
    // Choice 1 loses its semicolon and choice 2 its control character. Choice 3 runs to the
    // semicolon, so the comma in "1,000" is dropped instead of ending it. The string is split
    // after the hex escape, which would otherwise take the 'd' as a digit.
    open("A:3,\n@:q,1,0,a;b,c\x10"
         "d,1,000;\n@:q,3,0,x,y,z;\n",
         2);
    pc::srand(seed_for(0));
    ASSERT_EQ(seek_question(0), 1);
    present_question();
    EXPECT_STREQ(reader.choices[0], "ab");
    EXPECT_STREQ(reader.choices[1], "cd");
    EXPECT_STREQ(reader.choices[2], "1000");
    EXPECT_EQ(row(14), "                    ﾛ１ﾛ  ab");
    EXPECT_EQ(row(18), "                    ﾛ３ﾛ  1000");
}

TEST_F(Reader, QuestionTextOverTwoLines) {
    open("A:1,\n@:first line\nsecond line,1,0,a,b,c;\n", 1);
    ASSERT_EQ(seek_question(0), 1);
    present_question();
    EXPECT_EQ(row(7), "          first line");
    // The line feed in the text returns to the first column, so only the first line has the indent
    // of ten.
    EXPECT_EQ(row(8), "second line");
}

TEST_F(Reader, CorrectNumbersOutsideOneToThreeComeBackUnchanged) {
    open("A:2,\n@:q,0,0,a,b,c;\n@:q,4,0,a,b,c;\n", 2);
    // Two different orders are tried, to show that the shuffle does not move a number that belongs
    // to no choice.
    for (unsigned seed : {seed_for(0), seed_for(55)}) {
        pc::srand(seed);
        ASSERT_EQ(seek_question(0), 1);
        EXPECT_EQ(present_question(), 0);
        ASSERT_EQ(seek_question(1), 1);
        EXPECT_EQ(present_question(), 4);
    }
}

TEST_F(Reader, LongChoiceIsCutAndTheRestDropped) {
    std::string long_choice(100, 'x');
    // A choice holds 79 characters. The first is 21 too long and the last only one, its 'z'. The
    // surplus must be read and thrown away, or it would spill into the next choice and "b" would
    // be lost.
    open("A:1,\n@:q,2,0," + long_choice + ",b," + std::string(79, 'y') + "z;\n", 1);
    ASSERT_EQ(seek_question(0), 1);
    pc::srand(seed_for(0));
    EXPECT_EQ(present_question(), 2);
    EXPECT_EQ(std::string(reader.choices[0]), std::string(79, 'x'));
    EXPECT_STREQ(reader.choices[1], "b");
    EXPECT_EQ(std::string(reader.choices[2]), std::string(79, 'y'));
}

TEST_F(Reader, NoRepeatsWithinAGameAndAFreshStartForTheNext) {
    std::string bytes = "A:7,\n";
    for (int i = 0; i < 7; i++) bytes += "@:q" + std::to_string(i) + ",1,0,a,b,c;\n";
    open(bytes, 7);
    pc::srand(1234);
    std::set<int16_t> seen;
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(count_used(), i);
        int16_t k = pick_question();
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 7);
        // insert reports false in second when the index was already there, which is how a repeat
        // shows up.
        EXPECT_TRUE(seen.insert(k).second) << "repeat of " << k;
        ASSERT_EQ(seek_question(k), 1);
        EXPECT_EQ(text_of_current(), "          q" + std::to_string(k));
    }
    EXPECT_EQ(count_used(), 7);
    EXPECT_EQ(pick_question(), -1) << "no free index left: no endless draw";

    close_questions();
    // Opening the file again clears the marks of used questions, so all seven can be drawn once
    // more.
    open(bytes, 7);
    EXPECT_EQ(count_used(), 0);
    EXPECT_GE(pick_question(), 0);
}

TEST_F(Reader, DataEndingEarlyIsReported) {
    // Record 1 breaks off inside its choices, so it can be found but not presented. Record 2 has
    // no marker at all, so seeking it fails.
    open("A:3,\n@:q,1,0,a,b,c;\n@:cut short,1,0,a,b", 3);
    ASSERT_EQ(seek_question(1), 1);
    EXPECT_EQ(present_question(), QUESTION_UNREADABLE);
    EXPECT_EQ(seek_question(2), 0);
    pc::srand(seed_for(0));
    EXPECT_EQ(seek_question(0), 1) << "the stream goes back to its start";
    EXPECT_EQ(present_question(), 1);
    close_questions();
    close_questions();

    // With a total of 1, index 0 is in range, so the refusals below come from there being no open
    // file.
    question_total = 1;
    EXPECT_EQ(open_questions((dir / "missing.txt").c_str()), 0);
    EXPECT_EQ(seek_question(0), 0);
    EXPECT_EQ(present_question(), QUESTION_UNREADABLE);
}

TEST_F(Reader, LastRecordWithoutALineFeed) {
    open("A:1,\n@:q,3,0,a,b,c;", 1);
    pc::srand(seed_for(0));
    ASSERT_EQ(seek_question(0), 1);
    EXPECT_EQ(present_question(), 3);
}

} // namespace
