// The state digest's cost: one digest of a machine mid-game, and a whole
// recorded game (1p-mixed, half a minute of machine time) run headless with
// and without a digest at every second of machine time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/runner/runner.h"
#include "host/session/session.h"
#include "pc98/digest.h"
#include "pc98/machine.h"
#include "support/temp.h"

namespace {

constexpr uint64_t NS_PER_S = 1'000'000'000;
// The runner keeps its wake-ups in its slot, the digests theirs here.
constexpr pc98::WakeSlot DIGEST_SLOT = 1;
using Clock = std::chrono::steady_clock;

struct Link : runner::RunnerLink {
    bool every_second = false;
    uint64_t taken = 0, sink = 0;
    void start(pc98::Machine& m) {
        runner.start(m);
        if (every_second) pc98::set_wake(m, DIGEST_SLOT, NS_PER_S);
    }
    void wake(pc98::Machine& m, pc98::WakeSet due) override {
        if (due & pc98::wake_bit(DIGEST_SLOT)) {
            sink ^= pc98::state_digest(m);
            ++taken;
            pc98::set_wake(m, DIGEST_SLOT, (taken + 1) * NS_PER_S);
        }
        if (due & pc98::wake_bit(runner.slot)) runner.wake(m);
    }
};

// Real seconds of one run of the record; the digests it took in `taken`.
double run(const std::string& record, bool every_second, uint64_t& taken, uint64_t& machine_ns) {
    host::Options o;
    o.start_time = 1'000'000;
    o.program_args = {ZOQ_SOURCE_DIR "/tests/fixtures/games/five.txt"};
    o.data_dir = ZOQ_SOURCE_DIR "/assets";
    pc98::Machine m(host::machine_config(o));
    Link link;
    link.every_second = every_second;
    link.runner.report = [](const std::string&) {};
    if (link.runner.script.load(record)) std::abort();
    link.start(m);
    const auto start = Clock::now();
    host::run_session(m, o, link, false);
    const double real_s = std::chrono::duration<double>(Clock::now() - start).count();
    taken = link.taken;
    machine_ns = m.now;
    return real_s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::stoi(argv[1])) : 9;
    const std::string record =
        support::read_file(ZOQ_SOURCE_DIR "/tests/golden/expected/record/record.txt");
    std::vector<double> plain, digested;
    uint64_t taken = 0, machine_ns = 0;
    for (int i = 0; i < runs; ++i) {
        plain.push_back(run(record, false, taken, machine_ns));
        digested.push_back(run(record, true, taken, machine_ns));
    }
    // One digest alone, on a fresh machine's state (the same bytes to hash
    // as mid-game: every array is hashed whole).
    pc98::Machine m;
    uint64_t sink = 0;
    const int n = 2000;
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        m.now = static_cast<uint64_t>(i);
        sink ^= pc98::state_digest(m);
    }
    const double one_us =
        std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
    std::printf("one digest: %.1f us (%u bytes of memory and planes)\n", one_us,
                static_cast<unsigned>(pc98::MEMORY_BYTES + sizeof m.gfx.planes));
    std::printf("the recorded game, %.1f s of machine time, median of %d runs:\n",
                static_cast<double>(machine_ns) / NS_PER_S, runs);
    std::printf("  without digests: %.2f ms\n", 1e3 * median(plain));
    std::printf("  a digest every machine second (%llu): %.2f ms\n",
                static_cast<unsigned long long>(taken), 1e3 * median(digested));
    std::printf("  a digest every second of a paced run costs %.4f%% of that second\n",
                one_us / 1e4);
    return sink == 1 ? 1 : 0; // keeps the loop
}
