// From a key event entering the X server (XTEST) to the key's state being
// in the machine, where the program's next key sense sees it.
#include "window_harness.h"

int main() {
    const std::string dir = wb::work_dir();
    wb::Xvfb x;
    if (!wb::xvfb_start(x, dir)) return 1;
    const std::string log = dir + "/log";
    wb::Child z = wb::spawn(wb::zoq_args(log, {"--mute"}), wb::zoq_env(x), dir);
    wb::Keys keys;
    if (!wb::wait_log(log, "first-frame", 1, 20000) || !keys.open(x.display)) {
        std::fprintf(stderr, "no window (see %s/stderr.txt)\n", dir.c_str());
        return 1;
    }
    wb::sleep_ms(1500);
    std::vector<double> ms;
    const int presses = 40;
    for (int i = 0; i < presses; ++i) {
        // Up and down in turn: the cursor moves and comes back.
        const char* key = i % 2 ? "Up" : "Down";
        const int64_t t0 = wb::now_ns();
        keys.send(key, true);
        if (!wb::wait_log(log, "key-down", size_t(i) + 1, 2000)) break;
        const long long t1 = wb::log_lines(log, "key-down").back().back();
        ms.push_back(double(t1 - t0) / 1e6);
        wb::sleep_ms(60);
        keys.send(key, false);
        wb::sleep_ms(90 + (i * 7) % 23); // land anywhere in the machine's millisecond
    }
    wb::stop(z);
    wb::stop(x.server);
    if (ms.size() < size_t(presses)) {
        std::fprintf(stderr, "only %zu of %d key events arrived\n", ms.size(), presses);
        return 1;
    }
    std::printf("input latency, key event to machine key state, %d presses: median %.2f ms, "
                "worst %.2f ms (targets <= 1 and <= 5; one frame is 17.72 ms)\n",
                presses, wb::median(ms), *std::max_element(ms.begin(), ms.end()));
    return 0;
}
