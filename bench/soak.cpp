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

#include "host/run.h"
#include "host/runner/runner.h"
#include "pc98/machine.h"
#include "pc98/scancodes.h"

namespace {

constexpr uint64_t MS = 1'000'000;
constexpr uint64_t RUN_LIMIT_NS = 30ull * 60 * 1000 * MS;
constexpr int WARM_UP_GAMES = 10;
constexpr long RSS_SLACK_KB = 1024;

using pc98::scan_code;
constexpr uint8_t SC_ESC = scan_code("ESC"), SC_RETURN = scan_code("RETURN"),
                  SC_DOWN = scan_code("DOWN");
constexpr uint8_t ANSWER_KEYS[] = {scan_code("Z"),   scan_code("X"),   scan_code("C"),
                                   scan_code("KP1"), scan_code("KP2"), scan_code("KP3")};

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

// Plays one game as runner steps that look at the screen and decide the
// next: the menu choice, then answer keys after a random think time, RETURN
// on the results, ESC on the menu when the game is over.
struct Player {
    std::mt19937& rng;
    bool two_players;
    bool chose = false, results = false, thought = false, menu_seen = false;
    runner::Runner& steps;

    Player(std::mt19937& r, bool two, runner::Runner& s) : rng(r), two_players(two), steps(s) {
        steps.limit_ns = RUN_LIMIT_NS;
        steps.report = [](const std::string&) {};
        steps.steps = {next()};
    }

    uint64_t between(uint64_t lo_ms, uint64_t hi_ms) {
        return std::uniform_int_distribution<uint64_t>(lo_ms, hi_ms)(rng);
    }

    runner::Step next() {
        return runner::act_step([this](pc98::Machine& m) { plan(m); }, "plan");
    }

    // Keys as fingers press them, then the next look at the screen (once the
    // menu is gone, when it was chosen on).
    void then_keys(std::vector<runner::Step> more, std::initializer_list<uint8_t> keys,
                   bool leaves_menu = false) {
        for (uint8_t key : keys) {
            for (runner::Step& s : runner::press_steps(key, between(60, 150))) more.push_back(s);
            more.push_back(runner::wait_step(between(60, 200)));
        }
        if (leaves_menu)
            more.push_back(runner::until_test(
                [](const pc98::Machine& m) {
                    return !pc98::console_contains(m.console, "Ｅnd Programe");
                },
                "the menu gone"));
        more.push_back(next());
        steps.insert_next(std::move(more));
    }

    void plan(const pc98::Machine& m) {
        if (pc98::console_contains(m.console, "Ｅnd Programe")) {
            menu_seen = true;
            // The cursor is drawn and the polling starts a little after the
            // last menu line: a press before that would go unseen.
            std::vector<runner::Step> settle{runner::settle_step()};
            if (chose)
                then_keys(settle, {SC_ESC});
            else if (two_players)
                then_keys(settle, {SC_DOWN, SC_RETURN}, true);
            else
                then_keys(settle, {SC_RETURN}, true);
            chose = true;
            return;
        }
        // Both results screens carry the heading; a lost game its message.
        if (pc98::console_contains(m.console, "結果") ||
            pc98::console_contains(m.console, "Ｏｖｅｒ")) {
            results = true;
            then_keys({}, {SC_RETURN});
            return;
        }
        // A key held while start-up ends would reach the menu's first pass.
        if (!menu_seen) {
            then_keys({runner::wait_step(50)}, {});
            return;
        }
        // Thinking: a pause, then one answer key.
        if (!thought) {
            thought = true;
            then_keys({runner::wait_step(between(100, 1500))}, {});
            return;
        }
        thought = false;
        then_keys({}, {ANSWER_KEYS[std::uniform_int_distribution<size_t>(0, 5)(rng)]});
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
    Player player(rng, two_players, link.runner);
    link.runner.start(m);
    int status = runner::run_program(m, link, {questions});
    virtual_ns += m.now;
    if (!player.results) ++unfinished;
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
