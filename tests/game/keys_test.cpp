/*
 * Checks key sensing, keyboard set-up and restore, and the scripted player against a machine with
 * a virtual clock. Tests either press keys on the machine at once or queue timed steps in a runner
 * attached as its host. Each sense the program makes moves the clock on, and that lets queued
 * steps fall due while it is still polling. Key names are checked separately, at compile time.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hardware.h"
#include "host/runner/runner.h"
#include "keys.h"
#include "pc98/machine.h"
#include "support/machine_fixture.h"
#include "support/player.h"

namespace {

// The runner is attached before a test begins, and the program's two keyboard globals are reset
// because they would otherwise carry over from the test before.
struct Keys : support::MachineTest {
    runner::RunnerLink host;
    // Virtual time of the last queued key, from which the next wait is measured.
    uint64_t last_at = 0;
    void SetUp() override {
        MachineTest::SetUp();
        m.host = &host;
        keyboard_prepared = 0;
        saved_bios_flag = 0;
    }
    // Presses or releases a key at a set virtual time while the program polls.
    void at(uint64_t ns_from_now, uint8_t scan, bool down) {
        runner::Runner& r = host.runner;
        if (r.steps.empty()) {
            r.after_steps_ns = UINT64_MAX;
            last_at = m.now;
        }
        const uint64_t when = m.now + ns_from_now;
        // Waits are relative to the step before: keys at 300 and 500 us become waits of 300 and
        // 200 us. Calls must come in time order, since an earlier time would wrap round in the
        // unsigned subtraction.
        r.steps.push_back(runner::wait_ns_step(when - last_at));
        r.steps.push_back(
            runner::key_step(down ? runner::StepKind::down : runner::StepKind::up, scan));
        last_at = when;
        r.wake(m); // the wait begins now
    }
};

TEST_F(Keys, SampledTestSeesAKeyHeldDuringPartOfItsSenses) {
    // 50 senses of 20 us each: the key is down only from 300 to 500 us.
    at(300'000, 0x3D, true);
    at(500'000, 0x3D, false);
    uint64_t before = m.now;
    // One sense that finds the key down is enough for a 1. The call still runs on past the
    // release, so the key is already free when the next two checks look.
    EXPECT_EQ(key_held_sampled(KEY_DOWN), 1);
    EXPECT_GT(m.now - before, 500'000u) << "all 50 senses are made";
    EXPECT_EQ(key_held_now(KEY_DOWN), 0);
    EXPECT_EQ(key_held_sampled(KEY_DOWN), 0);
}

TEST_F(Keys, HeldKeyAnswersNoSoonerThanAFreeOne) {
    uint64_t t0 = m.now;
    key_held_sampled(KEY_ESC);
    uint64_t free_cost = m.now - t0;
    pc98::key_down(m, 0x00);
    t0 = m.now;
    EXPECT_EQ(key_held_sampled(KEY_ESC), 1);
    // Equal cost means that a loop paced by this call runs at the same speed whether or not the
    // key is held.
    EXPECT_EQ(m.now - t0, free_cost);
}

TEST_F(Keys, BitOutsideTheStateByteMatchesNothing) {
    for (uint8_t scan = 0x40; scan < 0x50; scan++) pc98::key_down(m, scan); // groups 8 and 9 full
    // With all 16 keys of both groups down, a bit number that spilled into the neighbouring group
    // or wrapped round would find a key. Bit 7 below is the control: a valid bit does see its key.
    for (int16_t bit : {int16_t{8}, int16_t{9}, int16_t{15}, int16_t{-1}}) {
        EXPECT_EQ(key_held_sampled(8, bit), 0) << bit;
        EXPECT_EQ(key_held_now(8, bit), 0) << bit;
    }
    EXPECT_EQ(key_held_now(8, 7), 1);
}

TEST_F(Keys, TwoKeysOfOneGroupAreSeenApart) {
    pc98::key_down(m, 0x4A); // keypad 1
    pc98::key_down(m, 0x4B); // keypad 2
    EXPECT_EQ(key_held_sampled(KEY_PAD1), 1);
    EXPECT_EQ(key_held_sampled(KEY_PAD2), 1);
    EXPECT_EQ(key_held_sampled(KEY_PAD3), 0);
    EXPECT_EQ(key_held_now(KEY_PAD1), 1);
    EXPECT_EQ(key_held_now(KEY_PAD3), 0);
    EXPECT_EQ(pair_held(KEY_PAD3, KEY_PAD2), 1);
}

TEST_F(Keys, SetupAndRestoreTheBiosFlagAndTheTypeAheadBuffer) {
    m.memory[pc98::BIOS_FLAG] = 0x44;
    keyboard_setup();
    // Set-up turns on 20h and keeps the other bits, 44h becoming 64h. Restore brings back the
    // saved byte and also empties the buffer.
    EXPECT_EQ(m.memory[pc98::BIOS_FLAG], 0x64);
    EXPECT_EQ(keyboard_prepared, 1);

    pc98::key_down(m, 0x29);
    pc98::key_down(m, 0x2A);
    EXPECT_EQ(m.kbd.count, 2);
    keyboard_restore();
    EXPECT_EQ(m.memory[pc98::BIOS_FLAG], 0x44);
    EXPECT_EQ(m.kbd.count, 0);

    // A second restore changes nothing, not even the buffer.
    pc98::key_down(m, 0x2B);
    m.memory[pc98::BIOS_FLAG] = 0x01;
    keyboard_restore();
    EXPECT_EQ(m.kbd.count, 1);
    EXPECT_EQ(m.memory[pc98::BIOS_FLAG], 0x01);
}

TEST_F(Keys, FullBufferStaysQuietWhileSetUp) {
    keyboard_setup();
    for (int i = 0; i < 20; i++) pc98::key_down(m, 0x29);
    EXPECT_FALSE(pc98::beeper_sounding(m));
    flush_type_ahead();
    EXPECT_EQ(m.kbd.count, 0);
}

// The keys a player's act adds come before the rest of the script; turns
// go on until one adds nothing.
TEST_F(Keys, PlayerPressesAnActsKeysFirstAndTakesTurns) {
    support::Player p(host.runner);
    host.runner.after_steps_ns = UINT64_MAX;
    // The act runs only when the script reaches it, and by then X is already queued; its Z must go
    // in front. The lambda holds p by reference, so p has to outlive the script.
    p.act([&p](pc98::Machine&) { p.press(pc98::SCAN_Z, 10); }).press(pc98::SCAN_X, 10);
    int turns = 0;
    p.turns([&](const pc98::Machine&) {
        if (++turns <= 2) p.press(pc98::SCAN_C, 10).wait(5);
    });
    std::vector<std::string> seen;
    host.runner.note = [&seen](const pc98::Machine& mm, std::string_view event) {
        seen.push_back(std::to_string(mm.now / 1'000'000) + " " + std::string(event));
    };
    host.runner.wake(m);
    while (m.now < 100 * 1'000'000ull) key_held_now(KEY_ESC);
    // The first C follows X at 20 ms and is released at 30. With its wait of 5 ms the second turn
    // starts at 35, and the third adds nothing and ends the script.
    EXPECT_EQ(seen, (std::vector<std::string>{"0 key down Z", "10 key up Z", "10 key down X",
                                              "20 key up X", "20 key down C", "30 key up C",
                                              "35 key down C", "45 key up C"}));
    EXPECT_EQ(turns, 3);
    EXPECT_TRUE(host.runner.done());
}

} // namespace

// The program names its keys by group and bit, derived from their scan
// codes: each where the PC-98's keyboard has it.
namespace {
constexpr bool key_at(KeyCode k, int16_t group, int16_t bit) {
    return k.group == group && k.bit == bit;
}
// A scan code splits into group (code / 8) and bit (code % 8): 3Dh is 61, or 7 * 8 + 5, for the
// down key. A wrong key stops the build.
static_assert(key_at(KEY_ESC, 0, 0) && key_at(KEY_RETURN, 3, 4) && key_at(KEY_Z, 5, 1) &&
              key_at(KEY_X, 5, 2) && key_at(KEY_C, 5, 3) && key_at(KEY_SPACE, 6, 4) &&
              key_at(KEY_UP, 7, 2) && key_at(KEY_LEFT, 7, 3) && key_at(KEY_RIGHT, 7, 4) &&
              key_at(KEY_DOWN, 7, 5) && key_at(KEY_PAD8, 8, 3) && key_at(KEY_PAD4, 8, 6) &&
              key_at(KEY_PAD6, 9, 0) && key_at(KEY_PAD1, 9, 2) && key_at(KEY_PAD2, 9, 3) &&
              key_at(KEY_PAD3, 9, 4));
} // namespace
