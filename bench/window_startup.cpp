// From starting the process to the first frame shown in the window.
#include "window_harness.h"

int main() {
    const std::string dir = wb::work_dir();
    wb::Xvfb x;
    if (!wb::xvfb_start(x, dir)) return 1;
    std::vector<double> ms;
    for (int run = 0; run < 5; ++run) {
        const std::string log = dir + "/log" + std::to_string(run);
        const int64_t t0 = wb::now_ns();
        wb::Child z = wb::spawn(wb::zoq_args(log), wb::zoq_env(x), dir);
        if (!wb::wait_log(log, "first-frame", 1, 20000)) {
            std::fprintf(stderr, "no window (see %s/stderr.txt)\n", dir.c_str());
            wb::stop(z);
            return 1;
        }
        ms.push_back(double(wb::log_lines(log, "first-frame")[0][0] - t0) / 1e6);
        wb::stop(z);
    }
    wb::stop(x.server);
    std::printf("start to first frame in the window, 5 runs: median %.1f ms (min %.1f, max "
                "%.1f; target <= 50)\n",
                wb::median(ms), *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()));
    return 0;
}
