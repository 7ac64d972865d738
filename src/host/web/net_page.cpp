#include "host/web/net_page.h"

#include <memory>

#include <emscripten/emscripten.h>

#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/session/net_hello.h"

extern "C" {
// page_lib.js: the data channels as the page holds them, 0 the one to the
// other player, others a spectator's. Writes take bytes whole or none (the
// channel's own buffer full); a read gives what has come; -1 once the
// channel is closed and nothing is left to read.
int zoq_web_net_write(int channel, const uint8_t* data, int size);
int zoq_web_net_read(int channel, uint8_t* into, int room);
// Yields to the page until bytes come, the channel closes or ms pass.
void zoq_web_net_wait(int channel, int ms);
void zoq_web_net_end(int channel);
// A spectator's channel opened since the last call (by a watch link), or 0.
int zoq_web_net_watcher();
void zoq_web_net_say(const char* utf8); // the game's lines, for the page to show
void zoq_web_net_playing();             // the machine runs: zoq_page_net_keep_alive may come
}

namespace host {

namespace {

net::NetGame* playing = nullptr; // for the page's calls while the machine stands still

struct PageChannel final : net::Transport {
    int id;
    explicit PageChannel(int channel) : id(channel) {}
    long write(const uint8_t* data, size_t size, net::TransportFault& fault) override {
        const int n = zoq_web_net_write(id, data, static_cast<int>(size));
        if (n < 0) fault.why = "the connection closed", fault.peer_closed = true;
        return n;
    }
    long read(uint8_t* into, size_t room, int timeout_ms, bool,
              net::TransportFault& fault) override {
        if (room == 0) return 0;
        int n = zoq_web_net_read(id, into, static_cast<int>(room));
        if (n == 0 && timeout_ms > 0) {
            zoq_web_net_wait(id, timeout_ms);
            n = zoq_web_net_read(id, into, static_cast<int>(room));
        }
        if (n < 0) fault.why = "the connection closed", fault.peer_closed = true;
        return n;
    }
    void shutdown() override { zoq_web_net_end(id); }
};

} // namespace

int connect_page_net(Options& o, net::NetGame& game, const std::string& role) {
    game.say = [](const std::string& line) {
        zoq_web_net_say(line.c_str());
        write_stderr(escape_text(line, true) + "\n");
    };
    net::NetOptions n;
    n.role = role == "host"    ? net::Role::host
             : role == "watch" ? net::Role::spectator
                               : net::Role::guest;
    if (o.net_delay_ms) n.delay_ns = *o.net_delay_ms * 1'000'000;
    n.transport = [] { return std::make_unique<PageChannel>(0); };
    if (n.role == net::Role::host) {
        n.watcher = []() -> std::unique_ptr<net::Transport> {
            const int id = zoq_web_net_watcher();
            if (id <= 0) return nullptr;
            return std::make_unique<PageChannel>(id);
        };
    }
    net::Hello hello = net_hello(o);
    if (!game.connect(n, hello)) return net::STATUS_PEER_GONE;
    take_net_start(o, hello);
    return -1;
}

void plug_page_net(PacedSession& s, NetLink& net) {
    net::NetGame& game = net.game;
    s.clients.push_back(&net);
    s.plugged = [&game](pc98::Machine& m, PacedLink& link) {
        runner::KeyTimeline& keys = link.keys();
        // This side's key changes go to the lockstep (another player's key
        // is no change of this side's); the merged ones come back.
        keys.relay = [&game](pc98::Machine& mm, bool down, uint8_t scan) {
            game.local_key(mm, down, scan);
        };
        game.apply = [&keys](pc98::Machine& mm, const net::KeyChange& c) {
            keys.add(mm, c.at_ns, c.down, c.scan);
        };
        game.start(m);
        playing = &game;
        zoq_web_net_playing();
    };
    game.stop = [&net](pc98::Machine&, int, const std::string& why) {
        net.stopped = true;
        if (!why.empty()) write_stderr(escape_text(why, true) + "\n");
    };
    s.ended = [&game, &net](pc98::Machine& m, bool closed) {
        playing = nullptr;
        if (!net.stopped) game.finish(m, closed ? net::Reason::left : net::Reason::ended);
    };
}

} // namespace host

// The page calls it while the machine stands still (paused) and so calls
// nothing of the game's: the other side hears from this one meanwhile.
extern "C" EMSCRIPTEN_KEEPALIVE void zoq_page_net_keep_alive() {
    if (host::playing) host::playing->keep_alive();
}
