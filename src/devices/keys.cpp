#include "keys.h"

#include "platform.h"

using namespace pc;

int16_t keyboard_prepared = 0;
uint8_t saved_bios_flag = 0;

static uint8_t sense_group(int16_t group) {
    Regs r{};
    r.ah = BIOS_KEY_SENSE;
    r.al = static_cast<uint8_t>(group);
    int86(INT_BIOS, r);
    return r.ah;
}

// A bit number outside the state byte matches nothing.
static uint8_t bit_mask(int16_t bit) {
    return bit >= 0 && bit <= 7 ? static_cast<uint8_t>(1u << bit) : uint8_t{0};
}

int16_t key_held_sampled(int16_t group, int16_t bit) {
    uint8_t mask = bit_mask(bit);
    int16_t count = 0;
    // kept: all 50 senses every time: a held key answers no sooner than a free one,
    // and a key held during any part of the stretch counts.
    for (int16_t i = 0; i < KEY_SAMPLES; i++)
        if (sense_group(group) & mask) count++;
    return count != 0 ? 1 : 0;
}

int16_t key_held_now(int16_t group, int16_t bit) {
    return (sense_group(group) & bit_mask(bit)) != 0 ? 1 : 0;
}

void keyboard_setup() {
    saved_bios_flag = peekb(SEG_BIOS_DATA, BIOS_FLAG);
    // Keys typed while we only sense them pile up in the type-ahead buffer;
    // this bit keeps the BIOS from beeping when it is full.
    pokeb(SEG_BIOS_DATA, BIOS_FLAG, static_cast<uint8_t>(saved_bios_flag | BIOS_FLAG_NO_FULL_BEEP));
    keyboard_prepared = 1;
    outp(PORT_IO_WAIT, 0x00);
    Regs r{};
    r.ah = BIOS_KEY_INIT;
    r.al = 0x00;
    int86(INT_BIOS, r);
}

void keyboard_restore() {
    if (!keyboard_prepared) return;
    pokeb(SEG_BIOS_DATA, BIOS_FLAG, saved_bios_flag);
    keyboard_prepared = 0;
    outp(PORT_IO_WAIT, 0x00);
    flush_type_ahead();
}

void flush_type_ahead() {
    Regs r{};
    r.ah = DOS_FLUSH_KEYBOARD;
    r.al = 0x00;
    int86(INT_DOS, r);
}
