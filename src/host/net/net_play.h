// The headless host's side of a network game: the hello from the options,
// the connection before the machine starts.
#pragma once
#include "host/net/net_game.h"
#include "host/setup/options.h"

namespace host {

inline bool net_game_wanted(const Options& o) {
    return !o.net_host.empty() || !o.net_join.empty() || !o.net_watch.empty();
}

// Connects and agrees the game; the guest takes the host's start time when
// it gave none. The status to end with when it cannot (said), else -1.
int connect_net_game(Options& o, net::NetGame& game);

} // namespace host
