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

// Keyboard scan codes, which are key positions: scan code = 8 x key group +
// bit. While a key is down, bit (scan % 8) of its group's state byte at
// 052Ah + scan / 8 is set; INT 18h AH=04h senses group AL. Group by group:
constexpr uint8_t KEY_GROUPS = 16;
constexpr uint8_t SCAN_ESC = 0x00, SCAN_1 = 0x01, SCAN_2 = 0x02, SCAN_3 = 0x03, SCAN_4 = 0x04,
                  SCAN_5 = 0x05, SCAN_6 = 0x06, SCAN_7 = 0x07;
constexpr uint8_t SCAN_8 = 0x08, SCAN_9 = 0x09, SCAN_0 = 0x0A, SCAN_MINUS = 0x0B, SCAN_CARET = 0x0C,
                  SCAN_YEN = 0x0D, SCAN_BS = 0x0E, SCAN_TAB = 0x0F;
constexpr uint8_t SCAN_Q = 0x10, SCAN_W = 0x11, SCAN_E = 0x12, SCAN_R = 0x13, SCAN_T = 0x14,
                  SCAN_Y = 0x15, SCAN_U = 0x16, SCAN_I = 0x17;
constexpr uint8_t SCAN_O = 0x18, SCAN_P = 0x19, SCAN_AT = 0x1A, SCAN_LBRACKET = 0x1B,
                  SCAN_RETURN = 0x1C, SCAN_A = 0x1D, SCAN_S = 0x1E, SCAN_D = 0x1F;
constexpr uint8_t SCAN_F = 0x20, SCAN_G = 0x21, SCAN_H = 0x22, SCAN_J = 0x23, SCAN_K = 0x24,
                  SCAN_L = 0x25, SCAN_SEMICOLON = 0x26, SCAN_COLON = 0x27;
constexpr uint8_t SCAN_RBRACKET = 0x28, SCAN_Z = 0x29, SCAN_X = 0x2A, SCAN_C = 0x2B, SCAN_V = 0x2C,
                  SCAN_B = 0x2D, SCAN_N = 0x2E, SCAN_M = 0x2F;
constexpr uint8_t SCAN_COMMA = 0x30, SCAN_PERIOD = 0x31, SCAN_SLASH = 0x32, SCAN_RO = 0x33,
                  SCAN_SPACE = 0x34, SCAN_XFER = 0x35, SCAN_ROLLUP = 0x36, SCAN_ROLLDOWN = 0x37;
constexpr uint8_t SCAN_INS = 0x38, SCAN_DEL = 0x39, SCAN_UP = 0x3A, SCAN_LEFT = 0x3B,
                  SCAN_RIGHT = 0x3C, SCAN_DOWN = 0x3D, SCAN_HOME = 0x3E, SCAN_HELP = 0x3F;
constexpr uint8_t SCAN_KPMINUS = 0x40, SCAN_KPSLASH = 0x41, SCAN_KP7 = 0x42, SCAN_KP8 = 0x43,
                  SCAN_KP9 = 0x44, SCAN_KPSTAR = 0x45, SCAN_KP4 = 0x46, SCAN_KP5 = 0x47;
constexpr uint8_t SCAN_KP6 = 0x48, SCAN_KPPLUS = 0x49, SCAN_KP1 = 0x4A, SCAN_KP2 = 0x4B,
                  SCAN_KP3 = 0x4C, SCAN_KPEQUAL = 0x4D, SCAN_KP0 = 0x4E, SCAN_KPCOMMA = 0x4F;
constexpr uint8_t SCAN_KPPERIOD = 0x50, SCAN_NFER = 0x51, SCAN_VF1 = 0x52, SCAN_VF2 = 0x53,
                  SCAN_VF3 = 0x54, SCAN_VF4 = 0x55, SCAN_VF5 = 0x56; // group 11: none
constexpr uint8_t SCAN_STOP = 0x60, SCAN_COPY = 0x61, SCAN_F1 = 0x62, SCAN_F2 = 0x63,
                  SCAN_F3 = 0x64, SCAN_F4 = 0x65, SCAN_F5 = 0x66, SCAN_F6 = 0x67;
constexpr uint8_t SCAN_F7 = 0x68, SCAN_F8 = 0x69, SCAN_F9 = 0x6A, SCAN_F10 = 0x6B;
constexpr uint8_t SCAN_SHIFT = 0x70, SCAN_CAPS = 0x71, SCAN_KANA = 0x72, SCAN_GRPH = 0x73,
                  SCAN_CTRL = 0x74; // group 15: none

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
