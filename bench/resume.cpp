// How long a resumed game takes to stand where it was left: ten minutes of
// machine time on the 77 questions with a key every 1.9 s, its record made
// by the runner, then resumed through the paced core as the window and the
// page resume it (the record replayed at machine speed) up to the first
// frame it shows live.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/core/core.h"
#include "host/runner/runner.h"
#include "host/session/session.h"

namespace {

constexpr uint64_t GAME_MS = 600'000;

host::Options options(const std::string& questions) {
    host::Options o;
    o.start_time = 1'000'000;
    o.program_args = {questions};
    return o;
}

// The record of a game that answers Z every 1.9 s for ten minutes.
std::string ten_minute_record(const host::Options& o) {
    pc98::Machine m(host::machine_config(o));
    runner::RunnerLink link;
    runner::Recorder rec;
    link.runner.recorder = &rec;
    link.runner.report = [](const std::string&) {};
    std::string script = "until Ｅnd Programe\nsettle\npress RETURN\n";
    for (uint64_t t = 0; t < GAME_MS; t += 1'900) script += "wait 1800\npress Z\n";
    link.runner.script.load(script);
    rec.begin(host::record_start(o, m));
    link.runner.start(m);
    host::run_session(m, o, link, false);
    rec.mark(m);
    return rec.text();
}

// A host whose first frame after the replay ends the run.
struct FirstFrame final : host::PacedHost {
    int64_t now_ns() override { return 0; }
    bool wait_until(int64_t, bool) override { return true; }
    void show() override {}
    void present(const std::vector<uint8_t>&) override { presented = true; }
    bool next_event(host::InputEvent& e) override {
        if (!presented) return false;
        e = {host::InputKind::quit, 0};
        return true;
    }
    bool presented = false;
};

double resume(const host::Options& o, const std::string& record) {
    FirstFrame host;
    host::RecordPlan plan;
    plan.resume = record;
    const auto start = std::chrono::steady_clock::now();
    host::run_paced(o, host, &plan);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const std::string questions = argc > 1 ? argv[1] : ZOQ_SOURCE_DIR "/assets/sample-ja.txt";
    const int runs = std::max(1, argc > 2 ? std::stoi(argv[2]) : 5);
    const host::Options o = options(questions);
    const std::string record = ten_minute_record(o);
    std::vector<double> times;
    // The terminal copy of each run's screen goes nowhere.
    std::fflush(stdout);
    const int out = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    for (int i = 0; i < runs; ++i) times.push_back(resume(o, record));
    std::fflush(stdout);
    ::dup2(out, STDOUT_FILENO);
    std::sort(times.begin(), times.end());
    std::printf("resume: a %llu-virtual-second game (%zu bytes of record) stands where it was left "
                "after %.3f real s (median of %d; best %.3f)\n",
                static_cast<unsigned long long>(GAME_MS / 1'000), record.size(),
                times[times.size() / 2], runs, times.front());
    return 0;
}
