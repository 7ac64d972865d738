// The keyboard through the BIOS: key groups, the type-ahead buffer and the
// quiet key sense.
#include <gtest/gtest.h>

#include <functional>

#include "machine_test.h"
#include "platform.h"

namespace {

using namespace machine_test;

TEST_F(MachineTest, KeyGroupsAndTheTypeAheadBuffer) {
    key_down(*m, 0x4A);
    key_down(*m, 0x4B);
    pc::Regs r{};
    r.ah = BIOS_KEY_SENSE;
    r.al = 0x19; // only the low four bits name the group
    pc::int86(INT_BIOS, r);
    EXPECT_EQ(r.ah, 0x0C);
    EXPECT_EQ(m->memory[BIOS_KEY_STATE + 9], 0x0C);
    key_up(*m, 0x4A);
    EXPECT_EQ(m->memory[BIOS_KEY_STATE + 9], 0x08);
    EXPECT_EQ(m->kbd.count, 2);
    r = {};
    r.ah = DOS_FLUSH_KEYBOARD;
    pc::int86(INT_DOS, r);
    EXPECT_EQ(m->kbd.count, 0);
    key_down(*m, 0xFF); // no such key: nothing happens
    EXPECT_EQ(m->kbd.count, 0);
}

TEST_F(MachineTest, FullTypeAheadBufferBeepsUnlessTheFlagSaysNot) {
    for (int i = 0; i < TYPE_AHEAD_SIZE; ++i) key_down(*m, 0x29);
    EXPECT_TRUE(host.beeps.empty());
    key_down(*m, 0x29);
    ASSERT_EQ(host.beeps.size(), 1u);
    EXPECT_EQ(host.beeps[0], "on 1229");
    tick(*m, BIOS_FULL_BEEP_NS + 20'000'000);
    ASSERT_EQ(host.beeps.size(), 2u);
    EXPECT_EQ(host.beeps[1], "off");
    pc::pokeb(SEG_BIOS_DATA, BIOS_FLAG, BIOS_FLAG_NO_FULL_BEEP);
    key_down(*m, 0x29);
    EXPECT_EQ(host.beeps.size(), 2u);
}

uint64_t sense_once() {
    pc::Regs r{};
    r.ah = BIOS_KEY_SENSE;
    pc::int86(INT_BIOS, r);
    return current_machine().quiet_senses;
}

// A key sense is quiet when nothing was drawn since the sense before: text,
// the shown page's planes, the palette, the modes. Writes that change nothing
// and work on the page not shown are not drawing.
TEST_F(MachineTest, KeySenseIsQuietOnlyWithNothingDrawnSinceTheLastOne) {
    pc::outp(PORT_MODE_FF2, 0x01); // analog palette
    pc::outp(PORT_PALETTE_INDEX, 3);
    pc::outp(PORT_PALETTE_GREEN, 5);
    pc::pokeb(SEG_PLANE_RED, 10, 0x0F);
    const struct {
        const char* what;
        std::function<void()> act;
        bool drawn;
    } cases[] = {
        {"nothing", [] {}, false},
        {"a character", [] { pc::putchar('A'); }, true},
        {"a cursor move", [] { pc::printf("\x1b[5;5H"); }, false},
        {"a plane byte", [] { pc::pokeb(SEG_PLANE_BLUE, 0, 0x80); }, true},
        {"the same plane byte", [] { pc::pokeb(SEG_PLANE_RED, 10, 0x0F); }, false},
        {"a byte of the hidden page",
         [] {
             pc::outp(PORT_ACCESS_PAGE, 1);
             pc::pokeb(SEG_PLANE_BLUE, 0, 0xFF);
             pc::outp(PORT_ACCESS_PAGE, 0);
         },
         false},
        {"a palette entry", [] { pc::outp(PORT_PALETTE_GREEN, 9); }, true},
        {"the same palette entry", [] { pc::outp(PORT_PALETTE_GREEN, 9); }, false},
        {"the palette index alone", [] { pc::outp(PORT_PALETTE_INDEX, 4); }, false},
        {"the page shown", [] { pc::outp(PORT_DISPLAY_PAGE, 1); }, true},
        {"graphics on",
         [] {
             pc::Regs r{};
             r.ah = BIOS_GRAPH_ON;
             pc::int86(INT_BIOS, r);
         },
         true},
        {"graphics on again",
         [] {
             pc::Regs r{};
             r.ah = BIOS_GRAPH_ON;
             pc::int86(INT_BIOS, r);
         },
         false},
        {"a clock read", [] { pc::time(); }, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        sense_once();
        k.act();
        const uint64_t before = m->quiet_senses;
        EXPECT_EQ(sense_once() == before, k.drawn);
    }
}

// Watching quiet senses wakes the host right after the first one.
TEST_F(MachineTest, WatchedQuietSenseWakesTheHost) {
    struct Waker : Recorder {
        uint64_t woken_at = 0;
        WakeSet due = 0;
        void wake(Machine& mm, WakeSet d) override {
            woken_at = mm.now;
            due = d;
        }
    } waker;
    m->host = &waker;
    sense_once();
    m->watch_quiet_sense = wake_bit(0);
    pc::putchar('A');
    sense_once(); // not quiet: the character was drawn
    pc::time();
    EXPECT_EQ(waker.woken_at, 0u);
    sense_once();
    const uint64_t quiet_at = m->now;
    pc::time();
    EXPECT_EQ(waker.woken_at, quiet_at + COST_CLOCK_READ);
    EXPECT_EQ(waker.due, wake_bit(0));
}

} // namespace
