/*
 * Ties virtual time to wall time through one shared origin, which pacer_start sets before due
 * times and lags mean anything.
 */
#include "host/core/pacer.h"

namespace host {

void pacer_start(Pacer& p, int64_t now_ns, uint64_t virtual_ns) {
    p.origin_ns = now_ns - static_cast<int64_t>(virtual_ns);
}

int64_t pacer_due(const Pacer& p, uint64_t virtual_ns) {
    return p.origin_ns + static_cast<int64_t>(virtual_ns);
}

int64_t pacer_lag(Pacer& p, int64_t now_ns, uint64_t virtual_ns) {
    const int64_t lag = now_ns - pacer_due(p, virtual_ns);
    if (lag <= p.max_lag_ns) return lag;
    // With the default limit, a 250 ms lag moves the origin by 250 ms and returns 0.
    p.origin_ns += lag;
    return 0;
}

} // namespace host
