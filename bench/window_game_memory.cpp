// Peak resident memory of the window host through a whole one-player game
// of the sample questions: menu, five questions, results, menu, end. Once
// at scale 1, and once at scale 2 with the key help (F1: the frame's copy
// under the keys' bar) shown on the menu.
#include "window_harness.h"

namespace {

bool game(const wb::Xvfb& x, const std::string& dir, const char* what,
          const std::vector<std::string>& extra, bool help) {
    const std::string log = dir + "/log-" + std::to_string(help);
    wb::Child z = wb::spawn(wb::zoq_args(log, extra), wb::zoq_env(x), dir);
    wb::Keys keys;
    if (!wb::wait_log(log, "first-frame", 1, 20000) || !keys.open(x.display)) {
        std::fprintf(stderr, "no window (see %s/stderr.txt)\n", dir.c_str());
        wb::stop(z);
        return false;
    }
    wb::sleep_ms(1000);
    if (help) {
        keys.press("F1");
        wb::sleep_ms(500);
        keys.press("space"); // any key takes the help away
        wb::sleep_ms(300);
    }
    keys.press("Return");
    // Each question: a second to read it, an answer, the notes and the pause.
    for (int q = 0; q < 5; ++q) {
        wb::sleep_ms(1200);
        keys.press(q % 3 == 0 ? "z" : q % 3 == 1 ? "x" : "c");
        wb::sleep_ms(1800);
    }
    keys.press("Return"); // leave the results (or game-over) screen
    wb::sleep_ms(1500);
    keys.press("Escape");
    const auto status = wb::wait_exit(z, 10000);
    wb::stop(z);
    keys.close();
    std::printf("peak resident memory, window host through one game, %s: %.1f MiB (target <= 20; "
                "exit %s)\n",
                what, double(z.usage.ru_maxrss) / 1024.0,
                status ? std::to_string(*status).c_str() : "none: stopped");
    return true;
}

} // namespace

int main() {
    const std::string dir = wb::work_dir();
    wb::Xvfb x;
    if (!wb::xvfb_start(x, dir)) return 1;
    const bool ok = game(x, dir, "scale 1", {}, false) &&
                    game(x, dir, "scale 2, the key help shown", {"--scale", "2"}, true);
    wb::stop(x.server);
    return ok ? 0 : 1;
}
