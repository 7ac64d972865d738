// Soak: 1,000 games in one process, one- and two-player in turn, each on a
// fresh machine that starts the program, plays one game with random answers
// and ends it with ESC. Resident memory and open descriptors must be the same
// after the last game as after the first few.
//
//   bench_soak [GAMES] [QUESTION_FILE]
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "host/runner/runner.h"
#include "host/session/session.h"
#include "pc98/machine.h"
#include "support/player.h"

namespace {

constexpr uint64_t MS = 1'000'000;
constexpr uint64_t RUN_LIMIT_NS = 30ull * 60 * 1000 * MS;
constexpr int WARM_UP_GAMES = 10;
constexpr long RSS_SLACK_KB = 1024;

using namespace pc98; // the scan codes
constexpr uint8_t ANSWER_KEYS[] = {SCAN_Z, SCAN_X, SCAN_C, SCAN_KP1, SCAN_KP2, SCAN_KP3};

long rss_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

int open_fds() {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    int n = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n - 1; // the one opendir holds
}

// Plays one game in turns that look at the screen and decide the next keys:
// the menu choice, then answer keys after a random think time, RETURN on the
// results, ESC on the menu when the game is over.
struct Plan {
    std::mt19937& rng;
    bool two_players;
    bool chose = false, results = false, thought = false, menu_seen = false;
    support::Player keys;

    Plan(std::mt19937& r, bool two, runner::Runner& steps) : rng(r), two_players(two), keys(steps) {
        steps.limit_ns = RUN_LIMIT_NS;
        steps.report = [](const std::string&) {};
        keys.turns([this](const pc98::Machine& m) { turn(m); });
    }

    uint64_t between(uint64_t lo_ms, uint64_t hi_ms) {
        return std::uniform_int_distribution<uint64_t>(lo_ms, hi_ms)(rng);
    }

    // Keys as fingers press them (once the menu is gone, when it was chosen on).
    void press(std::initializer_list<uint8_t> scans, bool leaves_menu = false) {
        for (uint8_t key : scans) {
            keys.press(key, between(60, 150));
            keys.wait(between(60, 200));
        }
        if (leaves_menu)
            keys.until(
                [](const pc98::Machine& m) {
                    return !pc98::console_contains(m.console, "Ｅnd Programe");
                },
                "the menu gone");
    }

    void turn(const pc98::Machine& m) {
        if (pc98::console_contains(m.console, "Ｅnd Programe")) {
            menu_seen = true;
            // The cursor is drawn and the polling starts a little after the
            // last menu line: a press before that would go unseen.
            keys.settle();
            if (chose)
                press({SCAN_ESC});
            else if (two_players)
                press({SCAN_DOWN, SCAN_RETURN}, true);
            else
                press({SCAN_RETURN}, true);
            chose = true;
            return;
        }
        // Both results screens carry the heading; a lost game its message.
        if (pc98::console_contains(m.console, "結果") ||
            pc98::console_contains(m.console, "Ｏｖｅｒ")) {
            results = true;
            press({SCAN_RETURN});
            return;
        }
        // A key held while start-up ends would reach the menu's first pass.
        if (!menu_seen) {
            keys.wait(50);
            return;
        }
        // Thinking: a pause, then one answer key.
        if (!thought) {
            thought = true;
            keys.wait(between(100, 1500));
            return;
        }
        thought = false;
        press({ANSWER_KEYS[std::uniform_int_distribution<size_t>(0, 5)(rng)]});
    }
};

// One run of the program; the exit status, or -1 for a run that did not end.
int play_one(const std::string& questions, bool two_players, std::mt19937& rng, uint64_t seconds,
             uint64_t& virtual_ns, int& unfinished) {
    pc98::MachineConfig config;
    config.start_time_ns = seconds * 1'000'000'000ull;
    config.data_dirs = {ZOQ_SOURCE_DIR "/assets"};
    config.data_names = host::data_file_names();
    pc98::Machine m(config);
    runner::RunnerLink link;
    Plan plan(rng, two_players, link.runner);
    link.runner.start(m);
    int status = runner::run_zoq_main(m, link, {questions});
    virtual_ns += m.now;
    if (!plan.results) ++unfinished;
    return link.runner.status >= 0 ? -1 : status;
}

} // namespace

int main(int argc, char** argv) {
    int games = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::string questions =
        argc > 2 ? argv[2] : std::string(ZOQ_SOURCE_DIR) + "/assets/sample-mini.txt";
    std::mt19937 rng(20261220);

    long rss_start = rss_kb();
    int fds_start = open_fds();
    long rss_warm = rss_start;
    int fds_warm = fds_start;
    uint64_t virtual_ns = 0;
    int failures = 0, unfinished = 0;
    for (int g = 0; g < games; ++g) {
        int status =
            play_one(questions, g % 2 == 1, rng, 1'000'000'000ull + g, virtual_ns, unfinished);
        if (status != 0) {
            std::fprintf(stderr, "game %d (%s): status %d\n", g, g % 2 ? "2P" : "1P", status);
            ++failures;
        }
        if (g + 1 == WARM_UP_GAMES) {
            rss_warm = rss_kb();
            fds_warm = open_fds();
        }
    }
    long rss_end = rss_kb();
    int fds_end = open_fds();

    std::printf("soak: %d games (%d one-player, %d two-player), %.1f virtual minutes\n", games,
                (games + 1) / 2, games / 2, static_cast<double>(virtual_ns) / 60e9);
    std::printf("soak: runs not ending with status 0: %d; games without a results screen: %d\n",
                failures, unfinished);
    std::printf("soak: VmRSS start %ld kB, after %d games %ld kB, end %ld kB\n", rss_start,
                WARM_UP_GAMES, rss_warm, rss_end);
    std::printf("soak: open fds start %d, after %d games %d, end %d\n", fds_start, WARM_UP_GAMES,
                fds_warm, fds_end);
    bool flat = fds_end == fds_start && rss_end - rss_warm <= RSS_SLACK_KB;
    std::printf("soak: %s\n",
                flat && failures == 0 && unfinished == 0 ? "flat" : "NOT FLAT or games failed");
    return flat && failures == 0 && unfinished == 0 ? 0 : 1;
}
