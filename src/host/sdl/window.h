// The SDL2 window host: the machine in a window, paced to wall time, with
// the beeper through SDL audio and the host keyboard at PC-98 key positions.
#pragma once
#ifdef ZOQ_GAME_CODE
#error "host internals are outside the game's wall: use pc98/platform.h"
#endif
#include "host/options.h"

namespace host {

// Runs the program in a window; returns the process exit status.
int run_window(const Options& o);

} // namespace host
