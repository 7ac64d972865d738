// The key timeline: changes appended while the machine runs reach it at
// their machine time, in order, and the record; a replayed record's do not
// go into the record again. A script takes lines while the machine runs.
#include <gtest/gtest.h>

#include <string>

#include "host/runner/runner.h"
#include "host/runner/timeline.h"
#include "host/session/session.h"
#include "pc98/machine.h"

namespace {

constexpr uint64_t MS = 1'000'000;
constexpr uint8_t SCAN_Z = 0x29, SCAN_X = 0x2A;

bool held(const pc98::Machine& m, uint8_t scan) {
    return (m.memory[pc98::BIOS_KEY_STATE + scan / 8] >> (scan % 8) & 1) != 0;
}

struct Link : pc98::HostLink {
    runner::KeyTimeline& keys;
    explicit Link(runner::KeyTimeline& k) : keys(k) {}
    void wake(pc98::Machine& m, pc98::WakeSet due) override {
        if (due & pc98::wake_bit(keys.slot)) keys.wake(m);
    }
};

TEST(KeyTimeline, ChangesComeAtTheirTimeAndIntoTheRecord) {
    pc98::Machine m;
    runner::KeyTimeline keys;
    runner::Recorder recorder;
    std::string record;
    recorder.sink = [&record](std::string_view text) { record += text; };
    keys.recorder = &recorder;
    Link link(keys);
    m.host = &link;

    keys.add(m, 5 * MS, true, SCAN_Z);
    keys.add(m, 3 * MS, true, SCAN_X);  // appended later, comes first
    keys.add(m, 5 * MS, false, SCAN_X); // after the Z set for the same time
    EXPECT_EQ(keys.waiting(), 3u);
    std::string seen;
    for (int i = 0; i < 8; ++i) {
        pc98::tick(m, MS);
        seen += std::to_string(m.now / MS) + (held(m, SCAN_Z) ? "Z" : "") +
                (held(m, SCAN_X) ? "X" : "") + " ";
    }
    EXPECT_EQ(seen, "1 2 3X 4X 5Z 6Z 7Z 8Z ");
    EXPECT_EQ(keys.waiting(), 0u);
    EXPECT_EQ(m.wake_at[keys.slot], UINT64_MAX);
    // Due now: at once.
    keys.add(m, m.now, false, SCAN_Z);
    EXPECT_FALSE(held(m, SCAN_Z));
    // A replayed record's key reaches the machine, not the record.
    const std::string before = record;
    keys.key(m, true, SCAN_X, false);
    EXPECT_TRUE(held(m, SCAN_X));
    EXPECT_EQ(record, before);
    for (const char* line :
         {"at 3.000000\ndown X\n", "at 5.000000\ndown Z\nup X\n", "at 8.000000\nup Z\n"})
        EXPECT_NE(record.find(line), std::string::npos) << line << record;
}

// In a network game a lost focus lets go of this side's keys through the
// relay, as any change of its, and of none of the other side's: both
// machines go on seeing the same keys.
TEST(KeyTimeline, WithARelayReleasingAllSendsOnlyThisSidesUps) {
    pc98::Machine m;
    runner::KeyTimeline keys;
    Link link(keys);
    m.host = &link;
    std::string relayed;
    keys.relay = [&relayed](pc98::Machine&, bool down, uint8_t scan) {
        relayed += (down ? "down " : "up ") + runner::key_label(scan) + "; ";
    };
    keys.key(m, true, SCAN_Z);
    keys.key(m, true, SCAN_X);
    keys.key(m, false, SCAN_X);
    keys.add(m, m.now, true, 0x4E); // the other side's, come back merged
    relayed.clear();
    keys.release_all(m);
    EXPECT_EQ(relayed, "up Z; ");
    EXPECT_TRUE(held(m, 0x4E));
    relayed.clear();
    keys.release_all(m);
    EXPECT_EQ(relayed, "");
}

// A script's source hands over its lines as they come: the runner goes on
// with them once those it had are done. Appended lines are checked as the
// same script's.
TEST(KeyTimeline, AScriptTakesLinesWhileTheMachineRuns) {
    host::Options o;
    o.program_args = {ZOQ_SOURCE_DIR "/tests/fixtures/games/five.txt"};
    o.start_time = 1'000'000;
    o.data_dir = ZOQ_SOURCE_DIR "/assets";
    pc98::Machine m(host::machine_config(o));
    runner::RunnerLink link;
    runner::Runner& r = link.runner;
    r.report = [](const std::string&) {};
    r.after_steps_ns = 60'000 * MS;
    ASSERT_FALSE(r.script.load("until Ｅnd Programe\n"));
    int handed = 0;
    r.steps_done_hook = [&](pc98::Machine& mm) {
        if (handed++ > 0) return;
        const auto bad = r.append(mm, "settle\nstart-time 5\n");
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->line, 3); // numbered on from the first line
        EXPECT_FALSE(r.append(mm, "settle\npress ESC"));
    };
    r.start(m);
    EXPECT_EQ(host::run_session(m, o, link, false), 0); // ESC on the menu ends it
    EXPECT_EQ(handed, 2);
    EXPECT_LT(r.status, 0);
}

} // namespace
