// Key tests through the keyboard BIOS: the program senses keys, it never
// reads characters.
#pragma once
#include <cstdint>

// A key by its key group and bit: scan code = 8 x group + bit.
struct KeyCode {
    int16_t group;
    int16_t bit;
};

constexpr KeyCode KEY_ESC{0, 0};
constexpr KeyCode KEY_RETURN{3, 4};
constexpr KeyCode KEY_Z{5, 1};
constexpr KeyCode KEY_X{5, 2};
constexpr KeyCode KEY_C{5, 3};
constexpr KeyCode KEY_SPACE{6, 4};
constexpr KeyCode KEY_UP{7, 2};
constexpr KeyCode KEY_LEFT{7, 3};
constexpr KeyCode KEY_RIGHT{7, 4};
constexpr KeyCode KEY_DOWN{7, 5};
constexpr KeyCode KEY_PAD8{8, 3};
constexpr KeyCode KEY_PAD4{8, 6};
constexpr KeyCode KEY_PAD6{9, 0};
constexpr KeyCode KEY_PAD1{9, 2};
constexpr KeyCode KEY_PAD2{9, 3};
constexpr KeyCode KEY_PAD3{9, 4};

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
