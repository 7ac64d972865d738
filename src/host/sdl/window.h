// The SDL2 window host: the machine in a window, paced to wall time, with
// the beeper through SDL audio and the host keyboard at PC-98 key positions.
#pragma once
#include "host/setup/options.h"

namespace host {

// Runs the program in a window; returns the process exit status.
int run_window(const Options& o);

} // namespace host
