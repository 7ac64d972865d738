// From a key event entering the X server (XTEST) to the key's state being
// in the machine, where the program's next key sense sees it; and the same
// from a line written to the --virtual-pad file to the pad's button there.
#include "window_harness.h"

namespace {

// The latencies in ms of `presses` presses, or fewer when some never came.
std::vector<double> presses_of(bool pad, int presses) {
    std::vector<double> ms;
    const std::string dir = wb::work_dir();
    wb::Xvfb x;
    if (!wb::xvfb_start(x, dir)) return ms;
    const std::string log = dir + "/log";
    const std::string pad_file = dir + "/pad";
    { std::ofstream(pad_file, std::ios::trunc); }
    std::vector<std::string> args{"--mute"};
    if (pad) args.insert(args.end(), {"--virtual-pad", pad_file});
    wb::Child z = wb::spawn(wb::zoq_args(log, args), wb::zoq_env(x), dir);
    wb::Keys keys;
    if (!wb::wait_log(log, "first-frame", 1, 20000) || !keys.open(x.display)) {
        std::fprintf(stderr, "no window (see %s/stderr.txt)\n", dir.c_str());
        return ms;
    }
    if (pad) std::ofstream(pad_file, std::ios::app) << "attach 1\n";
    wb::sleep_ms(1500);
    const char* tag = pad ? "position-down" : "key-down";
    auto send = [&](int i, bool down) {
        // Up and down in turn: the cursor moves and comes back.
        if (pad)
            std::ofstream(pad_file, std::ios::app)
                << (down ? "down 1 " : "up 1 ") << (i % 2 ? "dpup" : "dpdown") << "\n";
        else
            keys.send(i % 2 ? "Up" : "Down", down);
    };
    for (int i = 0; i < presses; ++i) {
        const int64_t t0 = wb::now_ns();
        send(i, true);
        if (!wb::wait_log(log, tag, size_t(i) + 1, 2000)) break;
        const long long t1 = wb::log_lines(log, tag).back().back();
        ms.push_back(double(t1 - t0) / 1e6);
        wb::sleep_ms(60);
        send(i, false);
        wb::sleep_ms(90 + (i * 7) % 23); // land anywhere in the machine's millisecond
    }
    wb::stop(z);
    wb::stop(x.server);
    return ms;
}

} // namespace

int main() {
    const int presses = 40;
    for (const bool pad : {false, true}) {
        const std::vector<double> ms = presses_of(pad, presses);
        if (ms.size() < size_t(presses)) {
            std::fprintf(stderr, "only %zu of %d %s events arrived\n", ms.size(), presses,
                         pad ? "pad" : "key");
            return 1;
        }
        std::printf("input latency, %s to machine key state, %d presses: median %.2f ms, "
                    "worst %.2f ms (targets <= 1 and <= 5; one frame is 17.72 ms)\n",
                    pad ? "pad line" : "key event", presses, wb::median(ms),
                    *std::max_element(ms.begin(), ms.end()));
    }
    return 0;
}
