// A private X server for the window tests and benchmarks: Xvfb on a free
// display, ready once its socket stands. Nothing here needs Xlib.
#pragma once
#include <string>

#include "support/spawn.h"

namespace support {

struct Xvfb {
    Child server;
    std::string display; // ":N"
    std::string log;     // the server's standard error
};

// Starts Xvfb on the first free display from first_display on (tests and
// benchmarks take different ranges, so they can run at once); false with a
// reason when it cannot.
bool xvfb_start(Xvfb& x, const std::string& dir, int first_display, std::string& why);
void xvfb_stop(Xvfb& x);

} // namespace support
