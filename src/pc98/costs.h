// What each platform call costs on the virtual clock, in nanoseconds. The
// figures are near a 10 MHz V30 PC-9801 of the era (one bus cycle is about
// 0.4 us, a BIOS call some hundred instructions, a DOS call a few hundred
// more), so a program that busy-polls sees time pass as it did there.
//
// Pure polls. When the program reads a port again with no other platform call
// between and gets the answer the read before gave, the clock runs straight
// on to the last read before that answer can change: for the GDC status the
// end or the start of the retrace, and never past the next frame start or
// the host's next wake-up. So frames, wake-ups, key events, the record and
// the sound fall on the same virtual times as with every read made, and a
// frame wait costs a handful of reads instead of 17 700. What a program
// could tell apart: it makes fewer reads. One that counted them would count
// fewer, and one that read a fixed number of times before going on would go
// on later, as if all its reads had seen the same answer. A retrace wait
// reads until the bit changes and cannot tell. MachineConfig::skip_pure_polls
// turns it off.
#pragma once
#include <cstdint>

namespace pc98 {

// Video timing: 24.83 kHz lines, 440 lines a frame (56.42 Hz), 8 of them
// vertical sync at the start of the frame.
constexpr uint64_t LINE_RATE_HZ = 24830;
constexpr uint64_t LINES_PER_FRAME = 440;
constexpr uint64_t VSYNC_LINES = 8;
constexpr uint64_t VSYNC_NS = VSYNC_LINES * 1'000'000'000 / LINE_RATE_HZ;
// A frame lasts 440 lines of 1/24830 s: 17 720 499.39... ns. The machine
// counts frame starts on that fraction without drift (frame_start_ns), so a
// frame is 17 720 499 or 17 720 500 ns long; none is longer than this.
constexpr uint64_t FRAME_NS_MAX =
    (LINES_PER_FRAME * 1'000'000'000 + LINE_RATE_HZ - 1) / LINE_RATE_HZ;

constexpr uint64_t COST_PORT_IO = 1'000;       // IN or OUT with the loop around it
constexpr uint64_t COST_IO_WAIT = 600;         // OUT 5Fh
constexpr uint64_t COST_MEMORY_BYTE = 400;     // far byte access through ES
constexpr uint64_t COST_MEMORY_WORD = 500;     // far word access
constexpr uint64_t COST_KEY_SENSE = 20'000;    // INT 18h AH=04h
constexpr uint64_t COST_KEY_INIT = 200'000;    // INT 18h AH=03h
constexpr uint64_t COST_CRT_BIOS = 100'000;    // INT 18h AH=40h..42h
constexpr uint64_t COST_DOS_CALL = 150'000;    // INT 21h without disk work
constexpr uint64_t COST_FILE_OPEN = 8'000'000; // directory search and FCB set-up
constexpr uint64_t COST_FILE_CLOSE = 1'000'000;
constexpr uint64_t COST_FILE_READ_CALL = 2'000'000; // INT 21h 3Fh, per call
constexpr uint64_t COST_FILE_READ_BYTE = 1'500;     // ... and per byte read
constexpr uint64_t COST_STREAM_BYTE = 4'000;        // fgetc through the stream buffer
constexpr uint64_t COST_STREAM_POS = 20'000;        // fgetpos / fsetpos
constexpr uint64_t COST_CONSOLE_BYTE = 40'000;      // one byte through the DOS console
constexpr uint64_t COST_FORMAT = 100'000;           // printf's formatting, per call
constexpr uint64_t COST_CLOCK_READ = 150'000;       // time(): INT 21h 2Ch and arithmetic
constexpr uint64_t COST_RAND = 10'000;
// getenv compares the block a byte at a time in the program's own code: an
// empty block (the default) costs nothing.
constexpr uint64_t COST_ENV_BYTE = COST_MEMORY_BYTE;
constexpr uint64_t COST_ERROR_OUTPUT = 1'000'000;

// The BIOS's own short beep when the type-ahead buffer is full.
constexpr uint64_t BIOS_FULL_BEEP_NS = 50'000'000;

// Timer counter clocks of the two machine classes.
constexpr double TIMER_HZ_10MHZ_CLASS = 2'457'600.0;
constexpr double TIMER_HZ_8MHZ_CLASS = 1'996'800.0;

} // namespace pc98
