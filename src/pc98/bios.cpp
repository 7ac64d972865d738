// The keyboard and CRT BIOS (INT 18h) and the keyboard's own bookkeeping:
// key-group state bytes in the BIOS data area and the type-ahead buffer.
#include <cstdio>

#include "hardware.h"
#include "pc98/machine.h"

namespace pc98 {

namespace {

uint8_t& group_byte(Machine& m, uint8_t scan) {
    return m.memory[BIOS_KEY_STATE + (scan >> 3)];
}

void trace_bios(Machine& m, uint8_t ah, uint8_t al) {
    if (!m.trace) return;
    char event[24];
    std::snprintf(event, sizeof event, "int 18 %02X %02X", ah, al);
    record(m, event);
}

} // namespace

void key_down(Machine& m, uint8_t scan) {
    if (scan >= KEY_GROUPS * 8) return;
    group_byte(m, scan) |= static_cast<uint8_t>(1 << (scan & 7));
    Keyboard& k = m.kbd;
    if (k.count < TYPE_AHEAD_SIZE) {
        k.buffer[k.count++] = static_cast<uint16_t>(scan << 8);
    } else if (!(m.memory[BIOS_FLAG] & BIOS_FLAG_NO_FULL_BEEP)) {
        // The BIOS complains about a full buffer with the buzzer at
        // whatever tone counter 1 holds.
        m.beeper.bios_beep_until = m.now + BIOS_FULL_BEEP_NS;
        update_beeper(m);
        record(m, "bios full-buffer beep");
    }
}

void key_up(Machine& m, uint8_t scan) {
    if (scan >= KEY_GROUPS * 8) return;
    group_byte(m, scan) &= static_cast<uint8_t>(~(1 << (scan & 7)));
}

void release_all_keys(Machine& m) {
    for (int g = 0; g < KEY_GROUPS; ++g) m.memory[BIOS_KEY_STATE + g] = 0;
}

void bios_int18(Machine& m, uint8_t& ah, uint8_t al, uint8_t ch) {
    switch (ah) {
    case BIOS_KEY_SENSE: ah = key_sense(m, al); return;
    case BIOS_KEY_INIT:
        trace_bios(m, ah, al);
        m.kbd.count = 0;
        return;
    case BIOS_GRAPH_ON:
    case BIOS_GRAPH_OFF:
        trace_bios(m, ah, al);
        if (m.gfx.display_on != (ah == BIOS_GRAPH_ON)) ++m.visible_changes;
        m.gfx.display_on = ah == BIOS_GRAPH_ON;
        return;
    case BIOS_GRAPH_AREA:
        trace_bios(m, ah, ch);
        if (m.gfx.area_mode != ch) ++m.visible_changes;
        m.gfx.area_mode = ch;
        return;
    default: trace_bios(m, ah, al); return; // not a service this machine offers
    }
}

void dos_flush_keyboard(Machine& m) {
    record(m, "int 21 0C flush type-ahead");
    m.kbd.count = 0;
}

} // namespace pc98
