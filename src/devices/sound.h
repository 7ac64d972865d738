// Pauses counted in vertical retraces, and notes on the beeper.
#pragma once
#include <cstdint>

constexpr int16_t RETRACE_MS = 18;
constexpr int NOTE_COUNT = 88;
extern const uint16_t NOTE_DIVISORS[NOTE_COUNT];

void frame_delay(int16_t length_ms);
void beep_note(int16_t octave, int16_t note, int16_t length_ms);
