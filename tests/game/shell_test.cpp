/*
 * Runs the quiz program on an emulated PC-98 and checks its start, its menu and its end: what the
 * screen shows, which status comes back and how the machine is left. A test first queues keys and
 * looks with press(), check() and at(), stamped with virtual times, and then calls run(), which
 * turns the queue into runner steps and plays the program. The queued lambdas therefore execute
 * inside run(), and the expectations on what they stored come after it. Status 0 is a normal end,
 * 255 the usage path and 99 the switch-off that run() queues last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/runner/runner.h"
#include "pc98/machine.h"
#include "questions.h"
#include "support/machine_fixture.h"
#include "support/program_variables.h"

namespace {

constexpr uint64_t MS = 1'000'000;

// Keys and looks at the screen at set virtual times while the program runs:
// the runner's waits between them.
struct Timeline {
    // ns is an absolute virtual time, not a delay; load() works out the delays.
    struct At {
        uint64_t ns;
        std::function<void(pc98::Machine&)> act;
    };
    std::vector<At> steps; // in time order
    void clear() { steps.clear(); }
    // Turns absolute times into waits, counted from the machine's clock at the start. With from_ns
    // 0 and steps at 500 and 600 ms the waits are 500 and 100 ms. A time already past gives a wait
    // of 0 and leaves from_ns alone, so the unsigned subtraction cannot wrap.
    void load(runner::Runner& r, uint64_t from_ns) const {
        r = runner::Runner{};
        // Puts the runner's own end after its last step out of reach, so that the program or a
        // queued step ends the run.
        r.after_steps_ns = UINT64_MAX;
        for (const At& a : steps) {
            r.steps.push_back(runner::wait_ns_step(a.ns > from_ns ? a.ns - from_ns : 0));
            r.steps.push_back(runner::act_step(a.act));
            from_ns = a.ns > from_ns ? a.ns : from_ns;
        }
    }
};

struct Shell : support::MachineTest {
    runner::RunnerLink host;
    Timeline timeline;
    // Time of the next queued step. press() and check() move it on; at() leaves it alone.
    uint64_t t = 500 * MS; // start-up is over by then
    int status = -1;

    void SetUp() override {
        MachineTest::SetUp();
        m.host = &host;
        m.memory[pc98::BIOS_FLAG] = 0x08;
    }
    std::string file(const std::string& bytes) { return MachineTest::file("q.txt", bytes); }
    static std::string records(int n) {
        std::string s;
        for (int i = 0; i < n; i++) s += "@:q" + std::to_string(i) + ",1,0,a,b,c;\n";
        return s;
    }
    void at(uint64_t ns, std::function<void(pc98::Machine&)> act) {
        timeline.steps.push_back({ns, std::move(act)});
    }
    // Holds a key for 100 ms, then lets 100 ms pass.
    void press(uint8_t scan) {
        // scan is captured by value because the lambda runs inside run(), after press() has
        // returned.
        at(t, [scan](pc98::Machine& mm) { pc98::key_down(mm, scan); });
        at(t + 100 * MS, [scan](pc98::Machine& mm) { pc98::key_up(mm, scan); });
        t += 200 * MS;
    }
    // Locals that look captures by reference must live until run() returns. The 10 ms put the next
    // key after the look.
    void check(std::function<void(pc98::Machine&)> look) {
        at(t, std::move(look));
        t += 10 * MS;
    }
    int run(std::vector<std::string> args) {
        // A program that does not end is switched off, so a fault cannot hang the test.
        at(t + 60'000 * MS, [](pc98::Machine&) { throw pc98::SwitchedOff{99}; });
        // The machine powered on at the moment, which need not be m: a test can put another in its
        // place.
        pc98::Machine& on = pc98::current_machine();
        timeline.load(host.runner, on.now);
        host.runner.start(on);
        status = runner::run_zoq_main(on, host, args);
        return status;
    }
    // r counts from 1, the console's rows from 0.
    std::string row(int r) const { return pc98::console_row_utf8(m.console, r - 1); }
    std::string screen() const { return pc98::console_text_utf8(m.console); }
    // The row the cursor ◎ stands on, or 0.
    int cursor_row() const {
        // Becomes -1 once a second cursor turns up, so a mark left behind on the old line cannot
        // pass for a valid row.
        int found = 0;
        for (int r = 6; r <= 9; r++)
            if (row(r).find("◎") != std::string::npos) found = found ? -1 : r;
        return found;
    }
    void expect_as_before() {
        EXPECT_TRUE(m.console.cursor_visible);
        EXPECT_TRUE(m.console.key_line);
        EXPECT_FALSE(m.gfx.display_on);
        EXPECT_EQ(m.memory[pc98::BIOS_FLAG], 0x08);
        for (const auto& h : m.dos.handles) EXPECT_EQ(h, nullptr) << "a file left open";
    }
};

// Has no blank before ＞, unlike the "Ver1.00 ＞" printed at a normal end, so a test can tell the
// two texts apart.
const char* const BANNER = "＜ドロペタ{ぬらりん} Ver1.00＞\n ：ZOQ [Ｑファイルネ－ム]\n";

TEST_F(Shell, UsageWithoutAReadableFile) {
    EXPECT_EQ(run({}), 255);
    EXPECT_EQ(screen(), BANNER);
    expect_as_before();

    // screen() is compared whole, so the first run's banner has to go before the second prints its
    // own.
    pc98::console_reset(m.console);
    EXPECT_EQ(run({dir / "missing.txt"}), 255);
    EXPECT_EQ(screen(), BANNER);
    expect_as_before();
}

// Whatever an earlier run left, the program starts as DOS loads it: every
// module-level variable zero, even on the usage path.
TEST_F(Shell, EveryRunStartsWithItsVariablesAsDosLoadsThem) {
    // Without this, variables that happened to be zero already would pass with no reset at all.
    support::dirty_program_variables();
    EXPECT_EQ(run({}), 255);
    for (const support::ProgramVariable& v : support::program_variables()) {
        const auto* bytes = static_cast<const uint8_t*>(v.at);
        EXPECT_TRUE(std::all_of(bytes, bytes + v.bytes, [](uint8_t b) { return b == 0; }))
            << v.name;
    }
}

TEST_F(Shell, FilesTheGamesCannotPlayAreRejected) {
    struct Case {
        std::string bytes;
        const char* error;
    };
    // A header without a number counts as 0. A record without its ';' is not complete, so the
    // fourth file is turned down with the same message as the fifth, which has no record.
    const Case cases[] = {
        {"Title only\n@:q,1,0,a,b,c;\n", "q.txt: no \"A:\" header\n"},
        {"A:0,\n" + records(3), "q.txt: question count 0 is below 1\n"},
        {"A:,\n" + records(3), "q.txt: question count 0 is below 1\n"},
        {"A:3,\n@:no terminator,1,0,a,b,c\n", "q.txt: no complete question record\n"},
        {"A:3,\n", "q.txt: no complete question record\n"},
    };
    for (const Case& c : cases) {
        pc98::console_reset(m.console);
        host.errors.clear();
        // Drops the switch-off step the last run() queued; each run() adds its own.
        timeline.clear();
        EXPECT_EQ(run({file(c.bytes)}), 255) << c.bytes;
        EXPECT_NE(host.errors.find(c.error), std::string::npos) << host.errors;
        EXPECT_NE(screen().find(BANNER), std::string::npos) << screen();
        expect_as_before();
    }
}

TEST_F(Shell, CountsBeyondWhatTheFileHoldsAreCut) {
    struct Case {
        std::string bytes;
        const char* line;
        const char* warning;
    };
    // Two limits apply, 200 and the number of complete records: 250 over 3 records gives 3, 250
    // over 205 gives 200, and 2 over 3 stays 2 without a warning.
    const Case cases[] = {
        {"A:250,\n" + records(3), "ﾛ Ｑ:(  3)/(  3) ﾛ", "question count 250 is above 200"},
        {"A:5,\n" + records(3), "ﾛ Ｑ:(  3)/(  3) ﾛ", "question count 5 but only 3 complete"},
        {"A:250,\n" + records(205), "ﾛ Ｑ:(200)/(200) ﾛ", "question count 250 is above 200"},
        {"A:2,\n" + records(3), "ﾛ Ｑ:(  2)/(  2) ﾛ", nullptr},
    };
    for (const Case& c : cases) {
        host.errors.clear();
        timeline.clear();
        // m and its clock go on from case to case while step times are absolute. A stale t would
        // shrink the waits to 0 and bring the key before start-up is over.
        t = m.now + 500 * MS;
        std::string line;
        // Row 8 has to be read while the menu is up, since the program clears the text screen when
        // it ends.
        check([&](pc98::Machine&) { line = row(8); });
        press(0x00);
        EXPECT_EQ(run({file(c.bytes)}), 0);
        EXPECT_NE(line.find(c.line), std::string::npos) << line;
        if (c.warning)
            EXPECT_NE(host.errors.find(c.warning), std::string::npos) << host.errors;
        else
            EXPECT_EQ(host.errors, "");
    }
}

TEST_F(Shell, MenuScreen) {
    std::vector<std::string> rows;
    uint64_t changes_then = 0, changes_later = 0;
    uint8_t credits_attr = 0;
    check([&](pc98::Machine& mm) {
        for (int r = 1; r <= 25; r++) rows.push_back(row(r));
        changes_then = mm.console.changes;
        // Indices count from 0: this is screen row 11, at the first character after the 14 blanks
        // checked below.
        credits_attr = mm.console.cells[10][14].attr;
    });
    t += 1000 * MS;
    check([&](pc98::Machine& mm) { changes_later = mm.console.changes; });
    press(0x00);
    EXPECT_EQ(run({file("A:10,\n" + records(10)), "ignored"}), 0);
    ASSERT_EQ(rows.size(), 25u);
    const std::string col22(22, ' '); // each line starts with a blank at column 22
    // rows[5] is screen row 6. 17 blanks, two columns for ◎ and 3 more blanks make 22, so ﾛ stands
    // in the same column as on the lines without the cursor.
    EXPECT_EQ(rows[5], std::string(17, ' ') + "◎   ﾛ １Ｐ ＧＡＭＥ  ﾛ");
    EXPECT_EQ(rows[6], col22 + "ﾛ ２Ｐ ＧＡＭＥ  ﾛ");
    EXPECT_EQ(rows[7], col22 + "ﾛ Ｑ:( 10)/( 10) ﾛ");
    EXPECT_EQ(rows[8], col22 + "ﾛ Ｅnd Programe  ﾛ");
    EXPECT_EQ(rows[10], std::string(14, ' ') + "ＺＯＱ － a PC-98 quiz, rebuilt in C++20");
    EXPECT_EQ(credits_attr, 0x25) << "credits in attribute 44: blue, reverse";
    EXPECT_EQ(changes_later, changes_then) << "nothing is printed while no key is pressed";
}

TEST_F(Shell, CursorAndCountFollowTheKeys) {
    std::vector<int> rows;
    std::vector<std::string> counts;
    auto look = [&](pc98::Machine&) {
        rows.push_back(cursor_row());
        // Cut from the first bracket on, which keeps the closing ﾛ and so shows a change in the
        // width of the numbers too.
        counts.push_back(row(8).substr(row(8).find("(")));
    };
    check(look);
    press(0x3A); // up from the first line: the end line
    check(look);
    press(0x3D); // down from the end line: the first line
    check(look);
    // Moves from row 6 to row 7, the 2P line; the 0x3D after the next key goes on to row 8.
    press(0x4B); // keypad 2
    press(0x3C); // right on the 2P line: nothing
    press(0x3D);
    check(look);
    press(0x3C); // 30 + 1 -> 1
    check(look);
    press(0x3B); // 1 - 1 -> 30
    press(0x46); // keypad 4: 29
    check(look);
    press(0x48); // keypad 6: 30
    press(0x1C); // RETURN on the count line: nothing
    press(0x34); // SPACE likewise
    check(look);
    press(0x43); // keypad 8
    check(look);
    EXPECT_EQ(run({file("A:30,\n" + records(30))}), 99) << "still on the menu";
    EXPECT_EQ(rows, (std::vector<int>{6, 9, 6, 8, 8, 8, 8, 7}));
    EXPECT_EQ(counts, (std::vector<std::string>{"( 30)/( 30) ﾛ", "( 30)/( 30) ﾛ", "( 30)/( 30) ﾛ",
                                                "( 30)/( 30) ﾛ", "(  1)/( 30) ﾛ", "( 29)/( 30) ﾛ",
                                                "( 30)/( 30) ﾛ", "( 30)/( 30) ﾛ"}));
}

TEST_F(Shell, OneQuestionCountStaysAtOne) {
    std::vector<std::string> counts;
    uint64_t before = 0, after = 0;
    press(0x3D);
    press(0x3D);
    check([&](pc98::Machine& mm) { before = mm.console.changes; });
    // 1 + 1 passes the highest count, 1, and wraps to 1. The text stays the same, so the count of
    // console changes has to show that the key was taken.
    press(0x3C);
    check([&](pc98::Machine& mm) {
        after = mm.console.changes;
        counts.push_back(row(8));
    });
    press(0x3B);
    check([&](pc98::Machine&) { counts.push_back(row(8)); });
    EXPECT_EQ(run({file("A:1,\n" + records(1))}), 99);
    EXPECT_NE(after, before) << "the line is printed again";
    for (const std::string& c : counts) EXPECT_NE(c.find("(  1)/(  1)"), std::string::npos) << c;
}

TEST_F(Shell, HoldingOneKeyOfAPairAndPressingTheOtherMovesOnce) {
    int row_after = 0;
    at(t, [](pc98::Machine& mm) { pc98::key_down(mm, 0x3D); });
    // The second key goes down while the first is still held. Both mean down, so the cursor must
    // stay on row 7 and not go on to row 8.
    at(t + 100 * MS, [](pc98::Machine& mm) { pc98::key_down(mm, 0x4B); });
    at(t + 200 * MS, [](pc98::Machine& mm) { pc98::key_up(mm, 0x3D); });
    at(t + 300 * MS, [](pc98::Machine& mm) { pc98::key_up(mm, 0x4B); });
    t += 400 * MS;
    check([&](pc98::Machine&) { row_after = cursor_row(); });
    EXPECT_EQ(run({file("A:3,\n" + records(3))}), 99);
    EXPECT_EQ(row_after, 7);
}

TEST_F(Shell, EscEndsOnlyOnceReleasedAndUndoesStartUp) {
    bool running_while_held = false;
    at(t, [](pc98::Machine& mm) { pc98::key_down(mm, 0x00); });
    // Runs only if the program is still alive 2 seconds into the press, which shows that pressing
    // ESC alone does not end it.
    at(t + 2000 * MS, [&](pc98::Machine&) { running_while_held = true; });
    at(t + 2100 * MS, [](pc98::Machine& mm) { pc98::key_up(mm, 0x00); });
    uint64_t released = t + 2100 * MS;
    EXPECT_EQ(run({file("A:3,\n" + records(3))}), 0);
    EXPECT_TRUE(running_while_held);
    EXPECT_GE(m.now, released);
    EXPECT_EQ(screen(),
              "＜ドロペタ{ぬらりん} Ver1.00 ＞\n＜ZOQ － a PC-98 quiz, rebuilt in C++20＞\n");
    EXPECT_EQ(row(1), "＜ドロペタ{ぬらりん} Ver1.00 ＞") << "the text screen was cleared first";
    EXPECT_EQ(m.beeper.divisor, 1229);
    EXPECT_EQ(m.kbd.count, 0) << "type-ahead thrown away";
    EXPECT_FALSE(m.gfx.analog);
    expect_as_before();
}

TEST_F(Shell, EndLineOnAnEightMegahertzClassMachine) {
    pc98::MachineConfig cfg;
    cfg.timer_8mhz_class = true;
    pc98::Machine eight(cfg);
    // Makes eight the current machine, the one run() picks up; m stays idle in this test.
    pc98::PoweredOn eight_on(eight);
    eight.host = &host;
    press(0x3A); // up: the end line
    check([](pc98::Machine&) {});
    press(0x1C);
    EXPECT_EQ(run({file("A:3,\n" + records(3))}), 0);
    EXPECT_EQ(eight.beeper.divisor, 1228);
    // Reads eight's console directly because screen() looks at m.
    EXPECT_NE(pc98::console_text_utf8(eight.console).find("Ver1.00 ＞"), std::string::npos);
}

} // namespace
