// CPU the window costs while the program waits: on the menu (the program
// busy-polls, so this is the pacing's sleep at work), on the menu with a pad
// plugged in, and while a question's clock runs (the bar is printed again
// many times a second and changes once a second). Targets: 0.5 % of a core
// on the menu, with or without a pad; 0.25 % under the question clock; a
// network game's host on the menu, its guest a headless run on loopback,
// at most 0.1 % more than the menu alone (0.6 % against its 0.5 %), at one
// frame of delay and at four.
// Wake-ups are the process's context switches a second.
#include <optional>

#include "window_harness.h"

namespace {

// Context switches of all the process's threads so far.
long long switches(pid_t pid) {
    long long n = 0;
    std::error_code ec;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream f(task.path() / "status");
        std::string line;
        while (std::getline(f, line))
            if (line.starts_with("voluntary_ctxt_switches:") ||
                line.starts_with("nonvoluntary_ctxt_switches:"))
                n += std::stoll(line.substr(line.find(':') + 1));
    }
    return n;
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    bool pad = false;      // a virtual pad plugged in once the window shows
    bool question = false; // RETURN on the menu: a game, its first question
    int settle_ms = 2000;  // from the first frame (or RETURN) to the measurement
    int measure_ms = 10000;
    double target = 0.5;
    int net_port = 0; // hosting a network game there, a headless guest joined
};

} // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    const std::string dir = wb::work_dir();
    wb::Xvfb x;
    if (!wb::xvfb_start(x, dir)) return 1;
    const std::string pad_file = dir + "/pad";
    // A port of this run's own for the network case.
    const int port = 20000 + getpid() % 20000;
    const std::string guest_script = dir + "/guest.txt";
    std::ofstream(guest_script) << "until \xef\xbc\xa5nd Programe\nwait 30000\n";
    const std::vector<Case> cases = {
        {"menu idle with sound  ", {}},
        {"menu idle --mute      ", {"--mute"}},
        {"menu idle, pad plugged", {"--virtual-pad", pad_file}, true},
        // The question is drawn within a second or so; its clock runs ten.
        {"question clock        ", {"--mute"}, false, true, 1500, 6000, 0.25},
        {"network host on menu  ", {"--mute"}, false, false, 2000, 10000, 0.6, port},
        {"network host, 4 frames",
         {"--mute", "--net-delay", "68"},
         false,
         false,
         2000,
         10000,
         0.6,
         port + 1},
    };
    int rc = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        if (!only.empty() && std::string(c.name).find(only) == std::string::npos) continue;
        const std::string log = dir + "/log-" + std::to_string(i);
        { std::ofstream(pad_file, std::ios::trunc); }
        std::vector<std::string> args = c.args;
        const std::string at = "127.0.0.1:" + std::to_string(c.net_port);
        if (c.net_port) args.insert(args.end(), {"--host", at});
        wb::Child z = wb::spawn(wb::zoq_args(log, args), wb::zoq_env(x), dir);
        std::optional<wb::Child> guest;
        if (c.net_port) {
            wb::sleep_ms(500);
            const std::vector<std::string> g{wb::zoq_binary(),
                                             "--headless",
                                             "--join",
                                             at,
                                             "--script",
                                             guest_script,
                                             "--data-dir",
                                             std::string(ZOQ_SOURCE_DIR) + "/assets",
                                             wb::sample_questions()};
            guest = wb::spawn(g, {}, dir);
        }
        wb::Keys keys;
        if (!wb::wait_log(log, "first-frame", 1, 20000) || (c.question && !keys.open(x.display))) {
            std::fprintf(stderr, "no window (see %s/stderr.txt)\n", dir.c_str());
            rc = 1;
            wb::stop(z);
            break;
        }
        if (c.pad) std::ofstream(pad_file, std::ios::app) << "attach 1\n";
        if (c.question) {
            wb::sleep_ms(1000);
            keys.press("Return");
        }
        wb::sleep_ms(c.settle_ms);
        const double c0 = wb::cpu_seconds(z.pid);
        const long long s0 = switches(z.pid);
        const int64_t t0 = wb::now_ns();
        wb::sleep_ms(c.measure_ms);
        const double c1 = wb::cpu_seconds(z.pid);
        const long long s1 = switches(z.pid);
        const double wall = double(wb::now_ns() - t0) / 1e9;
        const double pct = 100.0 * (c1 - c0) / wall;
        std::printf("%s: %.2f %% of one core, %.0f wake-ups/s over %.1f s (target <= %.1f %%)%s\n",
                    c.name, pct, double(s1 - s0) / wall, wall, c.target,
                    pct <= c.target ? "" : "  OVER TARGET");
        if (c.pad && wb::log_lines(log, "pad-in").empty())
            std::printf("  (the pad did not plug in: see %s/stderr.txt)\n", dir.c_str());
        wb::stop(z);
        if (guest) wb::stop(*guest);
    }
    wb::stop(x.server);
    return rc;
}
