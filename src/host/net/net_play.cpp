/*
 * Turns the network options into a role, an endpoint and timings, then runs the connection through
 * the caller's NetGame. Bad input ends it before connecting, with the reason written to stderr.
 * Once connected, the same hello goes to take_net_start along with the options, which is why they
 * come in by non-const reference.
 */
#include "host/net/net_play.h"

#include "host/io/signals.h"
#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/runner/runner.h"
#include "host/session/net_hello.h"
#include "host/session/session.h"
#include "host/words/words.h"

namespace host {

int connect_net_game(Options& o, net::NetGame& game) {
    if (!game.say)
        game.say = [](const std::string& line) { write_stderr(escape_text(line, true) + "\n"); };
    game.interrupted = [] { return ending_signal(); };
    net::NetOptions n;
    // Hosting wins over joining, and joining over watching. With none of the three given this is a
    // spectator with an empty endpoint, which parse_endpoint refuses.
    n.role = !o.net_host.empty()   ? net::Role::host
             : !o.net_join.empty() ? net::Role::guest
                                   : net::Role::spectator;
    const std::string& given = n.role == net::Role::host    ? o.net_host
                               : n.role == net::Role::guest ? o.net_join
                                                            : o.net_watch;
    std::string why;
    auto endpoint = net::parse_endpoint(given, n.role != net::Role::host, why);
    if (!endpoint) {
        const char* option = n.role == net::Role::host    ? "--host"
                             : n.role == net::Role::guest ? "--join"
                                                          : "--watch";
        write_stderr(
            "zoq: " +
            trf("%s (try zoq --help)", {trf("bad value %s for %s: %s",
                                            {"'" + escape_text(given) + "'", option, tr(why)})}) +
            "\n");
        return runner::STATUS_BAD_INPUT;
    }
    n.endpoint = *endpoint;
    // Options count in milliseconds, NetOptions in nanoseconds: 80 becomes 80'000'000. An option
    // not given leaves the NetOptions default.
    if (o.net_delay_ms) n.delay_ns = *o.net_delay_ms * 1'000'000;
    if (o.net_corrupt_ms) n.corrupt_at_ns = *o.net_corrupt_ms * 1'000'000;
    if (o.net_kill_ms) n.kill_at_ns = *o.net_kill_ms * 1'000'000;
    if (o.net_lag_ms) n.lag_ns = *o.net_lag_ms * 1'000'000;
    // The window's host waits for a guest who left until its player ends
    // it; a headless one only when asked.
    if (o.net_rejoin_wait_s)
        n.rejoin_wait_ns = *o.net_rejoin_wait_s * 1'000'000'000;
    else if (!o.headless)
        n.rejoin_wait_ns = UINT64_MAX;

    net::Hello hello = net_hello(o);
    if (!game.connect(n, hello)) {
        // A signal is asked about first, so an interrupted wait isn't reported as a lost peer:
        // SIGINT (2) gives 130.
        if (int sig = ending_signal()) return 128 + sig;
        return net::STATUS_PEER_GONE;
    }
    take_net_start(o, hello);
    return -1;
}

} // namespace host
