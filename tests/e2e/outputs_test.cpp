// What a run writes, and what it must leave alone: older outputs when the run
// is refused or killed, the files it reads, what a planted link points at;
// and every write error said, with a failing status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "run_zoq.h"
#include "support/terminal_text.h"

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
#define ASAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ASAN_BUILD 1
#endif
#endif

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
        args.insert(args.end(), {"--snapshots", "snaps", "--script", "script.txt", "q.txt"});
        RunResult r = run_zoq(headless(args), dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(read_text(dir + "/victim.txt"), OLD);
        EXPECT_FALSE(fs::exists(dir + "/no-such-target"));
    }
}

// The window host under SDL's dummy drivers, no display needed. A run the
// host refuses ends at once; the timeout only ends one that was not refused.
RunResult window(std::vector<std::string> args, const std::string& dir) {
    args.insert(args.begin(),
                {"10", ZOQ_BINARY, "--mute", "--start-time", "1000000", "--data-dir", data_dir()});
    return run_binary("/usr/bin/timeout", args, dir,
                      {"PATH=/usr/bin:/bin", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                       "XDG_CONFIG_HOME=" + dir});
}

// The settings file and the virtual pad's are read by the run as well: no
// output replaces them, in either host.
TEST(Outputs, TheSettingsAndThePadFileAreInputsToo) {
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    const std::string settings = "volume = 40\n", pad = "# the pad's lines\n";
    struct Case {
        bool window;
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {false, {"--config", "h.conf", "--trace", "h.conf"}, "h.conf: is a file this run reads"},
        {false, {"--config", "h.conf", "--wav", "./h.conf"}, "h.conf: is a file this run reads"},
        {true, {"--config", "h.conf", "--event-log", "h.conf"}, "h.conf: is a file this run reads"},
        {true,
         {"--virtual-pad", "pad.txt", "--event-log", "pad.txt"},
         "pad.txt: is a file this run reads"},
        // The settings read from their default place.
        {true, {"--event-log", "zoq/zoq.conf"}, "zoq.conf: is a file this run reads"},
    };
    fs::create_directories(dir + "/zoq");
    write_text(dir + "/script.txt", "wait 10\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
#ifndef E2E_WINDOW_HOST
        if (c.window) continue;
#endif
        write_text(dir + "/h.conf", settings);
        write_text(dir + "/zoq/zoq.conf", settings);
        write_text(dir + "/pad.txt", pad);
        std::vector<std::string> args = c.args;
        args.push_back("q.txt");
        if (!c.window) args.insert(args.begin(), {"--script", "script.txt"});
        RunResult r = c.window ? window(args, dir) : run_zoq(headless(args), dir);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(read_text(dir + "/h.conf"), settings);
        EXPECT_EQ(read_text(dir + "/zoq/zoq.conf"), settings);
        EXPECT_EQ(read_text(dir + "/pad.txt"), pad);
        EXPECT_TRUE(part_files(dir).empty());
    }
}

// Snapshots go only where --snapshots says: a script that takes one
// without it is refused before the run, at its line, and writes nothing
// into the current folder.
TEST(Outputs, ASnapNeedsTheSnapshotFolder) {
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    write_text(dir + "/notes.txt", OLD);
    write_text(dir + "/script.txt", "until Ｅnd Programe\nsnap notes\npress ESC\nwait 3000\n");
    RunResult r = run_zoq(headless({"--script", "script.txt", "--trace", "t.txt", "q.txt"}), dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "script.txt:2: snap needs --snapshots DIR, the folder for its files\n"
                     "    snap notes\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_text(dir + "/notes.txt"), OLD);
    EXPECT_FALSE(fs::exists(dir + "/notes.png"));
    EXPECT_FALSE(fs::exists(dir + "/t.txt"));
}

// Two outputs that are one file, under whatever names: the run is refused
// before it starts, the message names both, and nothing is written.
TEST(Outputs, TwoOutputsOnOneFileAreRefused) {
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    write_text(dir + "/script.txt", "until Ｅnd Programe\nsnap a\npress ESC\nwait 3000\nsnap a\n");
    fs::create_directories(dir + "/sn");
    fs::create_directories(dir + "/other");
    write_text(dir + "/old.txt", OLD);
    ASSERT_EQ(link((dir + "/old.txt").c_str(), (dir + "/other/same-inode.txt").c_str()), 0);
    fs::create_symlink(dir + "/sn", dir + "/sn-link");
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"--snapshots", "sn", "--trace", "a", "--wav", "./a"},
         "zoq: --trace a and --wav ./a are one file\n"},
        {{"--trace", "sn/a.txt", "--snapshots", "sn"},
         "zoq: --trace sn/a.txt and sn/a.txt of snap a (script.txt:2) are one file\n"},
        {{"--snapshots", "sn", "--wav", "sn/a.png"},
         "zoq: --wav sn/a.png and sn/a.png of snap a (script.txt:2) are one file\n"},
        {{"--snapshots", "sn-link", "--wav", "sn/../sn/a.png"},
         "zoq: --wav sn/../sn/a.png and sn-link/a.png of snap a (script.txt:2) are one file\n"},
        {{"--snapshots", "sn", "--trace", "old.txt", "--wav", "other/same-inode.txt"},
         "zoq: --trace old.txt and --wav other/same-inode.txt are one file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--script", "script.txt", "q.txt"});
        RunResult r = run_zoq(headless(args), dir);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(dir + "/a"));
        EXPECT_TRUE(fs::is_empty(dir + "/sn"));
        EXPECT_EQ(read_text(dir + "/old.txt"), OLD);
        EXPECT_TRUE(part_files(dir).empty());
    }
    // A device or a pipe may take several: it is written as it stands.
    RunResult r = run_zoq(headless({"--trace", "/dev/null", "--wav", "/dev/null", "--script",
                                    "script.txt", "--snapshots", "sn", "q.txt"}),
                          dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir + "/sn/a.png"));
}

// A missing snapshot folder is made, but never the folders above it; an
// older output the user may not write (chmod a-w, which rm would ask about)
// is not replaced. Both are refused before the run, with the reason.
TEST(Outputs, OutputsNeedTheirFolderAndMayNotReplaceAWriteProtectedFile) {
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    write_text(dir + "/script.txt", "until Ｅnd Programe\nsnap menu\npress ESC\nwait 3000\n");
    fs::create_directories(dir + "/sn");
    const std::string no_entry = std::strerror(ENOENT);
    struct Case {
        bool window;
        std::vector<std::string> args;
        const char* protect; // made read-only for the case, or null
        std::string err;
    } cases[] = {
        {false,
         {"--snapshots", "missing/sn"},
         nullptr,
         "zoq: cannot make snapshot folder missing/sn: " + no_entry +
             " (the folders above it are not made)\n"},
        {false,
         {"--snapshots", "sn", "--trace", "missing/t.txt"},
         nullptr,
         "zoq: cannot write trace missing/t.txt: " + no_entry + "\n"},
        {false,
         {"--snapshots", "sn", "--trace", "old.txt"},
         "old.txt",
         "zoq: cannot write trace old.txt: is write-protected\n"},
        {false,
         {"--snapshots", "sn", "--wav", "old.txt"},
         "old.txt",
         "zoq: cannot write old.txt: is write-protected\n"},
        {false,
         {"--snapshots", "sn", "--trace", "t.txt"},
         "sn/menu.png",
         "script.txt:2: snapshot sn/menu.png: is write-protected\n    snap menu\n"},
        {true,
         {"--event-log", "old.txt"},
         "old.txt",
         "zoq: cannot write old.txt: is write-protected\n"},
        {true,
         {"--event-log", "missing/log.txt"},
         nullptr,
         "zoq: cannot write missing/log.txt: " + no_entry + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
#ifndef E2E_WINDOW_HOST
        if (c.window) continue;
#endif
        write_text(dir + "/old.txt", OLD);
        if (c.protect) {
            write_text(dir + "/" + c.protect, OLD);
            ASSERT_EQ(chmod((dir + "/" + c.protect).c_str(), 0444), 0);
        }
        std::vector<std::string> args = c.args;
        args.push_back("q.txt");
        if (!c.window) args.insert(args.end() - 1, {"--script", "script.txt"});
        RunResult r = c.window ? window(args, dir) : run_zoq(headless(args), dir);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(dir + "/missing"));
        EXPECT_FALSE(fs::exists(dir + "/t.txt"));
        EXPECT_EQ(read_text(dir + "/old.txt"), OLD);
        EXPECT_TRUE(part_files(dir).empty());
        if (c.protect) {
            EXPECT_EQ(read_text(dir + "/" + c.protect), OLD);
            EXPECT_EQ(fs::status(dir + "/" + c.protect).permissions(), fs::perms(0444));
            fs::remove(dir + "/" + c.protect);
        }
    }
    // The snapshot folder itself is made when its parent stands.
    RunResult r = run_zoq(
        headless({"--script", "script.txt", "--snapshots", "sn/new", "--trace", "t.txt", "q.txt"}),
        dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir + "/sn/new/menu.txt"));
}

// zoq under prlimit(1) with one limit ("--fsize=N"); status -1 without prlimit.
RunResult run_limited(const std::string& limit, const std::vector<std::string>& args,
                      const std::string& dir) {
    const std::string prlimit = support::find_program("prlimit");
    if (prlimit.empty()) return {};
    std::vector<std::string> all{limit, ZOQ_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    return run_binary(prlimit, all, dir);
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

    // Past the file-size limit, whose signal would kill the run: the WAV
    // of a minute is too big, said, and the trace is still put in place.
    if (support::find_program("prlimit").empty()) GTEST_SKIP() << "prlimit is not installed";
    write_text(dir + "/minute.txt", "wait 60000\n");
    RunResult big = run_limited(
        "--fsize=1000000",
        headless({"--script", "minute.txt", "--trace", "trace.txt", "--wav", "w.wav", "q.txt"}),
        dir);
    EXPECT_EQ(big.status, 2) << big.err;
    EXPECT_NE(big.err.find("cannot write w.wav: " + std::string(std::strerror(EFBIG))),
              std::string::npos)
        << big.err;
    EXPECT_FALSE(fs::exists(dir + "/w.wav"));
    EXPECT_NE(read_text(dir + "/trace.txt").find(" exit "), std::string::npos);
    EXPECT_TRUE(part_files(dir).empty());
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

// In a forked child: zoq with args in dir. Never returns.
[[noreturn]] void exec_zoq(const std::string& dir, const std::vector<std::string>& args) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<std::string> all{ZOQ_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

Ended ended(pid_t pid) {
    int ws = 0;
    waitpid(pid, &ws, 0);
    Ended e;
    if (WIFEXITED(ws)) e.status = WEXITSTATUS(ws);
    if (WIFSIGNALED(ws)) e.signal = WTERMSIG(ws);
    return e;
}

// terminal_gone: standard output is a pipe nobody reads, as a closed
// terminal fails every write.
Ended end_run(const std::string& dir, const std::vector<std::string>& args, int sig,
              bool terminal_gone = false) {
    int p[2] = {-1, -1};
    if (terminal_gone && pipe(p) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        if (terminal_gone) {
            if (dup2(p[1], STDOUT_FILENO) < 0) _exit(127);
            close(p[0]);
            close(p[1]);
        } else {
            FILE* sink = std::freopen("/dev/null", "w", stdout);
            (void)sink;
        }
        exec_zoq(dir, args);
    }
    if (terminal_gone) {
        close(p[0]);
        close(p[1]);
    }
    // The hidden file stands once the run has started; a guard, not a timing.
    for (int i = 0; i < 200000 && part_files(dir).empty(); ++i) usleep(100);
    kill(pid, sig);
    return ended(pid);
}

// A run whose standard output is a pipe read for `keep` bytes and then
// closed, as `| head -c 10` does; its standard error goes to err_path.
Ended run_into_head(const std::string& dir, const std::vector<std::string>& args, size_t keep,
                    const std::string& err_path) {
    int p[2];
    if (pipe(p) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        if (dup2(p[1], STDOUT_FILENO) < 0) _exit(127);
        close(p[1]);
        FILE* err = std::freopen(err_path.c_str(), "w", stderr);
        (void)err;
        exec_zoq(dir, args);
    }
    close(p[1]);
    char buf[4096];
    for (size_t got = 0; got < keep;) {
        ssize_t n = read(p[0], buf, std::min(sizeof buf, keep - got));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(p[0]);
    return ended(pid);
}

// A WAV file as the run leaves it in place: its header tells the data's true size.
void expect_whole_wav(const std::string& path) {
    std::string wav = read_text(path);
    ASSERT_GE(wav.size(), 44u) << path;
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);
}

TEST(Outputs, EndedBySignalTheTraceIsWholeKilledTheOlderOneIs) {
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    // An hour of machine time: seconds of real time, long after the signal.
    write_text(dir + "/script.txt", "wait 3600000\n");
    std::vector<std::string> args =
        headless({"--script", "script.txt", "--trace", "trace.txt", "--wav", "sound.wav", "q.txt"});

    // SIGHUP: the terminal closed; SIGQUIT: Ctrl-\, which would dump core.
    struct Case {
        int sig;
        const char* name;
    } cases[] = {
        {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(dir + "/trace.txt", OLD);
        Ended e = end_run(dir, args, c.sig);
        EXPECT_EQ(e.status, 128 + c.sig);
        std::string trace = read_text(dir + "/trace.txt");
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), '\n');
        std::string tail = " signal " + std::string(c.name) + "\n";
        size_t at = trace.rfind(tail);
        ASSERT_NE(at, std::string::npos)
            << trace.substr(trace.size() > 300 ? trace.size() - 300 : 0);
        EXPECT_NE(trace.find(" exit " + std::to_string(128 + c.sig) + "\n", at), std::string::npos);
        expect_whole_wav(dir + "/sound.wav");
        EXPECT_TRUE(part_files(dir).empty());
    }

    // The terminal closed: SIGHUP, and the screen's copy has nowhere to go.
    // That is said; the run still ends as SIGHUP ends it.
    Ended hup = end_run(dir, args, SIGHUP, true);
    EXPECT_EQ(hup.status, 128 + SIGHUP);
    EXPECT_NE(read_text(dir + "/trace.txt").rfind(" signal SIGHUP\n"), std::string::npos);
    expect_whole_wav(dir + "/sound.wav");
    EXPECT_TRUE(part_files(dir).empty());

    // SIGKILL cannot be caught: the older trace stays as it was.
    write_text(dir + "/trace.txt", OLD);
    Ended killed = end_run(dir, args, SIGKILL);
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_EQ(read_text(dir + "/trace.txt"), OLD);
}

// `zoq --headless --trace /dev/stdout --wav w.wav ... | head -c 10`: the
// closed pipe is an output not written, said, and the WAV is still whole.
// The screen copied to a pipe already closed fails the same way.
TEST(Outputs, AClosedPipeIsAWriteErrorAndTheOtherOutputsAreWhole) {
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    // A trace longer than its buffer and the pipe's: written while the run goes on.
    std::string script = "until Ｅnd Programe\n";
    for (int i = 0; i < 4000; ++i) script += "press DOWN 10\nwait 10\n";
    write_text(dir + "/script.txt", script + "press ESC\nwait 3000\n");
    const std::string broken = std::strerror(EPIPE);
    struct Case {
        std::vector<std::string> args;
        size_t keep; // bytes read before the pipe is closed
        std::string err;
    } cases[] = {
        {{"--trace", "/dev/stdout"}, 10, "cannot write trace /dev/stdout: " + broken},
        {{}, 0, "cannot copy the screen to standard output: " + broken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--script", "script.txt", "--wav", "w.wav", "q.txt"});
        fs::remove(dir + "/w.wav");
        Ended e = run_into_head(dir, headless(args), c.keep, dir + "/err.txt");
        std::string err = read_text(dir + "/err.txt");
        EXPECT_EQ(e.signal, 0);
        EXPECT_EQ(e.status, 2) << err;
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        expect_whole_wav(dir + "/w.wav");
        EXPECT_TRUE(part_files(dir).empty());
    }
}

// Out of memory, the run ends with its own status and line, and what it had
// begun to write goes: the older trace stays, no hidden file is left. The
// font, read at the first snap, is far bigger than the memory allowed.
TEST(Outputs, OutOfMemoryIsSaidWithItsStatusAndLeavesNoHiddenFile) {
#ifdef ASAN_BUILD
    GTEST_SKIP() << "the address sanitizer's shadow memory is more than any limit";
#endif
    if (support::find_program("prlimit").empty()) GTEST_SKIP() << "prlimit is not installed";
    std::string dir = work_dir();
    write_text(dir + "/q.txt", QUESTIONS);
    write_text(dir + "/script.txt", "until Ｅnd Programe\nsnap menu\n");
    write_text(dir + "/trace.txt", OLD);
    write_text(dir + "/big.hex", "");
    fs::resize_file(dir + "/big.hex", 60u << 20);
    // The data a process may take (heap and private mappings, not the
    // libraries' code): a run of the menu needs some 5 MB of it.
    RunResult r =
        run_limited("--data=" + std::to_string(32u << 20),
                    headless({"--script", "script.txt", "--trace", "trace.txt", "--wav", "w.wav",
                              "--snapshots", "snaps", "--font", "big.hex", "q.txt"}),
                    dir);
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.err, "zoq: out of memory\n");
    EXPECT_EQ(read_text(dir + "/trace.txt"), OLD);
    EXPECT_FALSE(fs::exists(dir + "/w.wav"));
    EXPECT_TRUE(part_files(dir).empty());
    fs::remove(dir + "/big.hex");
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
    // The settings file's reasons quote it too, its name and its key names.
    const std::string conf = "set\xe2\x80\x8b.conf"; // U+200B, a zero-width space
    write_text(dir + "/" + conf, "key.z = \x1b]0;owned\x07\npad1.a = Z\t\xef\xbb\xbfX\n");
    RunResult settings = run_zoq(headless({"--config", conf, "missing.txt"}), dir);
    EXPECT_EQ(settings.status, 255);
    EXPECT_NE(settings.err.find("zoq: setU+200B.conf:1: bad value '\\x1b]0;owned\\x07' for "
                                "key.z: no PC-98 key named '\\x1b]0;owned\\x07'\n"),
              std::string::npos)
        << settings.err;
    EXPECT_NE(settings.err.find("zoq: setU+200B.conf:2: bad value 'Z\\x09U+FEFFX' for pad1.a: no "
                                "PC-98 key named 'U+FEFFX'\n"),
              std::string::npos)
        << settings.err;
    for (const RunResult* each : {&r, &missing, &rejected, &option, &settings})
        for (const std::string& line : split_lines(each->err))
            EXPECT_EQ(support::first_raw_control(line), std::string::npos) << line;
}

} // namespace
