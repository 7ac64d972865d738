// Peak resident memory of the window host through a whole one-player game
// of the sample questions: menu, five questions, results, menu, end.
#include "window_harness.h"

int main() {
    const std::string dir = wb::work_dir();
    wb::Xvfb x;
    if (!wb::xvfb_start(x, dir)) return 1;
    const std::string log = dir + "/log";
    wb::Child z = wb::spawn(wb::zoq_args(log), wb::zoq_env(x), dir);
    wb::Keys keys;
    if (!wb::wait_log(log, "first-frame", 1, 20000) || !keys.open(x.display)) {
        std::fprintf(stderr, "no window (see %s/stderr.txt)\n", dir.c_str());
        return 1;
    }
    wb::sleep_ms(1000);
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
    wb::stop(x.server);
    std::printf("peak resident memory, window host through one game: %.1f MiB (target <= 20; exit "
                "%s)\n",
                double(z.usage.ru_maxrss) / 1024.0,
                status ? std::to_string(*status).c_str() : "none: stopped");
    return 0;
}
