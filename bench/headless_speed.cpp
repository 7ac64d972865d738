// Virtual seconds per real second of the headless machine: the title menu
// left waiting for one virtual minute, busy-polling the keyboard as it does.
#include <chrono>
#include <cstdio>
#include <string>

#include "host/run.h"
#include "pc98/machine.h"

namespace {

constexpr uint64_t RUN_NS = 60ull * 1'000'000'000;

// Lets the menu run for a minute, then switches the machine off.
struct MinuteLink : pc98::HostLink {
    void wake(pc98::Machine& m) override {
        if (m.now >= RUN_NS) throw pc98::SwitchedOff{0};
        m.wake_at = RUN_NS;
    }
};

} // namespace

int main(int argc, char** argv) {
    host::Options o;
    o.start_time = 1'000'000;
    o.program_args = {argc > 1 ? argv[1] : ZOQ_SOURCE_DIR "/assets/sample-mini.txt"};
    pc98::Machine m(host::machine_config(o));
    MinuteLink link;
    m.wake_at = RUN_NS;

    // The terminal copy of the screen goes to stdout; the figures follow it.
    auto start = std::chrono::steady_clock::now();
    host::run_program(m, o, link);
    double real_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double virtual_s = static_cast<double>(m.now) / 1e9;
    std::printf("headless_speed: %.1f virtual s in %.3f real s: %.0f virtual s per real s\n",
                virtual_s, real_s, virtual_s / real_s);
    std::printf("headless_speed: %llu frames\n", static_cast<unsigned long long>(m.frames));
    return 0;
}
