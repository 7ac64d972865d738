// How long the graphics part of start-up takes: the sprite sheet with its
// seven sprites, graphics_init and the first picture, in machine time (what
// a player of the emulated PC-98 waits) and in real time (what it costs us).
#include <chrono>
#include <cstdio>
#include <string>

#include "graphics.h"
#include "host/session/session.h"
#include "pc98/machine.h"

namespace {

struct Step {
    const char* name;
    double virtual_ms = 0, real_ms = 0;
};

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::stoi(argv[1]) : 20;
    if (runs < 1) runs = 1;
    pc98::MachineConfig config;
    config.data_dirs = {std::string(ZOQ_SOURCE_DIR) + "/assets"};
    config.data_names = host::data_file_names();
    Step steps[3] = {{"load_sprite_sheet zoq.ep"}, {"graphics_init"}, {"load_picture zoq1.pc"}};
    for (int run = 0; run < runs; run++) {
        pc98::Machine m(config);
        pc98::PoweredOn on(m);
        auto timed = [&](Step& s, auto&& f) {
            uint64_t v0 = m.now;
            auto t0 = std::chrono::steady_clock::now();
            f();
            auto t1 = std::chrono::steady_clock::now();
            s.virtual_ms += static_cast<double>(m.now - v0) / 1e6;
            s.real_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
        };
        timed(steps[0], [] { load_sprite_sheet("zoq.ep"); });
        timed(steps[1], [] { graphics_init(); });
        timed(steps[2], [] { load_picture("zoq1.pc"); });
    }
    double total_v = 0, total_r = 0;
    std::printf("%-26s %14s %12s   (mean of %d runs)\n", "step", "machine ms", "real ms", runs);
    for (const Step& s : steps) {
        std::printf("%-26s %14.1f %12.3f\n", s.name, s.virtual_ms / runs, s.real_ms / runs);
        total_v += s.virtual_ms / runs;
        total_r += s.real_ms / runs;
    }
    std::printf("%-26s %14.1f %12.3f\n", "total", total_v, total_r);
    return 0;
}
