// A game's record (--record): the keys at their machine times, with the
// start time and language, as a key script that the headless host plays as
// it stands into the same run, byte for byte.
#include "e2e_helpers.h"

namespace {

const std::string ASSETS = std::string(ZOQ_SOURCE_DIR) + "/assets";
const std::string MINI = ASSETS + "/sample-mini.txt";

// The trace without the lines of the script's own waits for the screen,
// which a record has become machine times.
std::string machine_events(const std::string& trace) {
    std::string out;
    for (const std::string& line : split_lines(trace)) {
        const std::string e = event_of(line);
        if (line.empty() || e.starts_with("until ") || e == "settle") continue;
        out += line + "\n";
    }
    return out;
}

TEST(Record, ItsReplayGivesTheOriginalsTraceByteForByte) {
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> extra;
        int status;
    } cases[] = {
        {"a question answered, then the script runs out",
         MENU_UP +
             "press RETURN\nuntil 残り\nwait 300\npress Z\nwait 1200\npress X 33\nwait 2000\n",
         {},
         4},
        {"keys held over each other, to the program's own end",
         MENU_UP + "down RETURN\nwait 7\ndown X\nwait 40\nup RETURN\nwait 3\nup X\n"
                   "until 残り\nwait 450\npress C 1\nwait 3000\npress ESC\nwait 2000\npress ESC\n"
                   "wait 3000\n",
         {},
         0},
        {"in English",
         "until End Program\nsettle\npress RETURN\nwait 1700\npress Z\nwait 1500\n",
         {"--lang", "en"},
         4},
        // Replayed on the game's own clock, each would be a time-out.
        {"on a 20-second clock",
         MENU_UP + "press RETURN\nuntil 残り\nwait 15000\npress Z\nwait 3000\n",
         {"--clock", "20"},
         4},
        {"with no clock",
         MENU_UP + "press RETURN\nuntil ／(  1)\nsettle\nwait 40000\npress X\nwait 3000\n",
         {"--clock", "off"},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Headless h;
        const std::string record = h.dir + "/record.txt";
        std::vector<std::string> extra = c.extra;
        extra.insert(extra.end(), {"--record", record});
        RunResult first = h.run(c.script, MINI, extra);
        ASSERT_EQ(first.status, c.status) << first.err;
        // Nothing but the record and the question file: its start time and
        // language come with it.
        const std::string again = h.dir + "/again.txt";
        RunResult replay = run_zoq(
            {"--headless", "--script", record, "--trace", again, "--data-dir", ASSETS, MINI},
            h.dir);
        EXPECT_EQ(replay.status, c.status) << replay.err;
        EXPECT_EQ(replay.out, first.out);
        EXPECT_EQ(read_text(again), machine_events(read_text(h.trace)));
        EXPECT_NE(read_text(record).find("\nstart-time 1000000.000000000\n"), std::string::npos);
    }
}

// The record is an output like the others: refused over a file the run
// reads, and not written by a run that shows only the usage screen.
TEST(Record, IsWrittenAsTheOtherOutputs) {
    Headless h;
    write_text(h.dir + "/q.txt", read_text(MINI));
    RunResult over = h.run("wait 100\n", "q.txt", {"--record", "q.txt"});
    EXPECT_EQ(over.status, 2);
    EXPECT_NE(over.err.find("is a file this run reads"), std::string::npos) << over.err;
    EXPECT_EQ(read_text(h.dir + "/q.txt"), read_text(MINI));
    RunResult usage = h.run("wait 100\n", "missing.txt", {"--record", "r.txt"});
    EXPECT_EQ(usage.status, 255);
    EXPECT_FALSE(fs::exists(h.dir + "/r.txt"));
}

} // namespace
