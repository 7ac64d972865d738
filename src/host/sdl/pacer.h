// Paced time: the machine's virtual clock follows the wall clock. The
// program busy-polls, so whenever its clock gets ahead the process sleeps
// instead; after a stall (a dragged window, a suspended process) the clock
// picks up from where it is rather than racing to catch up.
#pragma once
#include <cstdint>

namespace host {

struct Pacer {
    int64_t origin_ns = 0; // wall time (steady clock) of virtual time 0
    int64_t max_lag_ns = 100'000'000;
    uint64_t sleeps = 0;
};

int64_t wall_now_ns();
void pacer_start(Pacer& p, uint64_t virtual_ns);
// Sleeps until the wall clock reaches virtual_ns; returns the ns slept.
int64_t pacer_wait(Pacer& p, uint64_t virtual_ns);
// How far the virtual clock stands ahead of the wall clock (negative: behind).
int64_t pacer_ahead_ns(const Pacer& p, uint64_t virtual_ns);

} // namespace host
