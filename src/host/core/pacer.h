// Paced time: the machine's virtual clock follows a wall clock the host
// reads. Pure arithmetic, no clock of its own: the host's now goes in.
#pragma once
#include <cstdint>

namespace host {

struct Pacer {
    int64_t origin_ns = 0; // wall time of virtual time 0
    // After a stall longer than this (a dragged window, a stopped process,
    // a browser tab in the background) the clock picks up from where it
    // stands rather than racing to catch up.
    int64_t max_lag_ns = 100'000'000;
};

void pacer_start(Pacer& p, int64_t now_ns, uint64_t virtual_ns);
// The wall time at which virtual_ns is due.
int64_t pacer_due(const Pacer& p, uint64_t virtual_ns);
// How far the machine stands behind the wall clock (negative: ahead); a lag
// beyond max_lag_ns is forgiven first.
int64_t pacer_lag(Pacer& p, int64_t now_ns, uint64_t virtual_ns);

} // namespace host
