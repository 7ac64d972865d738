/*
 * Finds a display number that looks free, starts Xvfb on it and polls until its socket appears,
 * moving to the next number when the server ends early or stays silent.
 */
#include "support/xvfb.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/temp.h"

namespace support {

bool xvfb_start(Xvfb& x, const std::string& dir, int first_display, std::string& why) {
    const std::string bin = find_program("Xvfb");
    if (bin.empty()) {
        why = "Xvfb is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    x.log = dir + "/xvfb.err";
    // The process id moves the start by 0 to 49, so runs side by side tend to begin at different
    // numbers.
    const int first = first_display + getpid() % 50;
    for (int n = first; n < first + 250; ++n) {
        const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0 ||
            access(sock.c_str(), F_OK) == 0)
            continue;
        x.display = ":" + std::to_string(n);
        Spawn how;
        how.dir = dir;
        how.err = x.log;
        x.server = spawn({bin, x.display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, how);
        // Up to 500 rounds of 10 ms, about 5 seconds for each display.
        for (int i = 0; i < 500 && x.server.pid > 0; ++i) {
            if (access(sock.c_str(), F_OK) == 0) return true;
            if (wait_exit(x.server, 0)) break; // lost the race for that display
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Does nothing when wait_exit has already reaped the server.
        kill_child(x.server);
    }
    why = "Xvfb did not start: " + read_file(x.log);
    return false;
}

void xvfb_stop(Xvfb& x) {
    stop(x.server);
}

} // namespace support
