// What an until costs while a long text prints: a question of 1 MB is shown
// (every byte goes through the console) with the until's text standing only
// after it. Three ways through the same run: a wait of the same length (no
// search at all), the until as the runner does it (only the rows changed
// since its last look), and a test of the whole screen at every change (how
// the until searched before).
//
//   bench_until_cost [TEXT_BYTES [until]]   (until: that run alone, for a profile)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data_files.h"
#include "host/runner/runner.h"
#include "support/player.h"

namespace {

constexpr const char* AFTER_TEXT = "ﾛ３ﾛ"; // the third choice, drawn after the question

struct Figures {
    double seconds = 0;
    uint64_t virtual_ns = 0;
    int status = -1;
};

Figures run(const std::string& questions, runner::Step look) {
    pc98::MachineConfig config;
    config.start_time_ns = 1'000'000'000ull * 1'000'000'000ull;
    config.data_dirs = {ZOQ_SOURCE_DIR "/assets"};
    config.data_names.assign(std::begin(DATA_FILES), std::end(DATA_FILES));
    pc98::Machine m(config);
    runner::RunnerLink link;
    runner::Runner& r = link.runner;
    support::Player keys(r);
    keys.until_text("Ｅnd Programe").settle().press(pc98::SCAN_RETURN).add(std::move(look));
    r.report = [](const std::string&) {};
    r.start(m);
    const auto t0 = std::chrono::steady_clock::now();
    Figures f;
    f.status = runner::run_zoq_main(m, link, {questions});
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    f.virtual_ns = m.now;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    const size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1u << 20;
    const std::string path =
        (std::filesystem::temp_directory_path() / "zoq-bench-long-question.txt").string();
    {
        std::ofstream f(path, std::ios::binary);
        f << "A long question\nA:1,\n@:" << std::string(bytes, 'a') << ",1,0,x,y,z;\n";
    }
    const uint64_t timeout_ms = bytes / 10 + 60'000; // 40 us a byte, and then some

    // The until first, so the wait can be the same length of machine time.
    Figures until = run(path, runner::until_text(AFTER_TEXT, timeout_ms));
    if (argc > 2 && std::string(argv[2]) == "until") {
        std::printf("until_cost: until, rows changed only    %7.3f s\n", until.seconds);
        return 0;
    }
    const uint64_t wait_ms = until.virtual_ns / runner::NS_PER_MS - 500;
    Figures wait = run(path, runner::wait_step(wait_ms));
    Figures whole = run(path, runner::until_test(
                                  [](const pc98::Machine& m) {
                                      return pc98::console_contains(m.console, AFTER_TEXT);
                                  },
                                  AFTER_TEXT, timeout_ms));
    std::filesystem::remove(path);

    std::printf("until_cost: a %zu-byte question, %.1f virtual s to its choices\n", bytes,
                static_cast<double>(until.virtual_ns) / 1e9);
    std::printf("until_cost: wait (no search)            %7.3f s\n", wait.seconds);
    std::printf("until_cost: until, rows changed only    %7.3f s\n", until.seconds);
    std::printf("until_cost: until, whole screen (before) %6.3f s\n", whole.seconds);
    // Each run ends at its step list's end, status 4, with the program still running.
    return until.status == runner::STATUS_SCRIPT_OUT && whole.status == runner::STATUS_SCRIPT_OUT
               ? 0
               : 1;
}
