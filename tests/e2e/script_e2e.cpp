// The key script: its check before the run, its steps and limits.
#include "e2e_helpers.h"

namespace {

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
    RunResult r = run_zoq({"--headless", "--trace", dir + "/trace.txt", "--start-time", "0",
                           "--data-dir", ZOQ_SOURCE_DIR "/assets", fixture("one.txt")},
                          dir);
    EXPECT_EQ(r.status, 4);
    std::string trace = read_text(dir + "/trace.txt");
    std::string last = trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
    EXPECT_EQ(last.substr(last.find(' ')), " exit 4\n");
    EXPECT_NEAR(std::stod(last), 600000.0, 1.0);
}

} // namespace
