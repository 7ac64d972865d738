// What a host hands the core from its own event loop, whatever it is: SDL's
// queue, a browser's listeners, later a gamepad. Keys come by USB HID usage
// (keyboard page 07h): SDL scancodes are these numbers, and a browser's
// KeyboardEvent.code names them one to one (key_usage_by_code()).
#pragma once
#include <cstdint>

namespace host {

enum class InputKind : uint8_t {
    key_down,      // code: HID usage; repeats of a held key are dropped by the host
    key_up,        // code: HID usage
    position_down, // code: a PC-98 scan code, pressed directly (a pad button bound to a key)
    position_up,   // code: a PC-98 scan code
    focus_lost,    // every key counts as released
    redraw,        // the host lost its picture (exposed, resized): show the last frame again
    screenshot,    // the host wants the current frame (PacedHost::save_frame)
    pause,         // machine time stops until the next pause; keys are released
    quit,          // switch the machine off now; code: the exit status (0: the host was
                   // closed, 128 + N: signal N ended it)
};

struct InputEvent {
    InputKind kind = InputKind::redraw;
    uint16_t code = 0;
};

} // namespace host
