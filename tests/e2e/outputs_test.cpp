// What a run writes, and what it must leave alone: older outputs when the run
// is refused or killed, the files it reads, what a planted link points at;
// and every write error said, with a failing status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "run_zoq.h"

namespace fs = std::filesystem;

namespace {

const std::string QUESTIONS = "A:1,\n@:Which?,1,0,one,two,three;\n";
const std::string OLD = "an older file the user keeps\n";

std::string data_dir() {
    return std::string(ZOQ_SOURCE_DIR) + "/assets";
}

std::vector<std::string> headless(std::vector<std::string> args) {
    args.insert(args.begin(), {"--headless", "--start-time", "1000000", "--data-dir", data_dir()});
    return args;
}

// The hidden files a run writes before it puts them in place.
std::vector<std::string> part_files(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".part-") != std::string::npos)
            out.push_back(e.path().string());
    return out;
}

TEST(Outputs, ARefusedRunLeavesOlderOutputsAndMakesNoFolder) {
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    fs::create_directories(dir + "/a-folder");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"question file forgotten", {"--trace", "mine.txt", "--snapshots", "snaps"}, 255},
        {"question file missing", {"--trace", "mine.txt", "--snapshots", "snaps", "none.txt"}, 255},
        {"question file a folder",
         {"--trace", "mine.txt", "--snapshots", "snaps", "a-folder"},
         255},
        {"bad option", {"--trace", "mine.txt", "--snapshots", "snaps", "--scale", "x", "q.txt"}, 2},
        {"bad script",
         {"--trace", "mine.txt", "--snapshots", "snaps", "--script", "q.txt", "q.txt"},
         2},
        {"wav over the question file", {"--trace", "mine.txt", "--wav", "q.txt", "q.txt"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_text(dir + "/mine.txt", OLD);
        RunResult r = run_zoq(headless(c.args), dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(read_text(dir + "/mine.txt"), OLD);
        EXPECT_EQ(read_text(dir + "/q.txt"), QUESTIONS);
        EXPECT_FALSE(fs::exists(dir + "/snaps"));
        EXPECT_TRUE(part_files(dir).empty());
    }
}

// The same file under another name, a link to it, the script, a data file:
// an output over any of them is refused before the run, and nothing changes.
TEST(Outputs, AFileTheRunReadsIsNeverAnOutput) {
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    write_text(dir + "/script.txt", "wait 10\n");
    ASSERT_EQ(link((dir + "/q.txt").c_str(), (dir + "/same-inode.txt").c_str()), 0);
    fs::copy_file(data_dir() + "/zoq.ep", dir + "/zoq.ep");
    struct Case {
        const char* option;
        const char* path;
        const char* reason;
    } cases[] = {
        {"--trace", "q.txt", "is a file this run reads"},
        {"--wav", "same-inode.txt", "is a file this run reads"},
        {"--trace", "script.txt", "is a file this run reads"},
        {"--wav", "zoq.ep", "is a file this run reads"},
        {"--trace", "a-folder", "Is a directory"},
    };
    fs::create_directories(dir + "/a-folder");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.path);
        RunResult r = run_zoq(headless({"--script", "script.txt", c.option, c.path, "q.txt"}), dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(std::string(c.path) + ": " + c.reason), std::string::npos) << r.err;
        EXPECT_EQ(read_text(dir + "/q.txt"), QUESTIONS);
        EXPECT_EQ(read_text(dir + "/script.txt"), "wait 10\n");
        EXPECT_TRUE(part_files(dir).empty());
    }
}

// A link planted where an output goes is not written through: the file it
// points at keeps its bytes, and the run says why it wrote nothing there.
TEST(Outputs, APlantedLinkIsNotFollowed) {
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    write_text(dir + "/victim.txt", OLD);
    write_text(dir + "/script.txt", "until Ｅnd Programe\nsnap menu\npress ESC\nwait 3000\n");
    fs::create_directories(dir + "/snaps");
    fs::create_symlink(dir + "/victim.txt", dir + "/trace-link");
    fs::create_symlink(dir + "/victim.txt", dir + "/snaps/menu.png");
    fs::create_symlink(dir + "/no-such-target", dir + "/dangling");
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"--trace", "trace-link"}, "trace-link: is a symbolic link"},
        {{"--wav", "dangling"}, "dangling: is a symbolic link"},
        {{"--snapshots", "snaps"}, "menu.png: is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--script", "script.txt", "q.txt"});
        RunResult r = run_zoq(headless(args), dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(read_text(dir + "/victim.txt"), OLD);
        EXPECT_FALSE(fs::exists(dir + "/no-such-target"));
    }
}

TEST(Outputs, AWriteErrorIsSaidAndFails) {
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    write_text(dir + "/script.txt", "until Ｅnd Programe\npress ESC\nwait 3000\n");
    for (const char* option : {"--trace", "--wav"}) {
        SCOPED_TRACE(option);
        RunResult r =
            run_zoq(headless({"--script", "script.txt", option, "/dev/full", "q.txt"}), dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("/dev/full: " + std::string(std::strerror(ENOSPC))), std::string::npos)
            << r.err;
    }
    // A device that takes everything is written as it stands.
    RunResult r =
        run_zoq(headless({"--script", "script.txt", "--trace", "/dev/null", "q.txt"}), dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(Outputs, EventLogIsForTheWindowOnly) {
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    RunResult r = run_zoq(headless({"--event-log", "log.txt", "q.txt"}), dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--event-log"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/log.txt"));
}

// A run under way, ended from outside once its hidden trace exists.
struct Ended {
    int status = -1; // exit status, or -1
    int signal = 0;  // the signal that killed it, or 0
};

Ended end_run(const std::string& dir, const std::vector<std::string>& args, int sig) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        FILE* sink = std::freopen("/dev/null", "w", stdout);
        (void)sink;
        std::vector<std::string> all{ZOQ_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The hidden file stands once the run has started; a guard, not a timing.
    for (int i = 0; i < 200000 && part_files(dir).empty(); ++i) usleep(100);
    kill(pid, sig);
    int ws = 0;
    waitpid(pid, &ws, 0);
    Ended e;
    if (WIFEXITED(ws)) e.status = WEXITSTATUS(ws);
    if (WIFSIGNALED(ws)) e.signal = WTERMSIG(ws);
    return e;
}

TEST(Outputs, EndedBySignalTheTraceIsWholeKilledTheOlderOneIs) {
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    // An hour of machine time: seconds of real time, long after the signal.
    write_text(dir + "/script.txt", "wait 3600000\n");
    std::vector<std::string> args =
        headless({"--script", "script.txt", "--trace", "trace.txt", "--wav", "sound.wav", "q.txt"});

    struct Case {
        int sig;
        int status;
    } cases[] = {{SIGTERM, 128 + SIGTERM}, {SIGINT, 128 + SIGINT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sig);
        write_text(dir + "/trace.txt", OLD);
        Ended e = end_run(dir, args, c.sig);
        EXPECT_EQ(e.status, c.status);
        std::string trace = read_text(dir + "/trace.txt");
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), '\n');
        std::string tail = " signal " + std::string(c.sig == SIGTERM ? "SIGTERM" : "SIGINT") + "\n";
        size_t at = trace.rfind(tail);
        ASSERT_NE(at, std::string::npos)
            << trace.substr(trace.size() > 300 ? trace.size() - 300 : 0);
        EXPECT_NE(trace.find(" exit " + std::to_string(c.status) + "\n", at), std::string::npos);
        std::string wav = read_text(dir + "/sound.wav");
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        auto u32 = [&](size_t i) {
            return uint32_t(uint8_t(wav[i])) | uint32_t(uint8_t(wav[i + 1])) << 8 |
                   uint32_t(uint8_t(wav[i + 2])) << 16 | uint32_t(uint8_t(wav[i + 3])) << 24;
        };
        EXPECT_EQ(u32(40), wav.size() - 44) << "the header tells the data's true size";
        EXPECT_TRUE(part_files(dir).empty());
    }

    // SIGKILL cannot be caught: the older trace stays as it was.
    write_text(dir + "/trace.txt", OLD);
    Ended killed = end_run(dir, args, SIGKILL);
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_EQ(read_text(dir + "/trace.txt"), OLD);
}

// Characters with no Shift-JIS form on many lines: a few lines are named,
// the rest counted.
TEST(Outputs, ConversionWarningsAreCountedAfterAFew) {
    std::string dir = work_dir();
    std::string q = QUESTIONS;
    for (int i = 0; i < 8; i++) q += "\xe2\x80\xae comment\n"; // U+202E
    write_text(dir + "/q.txt", q);
    write_text(dir + "/script.txt", "until Ｅnd Programe\npress ESC\nwait 3000\n");
    RunResult r = run_zoq(headless({"--script", "script.txt", "q.txt"}), dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("q.txt:7: 1 character(s) with no Shift-JIS form"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("q.txt:8:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("q.txt: 3 more line(s) with characters that have no Shift-JIS form"),
              std::string::npos)
        << r.err;
}

// A settings file of many bad lines is said in a few: five of a kind, then a
// count, and a line too long for any setting is not quoted back.
TEST(Outputs, SettingsErrorsAreCountedAfterFiveOfAKind) {
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    write_text(dir + "/script.txt", "until Ｅnd Programe\npress ESC\nwait 3000\n");
    std::string conf;
    for (int i = 0; i < 9; i++) conf += "volume = " + std::to_string(200 + i) + "\n";
    for (int i = 0; i < 7; i++) conf += "frob" + std::string(i, 'x') + " = 1\n";
    conf += "mute = " + std::string(5000, 'y') + "\n";
    conf += "scale = 0\n";
    write_text(dir + "/bad.conf", conf);
    RunResult r =
        run_zoq(headless({"--config", "bad.conf", "--script", "script.txt", "q.txt"}), dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zoq: bad.conf:1: bad value '200' for volume (0..100)\n"
                     "zoq: bad.conf:2: bad value '201' for volume (0..100)\n"
                     "zoq: bad.conf:3: bad value '202' for volume (0..100)\n"
                     "zoq: bad.conf:4: bad value '203' for volume (0..100)\n"
                     "zoq: bad.conf:5: bad value '204' for volume (0..100)\n"
                     "zoq: bad.conf:10: unknown setting 'frob'\n"
                     "zoq: bad.conf:11: unknown setting 'frobx'\n"
                     "zoq: bad.conf:12: unknown setting 'frobxx'\n"
                     "zoq: bad.conf:13: unknown setting 'frobxxx'\n"
                     "zoq: bad.conf:14: unknown setting 'frobxxxx'\n"
                     "zoq: bad.conf:17: line too long\n"
                     "zoq: bad.conf:18: bad value '0' for scale (1..8)\n"
                     "zoq: bad.conf: 4 more error(s) like the one on line 1, not shown\n"
                     "zoq: bad.conf: 2 more error(s) like the one on line 10, not shown\n");
}

// What a message quotes of its input cannot steer the terminal.
TEST(Outputs, MessagesShowControlCharactersEscaped) {
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    const std::string script = "s\x1b[2J.txt";
    write_text(dir + "/" + script, "wait 10\npress \xe2\x80\xaeZ\n");
    RunResult r = run_zoq(headless({"--script", script, "q.txt"}), dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("s\\x1b[2J.txt:2: unknown key 'U+202EZ'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("press U+202EZ"), std::string::npos) << r.err;
    RunResult missing = run_zoq(headless({"q\xc2\x9b"
                                          "1m.txt"}),
                                dir);
    EXPECT_EQ(missing.status, 255);
    EXPECT_NE(missing.err.find("zoq: q\\x9b1m.txt: "), std::string::npos) << missing.err;
    // The program's own messages name the file as typed.
    const std::string odd = "q\x1b[2J.txt";
    write_text(dir + "/" + odd, "no header here\n");
    RunResult rejected = run_zoq(headless({odd}), dir);
    EXPECT_EQ(rejected.status, 255);
    EXPECT_NE(rejected.err.find("q\\x1b[2J.txt: no \"A:\" header"), std::string::npos)
        << rejected.err;
    RunResult option = run_zoq({"--\x1b]0;title\x07", "q.txt"}, dir);
    EXPECT_EQ(option.status, 2);
    EXPECT_NE(option.err.find("unknown option '--\\x1b]0;title\\x07'"), std::string::npos)
        << option.err;
    for (const RunResult* each : {&r, &missing, &rejected, &option})
        for (unsigned char ch : each->err) {
            EXPECT_TRUE(ch >= 0x20 || ch == '\n') << int(ch);
            if (ch < 0x20 && ch != '\n') break;
        }
}

} // namespace
