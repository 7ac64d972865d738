// The machine's other services through the platform API: the beeper, rand,
// the time of day, exit and standard output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine_test.h"
#include "platform.h"

namespace {

using namespace machine_test;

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

// Formats are converted once and kept by their address: a buffer printed
// again with other text in it, with or without a conversion, is its text.
TEST_F(MachineTest, StandardOutputOfABufferUsedAgainIsWhatItHoldsNow) {
    char format[32];
    const char* texts[] = {"\x1b[1;1Hあい", "\x1b[1;1H%dう", "\x1b[1;1Hえ%%", "\x1b[1;1Hあい"};
    const char* shown[] = {"あい", "7う", "え%", "あい"};
    for (int i = 0; i < 4; ++i) {
        std::strcpy(format, texts[i]);
        console_reset(m->console);
        pc::printf(format, 7);
        EXPECT_EQ(console_row_utf8(m->console, 0), shown[i]) << i;
    }
}

// Past the stack buffers: a format of 600 UTF-8 bytes, 1108 bytes out.
TEST_F(MachineTest, StandardOutputOfLongTextArrivesWhole) {
    std::string format = "\x1b[1;1H";
    for (int i = 0; i < 200; ++i) format += "あ";
    format += "%sえ";
    EXPECT_EQ(pc::printf(format.c_str(), std::string(700, '-').c_str()), 1108);
    EXPECT_EQ(m->console.cells[0][0].code, 0x82A0);
    EXPECT_EQ(m->console.cells[4][78].code, 0x82A0);
    EXPECT_EQ(m->console.cells[13][59].code, '-');
    EXPECT_EQ(m->console.cells[13][60].code, 0x82A6);
}

} // namespace
