// The emulated machine through the platform API, on a fresh machine per case.
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "pc98/machine.h"
#include "platform.h"

namespace {

using namespace pc98;

struct Recorder : HostLink {
    std::vector<std::string> beeps;
    std::vector<std::string> errors;
    uint64_t frames = 0;
    void frame(Machine&) override { ++frames; }
    void beeper(Machine&, uint64_t, bool on, uint16_t divisor) override {
        beeps.push_back(on ? "on " + std::to_string(divisor) : "off");
    }
    void error_output(std::string_view text) override { errors.emplace_back(text); }
};

class MachineTest : public ::testing::Test {
  protected:
    MachineConfig config;
    std::unique_ptr<Machine> m;
    std::optional<PoweredOn> powered;
    Recorder host;
    std::filesystem::path dir;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("zoq-machine-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        boot();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void boot() {
        powered.reset();
        m = std::make_unique<Machine>(config);
        m->host = &host;
        powered.emplace(*m);
    }
    std::string file(const std::string& name, const std::string& bytes) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    uint8_t plane(int p, uint16_t off) { return m->gfx.planes[m->gfx.access_page][p][off]; }
};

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
    EXPECT_EQ(FRAME_NS, frame + 1);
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

// A retrace wait, as the program writes it, against a host that acts on
// every frame and whose two clients wake each at its own pace; everything
// either sees goes in a log. The clock's fast-forward over pure polls must
// leave the log, the trace and the clock as they are when every read is made.
struct PollRun {
    std::vector<std::string> log;
    uint64_t reads = 0;
    uint64_t end_ns = 0;
};

using WakeSteps = std::array<uint64_t, WAKE_CLIENTS>; // UINT64_MAX: never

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
            for (int c = 0; c < WAKE_CLIENTS; ++c)
                if (due & wake_bit(WakeClient(c))) set_wake(m, WakeClient(c), m.now + step[c]);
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
    for (int c = 0; c < WAKE_CLIENTS; ++c) set_wake(m, WakeClient(c), steps[c]);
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

// Each client keeps its own wake-up: the host is woken at the earliest and
// told whose came; a spent one stays spent, and a client that sets its
// next from a frame leaves the other's as it stands.
TEST_F(MachineTest, EachClientWakesAtItsOwnTime) {
    constexpr uint64_t MS = 1'000'000;
    struct Clients : Recorder {
        std::vector<std::pair<uint64_t, WakeSet>> woken;
        void frame(Machine& mm) override { set_wake(mm, WAKE_PACER, mm.now + 3 * MS); }
        void wake(Machine& mm, WakeSet due) override {
            woken.emplace_back(mm.now / MS, due);
            if (due & wake_bit(WAKE_RUNNER)) set_wake(mm, WAKE_RUNNER, mm.now + 3 * MS);
        }
    } clients;
    m->host = &clients;
    set_wake(*m, WAKE_RUNNER, 3 * MS);
    for (int i = 0; i < 45; ++i) tick(*m, MS); // frames begin at 17.7 and 35.4 ms
    std::vector<std::pair<uint64_t, WakeSet>> want;
    for (uint64_t ms = 3; ms <= 45; ms += 3)
        want.emplace_back(ms, wake_bit(WAKE_RUNNER) |
                                  (ms == 21 || ms == 39 ? wake_bit(WAKE_PACER) : 0));
    EXPECT_EQ(clients.woken, want);
    EXPECT_EQ(m->next_wake, 48 * MS);
}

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

TEST_F(MachineTest, BeeperCounterTakesLowThenHighAndPort37SwitchesIt) {
    pc::outp(PORT_BEEPER_COUNTER, 0xC0);
    pc::outp(PORT_BEEPER_COUNTER, 0x03);
    EXPECT_EQ(m->beeper.divisor, 960);
    pc::outp(PORT_SYSTEM_PORT_C_SET, BUZZER_ON);
    pc::outp(PORT_BEEPER_COUNTER, 0xF0);
    pc::outp(PORT_BEEPER_COUNTER, 0x04);
    pc::outp(PORT_SYSTEM_PORT_C_SET, BUZZER_OFF);
    pc::outp(PORT_SYSTEM_PORT_C_SET, BUZZER_OFF);
    EXPECT_EQ(host.beeps, (std::vector<std::string>{"on 960", "on 1264", "off"}));
    EXPECT_EQ(pc::inp(PORT_SYSTEM_PORT_B) & SYSTEM_B_TIMER_8MHZ, 0);
    EXPECT_DOUBLE_EQ(beeper_clock_hz(*m), 2457600.0);
}

TEST_F(MachineTest, TextStreamsFollowDosTextMode) {
    std::string path = file("t.txt", "ab\r\nc\rd\x1A"
                                     "ef");
    pc::FILE* f = pc::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string got;
    for (int c; (c = pc::fgetc(f)) != EOF;) got += static_cast<char>(c);
    EXPECT_EQ(got, "ab\nc\rd");
    EXPECT_EQ(pc::fgetc(f), EOF);
    // The stream counts the bytes it hands out (what zoq-check goes by):
    // CR LF as one, none at the end, on across a move back.
    EXPECT_EQ(f->stream_bytes, 6u);
    pc::fpos_t start = 0;
    ASSERT_EQ(pc::fsetpos(f, &start), 0);
    char buf[8] = "zzzzzzz";
    EXPECT_EQ(pc::fgets(buf, 3, f), buf);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(pc::fgets(buf, 8, f), buf);
    EXPECT_STREQ(buf, "\n");
    pc::fpos_t mark;
    pc::fgetpos(f, &mark);
    EXPECT_EQ(pc::fgetc(f), 'c');
    pc::fsetpos(f, &mark);
    EXPECT_EQ(pc::fgetc(f), 'c');
    EXPECT_EQ(f->stream_bytes, 11u);
    pc::fclose(f);

    f = pc::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 2; ++i) pc::fgetc(f);
    EXPECT_EQ(pc::fgetc(f), '\r');
    pc::fclose(f);
}

TEST_F(MachineTest, FgetsAtTheEndLeavesTheBufferAlone) {
    pc::FILE* f = pc::fopen(file("e.txt", "x").c_str(), "r");
    char buf[4] = {'a', 'b', 'c', 0};
    EXPECT_EQ(pc::fgets(buf, 4, f), buf);
    EXPECT_EQ(pc::fgets(buf + 1, 3, f), nullptr);
    EXPECT_STREQ(buf, "x");
    pc::fclose(f);
}

TEST_F(MachineTest, HandleReadsLandInPlanesAndShareTheStreamPosition) {
    std::string path = file("p.pc", std::string("PC") + std::string(10, '\x11') + "\x22\x33");
    pc::FILE* f = pc::fopen(path.c_str(), "r");
    pc::fgetc(f);
    pc::fgetc(f);
    EXPECT_EQ(pc::dos_read(pc::fileno(f), SEG_PLANE_RED, 0x7FFE, 4), 4);
    EXPECT_EQ(m->gfx.planes[0][1][0x7FFE], 0x11);
    EXPECT_EQ(m->gfx.planes[0][1][0x7FFF], 0x11);
    EXPECT_EQ(m->gfx.planes[0][2][0], 0x11); // on into the next window, as linear memory does
    EXPECT_EQ(pc::dos_read(pc::fileno(f), SEG_PLANE_BLUE, 0, 100), 8);
    EXPECT_EQ(plane(0, 7), 0x33);
    EXPECT_EQ(pc::dos_read(pc::fileno(f), SEG_PLANE_BLUE, 0, 100), 0);
    EXPECT_EQ(f->stream_bytes, 2u) << "what the handle reads is not the stream's";
    pc::fclose(f);
    EXPECT_EQ(pc::dos_read(5, SEG_PLANE_BLUE, 0, 1), 0); // closed
}

TEST_F(MachineTest, OnlyRegularFilesOpenAndHandlesRunOut) {
    EXPECT_EQ(pc::fopen(dir.string().c_str(), "r"), nullptr);
    EXPECT_EQ(pc::fopen((dir / "missing").string().c_str(), "r"), nullptr);
    EXPECT_EQ(pc::fopen("", "r"), nullptr);
    std::string path = file("x", "x");
    EXPECT_EQ(pc::fopen(path.c_str(), "w"), nullptr);
    std::vector<int16_t> open;
    for (int i = 0; i < 40; ++i) {
        int16_t h = pc::dos_open(path.c_str());
        if (h < 0) break;
        open.push_back(h);
    }
    EXPECT_EQ(open.size(), static_cast<size_t>(DOS_MAX_HANDLES - DOS_FIRST_HANDLE));
    for (int16_t h : open) pc::dos_close(h);
    EXPECT_GE(pc::dos_open(path.c_str()), DOS_FIRST_HANDLE);
}

TEST_F(MachineTest, DataFilesAreFoundInTheDataFoldersByTheirNamesOnly) {
    for (const char* d : {"first", "second", "second/zoq2.pc"})
        std::filesystem::create_directories(dir / d);
    file("first/zoq.ep", "1");
    file("second/zoq.ep", "2");
    file("second/ZOQ1.PC", "3");
    file("second/other", "x");
    config.data_dirs = {(dir / "first").string(), "", (dir / "second").string()};
    config.data_names = {"zoq.ep", "zoq1.pc", "zoq2.pc", "zoq3.pc"};
    boot();
    struct Case {
        const char* name;
        int first_byte; // EOF: does not open
    } cases[] = {{"zoq.ep", '1'},  {"zoq1.pc", '3'}, {"zoq2.pc", EOF},
                 {"zoq3.pc", EOF}, {"zoq3.pc", EOF}, {"other", EOF}};
    for (const Case& c : cases) {
        pc::FILE* f = pc::fopen(c.name, "r");
        EXPECT_EQ(f ? pc::fgetc(f) : EOF, c.first_byte) << c.name;
        if (f) pc::fclose(f);
    }
    // Said once per file, naming every folder looked in; a folder is no file.
    ASSERT_EQ(host.errors.size(), 2u);
    EXPECT_EQ(host.errors[0], "zoq: data file zoq2.pc is missing (looked in the current folder, " +
                                  (dir / "first").string() + ", " + (dir / "second").string() +
                                  "); going on without it\n");
    EXPECT_NE(host.errors[1].find("data file zoq3.pc is missing"), std::string::npos);
    EXPECT_EQ(m->dos.failed_open, "other: No such file or directory");
}

// DOS found ZOQ1.PC when asked for zoq1.pc: names match without regard to
// the case of A-Z, part by part, and the exact name wins.
TEST_F(MachineTest, NamesMatchAsOnDosExactNameFirst) {
    std::filesystem::create_directories(dir / "Sub");
    file("UPPER.TXT", "u");
    file("exact.txt", "e");
    file("EXACT.TXT", "E");
    file("Sub/Inner.Txt", "i");
    file("\xC3\xA9.txt", "x"); // é: only A-Z fold, as on the machine
    std::filesystem::create_directories(dir / "folder");
    struct Case {
        const char* name;
        int first_byte;
        const char* why; // in failed_open when it does not open
    } cases[] = {
        {"upper.txt", 'u', ""},
        {"UPPER.TXT", 'u', ""},
        {"Upper.Txt", 'u', ""},
        {"exact.txt", 'e', ""},
        {"EXACT.TXT", 'E', ""},
        {"Exact.txt", 'E', ""},
        {"sub/inner.txt", 'i', ""},
        {"SUB/INNER.TXT", 'i', ""},
        {"\xC3\x89.txt", EOF, "No such file or directory"},
        {"UPPER.TXT/x", EOF, "Not a directory"},
        {"nothing.txt", EOF, "No such file or directory"},
        {"FOLDER", EOF, "Is a directory"},
    };
    for (const Case& c : cases) {
        m->dos.failed_open.clear();
        std::string path = (dir / c.name).string();
        pc::FILE* f = pc::fopen(path.c_str(), "r");
        EXPECT_EQ(f ? pc::fgetc(f) : EOF, c.first_byte) << c.name;
        if (f) pc::fclose(f);
        EXPECT_EQ(m->dos.failed_open, *c.why ? path + ": " + c.why : "") << c.name;
    }
}

TEST_F(MachineTest, Utf8TextFilesReachTheProgramAsShiftJis) {
    std::string path = file("q.txt", "\xEF\xBB\xBF"
                                     "A:1,\n@:日本?,1,0,ｱ,b,c;\n@:😀,1;\n");
    pc::FILE* f = pc::fopen(path.c_str(), "r");
    std::string got;
    for (int c; (c = pc::fgetc(f)) != EOF;) got += static_cast<char>(c);
    pc::fclose(f);
    EXPECT_EQ(got, "A:1,\n@:\x93\xFA\x96\x7B?,1,0,\xB1,b,c;\n@:\x81\xAC,1;\n");
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("q.txt:3:"), std::string::npos);
    pc::fclose(pc::fopen(path.c_str(), "r")); // warned once a run
    EXPECT_EQ(host.errors.size(), 1u);

    std::string sjis = file("s.txt", "@:\x93\xFA\x96\x7B,1;");
    f = pc::fopen(sjis.c_str(), "r");
    EXPECT_EQ(pc::fgetc(f), '@');
    pc::fgetc(f);
    EXPECT_EQ(pc::fgetc(f), 0x93);
    pc::fclose(f);
}

TEST_F(MachineTest, PortableRandRepeatsOnEveryHost) {
    pc::srand(1);
    EXPECT_EQ(pc::rand(), 16838);
    EXPECT_EQ(pc::rand(), 5758);
    EXPECT_EQ(pc::rand(), 10113);
    pc::srand(1);
    EXPECT_EQ(pc::rand(), 16838);
}

TEST_F(MachineTest, TimeOfDayStartsAtTheConfiguredSecond) {
    config.start_time_ns = 1000'000'000'000ull;
    boot();
    EXPECT_EQ(pc::time(), 1000u);
    tick(*m, 999'900'000);
    EXPECT_EQ(pc::time(), 1001u); // the clock read itself takes time
}

TEST_F(MachineTest, ExitThrowsTheStatus) {
    try {
        pc::exit(255);
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 255);
    }
}

TEST_F(MachineTest, StandardOutputSendsCrLfAndShiftJis) {
    pc::printf("ab\n%s", "\x83\x41");
    EXPECT_EQ(m->console.row, 1);
    EXPECT_EQ(m->console.cells[1][0].code, 0x8341);
    pc::printf("\x1b[1;1H－");
    EXPECT_EQ(m->console.cells[0][0].code, 0x817C);
}

} // namespace

namespace {

uint64_t sense_once() {
    pc::Regs r{};
    r.ah = BIOS_KEY_SENSE;
    pc::int86(INT_BIOS, r);
    return current_machine().quiet_senses;
}

} // namespace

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
    m->watch_quiet_sense = true;
    pc::putchar('A');
    sense_once(); // not quiet: the character was drawn
    pc::time();
    EXPECT_EQ(waker.woken_at, 0u);
    sense_once();
    const uint64_t quiet_at = m->now;
    pc::time();
    EXPECT_EQ(waker.woken_at, quiet_at + COST_CLOCK_READ);
    EXPECT_EQ(waker.due, wake_bit(WAKE_RUNNER));
}
