// The pitfalls of a question file, each a file of its own: what zoq-check
// says of it, and the game's own screen showing what the finding says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/screen_layout.h"
#include "run_zoq.h"

namespace {

std::string pitfall(const std::string& name) {
    return std::string(ZOQ_SOURCE_DIR) + "/tests/fixtures/pitfalls/" + name;
}

// Where a text stands on the screen (rows of the snapshot counted from 0).
enum class Place {
    QUESTION_ROW,   // the question's row, all of it
    BELOW_QUESTION, // at the start of the row after it
    CHOICE,         // the whole text after a choice's label
    BELOW_CHOICE,   // at the start of the row after a choice's
};
struct Shown {
    Place place;
    std::string text;
};

bool on_screen(const std::vector<std::string>& rows, const Shown& s) {
    const auto row = [&](int r) { return r < static_cast<int>(rows.size()) ? rows[r] : ""; };
    switch (s.place) {
    case Place::QUESTION_ROW: return row(layout::QUESTION_ROW - 1) == s.text;
    case Place::BELOW_QUESTION: return row(layout::QUESTION_ROW).starts_with(s.text);
    case Place::CHOICE:
    case Place::BELOW_CHOICE:
        for (int r : layout::CHOICE_ROWS)
            if (s.place == Place::CHOICE ? row(r - 1).ends_with("ﾛ  " + s.text)
                                         : row(r).starts_with(s.text))
                return true;
        return false;
    }
    return false;
}

// The game, asked the file's one question: the screen with the clock
// running, and, when `answer` is a choice, what the game says to it.
struct Played {
    std::vector<std::string> rows;
    std::string verdict;
};
Played play(const std::string& file, const std::string& answer) {
    const std::string dir = work_dir();
    const std::string ask = "until Ｅnd Programe\nsettle\npress RETURN\nwait 50\nuntil 残り\n";
    const std::vector<std::string> args{
        "--headless",  "--script",   dir + "/script.txt",
        "--snapshots", dir,          "--start-time",
        "1000000",     "--data-dir", std::string(ZOQ_SOURCE_DIR) + "/assets",
        file};
    write_text(dir + "/script.txt", ask + "snap question\n");
    run_zoq(args, dir);
    Played p{split_lines(read_text(dir + "/question.txt")), ""};
    if (answer.empty()) return p;
    // The same start time draws the same order: answer on the line the
    // choice stands on.
    const char* keys[3] = {"Z", "X", "C"};
    for (int line = 0; line < 3; line++)
        if (p.rows.at(layout::CHOICE_ROWS[line] - 1).ends_with("ﾛ  " + answer)) {
            write_text(dir + "/script.txt",
                       ask + "press " + keys[line] + "\nuntil がぁ！\nsnap verdict\n");
            run_zoq(args, dir);
            p.verdict = split_lines(read_text(dir + "/verdict.txt")).at(21);
        }
    return p;
}

TEST(Pitfalls, CheckerSaysWhatTheGameShows) {
    const struct {
        const char* file;
        int status;
        std::string finding; // one line of zoq-check's report, after "FILE:"
        std::vector<Shown> shown;
        std::string answer, verdict; // a choice answered, and what the game says
    } cases[] = {
        {"comma-in-question.txt",
         1,
         "2: error: record 1 is shifted: its correct-choice number holds text (\"000 g or 1 "
         "kg?\"); the game reads the question \"Which is heavier: 1\", the choices \"0\", \"1000 "
         "g\" and \"1 kgSame\", and correct choice 1; write a ',' inside a text as \"，\" or "
         "reword "
         "it",
         {{Place::QUESTION_ROW, "          Which is heavier: 1"},
          {Place::CHOICE, "0"},
          {Place::CHOICE, "1000 g"},
          {Place::CHOICE, "1 kgSame"}},
         "0",
         "正解だす！んがぁ！"},
        {"too-many-fields.txt",
         1,
         "2: error: record 1 is shifted: it has 7 fields where the game reads 6; the game reads "
         "the "
         "question \"Pick a colour\", the choices \"red\", \"green\" and \"blueblack\", and "
         "correct "
         "choice 1; write a ',' inside a text as \"，\" or reword it",
         {{Place::CHOICE, "red"}, {Place::CHOICE, "green"}, {Place::CHOICE, "blueblack"}},
         "",
         ""},
        {"comma-in-choice-3.txt",
         0,
         "2: warning: record 1: a ',' in choice 3 is dropped (\"1,000 yen\" shows as \"1000 yen\")",
         {{Place::CHOICE, "1000 yen"}},
         "",
         ""},
        {"long-question.txt",
         0,
         "2: warning: record 1: the question text is 93 cells wide and 70 fit from column 11: from "
         "\" in a clear summer sky?\" on it wraps at column 80 to column 1 of row 8",
         {{Place::BELOW_QUESTION, " in a clear summer sky?"}},
         "",
         ""},
        {"long-choice.txt",
         0,
         "2: warning: record 1: choice 1 is 79 cells wide and 54 fit from column 27: from \" past "
         "the right edge of t\" on it wraps at column 80 to column 1 of the row below, into the "
         "left player's panel",
         {{Place::BELOW_CHOICE, " past the right edge of t"}},
         "",
         ""},
        {"wide-digit.txt",
         1,
         "2: error: record 1: the full-width \"２\" in its correct-choice number is not read as a "
         "digit (write 2)",
         {{Place::CHOICE, "2"}},
         "2",
         "不正解だす！ぞんがぁ！"},
        {"marker-in-comment.txt",
         1,
         "2: error: \"@:\" in the middle of a line starts record 1",
         {{Place::QUESTION_ROW, "           on the quiz"},
          {Place::BELOW_QUESTION, "@:Which is a colour?"}},
         "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = pitfall(c.file);
        RunResult check = run_binary(ZOQ_CHECK, {file}, ZOQ_SOURCE_DIR);
        EXPECT_EQ(check.status, c.status) << check.out;
        bool found = false;
        for (const std::string& line : split_lines(check.out))
            found |= line == file + ":" + c.finding;
        EXPECT_TRUE(found) << check.out;

        Played p = play(file, c.answer);
        std::string screen;
        for (const std::string& row : p.rows) screen += row + "\n";
        for (const Shown& s : c.shown)
            EXPECT_TRUE(on_screen(p.rows, s)) << s.text << "\n" << screen;
        EXPECT_EQ(p.verdict, c.verdict.empty() ? "" : "                    " + c.verdict);
    }
}

} // namespace
