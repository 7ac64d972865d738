// From starting the process to the first frame shown in the window, five
// runs one after another. On a desktop the X server has other clients (the
// window manager, the panel); Xvfb with none resets itself each time the
// last one leaves, and the next start waits on that reset (the keyboard map
// compiled again by xkbcomp, a fork and an exec in the server): tens of
// milliseconds that no desktop has. So the runs are made with another
// client connected, as on a desktop, and then alone, as the server resets.
#include "window_harness.h"

namespace {

bool runs(const wb::Xvfb& x, const std::string& dir, const char* how) {
    std::vector<double> ms;
    for (int run = 0; run < 5; ++run) {
        const std::string log = dir + "/log-" + how + std::to_string(run);
        const int64_t t0 = wb::now_ns();
        wb::Child z = wb::spawn(wb::zoq_args(log), wb::zoq_env(x), dir);
        if (!wb::wait_log(log, "first-frame", 1, 20000)) {
            std::fprintf(stderr, "no window (see %s/stderr.txt)\n", dir.c_str());
            wb::stop(z);
            return false;
        }
        ms.push_back(double(wb::log_lines(log, "first-frame")[0][0] - t0) / 1e6);
        wb::stop(z);
    }
    std::printf("start to first frame in the window, %s, 5 runs: median %.1f ms (min %.1f, "
                "max %.1f; target <= 50)\n",
                how, wb::median(ms), *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()));
    return true;
}

} // namespace

int main() {
    const std::string dir = wb::work_dir();
    wb::Xvfb x;
    if (!wb::xvfb_start(x, dir)) return 1;
    bool ok;
    {
        wb::Keys other; // a client of the server, as a window manager is
        if (!other.open(x.display)) {
            std::fprintf(stderr, "cannot connect to the X server\n");
            return 1;
        }
        ok = runs(x, dir, "another client connected");
        other.close();
    }
    ok = ok && runs(x, dir, "the server alone, resetting");
    wb::stop(x.server);
    return ok ? 0 : 1;
}
