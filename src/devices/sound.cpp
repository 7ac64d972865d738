#include "sound.h"

#include "platform.h"

using namespace pc;

// One sixteenth of each counter divisor, lowest tone first: entry
// 12 x octave + 3 + note, laid out like a piano's 88 keys.
const uint16_t NOTE_DIVISORS[NOTE_COUNT] = {
    2647, 2516, 2391, // octave -1, notes 9..11
    2272, 2157, 2048, 1944, 1844, 1750, 1659, 1573, 1491, 1412, 1339, 1268, // 0
    1201, 1138, 1077, 1019, 965,  913,  864,  817,  773,  731,  692,  654,  // 1
    618,  585,  553,  523,  494,  467,  441,  417,  394,  372,  352,  332,  // 2
    314,  297,  280,  265,  250,  236,  223,  211,  199,  188,  177,  167,  // 3
    158,  149,  141,  133,  126,  119,  112,  106,  100,  94,   89,   84,   // 4
    79,   75,   71,   67,   63,   60,   56,   53,   50,   47,   45,   42,   // 5
    40,   38,   35,   33,   32,   30,   28,   27,   25,   24,   22,   21,   // 6
    20,                                                                     // 7, note 0
};

void frame_delay(int16_t length_ms) {
    // Rounded up to whole retraces; a negative length waits for none.
    int n = (length_ms + RETRACE_MS - 1) / RETRACE_MS;
    for (int i = 0; i < n; i++) {
        // A retrace already under way does not count: wait for the next start.
        while (inp(PORT_GDC_STATUS) & GDC_STATUS_VSYNC) {
        }
        while (!(inp(PORT_GDC_STATUS) & GDC_STATUS_VSYNC)) {
        }
    }
}

void beep_note(int16_t octave, int16_t note, int16_t length_ms) {
    int i = 12 * octave + 3 + note;
    int16_t sounding = static_cast<int16_t>(length_ms / 5 * 4);
    int16_t silent = static_cast<int16_t>(length_ms / 5);
    // A note off the keyboard is a rest of the same length.
    if (i < 0 || i >= NOTE_COUNT) {
        frame_delay(sounding);
        frame_delay(silent);
        return;
    }
    uint16_t divisor = static_cast<uint16_t>(NOTE_DIVISORS[i] * 16u);
    outp(PORT_BEEPER_COUNTER, static_cast<uint8_t>(divisor & 0xFF));
    outp(PORT_BEEPER_COUNTER, static_cast<uint8_t>(divisor >> 8));
    outp(PORT_SYSTEM_PORT_C_SET, BUZZER_ON);
    frame_delay(sounding);
    outp(PORT_SYSTEM_PORT_C_SET, BUZZER_OFF);
    frame_delay(silent);
}
