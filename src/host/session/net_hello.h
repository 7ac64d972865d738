// What a side of a network game says of its game in its hello, from the
// run's options: the same on every host.
#pragma once
#include "host/net/wire.h"
#include "host/setup/options.h"

namespace host {

// The question file's hash (0 when it does not open), the language, the
// program's version and the start time (without --start-time the time of
// day now, which a guest that gave none takes from the host).
net::Hello net_hello(const Options& o);

// The start time the other side agreed, as the run's own.
void take_net_start(Options& o, const net::Hello& agreed);

} // namespace host
