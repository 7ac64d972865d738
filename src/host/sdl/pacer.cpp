/*
 * Ties a virtual clock to CLOCK_MONOTONIC through one origin, which pacer_start sets and
 * pacer_wait moves only after a long lag.
 */
#include "host/sdl/pacer.h"

#include <cerrno>
#include <ctime>

namespace host {

int64_t wall_now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void pacer_start(Pacer& p, uint64_t virtual_ns) {
    p.origin_ns = wall_now_ns() - static_cast<int64_t>(virtual_ns);
}

int64_t pacer_ahead_ns(const Pacer& p, uint64_t virtual_ns) {
    return p.origin_ns + static_cast<int64_t>(virtual_ns) - wall_now_ns();
}

int64_t pacer_wait(Pacer& p, uint64_t virtual_ns) {
    const int64_t ahead = pacer_ahead_ns(p, virtual_ns);
    if (ahead < -p.max_lag_ns) {
        // Here ahead is negative, so the origin moves later and the lag drops to zero: with the
        // default limit, 250 ms behind is forgiven, while 40 ms behind is kept and made up by not
        // sleeping.
        p.origin_ns -= ahead;
        return 0;
    }
    if (ahead <= 0) return 0;
    // An absolute deadline, so an interrupted sleep resumes to the same end.
    const int64_t deadline = p.origin_ns + static_cast<int64_t>(virtual_ns);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
    ++p.sleeps;
    return ahead;
}

} // namespace host
