#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "hardware.h"
#include "host/runner/runner.h"
#include "keys.h"
#include "pc98/machine.h"
#include "pc98/scancodes.h"
#include "support/machine_fixture.h"

namespace {

struct Keys : support::MachineTest {
    runner::RunnerLink host;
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
    EXPECT_EQ(m.now - t0, free_cost);
}

TEST_F(Keys, BitOutsideTheStateByteMatchesNothing) {
    for (uint8_t scan = 0x40; scan < 0x50; scan++) pc98::key_down(m, scan); // groups 8 and 9 full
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

} // namespace

// The program names its keys by group and bit, the hosts by name: both must
// mean the same key.
namespace {
constexpr bool same_key(KeyCode k, std::string_view name) {
    return k.group * 8 + k.bit == *pc98::scan_code_by_name(name);
}
static_assert(same_key(KEY_ESC, "ESC") && same_key(KEY_RETURN, "RETURN") && same_key(KEY_Z, "Z") &&
              same_key(KEY_X, "X") && same_key(KEY_C, "C") && same_key(KEY_SPACE, "SPACE") &&
              same_key(KEY_UP, "UP") && same_key(KEY_LEFT, "LEFT") &&
              same_key(KEY_RIGHT, "RIGHT") && same_key(KEY_DOWN, "DOWN") &&
              same_key(KEY_PAD8, "KP8") && same_key(KEY_PAD4, "KP4") && same_key(KEY_PAD6, "KP6") &&
              same_key(KEY_PAD1, "KP1") && same_key(KEY_PAD2, "KP2") && same_key(KEY_PAD3, "KP3"));
} // namespace
