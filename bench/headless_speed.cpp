// Virtual seconds per real second of the headless machine: the title menu
// left waiting, busy-polling the keyboard as it does. One virtual minute from
// power-on counts the start-up too; the waiting alone is the difference
// between ten minutes and one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/runner/runner.h"
#include "host/session/session.h"
#include "pc98/machine.h"

namespace {

constexpr uint64_t NS_PER_S = 1'000'000'000;

// Real seconds of one run of the menu for `virtual_s`; its frames in `frames`.
double run_menu(const std::string& questions, uint64_t virtual_s, uint64_t& frames) {
    host::Options o;
    o.start_time = 1'000'000;
    o.program_args = {questions};
    pc98::Machine m(host::machine_config(o));
    // The menu runs until virtual_s, then the machine is switched off.
    runner::RunnerLink link;
    link.runner.limit_ns = virtual_s * NS_PER_S;
    link.runner.after_steps_ns = UINT64_MAX;
    link.runner.report = [](const std::string&) {};
    link.runner.start(m);
    auto start = std::chrono::steady_clock::now();
    // The terminal copy of the screen is dropped.
    std::ostringstream screen;
    std::streambuf* out = std::cout.rdbuf(screen.rdbuf());
    host::run_session(m, o, link);
    double real_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout.rdbuf(out);
    frames = m.frames;
    return real_s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::string questions = argc > 1 ? argv[1] : ZOQ_SOURCE_DIR "/assets/sample-mini.txt";
    int runs = argc > 2 ? std::stoi(argv[2]) : 7;
    if (runs < 1) runs = 1;
    std::vector<double> minute, ten;
    uint64_t frames_minute = 0, frames_ten = 0;
    for (int i = 0; i < runs; ++i) {
        minute.push_back(run_menu(questions, 60, frames_minute));
        ten.push_back(run_menu(questions, 600, frames_ten));
    }
    if (frames_ten < 30'000) {
        std::fprintf(stderr, "headless_speed: the program did not wait on its menu\n");
        return 1;
    }
    double t1 = median(minute), t10 = median(ten);
    std::printf("headless_speed: menu, 60 virtual s from power-on: %.4f real s, %.0f virtual s "
                "per real s (median of %d; best %.0f)\n",
                t1, 60 / t1, runs, 60 / *std::min_element(minute.begin(), minute.end()));
    std::printf("headless_speed: menu waiting, 540 virtual s: %.4f real s, %.0f virtual s per "
                "real s\n",
                t10 - t1, 540 / (t10 - t1));
    std::printf("headless_speed: %llu frames in a minute, %llu in ten\n",
                static_cast<unsigned long long>(frames_minute),
                static_cast<unsigned long long>(frames_ten));
    return 0;
}
