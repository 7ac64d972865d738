// The display through the platform API: graphics planes, the graphic
// charger, the palette and the frame clock.
#include <array>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine_test.h"
#include "platform.h"

namespace {

using namespace machine_test;

void tiles(uint8_t blue, uint8_t red, uint8_t green, uint8_t intensity) {
    for (uint8_t t : {blue, red, green, intensity}) pc::outp(GRCG_TILE, t);
}

constexpr uint16_t SEGS[4] = {SEG_PLANE_BLUE, SEG_PLANE_RED, SEG_PLANE_GREEN, SEG_PLANE_INTENSITY};

TEST_F(MachineTest, PlanesAreSeparateWindowsAndPagesAreSeparatePlanes) {
    for (int p = 0; p < 4; ++p) pc::pokeb(SEGS[p], 100, static_cast<uint8_t>(0x10 + p));
    for (int p = 0; p < 4; ++p) EXPECT_EQ(plane(p, 100), 0x10 + p);
    pc::outp(PORT_ACCESS_PAGE, 1);
    EXPECT_EQ(pc::peekb(SEG_PLANE_RED, 100), 0);
    pc::pokew(SEG_PLANE_RED, 100, 0xBEEF);
    EXPECT_EQ(m->gfx.planes[1][1][100], 0xEF); // low byte at the lower address
    EXPECT_EQ(m->gfx.planes[1][1][101], 0xBE);
    pc::outp(PORT_ACCESS_PAGE, 0);
    EXPECT_EQ(pc::peekw(SEG_PLANE_RED, 100), 0x0011);
}

TEST_F(MachineTest, ChargerTileWriteIgnoresDataAndFillsEveryEnabledPlane) {
    for (int p = 0; p < 4; ++p) pc::pokeb(SEGS[p], 7, 0x5A);
    pc::outp(GRCG_MODE, GRCG_TDW | 0x04); // green plane disabled
    tiles(0xFF, 0x00, 0x0F, 0xF0);
    pc::pokeb(SEG_PLANE_BLUE, 7, 0x00);
    pc::outp(GRCG_MODE, GRCG_OFF);
    EXPECT_EQ(plane(0, 7), 0xFF);
    EXPECT_EQ(plane(1, 7), 0x00);
    EXPECT_EQ(plane(2, 7), 0x5A);
    EXPECT_EQ(plane(3, 7), 0xF0);
}

TEST_F(MachineTest, ChargerReadModifyWriteChangesOnlyTheWrittenBits) {
    for (int p = 0; p < 4; ++p) pc::pokeb(SEGS[p], 0, 0xAA);
    pc::outp(GRCG_MODE, GRCG_RMW);
    tiles(0xFF, 0x00, 0xFF, 0x00);
    pc::pokew(SEG_PLANE_BLUE, 0, 0x0F40); // bytes 40 0F
    pc::outp(GRCG_MODE, GRCG_OFF);
    EXPECT_EQ(plane(0, 0), 0xEA);
    EXPECT_EQ(plane(1, 0), 0xAA & ~0x40);
    EXPECT_EQ(plane(0, 1), 0x0F);
    EXPECT_EQ(plane(3, 1), 0x00);
}

TEST_F(MachineTest, ChargerCompareReadFindsPixelsOfTheTileColour) {
    // Pixel 0 colour 5 (blue + green), pixel 1 colour 1, the rest colour 0.
    pc::pokeb(SEG_PLANE_BLUE, 3, 0xC0);
    pc::pokeb(SEG_PLANE_GREEN, 3, 0x80);
    pc::outp(GRCG_MODE, GRCG_TDW);
    tiles(0xFF, 0x00, 0xFF, 0x00);
    EXPECT_EQ(pc::peekb(SEG_PLANE_BLUE, 3), 0x80);
    pc::outp(GRCG_MODE, GRCG_TDW | 0x04); // green ignored: colours 1 and 5 both match
    EXPECT_EQ(pc::peekb(SEG_PLANE_BLUE, 3), 0xC0);
    pc::outp(GRCG_MODE, GRCG_RMW); // read-modify-write mode reads plainly
    EXPECT_EQ(pc::peekb(SEG_PLANE_GREEN, 3), 0x80);
}

// A word read is its two byte reads, low first: in memory, in a plane, over
// a plane's end, at the segment's end, and as the charger's compare reads.
TEST_F(MachineTest, WordReadsAreTheirTwoByteReads) {
    for (uint32_t i = 0; i < PLANE_BYTES; ++i)
        for (int p = 0; p < 4; ++p) m->gfx.planes[0][p][i] = static_cast<uint8_t>(i * 5 + p);
    for (uint32_t i = 0; i < MEMORY_BYTES; ++i) m->memory[i] = static_cast<uint8_t>(i * 3);
    const std::pair<uint16_t, uint16_t> at[] = {
        {0x1000, 0x10},          {0x1000, 0xFFFF},          {SEG_PLANE_RED, 0x10},
        {SEG_PLANE_RED, 0x7FFF}, {SEG_PLANE_GREEN, 0x7FFF}, {0xA000, 0x7FFF}};
    for (uint8_t mode : {GRCG_OFF, GRCG_TDW, GRCG_RMW}) {
        pc::outp(GRCG_MODE, mode);
        tiles(0x05, 0x0A, 0x0F, 0x14);
        for (auto [seg, off] : at) {
            const uint16_t lo = pc::peekb(seg, off);
            const uint16_t hi = pc::peekb(seg, static_cast<uint16_t>(off + 1));
            EXPECT_EQ(pc::peekw(seg, off), hi << 8 | lo) << std::hex << seg << ":" << off;
        }
    }
}

TEST_F(MachineTest, PalettePortsAreAnalogOrDigitalByTheModeFlipFlop) {
    pc::outp(PORT_PALETTE_BLUE, 0x40); // digital at power-on
    EXPECT_EQ(m->gfx.digital[3], 0x40);
    pc::outp(PORT_MODE_FF2, MODE_FF2_16_COLOURS);
    pc::outp(PORT_PALETTE_INDEX, 0x1C); // only 4 bits of the number
    pc::outp(PORT_PALETTE_GREEN, 0x12);
    pc::outp(PORT_PALETTE_RED, 0x03);
    pc::outp(PORT_PALETTE_BLUE, 0x0F);
    EXPECT_EQ(m->gfx.analog_palette[12].g, 2);
    EXPECT_EQ(m->gfx.analog_palette[12].r, 3);
    EXPECT_EQ(m->gfx.analog_palette[12].b, 15);
    EXPECT_EQ(m->gfx.digital[3], 0x40);
    pc::outp(PORT_MODE_FF2, 0x41); // another flip-flop: the colour mode stays
    EXPECT_TRUE(m->gfx.analog);
    pc::outp(PORT_MODE_FF2, MODE_FF2_8_COLOURS);
    EXPECT_FALSE(m->gfx.analog);
}

TEST_F(MachineTest, RetraceBitFollowsTheFrameClock) {
    uint64_t frame = frame_start_ns(1);
    EXPECT_EQ(frame, 17720499u);
    EXPECT_EQ(frame_start_ns(24830), 440'000'000'000u); // 24830 frames: 440 s exactly
    EXPECT_TRUE(pc::inp(PORT_GDC_STATUS) & GDC_STATUS_VSYNC);
    tick(*m, 400'000);
    EXPECT_FALSE(pc::inp(PORT_GDC_STATUS) & GDC_STATUS_VSYNC);
    tick(*m, frame - m->now);
    EXPECT_EQ(host.frames, 1u);
    EXPECT_TRUE(pc::inp(PORT_GDC_STATUS) & GDC_STATUS_VSYNC);
    // 56.42 Hz over a virtual minute, without drift.
    while (m->now < 60'000'000'000u) tick(*m, 1'000'000);
    EXPECT_EQ(host.frames, 3385u);
}

// Frames of 17 720 499.39 ns on average, each of whole nanoseconds: the
// longest is FRAME_NS_MAX, the others a nanosecond shorter.
TEST(FrameClock, NoFrameIsLongerThanTheLongestFrame) {
    EXPECT_EQ(FRAME_NS_MAX, 17'720'500u);
    uint64_t longest = 0, shortest = UINT64_MAX;
    for (uint64_t f = 0; f < 24830; ++f) {
        const uint64_t ns = frame_start_ns(f + 1) - frame_start_ns(f);
        longest = std::max(longest, ns);
        shortest = std::min(shortest, ns);
    }
    EXPECT_EQ(longest, FRAME_NS_MAX);
    EXPECT_EQ(shortest, FRAME_NS_MAX - 1);
}

// A retrace wait, as the program writes it, against a host that acts on
// every frame and whose two clients wake each at its own pace; everything
// either sees goes in a log. The clock's fast-forward over pure polls must
// leave the log, the trace and the clock as they are when every read is made.
struct PollRun {
    std::vector<std::string> log;
    uint64_t reads = 0;
    uint64_t end_ns = 0;
};

using WakeSteps = std::array<uint64_t, 2>; // two slots; UINT64_MAX: never

PollRun run_retrace_waits(bool skip, WakeSteps steps) {
    struct Watcher : HostLink {
        PollRun& run;
        WakeSteps step;
        Watcher(PollRun& r, WakeSteps s) : run(r), step(s) {}
        uint64_t off_at_frame = UINT64_MAX;
        void frame(Machine& m) override {
            note(m, "frame");
            if (m.frames >= off_at_frame) throw SwitchedOff{0};
        }
        void wake(Machine& m, WakeSet due) override {
            note(m, ("wake " + std::to_string(due)).c_str());
            for (int c = 0; c < 2; ++c)
                if (due & wake_bit(WakeSlot(c))) set_wake(m, WakeSlot(c), m.now + step[c]);
            key_down(m, 0x1C); // the host's own doing between two reads
        }
        void beeper(Machine& m, uint64_t ns, bool on, uint16_t) override {
            run.log.push_back(std::to_string(ns) + (on ? " beep on" : " beep off") + " " +
                              std::to_string(m.frames));
        }
        void note(const Machine& m, const char* what) {
            run.log.push_back(std::to_string(m.now) + " " + what + " " + std::to_string(m.frames));
        }
    };
    PollRun run;
    MachineConfig config;
    config.skip_pure_polls = skip;
    Machine m(config);
    Watcher host(run, steps);
    m.host = &host;
    for (int c = 0; c < 2; ++c) set_wake(m, WakeSlot(c), steps[c]);
    m.trace = [&run](uint64_t ns, std::string_view event) {
        run.log.push_back(std::to_string(ns) + " trace " + std::string(event));
    };
    PoweredOn on(m);
    auto read = [&run] {
        ++run.reads;
        return (pc::inp(PORT_GDC_STATUS) & GDC_STATUS_VSYNC) != 0;
    };
    for (int i = 0; i < 40; ++i) {
        pc::outp(PORT_SYSTEM_PORT_C_SET, i % 2 ? BUZZER_OFF : BUZZER_ON);
        while (read()) {
        }
        run.log.push_back(std::to_string(m.now) + " retrace over");
        while (!read()) {
        }
        run.log.push_back(std::to_string(m.now) + " retrace");
        // Reads with other calls between are no pure poll: each one counts.
        for (int k = 0; k < 5 + i % 3; ++k) {
            if (k % 2) {
                pc::rand();
            } else {
                pc::Regs r{};
                r.ah = BIOS_KEY_SENSE;
                pc::int86(INT_BIOS, r);
            }
            run.log.push_back(std::to_string(m.now) + " read " + std::to_string(read()));
        }
    }
    // A port whose answer never changes, read until the host switches off.
    host.off_at_frame = m.frames + 3;
    try {
        for (;;) pc::inp(PORT_SYSTEM_PORT_B);
    } catch (const SwitchedOff&) {
    }
    run.end_ns = m.now;
    return run;
}

TEST(PurePoll, FastForwardIsExactAcrossRetraceEdgesFramesAndWakeUps) {
    constexpr uint64_t NEVER = UINT64_MAX;
    // No wake-ups; a few per frame; several within one retrace; on a read's
    // own time; once a frame; two clients, apart and together.
    const WakeSteps cases[] = {
        {NEVER, NEVER},    {1'234'567, NEVER},   {99'991, NEVER},
        {250'000, NEVER},  {17'720'499, NEVER},  {NEVER, 1'234'567},
        {99'991, 250'000}, {1'234'567, 617'283}, {17'720'499, 3'000'001},
    };
    for (const WakeSteps& steps : cases) {
        SCOPED_TRACE("wake steps " + std::to_string(steps[0]) + " " + std::to_string(steps[1]));
        PollRun every = run_retrace_waits(false, steps);
        PollRun skipped = run_retrace_waits(true, steps);
        EXPECT_EQ(skipped.log, every.log);
        EXPECT_EQ(skipped.end_ns, every.end_ns);
        EXPECT_GT(every.end_ns, 39 * frame_start_ns(1));
        // The whole point: a retrace wait is a handful of reads, not thousands.
        EXPECT_LT(skipped.reads * 20, every.reads);
    }
}

constexpr WakeSlot PACE_SLOT = 1; // any slot will do

// Fills as the program makes them, each as one fill_words or as a pokew a
// word, against a host that looks at every frame and at wake-ups of its
// own pace: at each it logs the clock, whether the picture moved since its
// last look, and a digest of both pages. The bulk fill must leave the log,
// the clock, the planes and memory as the word-by-word one does.
struct FillRun {
    std::vector<std::string> log;
    uint64_t end_ns = 0;
    std::string planes, memory;
};

FillRun run_fills(bool bulk, uint64_t wake_step) {
    struct Watcher : HostLink {
        FillRun& run;
        uint64_t step;
        uint64_t seen = 0;
        Watcher(FillRun& r, uint64_t s) : run(r), step(s) {}
        void frame(Machine& m) override { note(m, "frame"); }
        void wake(Machine& m, WakeSet) override {
            note(m, "wake");
            set_wake(m, PACE_SLOT, m.now + step);
        }
        void note(Machine& m, const char* what) {
            uint64_t h = 1469598103934665603ull;
            for (const auto& page : m.gfx.planes)
                for (const auto& plane : page)
                    for (uint8_t b : plane) h = (h ^ b) * 1099511628211ull;
            run.log.push_back(std::to_string(m.now) + " " + what +
                              (m.visible_changes != seen ? " moved " : " still ") +
                              std::to_string(h));
            seen = m.visible_changes;
        }
    };
    struct Fill {
        uint8_t mode;
        std::array<uint8_t, 4> tiles;
        uint8_t page;
        uint16_t seg, off, value, count;
    };
    const Fill fills[] = {
        {GRCG_TDW, {0x12, 0x34, 0x56, 0x78}, 0, SEG_PLANE_BLUE, 0, 0, 16000},
        {GRCG_TDW, {0, 0, 0, 0}, 0, SEG_PLANE_BLUE, 0, 0, 16000},           // the clear
        {GRCG_TDW, {0, 0, 0, 0}, 0, SEG_PLANE_BLUE, 0, 0, 16000},           // ... changing nothing
        {GRCG_RMW, {0xFF, 0, 0xFF, 0}, 0, SEG_PLANE_BLUE, 162, 0xFFFF, 37}, // a box's row
        {GRCG_RMW, {0xFF, 0x0F, 0xF0, 0xFF}, 0, SEG_PLANE_RED, 3, 0x0FF0, 9000}, // odd bits, odd
                                                                                 // start
        {GRCG_TDW | 0x04,
         {0xAA, 0x55, 0xFF, 0},
         1,
         SEG_PLANE_GREEN,
         0,
         0,
         16000},                                                    // a plane left out, unseen page
        {GRCG_OFF, {}, 0, SEG_PLANE_INTENSITY, 0x7FF0, 0x1234, 20}, // out of the plane into memory
        {GRCG_OFF, {}, 0, SEG_PLANE_BLUE, 0x7FF7, 0xBEEF, 8},       // a word across two planes
        {GRCG_OFF, {}, 0, 0x2000, 0xFFF1, 0x5A5A, 30},              // round the segment's end
        {GRCG_OFF, {}, 0, SEG_PLANE_BLUE, 0, 0x00FF, 16000},
    };
    FillRun run;
    Machine m;
    Watcher host(run, wake_step);
    m.host = &host;
    set_wake(m, PACE_SLOT, wake_step);
    PoweredOn on(m);
    for (int round = 0; round < 2; ++round)
        for (const Fill& f : fills) {
            pc::outp(PORT_ACCESS_PAGE, f.page);
            pc::outp(GRCG_MODE, f.mode);
            for (uint8_t t : f.tiles) pc::outp(GRCG_TILE, t);
            if (bulk) {
                pc::fill_words(f.seg, f.off, f.value, f.count);
            } else {
                uint16_t off = f.off;
                for (uint16_t n = 0; n < f.count; ++n, off = static_cast<uint16_t>(off + 2))
                    pc::pokew(f.seg, off, f.value);
            }
            pc::outp(GRCG_MODE, GRCG_OFF);
        }
    run.end_ns = m.now;
    for (const auto& page : m.gfx.planes)
        for (const auto& plane : page) run.planes.append(plane.begin(), plane.end());
    run.memory.assign(m.memory.get(), m.memory.get() + MEMORY_BYTES);
    return run;
}

TEST(BulkFill, ChargesAndServesAsAWordWriteEach) {
    for (uint64_t step : {UINT64_MAX, uint64_t{1'000'000}, uint64_t{77'777}}) {
        SCOPED_TRACE("wake step " + std::to_string(step));
        const FillRun each = run_fills(false, step);
        const FillRun bulk = run_fills(true, step);
        EXPECT_EQ(bulk.log, each.log);
        EXPECT_EQ(bulk.end_ns, each.end_ns);
        EXPECT_TRUE(bulk.planes == each.planes);
        EXPECT_TRUE(bulk.memory == each.memory);
        EXPECT_GT(each.log.size(), 3u);
    }
}

// Each slot keeps its own wake-up: the host is woken at the earliest and
// told which came; a spent one stays spent, and a part that sets its next
// from a frame leaves the other's as it stands. Any slot will do.
TEST_F(MachineTest, EachClientWakesAtItsOwnTime) {
    constexpr uint64_t MS = 1'000'000;
    struct Clients : Recorder {
        std::vector<std::pair<uint64_t, WakeSet>> woken;
        void frame(Machine& mm) override { set_wake(mm, 3, mm.now + 3 * MS); }
        void wake(Machine& mm, WakeSet due) override {
            woken.emplace_back(mm.now / MS, due);
            if (due & wake_bit(0)) set_wake(mm, 0, mm.now + 3 * MS);
        }
    } clients;
    m->host = &clients;
    set_wake(*m, 0, 3 * MS);
    for (int i = 0; i < 45; ++i) tick(*m, MS); // frames begin at 17.7 and 35.4 ms
    std::vector<std::pair<uint64_t, WakeSet>> want;
    for (uint64_t ms = 3; ms <= 45; ms += 3)
        want.emplace_back(ms, wake_bit(0) | (ms == 21 || ms == 39 ? wake_bit(3) : 0));
    EXPECT_EQ(clients.woken, want);
    EXPECT_EQ(m->next_wake, 48 * MS);
}

} // namespace
