// The platform API on the emulated machine: each call does its work on the
// current machine and charges its cost to the virtual clock.
#include "platform.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc98/catalogue.h"
#include "pc98/machine.h"
#include "pc98/sjis.h"

namespace pc {

namespace {

Machine& M() {
    return pc98::current_machine();
}

uint32_t linear(uint16_t seg, uint16_t off) {
    return (uint32_t{seg} << 4) + off;
}

// Spots the console's mode and clear sequences in the byte stream, so the
// machine's record shows the program's order of operations.
[[gnu::noinline, gnu::cold]] void record_console_sequence(Machine& m, const uint8_t* last) {
    if (last[0] == '[' && last[1] == '>' && (last[3] == 'h' || last[3] == 'l') &&
        (last[2] == '1' || last[2] == '5')) {
        char event[24];
        std::snprintf(event, sizeof event, "console ESC[>%c%c", last[2], last[3]);
        pc98::record(m, event);
    } else if (last[0] == 0x1B && last[1] == '[' && last[2] == '2' && last[3] == 'J') {
        pc98::record(m, "console ESC[2J");
    }
}

void note_console_sequence(Machine& m, uint8_t byte) {
    uint8_t* last = m.dos.last_out;
    last[0] = last[1];
    last[1] = last[2];
    last[2] = last[3];
    last[3] = byte;
    // Each sequence ends in one of these: most bytes are past at that.
    if ((byte == 'h' || byte == 'l' || byte == 'J') && m.trace) record_console_sequence(m, last);
}

void console_byte(Machine& m, uint8_t byte) {
    pc98::tick(m, pc98::COST_CONSOLE_BYTE);
    pc98::console_write(m.console, byte);
    note_console_sequence(m, byte);
}

// Standard output in text mode: LF goes out as CR LF.
void stdout_byte(Machine& m, uint8_t byte) {
    if (byte == '\n') console_byte(m, '\r');
    console_byte(m, byte);
}

void stdout_bytes(Machine& m, std::string_view bytes) {
    for (char c : bytes) stdout_byte(m, static_cast<uint8_t>(c));
}

// Formats into a stack buffer (the heap only for long text) and hands the
// result to USE; returns its length.
template <class Use> int with_formatted(const char* format, va_list args, Use&& use) {
    va_list copy;
    va_copy(copy, args);
    char small[1024];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) {
        use(std::string_view{});
        return 0;
    }
    const auto size = static_cast<size_t>(n);
    if (size < sizeof small) {
        use(std::string_view(small, size));
    } else {
        std::string out(size + 1, '\0');
        std::vsnprintf(out.data(), out.size(), format, args);
        use(std::string_view(out.data(), size));
    }
    return n;
}

// Every software interrupt but the key sense.
[[gnu::noinline]] void other_interrupt(Machine& m, uint8_t vector, Regs& r) {
    if (vector == INT_BIOS) {
        uint64_t cost = r.ah == BIOS_KEY_INIT ? pc98::COST_KEY_INIT : pc98::COST_CRT_BIOS;
        pc98::tick(m, cost);
        pc98::bios_int18(m, r.ah, r.al, r.ch);
    } else if (vector == INT_DOS && r.ah == DOS_FLUSH_KEYBOARD) {
        pc98::tick(m, pc98::COST_DOS_CALL);
        pc98::dos_flush_keyboard(m);
    } else {
        pc98::tick(m, pc98::COST_DOS_CALL);
        char event[32];
        std::snprintf(event, sizeof event, "int %02X %02X unsupported", vector, r.ah);
        pc98::record(m, event);
    }
}

} // namespace

void outp(uint16_t port, uint8_t value) {
    Machine& m = M();
    pc98::tick(m, port == PORT_IO_WAIT ? pc98::COST_IO_WAIT : pc98::COST_PORT_IO);
    pc98::port_out(m, port, value);
}

uint8_t inp(uint16_t port) {
    Machine& m = M();
    uint64_t before = m.now;
    pc98::tick(m, pc98::COST_PORT_IO);
    uint8_t value = pc98::port_in(m, port);
    pc98::note_port_read(m, before, port, value, pc98::COST_PORT_IO);
    return value;
}

uint8_t peekb(uint16_t seg, uint16_t off) {
    Machine& m = M();
    pc98::tick(m, pc98::COST_MEMORY_BYTE);
    return pc98::mem_read(m, linear(seg, off));
}

void pokeb(uint16_t seg, uint16_t off, uint8_t value) {
    Machine& m = M();
    pc98::tick(m, pc98::COST_MEMORY_BYTE);
    if (seg == SEG_BIOS_DATA && off == BIOS_FLAG && m.trace) {
        char event[32];
        std::snprintf(event, sizeof event, "poke 0000:0500 %02X", value);
        pc98::record(m, event);
    }
    pc98::mem_write(m, linear(seg, off), value);
}

// A word access is two byte accesses, low byte at the lower address; the
// offset wraps within the segment as it does on the 8086.
uint16_t peekw(uint16_t seg, uint16_t off) {
    Machine& m = M();
    pc98::tick(m, pc98::COST_MEMORY_WORD);
    if (off != 0xFFFF) return pc98::mem_read_word(m, linear(seg, off));
    uint8_t lo = pc98::mem_read(m, linear(seg, off));
    uint8_t hi = pc98::mem_read(m, linear(seg, 0));
    return static_cast<uint16_t>(hi << 8 | lo);
}

void pokew(uint16_t seg, uint16_t off, uint16_t value) {
    Machine& m = M();
    pc98::tick(m, pc98::COST_MEMORY_WORD);
    if (off != 0xFFFF) {
        pc98::mem_write_word(m, linear(seg, off), value);
        return;
    }
    pc98::mem_write(m, linear(seg, off), static_cast<uint8_t>(value));
    pc98::mem_write(m, linear(seg, 0), static_cast<uint8_t>(value >> 8));
}

void fill_words(uint16_t seg, uint16_t off, uint16_t value, uint16_t count) {
    Machine& m = M();
    while (count > 0) {
        // The words whose charges all end before the next frame start or
        // wake-up go at once; the one that meets it goes alone, so the host
        // is served between the same two words as with a pokew each.
        uint32_t n = 0;
        const uint64_t limit = std::min(m.next_frame_ns, m.next_wake);
        if (limit > m.now && !(m.watch_text && m.console.changes != m.seen_text_changes))
            n = static_cast<uint32_t>(
                std::min<uint64_t>((limit - m.now - 1) / pc98::COST_MEMORY_WORD, count));
        n = std::min(n, (0x10000u - off) / 2); // none past the segment's end
        if (n == 0) {
            pokew(seg, off, value);
            off = static_cast<uint16_t>(off + 2);
            --count;
            continue;
        }
        m.now += n * pc98::COST_MEMORY_WORD;
        pc98::mem_fill_words(m, linear(seg, off), value, n);
        off = static_cast<uint16_t>(off + 2 * n);
        count = static_cast<uint16_t>(count - n);
    }
}

void int86(uint8_t vector, Regs& r) {
    Machine& m = M();
    // The key sense, small enough to inline: the program calls it millions of
    // times a game.
    if (vector == INT_BIOS && r.ah == BIOS_KEY_SENSE) [[likely]] {
        pc98::tick(m, pc98::COST_KEY_SENSE);
        r.ah = pc98::key_sense(m, r.al);
        return;
    }
    other_interrupt(m, vector, r);
}

int16_t dos_open(const char* name) {
    Machine& m = M();
    pc98::tick(m, pc98::COST_FILE_OPEN);
    return pc98::dos_open_file(m, name, false);
}

uint16_t dos_read(int16_t handle, uint16_t seg, uint16_t off, uint16_t count) {
    Machine& m = M();
    pc98::tick(m, pc98::COST_FILE_READ_CALL);
    pc98::DosFile* f = pc98::dos_file(m, handle);
    if (!f) return 0;
    const std::vector<uint8_t>& data = f->data();
    uint32_t left = f->pos < data.size() ? static_cast<uint32_t>(data.size()) - f->pos : 0;
    uint16_t n = static_cast<uint16_t>(count < left ? count : left);
    if (n > 0) { // the offset wraps within the segment
        const uint16_t first = static_cast<uint16_t>(std::min<uint32_t>(n, 0x10000u - off));
        const uint8_t* from = data.data() + f->pos;
        pc98::mem_write_bytes(m, linear(seg, off), from, first);
        pc98::mem_write_bytes(m, linear(seg, 0), from + first, n - first);
    }
    f->pos += n;
    pc98::tick(m, pc98::COST_FILE_READ_BYTE * n);
    return n;
}

void dos_close(int16_t handle) {
    Machine& m = M();
    pc98::tick(m, pc98::COST_FILE_CLOSE);
    pc98::dos_close_file(m, handle);
}

FILE* fopen(const char* name, const char* mode) {
    Machine& m = M();
    pc98::tick(m, pc98::COST_FILE_OPEN);
    std::string_view md = mode ? mode : "";
    if (md.empty() || md[0] != 'r' || md.find('+') != std::string_view::npos) return nullptr;
    bool text = md.find('b') == std::string_view::npos;
    int16_t h = pc98::dos_open_file(m, name, text);
    return h < 0 ? nullptr : pc98::dos_file(m, h);
}

int fgetc(FILE* f) {
    pc98::tick(M(), pc98::COST_STREAM_BYTE);
    return f ? pc98::dos_stream_getc(*f) : EOF;
}

char* fgets(char* buf, int size, FILE* f) {
    if (!f || !buf || size <= 0) return nullptr;
    Machine& m = M();
    int n = 0;
    while (n < size - 1) {
        pc98::tick(m, pc98::COST_STREAM_BYTE);
        int c = pc98::dos_stream_getc(*f);
        if (c == EOF) break;
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (n == 0 && size > 1) return nullptr; // nothing read: the buffer stays as it was
    buf[n] = '\0';
    return buf;
}

int fgetpos(FILE* f, fpos_t* pos) {
    pc98::tick(M(), pc98::COST_STREAM_POS);
    if (!f || !pos) return -1;
    *pos = static_cast<fpos_t>(f->pos);
    return 0;
}

int fsetpos(FILE* f, const fpos_t* pos) {
    pc98::tick(M(), pc98::COST_STREAM_POS);
    if (!f || !pos || *pos < 0 || static_cast<uint32_t>(*pos) > f->data().size()) return -1;
    f->pos = static_cast<uint32_t>(*pos);
    return 0;
}

int fclose(FILE* f) {
    Machine& m = M();
    pc98::tick(m, pc98::COST_FILE_CLOSE);
    if (!f) return EOF;
    pc98::dos_close_file(m, f->handle);
    return 0;
}

int16_t fileno(FILE* f) {
    return f ? f->handle : int16_t{-1};
}

namespace {

// The machine bytes of FORMAT on M: the first time it is printed, its
// translation converted; after that, what was kept while it reads the same.
const pc98::PrintFormat& machine_format(Machine& m, const char* format) {
    const uint64_t at = reinterpret_cast<uintptr_t>(format);
    pc98::PrintFormat& f = m.print_formats[(at * 0x9E3779B97F4A7C15u >> 32) % pc98::PRINT_FORMATS];
    if (f.key == format && f.catalogue == m.catalogue && f.text == format) return f;
    f.key = format;
    f.catalogue = m.catalogue;
    f.text = format;
    const std::string_view utf8 = pc98::translate(m, format);
    f.machine.resize(pc98::sjis_bound(utf8.size()));
    f.machine.resize(pc98::utf8_to_sjis(utf8, f.machine.data()));
    f.plain = f.machine.find('%') == std::string::npos;
    return f;
}

} // namespace

int printf(const char* format, ...) {
    Machine& m = M();
    pc98::tick(m, pc98::COST_FORMAT);
    // The format in machine bytes; the arguments go in as they are.
    const pc98::PrintFormat& f = machine_format(m, format);
    if (f.plain) {
        // Copied first: a frame's host may print, and the entry move under it.
        char small[512];
        const std::string_view text = f.machine;
        if (text.size() <= sizeof small) {
            std::memcpy(small, text.data(), text.size());
            stdout_bytes(m, std::string_view(small, text.size()));
        } else {
            stdout_bytes(m, std::string(text));
        }
        return static_cast<int>(text.size());
    }
    va_list args;
    va_start(args, format);
    int n = with_formatted(f.machine.c_str(), args,
                           [&m](std::string_view out) { stdout_bytes(m, out); });
    va_end(args);
    return n;
}

int putchar(int byte) {
    stdout_byte(M(), static_cast<uint8_t>(byte));
    return byte & 0xFF;
}

int eprintf(const char* format, ...) {
    Machine& m = M();
    pc98::tick(m, pc98::COST_ERROR_OUTPUT);
    va_list args;
    va_start(args, format);
    int n = with_formatted(format, args,
                           [&m](std::string_view out) { pc98::dos_error_output(m, out); });
    va_end(args);
    return n;
}

uint32_t time() {
    Machine& m = M();
    pc98::tick(m, pc98::COST_CLOCK_READ);
    return pc98::time_of_day_seconds(m);
}

int rand() {
    Machine& m = M();
    pc98::tick(m, pc98::COST_RAND);
    m.rand_next = m.rand_next * 1103515245u + 12345u;
    return static_cast<int>((m.rand_next / 65536u) % 32768u);
}

void srand(unsigned seed) {
    Machine& m = M();
    pc98::tick(m, pc98::COST_RAND);
    m.rand_next = seed;
}

void exit(int status) {
    pc98::record(M(), "exit " + std::to_string(status));
    throw pc98::ProgramExit{status};
}

} // namespace pc
