// The real binary, run the way the tests and a user run it: headless, with a
// key script, reading back its status, terminal copy, snapshots and trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_zoq.h"

namespace fs = std::filesystem;

namespace {

const std::string USAGE = "＜ドロペタ{ぬらりん} Ver1.00＞\n"
                          " ：ZOQ [Ｑファイルネ－ム]\n";
const std::string BANNER = "＜ドロペタ{ぬらりん} Ver1.00 ＞";

std::string fixture(const std::string& name) {
    return std::string(E2E_FIXTURES) + "/" + name;
}

struct Headless {
    std::string dir = work_dir();
    std::string script = dir + "/script.txt";
    std::string trace = dir + "/trace.txt";
    std::string snaps = dir + "/snaps";

    RunResult run(const std::string& script_text, const std::string& questions,
                  std::vector<std::string> extra = {}) {
        write_text(script, script_text);
        std::vector<std::string> args{"--headless",
                                      "--script",
                                      script,
                                      "--trace",
                                      trace,
                                      "--snapshots",
                                      snaps,
                                      "--start-time",
                                      "1000000",
                                      "--data-dir",
                                      std::string(ZOQ_SOURCE_DIR) + "/assets"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(questions);
        return run_zoq(args, dir);
    }
    std::vector<std::string> rows(const std::string& snap) const {
        return split_lines(read_text(snaps + "/" + snap + ".txt"));
    }
    std::vector<std::string> trace_lines() const { return split_lines(read_text(trace)); }
};

// The event part of a trace line, after "<ms> ".
std::string event_of(const std::string& line) {
    return line.substr(line.find(' ') + 1);
}

// The menu is up once its last line stands and the program waits for a key
// with the rest (the cursor, the credit line) drawn.
const std::string MENU_UP = "until Ｅnd Programe\nsettle\n";

// Presses with a pause after each: a release the program can see between
// two presses, as a player's fingers leave.
std::string presses(std::initializer_list<const char*> keys) {
    std::string s;
    for (const char* k : keys) s += std::string("press ") + k + "\nwait 50\n";
    return s;
}

// The usage lines as the program printed them, and one line from the host
// that names the file and what is wrong with it.
TEST(Usage, MissingOrUnopenableFileGivesTheUsageLines) {
    std::string dir = work_dir();
    fs::create_directories(dir + "/a-folder");
    write_text(dir + "/QUESTIONS.TXT", "no header");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--headless"}, ""},
        {{"--headless", "no-such-file.txt"},
         "zoq: no-such-file.txt: No such file or directory (try zoq --help)\n"},
        {{"--headless", "--", "no-such-file.txt", "more"},
         "zoq: no-such-file.txt: No such file or directory (try zoq --help)\n"},
        {{"--headless", "a-folder"}, "zoq: a-folder: Is a directory (try zoq --help)\n"},
        // Found as DOS found it, whatever the case: then refused by the program.
        {{"--headless", "questions.txt"}, "questions.txt: no \"A:\" header\n"},
    };
    for (const Case& c : cases) {
        RunResult r = run_zoq(c.args, dir);
        EXPECT_EQ(r.status, 255) << c.args.back();
        EXPECT_EQ(r.out, USAGE);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(Usage, WindowHostShowsUsageWithoutOpeningAWindow) {
#ifndef E2E_WINDOW_HOST
    GTEST_SKIP() << "built without the window host";
#endif
    // No display at all: a host that opened a window here would fail.
    RunResult r = run_zoq({"no-such-file.txt"}, work_dir(), {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(r.status, 255) << r.err;
    EXPECT_EQ(r.out, USAGE);
    EXPECT_EQ(r.err, "zoq: no-such-file.txt: No such file or directory (try zoq --help)\n");
}

TEST(Options, BadOptionsEndWithStatusTwo) {
    std::string dir = work_dir();
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--bogus", "q.txt"},
             {"--headless", "--scale", "zero", "q.txt"},
             {"--headless", "--script"},
             {"--headless", "--script", "missing-script.txt", fixture("one.txt")},
             {"--trace", "t.txt", fixture("one.txt")},
             {"--headless", "--snapshots", "/proc/no/such/folder", fixture("one.txt")},
             {"--headless", "--trace", "/proc/no/such/trace.txt", fixture("one.txt")},
         }) {
        RunResult r = run_zoq(args, dir);
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("zoq: "), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir + "/t.txt"));
}

// A --font that will not do is refused before the machine starts, with its
// reason and status 2, not at the first snap after the run has written
// files, and the window's no later than the headless host's.
TEST(Options, AFontThatWillNotDoIsRefusedBeforeTheRun) {
    Headless h;
    write_text(h.dir + "/not-a-font.hex", "no glyphs here\n");
    struct Case {
        std::string font, err;
    } cases[] = {
        {"missing.hex", "zoq: cannot read font missing.hex: No such file or directory\n"},
        {"not-a-font.hex", "zoq: font not-a-font.hex: no glyphs in Unifont .hex form\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        fs::remove_all(h.snaps);
        RunResult r = h.run(MENU_UP + "snap menu\n", fixture("one.txt"), {"--font", c.font});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(h.trace)) << "the machine must not have started";
        EXPECT_FALSE(fs::exists(h.snaps));
#ifdef E2E_WINDOW_HOST
        // No display: a window host that started the machine would fail on it.
        RunResult w =
            run_zoq({"--font", c.font, fixture("one.txt")}, h.dir, {"PATH=/usr/bin:/bin"});
        EXPECT_EQ(w.status, 2);
        EXPECT_EQ(w.err, c.err);
#endif
    }
}

TEST(Options, HelpAndVersionAnswerOnStandardOutput) {
    std::string dir = work_dir();
    RunResult help = run_zoq({"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    EXPECT_NE(help.out.find("--fullscreen"), std::string::npos);
    RunResult version = run_zoq({"--version"}, dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("zoq ", 0), 0u);
}

TEST(Script, MalformedLineIsRefusedBeforeTheRun) {
    Headless h;
    RunResult r = h.run("wait 10\n# fine\npress NOKEY\nwait 10\n", fixture("one.txt"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(h.script + ":3: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("press NOKEY"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(h.trace)) << "the machine must not have started";
}

TEST(Script, UntilThatNeverComesFailsWithThree) {
    Headless h;
    RunResult r =
        h.run("until Ｅnd Programe\ntimeout 2000\nuntil no such text\n", fixture("one.txt"));
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find(h.script + ":3: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("until no such text"), std::string::npos) << r.err;
    auto lines = h.trace_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(event_of(lines.back()), "exit 3");
    // Given up at the timeout, counted from when the until began.
    double until_start = 0, end = std::stod(lines.back());
    for (const std::string& l : lines)
        if (event_of(l) == "until Ｅnd Programe") until_start = std::stod(l);
    EXPECT_NEAR(end - until_start, 2000.0, 1.0);
}

// A message quotes a long line cut short, whether it failed at the check
// before the run or when its until timed out.
TEST(Script, MessagesQuoteALongLineCutShort) {
    const std::string text(1 << 20, 'q');
    struct Case {
        std::string script;
        int status;
    } cases[] = {
        {"timeout 100\nuntil " + text + "\n", 3},
        {"wait 10\npress " + text + "\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Headless h;
        RunResult r = h.run(c.script, fixture("one.txt"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_LT(r.err.size(), 1000u);
        EXPECT_NE(r.err.find(":2: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(" more bytes)"), std::string::npos) << r.err;
    }
}

// A script is held as its text and its lines made steps as they come due: a
// 16 MiB one adds less than four times its size to what a run takes (the
// steps of the whole took 1.3 GB for lines of "press Z 0").
TEST(Script, ABigScriptTakesLittleMoreThanItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps memory of its own";
#endif
    const std::string dir = work_dir();
    constexpr size_t SIZE = 16u << 20;
    {
        // A line at a time: the peak a child reports takes in ours.
        std::ofstream big(dir + "/big.txt");
        for (size_t n = 0; n + 10 <= SIZE; n += 10) big << "press Z 0\n";
    }
    write_text(dir + "/small.txt", "press Z 0\n");
    auto peak_kib = [&](const std::string& script) {
        support::Spawn how;
        how.dir = dir;
        support::Child c =
            support::spawn({ZOQ_BINARY, "--headless", "--script", script, fixture("one.txt")}, how);
        EXPECT_EQ(support::wait_exit(c, 120'000), 4) << script;
        return c.usage.ru_maxrss;
    };
    EXPECT_LT(peak_kib("big.txt") - peak_kib("small.txt"), static_cast<long>(4 * SIZE / 1024));
}

// The until's text stands before the screen is finished; settle waits for
// the rest, and what it sees is what a guessed wait saw.
TEST(Script, SettleWaitsForTheFinishedScreen) {
    Headless h;
    RunResult r = h.run("until Ｅnd Programe\nsnap early\nsettle\nsnap settled\nwait 1000\n"
                        "snap later\n",
                        fixture("one.txt"));
    EXPECT_EQ(r.status, 4) << r.err;
    for (const char* ext : {".txt", ".png"}) {
        SCOPED_TRACE(ext);
        const std::string settled = read_text(h.snaps + "/settled" + ext);
        EXPECT_NE(read_text(h.snaps + "/early" + ext), settled);
        EXPECT_EQ(read_text(h.snaps + "/later" + ext), settled);
    }
    EXPECT_NE(read_text(h.snaps + "/settled.txt").find("◎"), std::string::npos)
        << "the cursor stands";
}

// The limits of the steps: settle fails like until; a script's machine time
// is bounded, and a script that asks for more is refused before the run.
TEST(Script, SettleThatNeverComesFailsAndTheTimeLimitIsRefused) {
    {
        Headless h;
        RunResult r = h.run("timeout 100\nsettle\n", fixture("one.txt"));
        EXPECT_EQ(r.status, 3) << "start-up senses no key in its first 100 ms";
        EXPECT_NE(r.err.find(h.script + ":2: "), std::string::npos) << r.err;
    }
    const struct {
        const char* script;
        int line;
    } cases[] = {
        {"wait 1000000000000\n", 1},
        {"wait 43200001\n", 1},
        {"timeout 50000000\nuntil x\n", 1},
        {"wait 40000000\npress RETURN\nwait 3200000\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Headless h;
        RunResult r = h.run(c.script, fixture("one.txt"));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(h.script + ":" + std::to_string(c.line) + ": "), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("12 hours"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(h.trace)) << "the machine must not have started";
    }
}

TEST(Script, RunningOutWhileTheProgramRunsSwitchesOffWithFour) {
    Headless h;
    RunResult r = h.run(MENU_UP + "wait 500\n", fixture("one.txt"));
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.out.find("ＧＡＭＥ"), std::string::npos) << "the screen as it stood: " << r.out;
    auto lines = h.trace_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(event_of(lines[lines.size() - 2]), "switch off 4");
    EXPECT_EQ(event_of(lines.back()), "exit 4");
}

TEST(Script, WithoutAScriptTheRunIsBoundedToTenMinutes) {
    std::string dir = work_dir();
    RunResult r = run_zoq(
        {"--headless", "--trace", dir + "/trace.txt", "--start-time", "0", fixture("one.txt")},
        dir);
    EXPECT_EQ(r.status, 4);
    std::string trace = read_text(dir + "/trace.txt");
    std::string last = trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
    EXPECT_EQ(last.substr(last.find(' ')), " exit 4\n");
    EXPECT_NEAR(std::stod(last), 600000.0, 1.0);
}

TEST(Snapshots, TextAndPictureOfTheMenu) {
    Headless h;
    RunResult r =
        h.run(MENU_UP + "snap menu\n", fixture("thirty.txt"), {"--snapshots", h.dir + "/new"});
    EXPECT_EQ(r.status, 4) << r.err;
    h.snaps = h.dir + "/new";
    auto rows = h.rows("menu");
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[5], "                 ◎   ﾛ １Ｐ ＧＡＭＥ  ﾛ");
    EXPECT_EQ(rows[6], "                      ﾛ ２Ｐ ＧＡＭＥ  ﾛ");
    EXPECT_EQ(rows[7], "                      ﾛ Ｑ:( 30)/( 30) ﾛ");
    EXPECT_EQ(rows[8], "                      ﾛ Ｅnd Programe  ﾛ");
    EXPECT_EQ(rows[0], "");
    std::string png = read_text(h.snaps + "/menu.png");
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(Trace, EndsWithTheExitLineAndRepeatsExactly) {
    std::string first;
    for (int run = 0; run < 2; ++run) {
        Headless h;
        RunResult r = h.run(MENU_UP + "press ESC\nwait 5000\n", fixture("one.txt"),
                            {"--wav", h.dir + "/beep.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        auto lines = h.trace_lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(event_of(lines.back()), "exit 0");
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return event_of(l).starts_with("exit"); }),
            1);
        // "<ms> " with three decimals.
        const std::string& t = lines.back();
        size_t dot = t.find('.');
        ASSERT_NE(dot, std::string::npos);
        EXPECT_EQ(t.find(' '), dot + 4) << t;
        std::string text = read_text(h.trace);
        if (run == 0)
            first = text;
        else
            EXPECT_EQ(text, first) << "two runs of one script must trace alike";

        // The WAV covers the run: 44.1 kHz, 16-bit mono.
        std::string wav = read_text(h.dir + "/beep.wav");
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        double ms = std::stod(t);
        double samples = static_cast<double>(wav.size() - 44) / 2;
        EXPECT_NEAR(samples, ms * 44.1, 2.0);
    }
}

TEST(Sound, AMissSoundsInTheTraceAndTheWav) {
    Headless h;
    // One-player game; the clock runs out on the only question.
    RunResult r = h.run(MENU_UP + presses({"RETURN"}) + "until Which is a colour?\nwait 13000\n",
                        fixture("one.txt"), {"--wav", h.dir + "/miss.wav"});
    ASSERT_EQ(r.status, 4) << r.err;
    double on_ms = -1, off_ms = -1;
    for (const std::string& l : h.trace_lines()) {
        std::string e = event_of(l);
        if (on_ms < 0 && e.starts_with("beep on ")) {
            on_ms = std::stod(l);
            EXPECT_GT(std::stoi(e.substr(8)), 0) << l;
        }
        if (on_ms >= 0 && off_ms < 0 && e == "beep off") off_ms = std::stod(l);
    }
    ASSERT_GE(on_ms, 0) << "no beep in the trace";
    ASSERT_GT(off_ms, on_ms);

    // Silence before the note, sound within it.
    std::string wav = read_text(h.dir + "/miss.wav");
    auto sample = [&](double ms) {
        size_t i = 44 + 2 * static_cast<size_t>(ms * 44.1);
        return static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | static_cast<uint8_t>(wav[i + 1])
                                                                       << 8);
    };
    ASSERT_GT(wav.size(), 44 + 2 * static_cast<size_t>(off_ms * 44.1));
    int loud = 0;
    for (double ms = on_ms + 1; ms < off_ms - 1; ms += 0.1) loud += sample(ms) != 0;
    EXPECT_GT(loud, 0);
    for (double ms = 0; ms < on_ms - 1; ms += 1) ASSERT_EQ(sample(ms), 0) << ms;
}

// `--wav /dev/stdout | aplay`: a pipe cannot be sought back to the header,
// so the header is the streaming form, both sizes 0xFFFFFFFF, and the
// samples are the file's. Nothing else reaches the stream: the screen is
// not copied to it.
TEST(Sound, AWavToAPipeIsTheStreamingFormOfTheFile) {
    Headless h;
    const std::string script =
        MENU_UP + presses({"RETURN"}) + "until Which is a colour?\nwait 13000\n";
    ASSERT_EQ(h.run(script, fixture("one.txt"), {"--wav", h.dir + "/miss.wav"}).status, 4);
    const std::string file = read_text(h.dir + "/miss.wav");
    RunResult piped = h.run(script, fixture("one.txt"), {"--wav", "/dev/stdout"});
    EXPECT_EQ(piped.status, 4) << piped.err;
    const std::string& stream = piped.out;
    ASSERT_GT(file.size(), 44u);
    ASSERT_GE(stream.size(), 44u);
    EXPECT_EQ(stream.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(stream, 4), 0xFFFFFFFFu);
    EXPECT_EQ(stream.substr(8, 32), file.substr(8, 32)) << "WAVE, the format, \"data\"";
    EXPECT_EQ(le32(stream, 40), 0xFFFFFFFFu);
    EXPECT_EQ(le32(file, 40), file.size() - 44);
    EXPECT_TRUE(stream.substr(44) == file.substr(44)) << "the samples differ";
}

// The volume sets the peak of the sound, the window's and the WAV's alike:
// 100 is full scale, the default a fifth of it.
TEST(Sound, VolumeSetsThePeak) {
    struct Case {
        std::vector<std::string> option;
        int peak;
    } cases[] = {{{}, 6553},
                 {{"--volume", "50"}, 6553},
                 {{"--volume", "100"}, 32767},
                 {{"--volume", "0"}, 0},
                 {{"--volume", "25"}, 1311}};
    for (const Case& c : cases) {
        Headless h;
        std::vector<std::string> extra{"--wav", h.dir + "/miss.wav"};
        extra.insert(extra.end(), c.option.begin(), c.option.end());
        RunResult r =
            h.run(MENU_UP + presses({"RETURN"}) + "until Which is a colour?\nwait 13000\n",
                  fixture("one.txt"), extra);
        ASSERT_EQ(r.status, 4) << r.err;
        std::string wav = read_text(h.dir + "/miss.wav");
        int peak = 0;
        for (size_t i = 44; i + 1 < wav.size(); i += 2) {
            int v = static_cast<int16_t>(static_cast<uint8_t>(wav[i]) |
                                         static_cast<uint8_t>(wav[i + 1]) << 8);
            peak = std::max(peak, std::abs(v));
        }
        EXPECT_EQ(peak, c.peak) << (c.option.empty() ? "default" : c.option[1]);
    }
}

// Half-width katakana in Shift-JIS can be valid UTF-8 too; the game shows
// it as written, and zoq-check says how the file was read. A byte-order mark
// makes the same bytes UTF-8, whose characters have no Shift-JIS form.
TEST(Encoding, ShiftJisThatIsAlsoUtf8ReadsAsShiftJis) {
    std::string sjis = read_text(fixture("katakana-sjis.txt"));
    struct Case {
        const char* name;
        std::string bytes;
        const char* question; // on the screen
        int check_status;
        const char* check_says;
    } cases[] = {
        {"sjis.txt", sjis, "ﾈｺ ﾘｽ?", 0,
         "warning: read as Shift-JIS, though it is also valid UTF-8"},
        {"bom.txt", "\xEF\xBB\xBF" + sjis, "〓 〓?", 1, "error: no Shift-JIS form for \"Ⱥ\" \"ؽ\""},
    };
    for (const Case& c : cases) {
        Headless h;
        std::string file = h.dir + "/" + c.name;
        write_text(file, c.bytes);
        RunResult r = h.run(MENU_UP + presses({"RETURN"}) + "timeout 3000\nuntil " + c.question +
                                "\npress ESC\n" + MENU_UP + "press ESC\nwait 3000\n",
                            file);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        // Named as on DOS, in capitals: found as the game finds it.
        std::string upper = c.name;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        RunResult check = run_binary(ZOQ_CHECK, {upper}, h.dir);
        EXPECT_EQ(check.status, c.check_status) << check.out;
        EXPECT_NE(check.out.find(c.check_says), std::string::npos) << check.out;
    }
}

// A Shift-JIS kanji of lead E0h-EFh and the kana after it begin like UTF-8
// (箏の is E2h B5h 82h CCh), but the file is no UTF-8 as a whole: the game
// shows it as written, and zoq-check says it read Shift-JIS.
TEST(Encoding, ShiftJisThatStartsLikeUtf8ReadsAsShiftJis) {
    Headless h;
    RunResult r = h.run(MENU_UP + presses({"RETURN"}) + "until 残り\nsnap question\npress ESC\n" +
                            MENU_UP + "press ESC\nwait 3000\n",
                        fixture("koto-sjis.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto rows = h.rows("question");
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_NE(rows[6].find("箏の弦は何本？"), std::string::npos) << rows[6];
    for (const char* choice : {"七本", "十本", "十三本"}) {
        int shown = 0;
        for (int row : {13, 15, 17}) shown += rows[row].find(choice) != std::string::npos;
        EXPECT_EQ(shown, 1) << choice;
    }
    RunResult check = run_binary(ZOQ_CHECK, {fixture("koto-sjis.txt")}, h.dir);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, fixture("koto-sjis.txt") + ": note: read as Shift-JIS\n" +
                             fixture("koto-sjis.txt") +
                             ": 1 question(s), 0 error(s), 0 warning(s)\n");
}

// Menu behaviour, through the keys as a player presses them.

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
        ASSERT_EQ(r.status, 4) << c.keys << r.err;
        auto rows = h.rows("s");
        ASSERT_EQ(rows.size(), 25u);
        for (int row = 5; row <= 8; ++row)
            EXPECT_EQ(rows[row].find("◎") != std::string::npos, row == c.row)
                << c.keys << " row " << row + 1 << ": " << rows[row];
    }
}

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
    for (const char* want : order) {
        while (at < lines.size() && event_of(lines[at]).rfind(want, 0) != 0) ++at;
        EXPECT_LT(at, lines.size()) << "missing or out of order: " << want;
    }
}

} // namespace
