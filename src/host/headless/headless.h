// The headless host: the machine in free-running virtual time, driven by a
// key script, recording snapshots, a trace and the beeper's sound.
#pragma once
#include <cstdint>

#include "host/options.h"

namespace host {

// Exit statuses of the host itself; the program's own are 0 and 255.
constexpr int STATUS_BAD_INPUT = 2;    // bad options, unreadable or malformed script
constexpr int STATUS_UNTIL_FAILED = 3; // an until's text did not appear in time
constexpr int STATUS_SCRIPT_OUT = 4;   // the script ended while the program ran

// Without a script the program runs until it ends, but no longer than this.
constexpr uint64_t UNSCRIPTED_LIMIT_NS = 10ull * 60 * 1'000'000'000;

int run_headless(const Options& o);

} // namespace host
