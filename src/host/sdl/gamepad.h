// Game controllers through SDL, plugged in and out while zoq runs. The first
// pad plays with player 1's keys, the second with player 2's; their buttons
// press PC-98 keys as the settings' pad map says, and the left stick acts as
// the d-pad.
#pragma once
#include <SDL.h>

#include <array>
#include <deque>
#include <memory>
#include <string>

#include "host/core/input.h"
#include "host/setup/bindings.h"

namespace host {

struct PadWatch;

struct Gamepads {
    struct Slot {
        SDL_GameController* pad = nullptr;
        SDL_JoystickID id = -1;
        std::string device; // the node the watch reads; "" for a virtual pad
        bool watched = false;
        std::array<bool, PAD_BUTTONS> button{};
        std::array<bool, 4> stick{}; // up, down, left, right
    };
    PadMap map{};
    std::array<Slot, PADS> slots{};
    std::array<int, 128> held{}; // pad inputs holding each PC-98 key
    bool started = false;
    // SDL looks at the pads only when asked (gamepads_update): a thread waits
    // on their device nodes and wakes the window's wait with an event.
    // Shared: its type is known only in gamepad.cpp.
    std::shared_ptr<PadWatch> watch;
    uint32_t wake_type = 0; // that event's type
};

// Starts SDL's game controllers; pads already plugged in arrive as events.
// False with SDL's message when it cannot (the game plays on without).
bool gamepads_start(Gamepads& g, const PadMap& map, std::string& error);
void gamepads_stop(Gamepads& g);

// SDL's news of the pads, plugged in and out and their buttons, become its
// events; call before reading SDL's events.
void gamepads_update(Gamepads& g);
// A pad is plugged in whose device the watch cannot wait on: SDL must be
// asked every few milliseconds.
bool gamepads_unwatched(const Gamepads& g);
// The --virtual-pad file, which the watch waits on too: a line added wakes.
void gamepads_watch_file(Gamepads& g, const std::string& path);

// Takes a controller event, or the watch's; false for any other. The PC-98
// key changes it makes are appended to out as position events.
bool gamepads_event(Gamepads& g, const SDL_Event& e, std::deque<InputEvent>& out);

// The machine let go of every key (the window lost the focus, a pause):
// what the pads hold counts as released too, so the next press is a press.
void gamepads_forget_held(Gamepads& g);

} // namespace host
