// The emulated PC-9801: one object owns every piece of machine state and the
// one virtual clock. The platform API (platform.h) forwards to the current
// machine; hosts drive it through the functions declared here.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hardware.h"
#include "pc98/console.h"
#include "pc98/costs.h"
#include "pc98/host_file.h"

namespace pc98 {

struct Machine;
struct Catalogue;

// The program ended itself: pc::exit(status).
struct ProgramExit {
    int status;
};
// The host switched the machine off (closed window, finished script).
struct SwitchedOff {
    int status;
};

// Wake-ups on the machine's clock, one a slot. Each part of a host that
// keeps wake-ups of its own has a slot, which the host gives it, and sets
// its wake-up there (set_wake); the machine wakes the host at the earliest,
// saying which slots came.
constexpr int WAKE_SLOTS = 4;
using WakeSlot = uint8_t;
using WakeSet = uint8_t; // a bit for each slot
constexpr WakeSet wake_bit(WakeSlot s) {
    return static_cast<WakeSet>(1u << s);
}

// What a host gets from the machine. Every call comes from inside a platform
// call of the program, so a host may throw SwitchedOff from any of them.
struct HostLink {
    virtual ~HostLink() = default;
    // A frame begins (start of vertical retrace): present, pump input, record.
    virtual void frame(Machine&) {}
    // The wake-ups of the slots in `due` came; each is spent, and its
    // taker sets its next. The slots in Machine::watch_text also come when
    // the text screen changed, those in Machine::watch_quiet_sense after a
    // quiet key sense.
    virtual void wake(Machine&, WakeSet /*due*/) {}
    // The beeper started or stopped sounding, or its divisor changed.
    virtual void beeper(Machine&, uint64_t /*ns*/, bool /*on*/, uint16_t /*divisor*/) {}
    // The program wrote to DOS standard error (UTF-8 text); by default it goes
    // to the host's standard error.
    virtual void error_output(std::string_view text);
};

constexpr int PAGES = 2;
constexpr int PLANES = 4; // blue, red, green, intensity
constexpr uint32_t PLANE_BYTES = 0x8000;
constexpr int TYPE_AHEAD_SIZE = 16;
constexpr uint32_t MEMORY_BYTES = 0x100000;

struct Rgb4 {
    uint8_t r, g, b; // 0..15
};

struct Graphics {
    std::array<std::array<std::array<uint8_t, PLANE_BYTES>, PLANES>, PAGES> planes{};
    uint8_t access_page = 0;
    uint8_t display_page = 0;
    bool analog = false;     // mode flip-flop 2: 16-colour analog mode
    bool display_on = false; // CRT BIOS 40h / 41h
    uint8_t area_mode = 0;   // CH of the last CRT BIOS 42h
    std::array<Rgb4, 16> analog_palette{};
    uint8_t palette_index = 0;
    // Digital palette registers A8h, AAh, ACh, AEh (index 0..3).
    std::array<uint8_t, 4> digital{0x37, 0x15, 0x26, 0x04};
    uint8_t grcg_mode = 0;
    std::array<uint8_t, PLANES> grcg_tile{};
    uint8_t grcg_tile_next = 0;
};

struct Keyboard {
    std::array<uint16_t, TYPE_AHEAD_SIZE> buffer{}; // scan code << 8 | character
    int count = 0;
};

struct Beeper {
    uint16_t divisor = 0;
    uint8_t latch_low = 0;
    bool low_next = true; // counter 1 takes low byte, then high byte
    bool port_on = false; // buzzer bit of system port C
    uint64_t bios_beep_until = 0;
    bool sounding = false; // what the host was last told
    uint16_t told_divisor = 0;
};

// An open file: DOS reads the whole (small) file at open; the stream and the
// handle share one position. pc::FILE is this same object.
struct DosFile {
    std::string path;
    std::shared_ptr<const std::vector<uint8_t>> bytes; // what this open reads
    const std::vector<uint8_t>& data() const { return *bytes; }
    uint32_t pos = 0;
    bool text = false; // opened as a text stream: CR LF reads as LF, 1Ah ends the data
    int16_t handle = -1;
    // Bytes the stream has handed the program since the open, whatever the
    // position did meanwhile: how far a host's tool sees the program read.
    uint64_t stream_bytes = 0;
};

constexpr int DOS_FIRST_HANDLE = 5; // 0-4 are the standard devices
constexpr int DOS_MAX_HANDLES = 20; // FILES=20 in CONFIG.SYS
constexpr uint32_t DOS_MAX_FILE_BYTES = 16u << 20;

struct Dos {
    std::array<std::unique_ptr<DosFile>, DOS_MAX_HANDLES> handles;
    // The host files read so far, by host path, with the stamp they had.
    struct Read {
        std::string path;
        HostFileStamp stamp;
        std::shared_ptr<std::vector<uint8_t>> bytes;
        std::shared_ptr<const std::vector<uint8_t>> text; // null until a text open
    };
    std::vector<Read> read;
    std::vector<std::string> warned; // what was said once a run: paths converted, data missing
    std::string failed_open;         // "NAME: why" of the last other file that did not open
    uint8_t last_out[4] = {};        // the last console bytes, to spot mode sequences
};

struct MachineConfig {
    uint64_t start_time_ns = 0;          // time of day at power-on, ns since the epoch
    bool timer_8mhz_class = false;       // 1.9968 MHz timer clock (port 42h bit 5 set)
    std::vector<std::string> data_dirs;  // folders for data_names, in order, after the current one
    std::vector<std::string> data_names; // file names also looked up in data_dirs
    bool skip_pure_polls = true;         // fast-forward a port read over and over (costs.h)
    // Files the host has read already, by the name the program opens them
    // with: their bytes stand in for the host's file (a tool reads its input
    // once, and a pipe can be read only once).
    std::vector<std::pair<std::string, std::string>> files;
};

// A format printf has seen, converted once: the program prints the same
// literals again and again (the answer clock's bar, many times a second).
struct PrintFormat {
    const char* key = nullptr; // the pointer printf got
    const Catalogue* catalogue = nullptr;
    std::string text;    // what it read then: a buffer printed again with new text is new
    std::string machine; // its translation in Shift-JIS
    bool plain = false;  // no conversion in it: printed as it stands
};
constexpr size_t PRINT_FORMATS = 64;

// The last port read, to spot a program reading one port over and over.
struct PortPoll {
    uint64_t at = UINT64_MAX; // the clock when it was read
    uint16_t port = 0;
    uint8_t value = 0;
};

struct Machine {
    explicit Machine(const MachineConfig& config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    MachineConfig config;
    uint64_t now = 0;      // virtual nanoseconds since power-on
    uint64_t frames = 0;   // frame starts handed to the host so far
    uint64_t frame_ns = 0; // when the current frame began: frame_start_ns(frames)
    uint64_t next_frame_ns = 0;
    uint64_t next_wake = UINT64_MAX; // the earliest of wake_at, which the clock compares
    WakeSet watch_text = 0;          // slots woken whenever the text screen changes
    uint64_t seen_text_changes = 0;
    uint64_t visible_changes = 0; // bumped on anything that changes the frame
    // Drawn: a change to the text screen (console.changes) or to the picture
    // (visible_changes: graphics memory shown, palette, display modes). A
    // key sense with nothing drawn since the one before is quiet: the
    // screen stands finished while the program waits for a key.
    uint64_t quiet_senses = 0;
    uint64_t drawn_at_sense = 0;   // console.changes + visible_changes at the last sense
    WakeSet watch_quiet_sense = 0; // slots woken after the next quiet sense
    uint32_t rand_next = 1;
    PortPoll poll;

    // Conventional memory and the BIOS data area: the first machine's from
    // calloc (the pages the program never touches are never mapped), a later
    // one's the block of the machine before, cleared (machine.cpp).
    struct FreeBytes {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t[], FreeBytes> memory;
    Graphics gfx;
    Keyboard kbd;
    Beeper beeper;
    Dos dos;
    Console console;
    // The language of the program's text (set_language): none is its own.
    const Catalogue* catalogue = nullptr;
    std::vector<bool> translated;                           // entries used so far, for the record
    std::array<PrintFormat, PRINT_FORMATS> print_formats{}; // by the format's address

    HostLink* host = nullptr;
    std::array<uint64_t, WAKE_SLOTS> wake_at; // each slot's next wake-up, virtual ns
    // Optional event record ("beep on 960", "out 37 06", "crt 41" ...).
    std::function<void(uint64_t ns, std::string_view event)> trace;
};

// The machine the platform API talks to. Inline: the program asks for it on
// every platform call.
namespace detail {
extern Machine* current;
[[noreturn]] void no_machine();
void service(Machine& m);
void skip_pure_poll(Machine& m, uint16_t port, uint64_t cost_ns);
} // namespace detail

inline Machine& current_machine() {
    if (!detail::current) [[unlikely]]
        detail::no_machine();
    return *detail::current;
}
// Makes m the current machine while it lives, then puts back the one that
// was before: whatever runs the program on a machine holds one.
class PoweredOn {
  public:
    explicit PoweredOn(Machine& m) : previous_(detail::current) { detail::current = &m; }
    ~PoweredOn() { detail::current = previous_; }
    PoweredOn(const PoweredOn&) = delete;
    PoweredOn& operator=(const PoweredOn&) = delete;

  private:
    Machine* previous_;
};

// Clock. Every platform call ends in tick(cost); tick hands frames and
// wake-ups to the host when their time has come.
inline void tick(Machine& m, uint64_t cost_ns) {
    m.now += cost_ns;
    if (m.now >= m.next_frame_ns || m.now >= m.next_wake ||
        (m.watch_text && m.console.changes != m.seen_text_changes)) [[unlikely]]
        detail::service(m);
}
// A slot's next wake-up (UINT64_MAX: none); the others' stay as they are.
inline void set_wake(Machine& m, WakeSlot slot, uint64_t at) {
    m.wake_at[slot] = at;
    m.next_wake = UINT64_MAX;
    for (uint64_t w : m.wake_at)
        if (w < m.next_wake) m.next_wake = w;
}
uint64_t frame_start_ns(uint64_t frame);
inline bool in_vsync(const Machine& m) {
    return m.now - m.frame_ns < VSYNC_NS;
}
// A port read that cost `cost_ns` ended at the clock's `before + cost_ns` and
// gave `value`. The same read again with nothing between is a pure poll: the
// clock runs on to the last read that still gives the same answer (costs.h).
inline void note_port_read(Machine& m, uint64_t before, uint16_t port, uint8_t value,
                           uint64_t cost_ns) {
    PortPoll& p = m.poll;
    // Every platform call charges the clock, so a clock that still reads
    // what the last read left means nothing came between.
    if (p.at == before && p.port == port && p.value == value && m.config.skip_pure_polls)
        detail::skip_pure_poll(m, port, cost_ns);
    p = {m.now, port, value};
}
// The first clock at which a read of `port` may answer otherwise than now.
uint64_t port_steady_until(const Machine& m, uint16_t port);
uint32_t time_of_day_seconds(const Machine& m);
void record(Machine& m, std::string_view event);

// Ports and memory (no clock cost: the platform layer charges it).
void port_out(Machine& m, uint16_t port, uint8_t value);
uint8_t port_in(Machine& m, uint16_t port);
uint8_t mem_read(Machine& m, uint32_t linear);
void mem_write(Machine& m, uint32_t linear, uint8_t value);
// Two bytes, low first, at linear and linear + 1.
void mem_write_word(Machine& m, uint32_t linear, uint16_t value);
uint16_t mem_read_word(Machine& m, uint32_t linear);
// N words of one value from linear on, 2 bytes apart, as N mem_write_word
// in turn leave them; a change to the picture shown counts once.
void mem_fill_words(Machine& m, uint32_t linear, uint16_t value, uint32_t n);
// N bytes from linear on, as N byte writes in turn leave them; a change to
// the picture shown counts once.
void mem_write_bytes(Machine& m, uint32_t linear, const uint8_t* data, uint32_t n);

// Keyboard, as the host's key events reach it.
void key_down(Machine& m, uint8_t scan_code);
void key_up(Machine& m, uint8_t scan_code);
void release_all_keys(Machine& m);

// Beeper
double beeper_clock_hz(const Machine& m);
bool beeper_sounding(const Machine& m);
void update_beeper(Machine& m); // tells the host when sounding or divisor changed

// BIOS and DOS services behind the platform API.
void bios_int18(Machine& m, uint8_t& ah, uint8_t al, uint8_t ch);
// INT 18h AH=04h: the state byte of key group AL (its low four bits). A
// sense with nothing drawn since the one before is counted quiet.
inline uint8_t key_sense(Machine& m, uint8_t group) {
    const uint64_t drawn = m.console.changes + m.visible_changes;
    if (drawn == m.drawn_at_sense) [[likely]] {
        ++m.quiet_senses;
        if (m.watch_quiet_sense) [[unlikely]] { // their wake-ups, at the next tick
            for (WakeSlot s = 0; s < WAKE_SLOTS; ++s)
                if (m.watch_quiet_sense & wake_bit(s)) m.wake_at[s] = m.now;
            m.next_wake = m.now;
        }
    }
    m.drawn_at_sense = drawn;
    return m.memory[BIOS_KEY_STATE + (group & 0x0F)];
}
void dos_flush_keyboard(Machine& m);
// Opens a host file read-only, its name matched as DOS matched names; the
// handle, or -1. `text` streams of files that are not data files get a UTF-8
// file's Shift-JIS conversion. A data file found nowhere is named once on
// standard error; why any other file did not open is kept in failed_open.
int16_t dos_open_file(Machine& m, const char* name, bool text);
DosFile* dos_file(Machine& m, int16_t handle);
void dos_close_file(Machine& m, int16_t handle);
int dos_stream_getc(DosFile& f);
void dos_error_output(Machine& m, std::string_view utf8);

} // namespace pc98
