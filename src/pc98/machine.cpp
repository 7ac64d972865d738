#include "pc98/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "hardware.h"

namespace pc98 {

namespace {

constexpr uint64_t NS_PER_S = 1'000'000'000;
// Whole and fractional nanoseconds of a frame kept apart so the frame
// starts never drift.
constexpr uint64_t FRAME_NUM = LINES_PER_FRAME * NS_PER_S;
constexpr uint64_t FRAME_WHOLE = FRAME_NUM / LINE_RATE_HZ;
constexpr uint64_t FRAME_REST = FRAME_NUM % LINE_RATE_HZ;

// Counter 1's value at power-on: the BIOS sets the 2 kHz beep.
constexpr uint16_t POWER_ON_DIVISOR_10MHZ_CLASS = 1229;
constexpr uint16_t POWER_ON_DIVISOR_8MHZ_CLASS = 998;

} // namespace

namespace detail {

Machine* current = nullptr;

void no_machine() {
    std::fputs("zoq: no machine is switched on\n", stderr);
    std::abort();
}

void service(Machine& m) {
    if (m.now >= m.next_frame_ns) {
        while (m.now >= m.next_frame_ns) m.next_frame_ns = frame_start_ns(++m.frames + 1);
        m.frame_ns = frame_start_ns(m.frames);
        if (m.beeper.bios_beep_until != 0 && m.now >= m.beeper.bios_beep_until) {
            m.beeper.bios_beep_until = 0;
            update_beeper(m);
        }
        if (m.host) m.host->frame(m);
    }
    const bool text_changed = m.watch_text && m.console.changes != m.seen_text_changes;
    if (m.now >= m.next_wake || text_changed) {
        m.seen_text_changes = m.console.changes;
        WakeSet due = text_changed ? m.watch_text : 0;
        for (WakeSlot s = 0; s < WAKE_SLOTS; ++s)
            if (m.now >= m.wake_at[s]) {
                due |= wake_bit(s);
                set_wake(m, s, UINT64_MAX);
            }
        if (m.host) m.host->wake(m, due);
    }
}

void skip_pure_poll(Machine& m, uint16_t port, uint64_t cost_ns) {
    if (m.watch_text && m.console.changes != m.seen_text_changes) return;
    // The next read at or past `limit` would meet a frame start, a host
    // wake-up or a new answer: every read before it answers the same.
    uint64_t limit = std::min({m.next_frame_ns, m.next_wake, port_steady_until(m, port)});
    if (limit <= m.now) return;
    m.now += (limit - m.now - 1) / cost_ns * cost_ns;
}

} // namespace detail

namespace {

// The memory of the machine switched off last, kept for the next: a process
// that makes a machine a run (the fuzz targets, the tests) clears it rather
// than have a megabyte mapped and unmapped again, which under
// AddressSanitizer is a tenth of a short run.
thread_local uint8_t* spare_memory = nullptr;

uint8_t* new_memory() {
    if (uint8_t* p = std::exchange(spare_memory, nullptr)) {
        std::memset(p, 0, MEMORY_BYTES);
        return p;
    }
    return static_cast<uint8_t*>(std::calloc(MEMORY_BYTES, 1));
}

} // namespace

void Machine::FreeBytes::operator()(uint8_t* p) const {
    if (!spare_memory)
        spare_memory = p;
    else
        std::free(p);
}

Machine::Machine(const MachineConfig& cfg) : config(cfg), memory(new_memory()) {
    if (!memory) throw std::bad_alloc();
    wake_at.fill(UINT64_MAX);
    next_frame_ns = frame_start_ns(1);
    beeper.divisor =
        cfg.timer_8mhz_class ? POWER_ON_DIVISOR_8MHZ_CLASS : POWER_ON_DIVISOR_10MHZ_CLASS;
    console_reset(console);
}

Machine::~Machine() {
    if (detail::current == this) detail::current = nullptr;
}

uint64_t frame_start_ns(uint64_t frame) {
    return frame * FRAME_WHOLE + frame * FRAME_REST / LINE_RATE_HZ;
}

uint32_t time_of_day_seconds(const Machine& m) {
    return static_cast<uint32_t>((m.config.start_time_ns + m.now) / NS_PER_S);
}

void HostLink::error_output(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void record(Machine& m, std::string_view event) {
    if (m.trace) m.trace(m.now, event);
}

double beeper_clock_hz(const Machine& m) {
    return m.config.timer_8mhz_class ? TIMER_HZ_8MHZ_CLASS : TIMER_HZ_10MHZ_CLASS;
}

bool beeper_sounding(const Machine& m) {
    return m.beeper.port_on || m.beeper.bios_beep_until > m.now;
}

void update_beeper(Machine& m) {
    bool on = beeper_sounding(m);
    if (on == m.beeper.sounding && (!on || m.beeper.divisor == m.beeper.told_divisor)) return;
    m.beeper.sounding = on;
    m.beeper.told_divisor = m.beeper.divisor;
    if (m.host) m.host->beeper(m, m.now, on, m.beeper.divisor);
}

} // namespace pc98
