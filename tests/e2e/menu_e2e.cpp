// Menu behaviour, through the keys as a player presses them.
#include "e2e_helpers.h"

namespace {

// The four menu lines are rows 5 to 8. Three DOWNs from row 5 reach row 8 and a fourth wraps to 5;
// one UP from row 5 wraps to 8.
TEST(Menu, CursorMovesAndWrapsBothWays) {
    struct Case {
        std::string keys;
        int row; // 0-based row the cursor stands on
    } cases[] = {
        {"", 5},
        {presses({"DOWN"}), 6},
        {presses({"KP2"}), 6},
        {presses({"DOWN", "DOWN", "DOWN"}), 8},
        {presses({"DOWN", "DOWN", "DOWN", "DOWN"}), 5},
        {presses({"UP"}), 8},
        {presses({"KP8", "UP"}), 7},
        // RETURN and SPACE on the count line start nothing.
        {presses({"DOWN", "DOWN", "RETURN", "SPACE"}), 7},
        {"down DOWN\nwait 100\ndown KP2\nwait 100\nup KP2\nup DOWN\n", 6},
    };
    for (const Case& c : cases) {
        Headless h;
        RunResult r = h.run(MENU_UP + c.keys + "wait 100\nsnap s\n", fixture("thirty.txt"));
        // The script runs out with the menu still up, which gives status 4; a program that ended
        // by itself gives 0, as in the ESC tests below.
        ASSERT_EQ(r.status, 4) << c.keys << r.err;
        auto rows = h.rows("s");
        ASSERT_EQ(rows.size(), 25u);
        // Looks at all four rows, so a marker left behind on the old row fails as surely as one
        // missing from the new row.
        for (int row = 5; row <= 8; ++row)
            EXPECT_EQ(rows[row].find("◎") != std::string::npos, row == c.row)
                << c.keys << " row " << row + 1 << ": " << rows[row];
    }
}

// The count starts at the file's full number and stays within 1 and that number. With thirty
// questions RIGHT goes from 30 to 1, and LEFT from 1 back to 30; with a single question both wraps
// land on 1 again.
TEST(Menu, QuestionCountWraps) {
    struct Case {
        const char* file;
        std::string keys;
        std::string line;
    } cases[] = {
        {"thirty.txt", presses({"RIGHT"}), "ﾛ Ｑ:(  1)/( 30) ﾛ"},
        {"thirty.txt", presses({"RIGHT", "KP6"}), "ﾛ Ｑ:(  2)/( 30) ﾛ"},
        {"thirty.txt", presses({"RIGHT", "LEFT"}), "ﾛ Ｑ:( 30)/( 30) ﾛ"},
        {"thirty.txt", presses({"LEFT", "KP4"}), "ﾛ Ｑ:( 28)/( 30) ﾛ"},
        {"one.txt", presses({"RIGHT"}), "ﾛ Ｑ:(  1)/(  1) ﾛ"},
        {"one.txt", presses({"LEFT", "LEFT"}), "ﾛ Ｑ:(  1)/(  1) ﾛ"},
        // Right and left do nothing away from the count line.
        {"thirty.txt", presses({"UP", "RIGHT", "UP", "LEFT"}), "ﾛ Ｑ:( 30)/( 30) ﾛ"},
    };
    for (const Case& c : cases) {
        Headless h;
        RunResult r = h.run(MENU_UP + presses({"DOWN", "DOWN"}) + c.keys + "wait 100\nsnap s\n",
                            fixture(c.file));
        ASSERT_EQ(r.status, 4) << c.keys << r.err;
        auto rows = h.rows("s");
        ASSERT_EQ(rows.size(), 25u);
        // Compares from the box's left edge to the end of the row, so stray text after the right
        // edge fails too.
        EXPECT_EQ(rows[7].substr(rows[7].find("ﾛ")), c.line) << c.file << ": " << c.keys;
    }
}

TEST(Menu, EscAndTheEndLineEndTheProgram) {
    struct Case {
        std::string keys;
    } cases[] = {
        {presses({"ESC"})},
        {presses({"DOWN", "ESC"})},
        {presses({"UP", "RETURN"})},
        {presses({"DOWN", "DOWN", "DOWN", "SPACE"})},
    };
    for (const Case& c : cases) {
        Headless h;
        RunResult r = h.run(MENU_UP + c.keys + "wait 5000\n", fixture("one.txt"));
        EXPECT_EQ(r.status, 0) << c.keys << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), BANNER) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    }
}

// The key goes down and never comes up. Two seconds later the end line must still be on the screen
// and the status must be 4, not the 0 of a normal exit.
TEST(Menu, EscActsOnlyOnceReleased) {
    Headless h;
    RunResult r = h.run(MENU_UP + "down ESC\nwait 2000\nsnap held\n", fixture("one.txt"));
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(h.rows("held")[8].find("Ｅnd Programe"), std::string::npos);
}

TEST(Menu, ShutdownUndoesStartUpInOrder) {
    Headless h;
    RunResult r = h.run(MENU_UP + "press ESC\nwait 5000\n", fixture("one.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    auto lines = h.trace_lines();
    size_t at = 0;
    while (at < lines.size() && event_of(lines[at]) != "key up ESC") ++at;
    ASSERT_LT(at, lines.size());
    const char* order[] = {
        "out 3FDB CD", "out 3FDB 04",    "console ESC[>5l", "console ESC[>1l", "poke 0000:0500",
        "int 21 0C",   "console ESC[2J", "int 18 41",       "exit 0",
    };
    // `at` only moves forward, so each event must come after the one before it, with anything else
    // allowed in between. The match is by prefix, which leaves the value of the poke open. Once
    // one event is missing, `at` is at the end and the later ones are reported as well: read the
    // first failure.
    for (const char* want : order) {
        while (at < lines.size() && event_of(lines[at]).rfind(want, 0) != 0) ++at;
        EXPECT_LT(at, lines.size()) << "missing or out of order: " << want;
    }
}

} // namespace
