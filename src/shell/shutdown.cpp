#include "graphics.h"
#include "keys.h"
#include "platform.h"
#include "shell.h"

using namespace pc;

void shut_down() {
    // The counter gets the divisor of the machine's own beep back, by its
    // timer clock: 1228 on the 1.9968 MHz machines, 1229 on the 2.4576 MHz ones.
    if (inp(PORT_SYSTEM_PORT_B) & SYSTEM_B_TIMER_8MHZ) {
        outp(PORT_BEEPER_COUNTER, 0xCC);
        outp(PORT_BEEPER_COUNTER, 0x04);
    } else {
        outp(PORT_BEEPER_COUNTER, 0xCD);
        outp(PORT_BEEPER_COUNTER, 0x04);
    }
    printf("\x1b[>5l\n");
    printf("\x1b[>1l\n");
    keyboard_restore();
    printf("\x1b[2J");
    graphics_end();
    printf("＜ドロペタ{ぬらりん} Ver1.00 ＞\n");
    printf("＜ZOQ － a PC-98 quiz, rebuilt in C++20＞\n");
    exit(0);
}
