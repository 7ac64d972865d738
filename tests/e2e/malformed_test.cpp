// The malformed-input catalogue through the real binary: each file of
// tests/fixtures/malformed, run headless with a fixed start time and a short
// script that plays a one-question game where the file allows one. Every run
// is bounded by timeout(1), so a hang fails instead of stalling the suite.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "run_zoq.h"

namespace fs = std::filesystem;

namespace {

const std::string USAGE = "＜ドロペタ{ぬらりん} Ver1.00＞\n"
                          " ：ZOQ [Ｑファイルネ－ム]\n";
const std::string BANNER = "＜ドロペタ{ぬらりん} Ver1.00 ＞";
constexpr int TIMED_OUT = 124; // timeout(1) stopped the run (TERM, then KILL)
constexpr const char* RUN_LIMIT_SECONDS = "120";

// Sets the count to 1 (right wraps the full count), plays a one-player game
// with Z on line 1, leaves the results with RETURN and ends on the menu.
const std::string PLAY = "timeout 20000\n"
                         "until Ｅnd Programe\n"
                         "settle\n"
                         "snap menu\n"
                         "press DOWN\nwait 50\npress DOWN\nwait 50\npress RIGHT\nwait 50\n"
                         "press UP\nwait 50\npress UP\nwait 50\npress RETURN\n"
                         "until 残り\n"
                         "snap question\n"
                         "press Z\n"
                         "until 総評\n"
                         "snap results\n"
                         "press RETURN\n"
                         "until Ｅnd Programe\n"
                         "settle\n"
                         "press ESC\n"
                         "wait 5000\n";

// A game whose only record ends inside its question text: the game gives
// up on it and the menu comes back.
const std::string PLAY_CUT = "timeout 20000\n"
                             "until Ｅnd Programe\n"
                             "settle\n"
                             "snap menu\n"
                             "press RETURN\n"
                             "until Question cut\n"
                             "snap question\n"
                             "until Ｅnd Programe\n"
                             "settle\n"
                             "press ESC\n"
                             "wait 5000\n";

std::string fixture(const std::string& name) {
    return std::string(MALFORMED_FIXTURES) + "/" + name;
}

std::string work_dir(const std::string& tag) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(E2E_WORK) /
                   (std::string(info->test_suite_name()) + "." + info->name() + "." + tag);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

struct Played {
    std::string dir;
    RunResult r;
    std::string data_notes; // the host's notes on data files, taken out of r.err
    std::string snap(const std::string& name) const {
        return read_text(dir + "/snaps/" + name + ".txt");
    }
};

// Runs zoq headless in `dir` on `questions` with `script`.
Played run_in(const std::string& dir, const std::string& questions, const std::string& script) {
    write_text(dir + "/script.txt", script);
    Played run{dir, {}, {}};
    run.r = run_binary(TIMEOUT_BINARY,
                       {"-k", "5", RUN_LIMIT_SECONDS, ZOQ_BINARY, "--headless", "--script",
                        dir + "/script.txt", "--snapshots", dir + "/snaps", "--start-time",
                        "1000000", "--data-dir", dir + "/no-data", questions},
                       dir);
    // Every run lacks the data files on purpose: drop the host's note on
    // each, which is not what these cases look at.
    std::string err;
    for (size_t at = 0; at < run.r.err.size();) {
        size_t end = std::min(run.r.err.find('\n', at), run.r.err.size() - 1) + 1;
        std::string line = run.r.err.substr(at, end - at);
        (line.starts_with("zoq: data file ") ? run.data_notes : err) += line;
        at = end;
    }
    run.r.err = err;
    return run;
}

// What reaches the user's terminal is characters only.
void expect_plain_text(const std::string& out, const std::string& what) {
    for (unsigned char ch : out)
        if ((ch < 0x20 && ch != '\n') || ch == 0x7F) {
            ADD_FAILURE() << what << ": control byte " << int(ch) << " on standard output";
            return;
        }
}

enum class Outcome { rejected, played, cut };

struct QuestionCase {
    const char* file;
    Outcome outcome;
    const char* err;      // expected on standard error ("" for nothing)
    const char* menu;     // the count line on the first menu (played and cut)
    const char* question; // text on the question screen (played and cut)
    int l_shown = -1;     // how many 'L' the question screen shows, when counted
};

const QuestionCase QUESTION_CASES[] = {
    {"no-header.txt", Outcome::rejected, "no-header.txt: no \"A:\" header\n", "", ""},
    {"empty.txt", Outcome::rejected, "empty.txt: no \"A:\" header\n", "", ""},
    {"count-0.txt", Outcome::rejected, "count-0.txt: question count 0 is below 1\n", "", ""},
    {"count-201.txt", Outcome::played,
     "count-201.txt: question count 201 is above 200; using 200\n", "Ｑ:(200)/(200)", "Question"},
    {"fewer-records.txt", Outcome::played,
     "fewer-records.txt: question count 5 but only 3 complete records; using 3\n", "Ｑ:(  3)/(  3)",
     "Question"},
    {"ends-in-record.txt", Outcome::played,
     "ends-in-record.txt: question count 2 but only 1 complete records; using 1\n",
     "Ｑ:(  1)/(  1)", "Question 1?"},
    {"eof-byte.txt", Outcome::played,
     "eof-byte.txt: question count 3 but only 1 complete records; using 1\n", "Ｑ:(  1)/(  1)",
     "Question 1?"},
    {"cut-after-semicolon.txt", Outcome::cut, "", "Ｑ:(  1)/(  1)", "Question cut"},
    {"choice-200.txt", Outcome::played, "", "Ｑ:(  1)/(  1)", "LLLLLLLLLLLLLLLLLLLL", 79},
    {"number-30-digits.txt", Outcome::played, "", "Ｑ:(  1)/(  1)", "Thirty digits?"},
    {"stray-marker.txt", Outcome::played, "", "Ｑ:(  2)/(  2)", "ﾛ１ﾛ"},
    {"crlf.txt", Outcome::played, "", "Ｑ:(  2)/(  2)", "Question"},
    {"lone-cr.txt", Outcome::played, "", "Ｑ:(  2)/(  2)", "Question"},
    {"nul-bytes.txt", Outcome::played, "", "Ｑ:(  2)/(  2)", "ﾛ１ﾛ"},
    {"invalid-sjis.txt", Outcome::played, "", "Ｑ:(  2)/(  2)", "ﾛ１ﾛ"},
    {"control-bytes.txt", Outcome::played, "", "Ｑ:(  1)/(  1)", "ﾛ３ﾛ  Other"},
    {"no-sjis-form.txt", Outcome::played,
     "no-sjis-form.txt:2: 2 character(s) with no Shift-JIS form, shown as 〓\n", "Ｑ:(  1)/(  1)",
     "Emoji 〓 here?"},
};

TEST(Malformed, QuestionFiles) {
    for (const QuestionCase& c : QUESTION_CASES) {
        SCOPED_TRACE(c.file);
        Played run =
            run_in(work_dir(c.file), fixture(c.file), c.outcome == Outcome::cut ? PLAY_CUT : PLAY);
        ASSERT_NE(run.r.status, TIMED_OUT) << "hung";
        expect_plain_text(run.r.out, c.file);
        // The messages start with the file name as given.
        EXPECT_EQ(run.r.err, *c.err ? fixture(c.err) : "");
        if (c.outcome == Outcome::rejected) {
            EXPECT_EQ(run.r.status, 255);
            EXPECT_EQ(run.r.out, USAGE);
            continue;
        }
        EXPECT_EQ(run.r.status, 0);
        EXPECT_NE(run.r.out.find(BANNER), std::string::npos) << run.r.out;
        EXPECT_NE(run.snap("menu").find(c.menu), std::string::npos) << run.snap("menu");
        EXPECT_NE(run.snap("question").find(c.question), std::string::npos) << run.snap("question");
        if (c.l_shown >= 0) {
            std::string q = run.snap("question");
            EXPECT_EQ(std::count(q.begin(), q.end(), 'L'), c.l_shown) << "choices hold 79 bytes";
        }
        if (c.outcome == Outcome::played) {
            EXPECT_NE(run.snap("results"), "");
        }
    }
}

// Files that are not regular files, or too big for DOS, are refused at open:
// no read that never ends (a FIFO, /dev/zero), the usage message instead.
TEST(Malformed, QuestionFileThatIsNoRegularFile) {
    std::string dir = work_dir("special");
    fs::create_directories(dir + "/a-folder");
    ASSERT_EQ(mkfifo((dir + "/a-fifo").c_str(), 0600), 0);
    // Past the 16 MiB a DOS file may hold; a valid header and record first.
    std::string big = "A:1,\n@:Big?,1,0,a,b,c;\n";
    big.resize((16u << 20) + 1, ' ');
    write_text(dir + "/too-big.txt", big);
    struct Case {
        const char* name;
        const char* why;
    } cases[] = {{"a-folder", "Is a directory"},
                 {"a-fifo", "Not a regular file"},
                 {"/dev/zero", "Not a regular file"},
                 {"/dev/null", "Not a regular file"},
                 {"/proc/self/environ", "Holds more than its size says"},
                 {"too-big.txt", "Over 16777216 bytes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Played run = run_in(dir, c.name, PLAY);
        ASSERT_NE(run.r.status, TIMED_OUT) << "hung";
        EXPECT_EQ(run.r.status, 255);
        EXPECT_EQ(run.r.out, USAGE);
        EXPECT_EQ(run.r.err, "zoq: " + std::string(c.name) + ": " + c.why + " (try zoq --help)\n");
    }
}

std::string big_picture() {
    std::string s = "PC0000f0f0f00f000fff0fff00f0ff8888880008000800080f";
    std::mt19937 gen(7);
    while (s.size() < 200000) s += static_cast<char>(gen() & 0xFF);
    return s;
}

// A picture or sprite sheet is put where the program looks first, the
// current directory; whatever it holds, the menu appears and a game plays.
TEST(Malformed, DataFilesInTheCurrentDirectory) {
    struct DataCase {
        const char* tag;
        const char* name;    // zoq1.pc, zoq2.pc or zoq.ep
        const char* fixture; // nullptr: made below
    } cases[] = {
        {"picture-0", "zoq1.pc", "picture-0.pc"},
        {"picture-2", "zoq1.pc", "picture-2.pc"},
        {"picture-50", "zoq1.pc", "picture-50.pc"},
        {"picture-200000", "zoq1.pc", nullptr},
        {"game-picture-50", "zoq2.pc", "picture-50.pc"},
        {"game-picture-200000", "zoq2.pc", nullptr},
        {"picture-folder", "zoq1.pc", nullptr},
        {"picture-fifo", "zoq2.pc", nullptr},
        {"sheet-mid-row", "zoq.ep", "sheet-mid-row.ep"},
        {"sheet-folder", "zoq.ep", nullptr},
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.tag);
        std::string dir = work_dir(c.tag);
        std::string target = dir + "/" + c.name;
        std::string tag = c.tag;
        if (c.fixture) {
            fs::copy_file(fixture(c.fixture), target);
        } else if (tag.ends_with("200000")) {
            write_text(target, big_picture());
        } else if (tag.ends_with("folder")) {
            fs::create_directories(target);
        } else {
            ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
        }
        Played run = run_in(dir, fixture("good.txt"), PLAY);
        ASSERT_NE(run.r.status, TIMED_OUT) << "hung";
        EXPECT_EQ(run.r.status, 0) << run.r.err;
        EXPECT_EQ(run.r.err, "");
        EXPECT_NE(run.snap("menu").find("Ｅnd Programe"), std::string::npos);
        EXPECT_NE(run.snap("results"), "");
        EXPECT_NE(run.r.out.find(BANNER), std::string::npos);
    }
}

// A data file linked to a file of /proc, whose size says 0 bytes, is not
// read: the frames are those of a run without it (not the environment drawn
// as a picture), and the note on it says why.
TEST(Malformed, DataFileLinkedToProcIsNotRead) {
    const std::string plain = work_dir("plain");
    Played ref = run_in(plain, fixture("good.txt"), PLAY);
    ASSERT_EQ(ref.r.status, 0) << ref.r.err;
    for (const char* name : {"zoq1.pc", "zoq2.pc", "zoq.ep"}) {
        SCOPED_TRACE(name);
        const std::string dir = work_dir(name);
        fs::create_symlink("/proc/self/environ", dir + "/" + name);
        Played run = run_in(dir, fixture("good.txt"), PLAY);
        EXPECT_EQ(run.r.status, 0) << run.r.err;
        for (const char* snap : {"menu", "question", "results"})
            EXPECT_EQ(read_text(dir + "/snaps/" + snap + ".png"),
                      read_text(plain + "/snaps/" + snap + ".png"))
                << snap;
        EXPECT_NE(run.data_notes.find("zoq: data file " + std::string(name) + " is unusable (" +
                                      name + ": Holds more than its size says; looked in "),
                  std::string::npos)
            << run.data_notes;
    }
}

} // namespace

namespace {

// The host's own inputs get the question file's care: a FIFO as the script
// or the font must not block, /dev/zero must not eat memory, and a folder is
// no empty script.
TEST(Malformed, HostInputThatIsNoRegularFile) {
    std::string dir = work_dir("host-input");
    std::string fifo = dir + "/a-fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string good = fixture("good.txt");
    write_text(dir + "/script.txt", PLAY);
    const std::vector<std::string> cases[] = {
        {"--script", fifo},
        {"--script", "/dev/zero"},
        {"--script", dir},
        {"--font", fifo, "--snapshots", dir + "/snaps", "--script", dir + "/script.txt"},
    };
    for (const std::vector<std::string>& c : cases) {
        SCOPED_TRACE(c[0] + " " + c[1]);
        std::vector<std::string> args{"-k", "5", "10", ZOQ_BINARY, "--headless"};
        args.insert(args.end(), c.begin(), c.end());
        args.push_back(good);
        RunResult r = run_binary(TIMEOUT_BINARY, args, dir);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err, "");
    }
}

} // namespace
