// Key tests through the keyboard BIOS: the program senses keys, it never
// reads characters.
#pragma once
#include <cstdint>

#include "hardware.h"

// A key by its key group and bit, as the key sense asks for it.
struct KeyCode {
    int16_t group;
    int16_t bit;
};

constexpr KeyCode key_code(uint8_t scan) {
    return {static_cast<int16_t>(scan / 8), static_cast<int16_t>(scan % 8)};
}

constexpr KeyCode KEY_ESC = key_code(pc98::SCAN_ESC);
constexpr KeyCode KEY_RETURN = key_code(pc98::SCAN_RETURN);
constexpr KeyCode KEY_Z = key_code(pc98::SCAN_Z);
constexpr KeyCode KEY_X = key_code(pc98::SCAN_X);
constexpr KeyCode KEY_C = key_code(pc98::SCAN_C);
constexpr KeyCode KEY_SPACE = key_code(pc98::SCAN_SPACE);
constexpr KeyCode KEY_UP = key_code(pc98::SCAN_UP);
constexpr KeyCode KEY_LEFT = key_code(pc98::SCAN_LEFT);
constexpr KeyCode KEY_RIGHT = key_code(pc98::SCAN_RIGHT);
constexpr KeyCode KEY_DOWN = key_code(pc98::SCAN_DOWN);
constexpr KeyCode KEY_PAD8 = key_code(pc98::SCAN_KP8);
constexpr KeyCode KEY_PAD4 = key_code(pc98::SCAN_KP4);
constexpr KeyCode KEY_PAD6 = key_code(pc98::SCAN_KP6);
constexpr KeyCode KEY_PAD1 = key_code(pc98::SCAN_KP1);
constexpr KeyCode KEY_PAD2 = key_code(pc98::SCAN_KP2);
constexpr KeyCode KEY_PAD3 = key_code(pc98::SCAN_KP3);

constexpr int16_t KEY_SAMPLES = 50;

int16_t key_held_sampled(int16_t group, int16_t bit);
int16_t key_held_now(int16_t group, int16_t bit);
inline int16_t key_held_sampled(KeyCode k) {
    return key_held_sampled(k.group, k.bit);
}
inline int16_t key_held_now(KeyCode k) {
    return key_held_now(k.group, k.bit);
}
// A pair: the second key is tested only when the first is not held.
inline int16_t pair_held(KeyCode a, KeyCode b) {
    return key_held_sampled(a) || key_held_sampled(b) ? 1 : 0;
}
inline void wait_release(KeyCode a, KeyCode b) {
    while (pair_held(a, b)) {
    }
}

void keyboard_setup();
void keyboard_restore();
void flush_type_ahead();

extern int16_t keyboard_prepared;
extern uint8_t saved_bios_flag;
