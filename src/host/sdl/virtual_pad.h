// --virtual-pad FILE: pads that exist only in SDL, driven by the lines a
// test appends to FILE, so the window's whole pad path (hot-plug, SDL's
// controller mapping, the buttons' keys) runs without a device. Lines:
//   attach N | detach N          plug pad N (1, 2) in or out
//   down N BUTTON | up N BUTTON  a button, named as in the settings file
//   axis N leftx|lefty VALUE     the left stick, -32768..32767
//   drop PATH                    a file dropped on the window (the rest of the line)
#pragma once
#include <SDL.h>

#include <array>
#include <string>

#include "host/io/message_cap.h"

namespace host {

struct VirtualPads {
    std::string path;
    int fd = -1;
    std::string pending;   // an unfinished last line
    bool skipping = false; // the rest of a line that was too long
    int line = 0;
    MessageCap errors;
    std::array<SDL_Joystick*, 2> joystick{};
};

// SDL's joystick subsystem must be running. False with the reason when the
// file cannot be opened.
bool virtual_pads_open(VirtualPads& v, const std::string& path, std::string& error);
// Acts on the lines added since the last call; faults go to standard error.
void virtual_pads_poll(VirtualPads& v);
void virtual_pads_close(VirtualPads& v);

} // namespace host
