// CPU the window costs while the menu waits for a key: the program
// busy-polls, so this is the pacing's sleep at work. Target: 0.5 % of a core.
#include "window_harness.h"

int main() {
    const std::string dir = wb::work_dir();
    wb::Xvfb x;
    if (!wb::xvfb_start(x, dir)) return 1;
    int rc = 0;
    for (const bool mute : {false, true}) {
        const std::string log = dir + "/log-" + std::to_string(mute);
        wb::Child z = wb::spawn(wb::zoq_args(log, mute ? std::vector<std::string>{"--mute"}
                                                       : std::vector<std::string>{}),
                                wb::zoq_env(x), dir);
        if (!wb::wait_log(log, "first-frame", 1, 20000)) {
            std::fprintf(stderr, "no window (see %s/stderr.txt)\n", dir.c_str());
            rc = 1;
            wb::stop(z);
            break;
        }
        wb::sleep_ms(2000); // the menu is drawn and waiting
        const double c0 = wb::cpu_seconds(z.pid);
        const int64_t t0 = wb::now_ns();
        wb::sleep_ms(10000);
        const double c1 = wb::cpu_seconds(z.pid);
        const double wall = double(wb::now_ns() - t0) / 1e9;
        const double pct = 100.0 * (c1 - c0) / wall;
        std::printf("menu idle %s: %.2f %% of one core over %.1f s (target <= 0.5 %%)%s\n",
                    mute ? "--mute      " : "with sound  ", pct, wall,
                    pct <= 0.5 ? "" : "  OVER TARGET");
        wb::stop(z);
    }
    wb::stop(x.server);
    return rc;
}
