// The PC-9801 as the program sees it: I/O ports, memory segments and BIOS
// locations, named as the hardware manuals name them. One table, shared by
// the emulated machine and the program.
#pragma once
#include <cstdint>

namespace pc98 {

// I/O ports
// 8255 port C bit set/reset; 06h buzzer on, 07h off
constexpr uint16_t PORT_SYSTEM_PORT_C_SET = 0x37;
constexpr uint16_t PORT_SYSTEM_PORT_B = 0x42; // read: bit 5 clear on 2.4576 MHz timer machines
constexpr uint16_t PORT_IO_WAIT = 0x5F;       // any write: about 0.6 us of bus wait
constexpr uint16_t PORT_GDC_STATUS = 0x60;    // master GDC status; bit 5 = vertical retrace
constexpr uint16_t PORT_MODE_FF2 = 0x6A;      // mode flip-flop 2; 00h 8 colours, 01h 16 colours
constexpr uint16_t GRCG_MODE = 0x7C;          // graphic charger mode register
constexpr uint16_t GRCG_TILE = 0x7E;          // tile registers, written blue, red, green, intensity
constexpr uint16_t PORT_DISPLAY_PAGE = 0xA4;  // graphics page shown
constexpr uint16_t PORT_ACCESS_PAGE = 0xA6;   // graphics page the CPU reads and writes
constexpr uint16_t PORT_PALETTE_INDEX = 0xA8; // analog: palette number; digital: colours 3 and 7
constexpr uint16_t PORT_PALETTE_GREEN = 0xAA; // analog: green; digital: colours 1 and 5
constexpr uint16_t PORT_PALETTE_RED = 0xAC;   // analog: red; digital: colours 2 and 6
constexpr uint16_t PORT_PALETTE_BLUE = 0xAE;  // analog: blue; digital: colours 0 and 4
constexpr uint16_t PORT_BEEPER_COUNTER = 0x3FDB; // 8253 counter 1, low byte then high byte

// Values written to those ports
constexpr uint8_t BUZZER_ON = 0x06;
constexpr uint8_t BUZZER_OFF = 0x07;
constexpr uint8_t SYSTEM_B_TIMER_8MHZ = 0x20; // bit 5 of port 42h: 1.9968 MHz timer clock
constexpr uint8_t GDC_STATUS_VSYNC = 0x20;
constexpr uint8_t MODE_FF2_8_COLOURS = 0x00;
constexpr uint8_t MODE_FF2_16_COLOURS = 0x01;
constexpr uint8_t GRCG_OFF = 0x00;
constexpr uint8_t GRCG_TDW = 0x80; // tile write; reads compare the planes with the tiles
constexpr uint8_t GRCG_RMW = 0xC0; // read-modify-write; written bits take the tiles

// Memory segments of the graphics planes (32 KiB each)
constexpr uint16_t SEG_PLANE_BLUE = 0xA800;
constexpr uint16_t SEG_PLANE_RED = 0xB000;
constexpr uint16_t SEG_PLANE_GREEN = 0xB800;
constexpr uint16_t SEG_PLANE_INTENSITY = 0xE000;
constexpr uint16_t PLANE_VISIBLE_BYTES = 32000; // 80 bytes a row, 400 rows

// BIOS data area
constexpr uint16_t SEG_BIOS_DATA = 0x0000;
constexpr uint16_t BIOS_FLAG = 0x0500;      // bit 5: no beep when the type-ahead buffer is full
constexpr uint16_t BIOS_KEY_STATE = 0x052A; // 16 key-group state bytes
constexpr uint8_t BIOS_FLAG_NO_FULL_BEEP = 0x20;

// Software interrupts and their functions
constexpr uint8_t INT_BIOS = 0x18;
constexpr uint8_t BIOS_KEY_INIT = 0x03;
constexpr uint8_t BIOS_KEY_SENSE = 0x04;
constexpr uint8_t BIOS_GRAPH_ON = 0x40;
constexpr uint8_t BIOS_GRAPH_OFF = 0x41;
constexpr uint8_t BIOS_GRAPH_AREA = 0x42; // CH = C0h: 640 x 400, colour, all lines
constexpr uint8_t INT_DOS = 0x21;
constexpr uint8_t DOS_FLUSH_KEYBOARD = 0x0C;

} // namespace pc98
