// The headless host: the machine in free-running virtual time, driven by a
// key script, recording snapshots, a trace and the beeper's sound.
#pragma once
#include <cstdint>

#include "host/runner/runner.h"
#include "host/setup/options.h"

namespace host {

// Exit statuses of the host itself; the program's own are 0 and 255.
using runner::STATUS_BAD_INPUT;
using runner::STATUS_SCRIPT_OUT;
using runner::STATUS_UNTIL_FAILED;

// Without a script the program runs until it ends, but no longer than this.
constexpr uint64_t UNSCRIPTED_LIMIT_NS = 10ull * 60 * 1'000'000'000;

int run_headless(const Options& o);

} // namespace host
