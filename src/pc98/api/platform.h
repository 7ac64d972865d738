// The program's only door to the machine: the services a DOS C programmer
// on the PC-98 calls, typed with the machine's widths. A native build would
// implement this header with outp, far pointers and int86; the game must not
// care that here it is emulated.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "hardware.h"

namespace pc98 {
struct DosFile;
}

namespace pc {

using namespace pc98;

// I/O ports
void outp(uint16_t port, uint8_t value);
uint8_t inp(uint16_t port);

// Memory at segment:offset (graphics planes, BIOS data area)
uint8_t peekb(uint16_t seg, uint16_t off);
void pokeb(uint16_t seg, uint16_t off, uint8_t value);
uint16_t peekw(uint16_t seg, uint16_t off); // little-endian, as the CPU reads a word
void pokew(uint16_t seg, uint16_t off, uint16_t value);
// REP STOSW: `count` word writes of `value` from off on, 2 bytes apart, each
// charged and seen by the machine exactly as a pokew of its own.
void fill_words(uint16_t seg, uint16_t off, uint16_t value, uint16_t count);

// Software interrupts with the byte registers they use: INT 18h (keyboard
// and CRT BIOS) and INT 21h function 0Ch. Results come back in the same struct.
struct Regs {
    uint8_t ah, al, bh, bl, ch, cl, dh, dl;
};
void int86(uint8_t vector, Regs& regs);

// DOS handles (INT 21h 3Dh, 3Fh, 3Eh). A read lands at seg:off in machine
// memory, graphics planes included; it returns the count actually read.
int16_t dos_open(const char* name); // read only; -1 when it does not open
uint16_t dos_read(int16_t handle, uint16_t seg, uint16_t off, uint16_t count);
void dos_close(int16_t handle);

// The C library's text streams, as in DOS text mode: CR LF reads as LF, a
// 1Ah byte ends the data. The stream reads no further ahead than asked, so
// fileno() gives a handle that goes on from the stream's position.
using FILE = pc98::DosFile;
using fpos_t = int32_t;
#ifndef EOF
constexpr int EOF = -1;
#endif
FILE* fopen(const char* name, const char* mode); // "r" (text) or "rb"
int fgetc(FILE* f);
char* fgets(char* buf, int size, FILE* f);
int fgetpos(FILE* f, fpos_t* pos);
int fsetpos(FILE* f, const fpos_t* pos);
int fclose(FILE* f);
int16_t fileno(FILE* f);

// Standard output to the console in text mode (each LF goes out as CR LF).
// The format is program text: UTF-8 in the source, sent to the machine as
// Shift-JIS (a translation of it instead when the machine has a language
// chosen). Arguments of %s are machine bytes and pass unchanged.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int putchar(int byte);
// Standard error: a diagnostic for the user, not drawn on the screen (UTF-8).
int eprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Time of day in whole seconds.
uint32_t time();

// The portable ISO C generator, so every host draws the same numbers.
#ifndef RAND_MAX
constexpr int RAND_MAX = 32767;
#endif
int rand();
void srand(unsigned seed);

// Ends the program with this status; never returns.
[[noreturn]] void exit(int status);

} // namespace pc
