// The runner against a stand-in program: a loop of platform calls, so each
// case shows when a step ends and how a run is stopped.
#include "host/runner/runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform.h"

namespace {

using namespace runner;
constexpr uint64_t MS = NS_PER_MS;

struct RunnerTest : ::testing::Test {
    pc98::Machine m;
    pc98::PoweredOn powered{m};
    RunnerLink link;
    std::vector<std::string> events;

    void SetUp() override {
        m.host = &link;
        link.runner.note = [this](const pc98::Machine& mm, std::string_view e) {
            events.push_back(std::to_string(mm.now / MS) + " " + std::string(e));
        };
        link.runner.report = [](const std::string&) {};
    }
    static void sense() {
        pc::Regs r{};
        r.ah = pc98::BIOS_KEY_SENSE;
        pc::int86(pc98::INT_BIOS, r);
    }
    // The stand-in program: `draw_ms` of printing, then key senses; the
    // status the runner stopped it with.
    int run(uint64_t draw_ms = 0) {
        link.runner.start(m);
        try {
            while (m.now < draw_ms * MS) pc::putchar('x');
            for (;;) sense();
        } catch (const pc98::SwitchedOff& off) {
            return off.status;
        }
    }
};

// The program's machine is the current one only while the program runs:
// the one before is current again after, however the run ended.
TEST_F(RunnerTest, RunningTheProgramPutsTheMachineBeforeBack) {
    pc98::Machine other;
    RunnerLink other_link;
    EXPECT_EQ(run_zoq_main(other, other_link, {}), 255); // its usage message
    EXPECT_EQ(&pc98::current_machine(), &m);
    other_link.runner.steps = {wait_step(10)};
    other_link.runner.report = [](const std::string&) {};
    other_link.runner.start(other);
    EXPECT_EQ(run_zoq_main(other, other_link, {ZOQ_SOURCE_DIR "/assets/sample-mini.txt"}),
              STATUS_SCRIPT_OUT); // switched off
    EXPECT_EQ(&pc98::current_machine(), &m);
}

TEST_F(RunnerTest, TheRunEndsAtItsLimitOrOnceTheStepsAreDone) {
    const struct {
        const char* what;
        uint64_t limit_ms, after_ms, wait_ms;
        int status;
        uint64_t end_ms;
    } cases[] = {
        {"steps done, nothing after", 60'000, 0, 10, STATUS_SCRIPT_OUT, 10},
        {"steps done, then a grace", 60'000, 100, 10, STATUS_SCRIPT_OUT, 110},
        {"the limit within a wait", 1'000, 0, 5'000, STATUS_SCRIPT_OUT, 1'000},
        {"the limit within the grace", 1'000, UINT64_MAX / MS, 10, STATUS_SCRIPT_OUT, 1'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pc98::Machine fresh;
        pc98::PoweredOn fresh_on(fresh);
        fresh.host = &link;
        Runner& r = link.runner;
        r = Runner{};
        r.report = [](const std::string&) {};
        r.limit_ns = c.limit_ms * MS;
        r.after_steps_ns = c.after_ms == UINT64_MAX / MS ? UINT64_MAX : c.after_ms * MS;
        r.limit_message = "limit";
        r.ran_out_message = "ran out";
        r.steps = {wait_step(c.wait_ms)};
        r.start(fresh);
        int status = -1;
        try {
            for (;;) sense();
        } catch (const pc98::SwitchedOff& off) {
            status = off.status;
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.failure, c.end_ms == c.limit_ms ? "limit" : "ran out");
        EXPECT_GE(fresh.now, c.end_ms * MS);
        EXPECT_LT(fresh.now, c.end_ms * MS + MS) << "stopped at the first call after";
    }
}

// until and settle end at the first look that finds them; an act's steps
// come next; a step that times out names itself.
TEST_F(RunnerTest, StepsEndWhereTheScreenSaysAndActsInsertTheirSteps) {
    Runner& r = link.runner;
    r.steps = {
        until_text("xxxx"), settle_step(), act_step([&r](pc98::Machine&) {
            r.insert_next({wait_step(5), act_step([](pc98::Machine&) {}, "inserted")});
        }),
        until_test([](const pc98::Machine& mm) { return mm.now > 700 * MS; }, "never soon", 200)};
    EXPECT_EQ(run(50), STATUS_UNTIL_FAILED);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "0 until xxxx") << "the fourth character, within the first ms";
    EXPECT_EQ(events[1], "50 settle") << "the first sense after the printing";
    EXPECT_EQ(events[2], "255 switch off 3") << "5 ms inserted, then the 200 ms timeout";
    EXPECT_EQ(r.failure, "'never soon' did not appear within 200 ms");
    EXPECT_EQ(r.pos, 5u) << "the inserted steps ran in order";
}

} // namespace
