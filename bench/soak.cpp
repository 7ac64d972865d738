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
#include <deque>
#include <fstream>
#include <random>
#include <string>

#include "host/run.h"
#include "pc98/machine.h"
#include "pc98/scancodes.h"
#include "program.h"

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

// Plays one game: the menu choice, then answer keys after a random think
// time, RETURN on the results, ESC on the menu when the game is over.
struct Player : pc98::HostLink {
    std::mt19937& rng;
    bool two_players;
    std::deque<uint8_t> queue;
    bool held = false, chose = false, hung = false, results = false, settled = false,
         thought = false, menu_seen = false;
    uint8_t key = 0;
    uint64_t next_ns = 0;

    Player(std::mt19937& r, bool two) : rng(r), two_players(two) {}

    uint64_t between(uint64_t lo_ms, uint64_t hi_ms) {
        return std::uniform_int_distribution<uint64_t>(lo_ms, hi_ms)(rng) * MS;
    }

    void frame(pc98::Machine& m) override {
        if (m.now >= RUN_LIMIT_NS) {
            hung = true;
            throw pc98::SwitchedOff{0};
        }
        if (m.now < next_ns) return;
        if (held) {
            pc98::key_up(m, key);
            held = false;
            next_ns = m.now + between(60, 200);
            return;
        }
        if (queue.empty()) {
            plan(m); // may only set a pause
            if (queue.empty() || m.now < next_ns) return;
        }
        key = queue.front();
        queue.pop_front();
        pc98::key_down(m, key);
        held = true;
        next_ns = m.now + between(60, 150);
    }

    void plan(const pc98::Machine& m) {
        if (pc98::console_contains(m.console, "Ｅnd Programe")) {
            // The cursor is drawn and the polling starts a little after the
            // last menu line: a press before that would go unseen.
            menu_seen = true;
            if (!settled) {
                settled = true;
                next_ns = m.now + 200 * MS;
                return;
            }
            settled = false;
            if (chose)
                queue = {SC_ESC};
            else if (two_players)
                queue = {SC_DOWN, SC_RETURN};
            else
                queue = {SC_RETURN};
            chose = true;
            return;
        }
        // Both results screens carry the heading; a lost game its message.
        if (pc98::console_contains(m.console, "結果") ||
            pc98::console_contains(m.console, "Ｏｖｅｒ")) {
            results = true;
            queue = {SC_RETURN};
            return;
        }
        // A key held while start-up ends would reach the menu's first pass.
        if (!menu_seen) {
            next_ns = m.now + 50 * MS;
            return;
        }
        // Thinking: a pause, then one answer key.
        if (!thought) {
            thought = true;
            next_ns = m.now + between(100, 1500);
            return;
        }
        thought = false;
        queue = {ANSWER_KEYS[std::uniform_int_distribution<size_t>(0, 5)(rng)]};
    }

    void error_output(std::string_view) override {}
};

// One run of the program; the exit status, or -1 for a run that did not end.
int play_one(const std::string& questions, bool two_players, std::mt19937& rng, uint64_t seconds,
             uint64_t& virtual_ns, int& unfinished) {
    pc98::MachineConfig config;
    config.start_time_ns = seconds * 1'000'000'000ull;
    config.data_dirs = {std::string(ZOQ_SOURCE_DIR) + "/assets"};
    config.data_names = host::data_file_names();
    pc98::Machine m(config);
    Player player(rng, two_players);
    pc98::set_current_machine(&m);
    m.host = &player;
    std::string name = "zoq", file = questions;
    char* argv[] = {name.data(), file.data(), nullptr};
    int status = -1;
    try {
        status = zoq_main(2, argv);
    } catch (const pc98::ProgramExit& e) {
        status = e.status;
    } catch (const pc98::SwitchedOff&) {
    }
    virtual_ns += m.now;
    pc98::set_current_machine(nullptr);
    if (!player.results) ++unfinished;
    return player.hung ? -1 : status;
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
