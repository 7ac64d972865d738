// A question file through start-up and whole scripted games: the menu is set
// to short games, one one-player and one two-player game are played with a
// fixed cycle of answer keys, then ESC ends the program. Every reader path
// runs (header, record count, seek, present, the UTF-8 conversion). A run
// that outlives 30 minutes of machine time is a hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/runner/runner.h"
#include "host/session/session.h"
#include "pc98/machine.h"
#include "support/player.h"
#include "temp_file.h"

namespace {

constexpr uint64_t MS = 1'000'000;
constexpr uint64_t HANG_NS = 30ull * 60 * 1000 * MS;
// Long enough for the program to see a key come and go: a menu pass or a
// question's poll takes under 15 ms. Shorter keys leave less machine time
// in the menus, where a run spent a third of itself.
constexpr uint64_t HOLD_MS = 40;
constexpr uint64_t GAP_MS = 40;

using namespace pc98; // the scan codes
constexpr uint8_t GAME_KEYS[] = {SCAN_Z, SCAN_KP2, SCAN_C,     SCAN_RETURN,
                                 SCAN_X, SCAN_KP1, SCAN_SPACE, SCAN_KP3};

// Turns that look at the screen and decide the next keys.
struct Plan {
    int menu_phase = 0;
    size_t game_key = 0;
    support::Player keys;

    explicit Plan(runner::Runner& steps) : keys(steps) {
        steps.limit_ns = HANG_NS;
        // A run plays some three hundred steps: room for them at once, not
        // grown (each step moved, the old block quarantined) as they come.
        steps.steps.reserve(512);
        steps.report = [](const std::string&) {};
        keys.turns([this](const pc98::Machine& m) { turn(m); });
    }

    void turn(const pc98::Machine& m) {
        std::vector<uint8_t> next;
        // The menu's last line, row 9: one row is cheaper to read than all 25,
        // and its cells are compared without making its text.
        static const pc98::ConsoleSearch menu_end = pc98::console_search("Ｅnd Programe");
        if (!pc98::console_row_contains(m.console, 8, menu_end)) {
            next = {GAME_KEYS[game_key++ % sizeof GAME_KEYS]};
        } else {
            switch (menu_phase++) {
            case 0: // count line: right wraps the full count to 1; one-player game
                next = {SCAN_DOWN, SCAN_DOWN, SCAN_RIGHT, SCAN_UP, SCAN_UP, SCAN_RETURN};
                break;
            case 1: // two questions, two-player game
                next = {SCAN_DOWN, SCAN_DOWN, SCAN_RIGHT, SCAN_UP, SCAN_RETURN};
                break;
            default: next = {SCAN_ESC}; break;
            }
        }
        for (uint8_t key : next) keys.press(key, HOLD_MS).wait(GAP_MS);
    }
};

uint64_t fnv1a(const uint8_t* data, size_t size) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::absolute_inputs(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The data files are missing where it works; the question file is given
    // to the machine's DOS as it is, with no disk between.
    fuzz::work_dir();
    pc98::MachineConfig config;
    config.files = {{"questions.txt", std::string(reinterpret_cast<const char*>(data), size)}};
    // The seed follows the input, so draws reach records deep in the file.
    config.start_time_ns = (1'000'000'000ull + (fnv1a(data, size) & 0xFFFF)) * 1'000'000'000ull;
    config.data_names = host::data_file_names();
    pc98::Machine m(config);
    runner::RunnerLink link;
    Plan plan(link.runner);
    link.runner.start(m);
    int status = runner::run_zoq_main(m, link, {"questions.txt"});
    if (link.runner.status >= 0) {
        std::fprintf(stderr, "hang: still running after 30 minutes of machine time\n");
        std::abort();
    }
    if (status != 0 && status != 255) std::abort();
    for (int h = pc98::DOS_FIRST_HANDLE; h < pc98::DOS_MAX_HANDLES; ++h)
        if (m.dos.handles[h]) std::abort(); // the program closed every file it opened
    m.host = nullptr;
    return 0;
}
