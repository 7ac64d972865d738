// The usage path, the command line and its options, as a user meets them.
#include "e2e_helpers.h"

namespace {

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

// A question file is opened as it is named, from the current folder, and
// nowhere else: a bare name that is only in a data folder (a sample, the
// sprite sheet) gives the usage lines like any missing file.
TEST(Usage, ABareNameIsNotLookedForInTheDataFolders) {
    const std::string menu = MENU_UP + "snap menu\npress ESC\nwait 3000\n";
    struct Case {
        std::string here, name;
        int status;
        std::string err;
    } cases[] = {
        {"", "sample-mini.txt", 255,
         "zoq: sample-mini.txt: No such file or directory (try zoq --help)\n"},
        {"", "SAMPLE-MINI.TXT", 255,
         "zoq: SAMPLE-MINI.TXT: No such file or directory (try zoq --help)\n"},
        {"", "zoq.ep", 255, "zoq: zoq.ep: No such file or directory (try zoq --help)\n"},
        {"Sample-Mini.txt", "sample-mini.txt", 255, "sample-mini.txt: no \"A:\" header\n"},
    };
    for (const Case& c : cases) {
        Headless h;
        if (!c.here.empty()) write_text(h.dir + "/" + c.here, "no header");
        RunResult r = h.run(menu, c.name);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.here.empty() ? USAGE : r.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_FALSE(fs::exists(h.snaps + "/menu.txt")) << c.name;
    }
}

// --sample plays a bundled sample from the data folder when no question
// file is named (the menu entry's Exec, whose %f a file manager fills); a
// name not bundled is a bad option, and a data folder without the sample
// says where it looked.
TEST(Usage, SampleOptionPlaysTheBundledSample) {
    const std::string dir = work_dir();
    write_text(dir + "/script.txt", MENU_UP + "snap menu\npress ESC\nwait 3000\n");
    const std::vector<std::string> head{"--headless",
                                        "--script",
                                        "script.txt",
                                        "--snapshots",
                                        "snaps",
                                        "--data-dir",
                                        ZOQ_SOURCE_DIR "/assets"};
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string menu_holds, err;
    } cases[] = {
        {{"--sample", "mini"}, 0, "(  5)", ""},
        {{"--sample=en"}, 0, "( 35)", ""},
        {{"--sample", "ja"}, 0, "( 77)", ""},
        {{"--sample", "ja", ZOQ_SOURCE_DIR "/assets/sample-mini.txt"}, 0, "(  5)", ""}, // %f
        {{"--sample", "fr"},
         2,
         "",
         "zoq: no sample 'fr' is bundled (ja, en, mini) (try zoq --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        fs::remove_all(dir + "/snaps");
        std::vector<std::string> args = head;
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run_zoq(args, dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, c.err);
        if (c.status == 0) {
            EXPECT_NE(read_text(dir + "/snaps/menu.txt").find(c.menu_holds), std::string::npos);
        }
    }
    RunResult r = run_zoq({"--headless", "--data-dir", dir, "--sample", "mini"}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zoq: no sample-mini.txt in the data folders (" + dir + ")\n");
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

// A machine without SDL2 (here a library of its name that will not load)
// still answers --help and --version and plays headless; the window host
// says why it cannot open, and fails as it does without a display.
TEST(Usage, WithoutSdlTheHeadlessHostPlaysAndTheWindowSaysWhy) {
    const std::string dir = work_dir();
    const std::string lib = dir + "/lib/libSDL2-2.0.so.0";
    fs::create_directories(dir + "/lib");
    write_text(lib, "not a library");
    write_text(dir + "/script.txt", MENU_UP + "snap menu\npress ESC\nwait 3000\n");
    const std::vector<std::string> env{"PATH=/usr/bin:/bin", "LD_LIBRARY_PATH=" + dir + "/lib"};
    for (const char* option : {"--help", "--version"}) {
        RunResult r = run_zoq({option}, dir, env);
        EXPECT_EQ(r.status, 0) << option << ": " << r.err;
        EXPECT_EQ(r.out.rfind(option == std::string("--help") ? "Usage: zoq" : "zoq ", 0), 0u)
            << r.out;
    }
    RunResult r =
        run_zoq({"--headless", "--script", "script.txt", "--snapshots", "snaps", "--start-time",
                 "1000000", "--data-dir", ZOQ_SOURCE_DIR "/assets", "--sample", "mini"},
                dir, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(read_text(dir + "/snaps/menu.txt").find("Ｅnd Programe"), std::string::npos);
#ifdef E2E_WINDOW_HOST
    RunResult w = run_zoq({"--data-dir", ZOQ_SOURCE_DIR "/assets", "--sample", "mini"}, dir, env);
    EXPECT_EQ(w.status, 1);
    EXPECT_EQ(w.out, "");
    EXPECT_EQ(w.err.rfind("zoq: cannot open a window: SDL2 did not load: " + lib + ": ", 0), 0u)
        << w.err;
    EXPECT_NE(w.err.find(" (zoq --headless runs without it)\n"), std::string::npos) << w.err;
#endif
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

} // namespace
