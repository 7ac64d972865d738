// The page's side of a network game: the data channel the page opened to
// the other player as the game's transport, and the game plugged into the
// paced session.
#pragma once
#include <string>

#include "host/core/core.h"
#include "host/net/net_game.h"
#include "host/setup/options.h"

namespace host {

// Over the page's channel (role "host", "guest" or "watch"): the hellos and the
// delay, before the machine starts; a guest takes the host's start time.
// -1, or the status to end with (said).
int connect_page_net(Options& o, net::NetGame& game, const std::string& role);

// The game's wake-ups, as one of the session's host links.
struct NetLink final : pc98::HostLink {
    net::NetGame& game;
    bool stopped = false; // the game ended the run
    explicit NetLink(net::NetGame& g) : game(g) {}
    void wake(pc98::Machine& m, pc98::WakeSet due) override {
        if (due & pc98::wake_bit(game.slot)) game.wake(m);
    }
};

// The game's keys and wake-ups through the session, for as long as it runs.
void plug_page_net(PacedSession& s, NetLink& link);

} // namespace host
