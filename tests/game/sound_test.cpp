/*
 * Checks the timing and pitch of the sound routines against the emulated machine's frame counter
 * and beeper. The fixture installs BeeperLog as the machine's host, so each beeper change is
 * stored with the frame it fell in. Tests move the clock to a known point in a frame, call
 * frame_delay() or beep_note(), and compare the frames passed and the changes logged with a table.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc98/machine.h"
#include "sound.h"
#include "support/machine_fixture.h"

namespace {

struct BeeperLog : pc98::HostLink {
    struct Change {
        uint64_t frame;
        bool on;
        uint16_t divisor;
    };
    std::vector<Change> changes;
    void beeper(pc98::Machine& m, uint64_t, bool on, uint16_t divisor) override {
        changes.push_back({m.frames, on, divisor});
    }
};

struct Sound : support::MachineTest {
    BeeperLog log;
    void SetUp() override {
        MachineTest::SetUp();
        m.host = &log;
    }
    // Moves the clock to `ns` past the start of the frame after next.
    void into_frame(uint64_t ns) { pc98::tick(m, pc98::frame_start_ns(m.frames + 2) + ns - m.now); }
};

TEST_F(Sound, FrameDelayCountsRetraceStartsRoundedUp) {
    struct Case {
        int16_t length;
        uint64_t retraces;
    };
    // One retrace for each 18 units begun: 18 gives 1, 19 gives 2, and 700 / 18 = 38.9 gives 39.
    // Negative lengths do not wait.
    const Case cases[] = {{0, 0}, {1, 1}, {18, 1}, {19, 2}, {700, 39}, {-5, 0}, {-400, 0}};
    // From inside a retrace (it must not count) and from the middle of a frame.
    for (uint64_t phase : {10'000ull, 9'000'000ull}) {
        for (const Case& c : cases) {
            into_frame(phase);
            uint64_t f0 = m.frames;
            frame_delay(c.length);
            EXPECT_EQ(m.frames - f0, c.retraces) << c.length << " at " << phase;
            if (c.retraces > 0) {
                EXPECT_TRUE(pc98::in_vsync(m)) << "ends at a retrace start";
            }
        }
    }
}

TEST_F(Sound, FrameDelayZeroTouchesNothing) {
    uint64_t t0 = m.now;
    frame_delay(0);
    EXPECT_EQ(m.now, t0);
}

TEST_F(Sound, BeepNoteSoundsFourFifthsThenRests) {
    struct Case {
        int16_t octave, note, length;
        uint16_t divisor;
        uint64_t sounding, silent;
    };
    // The divisor is 16 times the table entry at octave * 12 + 3 + note: octave 5, note 5 is entry
    // 68, 60 * 16 = 960. Length 440 sounds for 352 units, 20 retraces, and rests for 88, 5
    // retraces. Length 4 has no whole fifth, so both parts are 0.
    const Case cases[] = {
        {1, 0, 440, 19216, 20, 5}, {5, 5, 110, 960, 5, 2},   {5, 0, 110, 1264, 5, 2},
        {5, 5, 4, 960, 0, 0},      {-1, 9, 18, 42352, 1, 1}, {7, 0, 18, 320, 1, 1},
    };
    for (const Case& c : cases) {
        into_frame(3'000'000);
        log.changes.clear();
        uint64_t f0 = m.frames;
        beep_note(c.octave, c.note, c.length);
        ASSERT_EQ(log.changes.size(), 2u) << c.length;
        EXPECT_TRUE(log.changes[0].on);
        EXPECT_EQ(log.changes[0].divisor, c.divisor);
        EXPECT_FALSE(log.changes[1].on);
        EXPECT_EQ(log.changes[1].frame - log.changes[0].frame, c.sounding);
        EXPECT_EQ(m.frames - log.changes[1].frame, c.silent);
        EXPECT_EQ(log.changes[0].frame, f0);
        EXPECT_EQ(m.beeper.divisor, c.divisor);
        EXPECT_FALSE(pc98::beeper_sounding(m));
    }
}

TEST_F(Sound, NotesOffTheTableRestWithoutSound) {
    struct Case {
        int16_t octave, note, length;
        uint64_t retraces;
    };
    // The first three fall on entries 88, -1 and far below the table. The last is a playable note
    // with a negative length, so the checks for an untouched beeper leave it out.
    const Case cases[] = {{7, 1, 110, 7}, {-1, 8, 110, 7}, {-2000, 0, 110, 7}, {5, 5, -440, 0}};
    for (const Case& c : cases) {
        into_frame(3'000'000);
        log.changes.clear();
        uint16_t divisor = m.beeper.divisor;
        uint64_t f0 = m.frames;
        beep_note(c.octave, c.note, c.length);
        EXPECT_EQ(m.frames - f0, c.retraces) << c.octave << "," << c.note;
        EXPECT_FALSE(pc98::beeper_sounding(m));
        if (c.length > 0) {
            EXPECT_TRUE(log.changes.empty());
            EXPECT_EQ(m.beeper.divisor, divisor);
        }
    }
}

TEST(NoteTable, EndsAndTheEntriesTheGamesPlay) {
    EXPECT_EQ(NOTE_DIVISORS[0], 2647);
    EXPECT_EQ(NOTE_DIVISORS[15], 1201);
    EXPECT_EQ(NOTE_DIVISORS[63], 79);
    EXPECT_EQ(NOTE_DIVISORS[68], 60);
    EXPECT_EQ(NOTE_DIVISORS[87], 20);
    // Strictly falling divisors mean that each entry sounds higher than the one before.
    for (int i = 1; i < NOTE_COUNT; i++) EXPECT_LT(NOTE_DIVISORS[i], NOTE_DIVISORS[i - 1]) << i;
}

} // namespace
