/*
 * Plays a networked game between a host and a guest, with spectators who look on. connect makes
 * the connection, and its handshake compares the two games and settles the input delay; start then
 * sets the first wake. At each wake the machine takes messages, stands still until the peer's
 * inputs reach its time, applies the keys due, compares digests at whole seconds, promises its own
 * inputs further and arms the next wake. lockstep_ holds the keys to come, history_ those already
 * applied, for latecomers to replay. Endings leave through end, which throws, and finish says
 * goodbye.
 */
#include "host/net/net_game.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "host/words/words.h"
#include "pc98/costs.h"
#include "pc98/digest.h"
#include "pc98/scancodes.h"

namespace net {

using host::tr;
using host::trf;
using host::words_id;

namespace {

constexpr int CONNECT_TIMEOUT_MS = 10'000;
constexpr int HELLO_TIMEOUT_MS = 10'000;
// The longest block in one poll, so an interruption is noticed within about this time.
constexpr int POLL_MS = 100;
// Well under the silence after which pump gives a peer up, so an idle but living side is still
// heard.
constexpr uint64_t KEEPALIVE_NS = 1'000'000'000;
constexpr uint64_t GOODBYE_WAIT_NS = 5'000'000'000;
// Shorter waits for the peer pass without a message to the user.
constexpr uint64_t WAITING_SAID_NS = 250'000'000;
// A byte of conventional memory the program leaves alone, for the test of
// a desync.
constexpr uint32_t CORRUPTED_BYTE = 0x9FFFF;

// Sixteen digits with leading zeros and the terminator fill the 17 bytes exactly.
std::string hex64(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// 3725 seconds give "1:02:05"; hours are not wrapped at 24.
std::string clock_text(uint64_t ns) {
    const uint64_t s = ns / NS_PER_SECOND;
    char text[32];
    std::snprintf(
        text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
        static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
    return text;
}

// A machine time to the millisecond, as both sides say when a change comes.
std::string clock_ms_text(uint64_t ns) {
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03llu", static_cast<unsigned long long>(ns / 1'000'000 % 1000));
    return clock_text(ns) + ms;
}

// Rounded to the nearest millisecond: 17,600,000 ns gives "18 ms".
std::string ms_text(uint64_t ns) {
    return std::to_string((ns + 500'000) / 1'000'000) + " ms";
}

// All nine decimals are shown because hello_differences compares these texts: two times one
// nanosecond apart must not look equal.
std::string start_text(uint64_t ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%09llu",
                  static_cast<unsigned long long>(ns / NS_PER_SECOND),
                  static_cast<unsigned long long>(ns % NS_PER_SECOND));
    return text;
}

// Ends a run that has already ended: the drain after a goodbye.
struct Drained {};

} // namespace

// Both sides' values are compared as the text the user would see, and an empty result means the
// games agree. An empty language counts as "ja", and start times matter only when both sides were
// given one.
std::string hello_differences(const Hello& ours, const Hello& theirs) {
    std::string out;
    auto differs = [&out](std::string_view what, const std::string& here,
                          const std::string& there) {
        if (here == there) return;
        if (!out.empty()) out += "; ";
        out += trf("%s %s here, %s there", {tr(what), here, there});
    };
    differs(words_id("program version"), ours.program_version, theirs.program_version);
    differs(words_id("question file"), hex64(ours.question_hash), hex64(theirs.question_hash));
    differs(words_id("machine class"), ours.machine, theirs.machine);
    differs(words_id("language"), ours.language.empty() ? "ja" : ours.language,
            theirs.language.empty() ? "ja" : theirs.language);
    if (ours.start_time_given && theirs.start_time_given)
        differs(words_id("start time"), start_text(ours.start_time_ns),
                start_text(theirs.start_time_ns));
    return out;
}

std::string NetGame::peer_name() const {
    switch (options_.role) {
    case Role::host: return std::string(tr("player 2"));
    case Role::guest: return std::string(tr("player 1"));
    default: return std::string(tr("the host"));
    }
}

std::string NetGame::out_of_step(const Mismatch& bad) const {
    return "zoq: " +
           trf("the two machines went out of step in second %s of machine time (digest "
               "%s here, %s on %s's side); the game stops, its record kept",
               {std::to_string(bad.second), hex64(bad.ours), hex64(bad.theirs), peer_name()});
}

namespace {

// The next message of one connection within timeout_ms, pings answered.
std::optional<Message> receive_on(Connection& conn, Order& order, int timeout_ms,
                                  const std::function<int()>& interrupted, std::string& why) {
    // One deadline for the whole call: pings answered on the way do not extend it.
    const uint64_t until = wall_ns() + uint64_t(timeout_ms) * 1'000'000;
    for (;;) {
        if (auto m = conn.next()) {
            // The order check comes before anything else looks at the message, so what this
            // returns has already been taken by order and must not be given to it again.
            if (std::string bad = order.take(*m); !bad.empty()) return why = bad, std::nullopt;
            if (const auto* p = std::get_if<Ping>(&*m)) {
                conn.send(Pong{p->seq, p->stamp});
                continue;
            }
            return m;
        }
        // Asked only after next has run dry, so messages that came before a close are still handed
        // out.
        if (conn.bad() || !conn.open()) return why = conn.why(), std::nullopt;
        if (interrupted && interrupted()) return why = "interrupted", std::nullopt;
        if (wall_ns() >= until)
            return why = trf("no answer in %s s", {std::to_string(timeout_ms / 1000)}),
                   std::nullopt;
        if (!conn.pump(POLL_MS)) {
            // The pump that found the connection over may have read a last message before its
            // final flush failed; that message is worth more to the caller than the bare loss.
            if (auto m = conn.next()) {
                if (std::string bad = order.take(*m); !bad.empty()) return why = bad, std::nullopt;
                return m;
            }
            return why = conn.why(), std::nullopt;
        }
    }
}

} // namespace

std::optional<Message> NetGame::receive(int timeout_ms, std::string& why) {
    return receive_on(conn_, *order_, timeout_ms, interrupted, why);
}

// Returns true once the spectator is in watchers_; on the other paths it has been sent a goodbye.
// Used before the start, during the game and while the guest is away.
bool NetGame::welcome_watcher(Connection&& c, const Hello& theirs) {
    // A full history turns newcomers away as well, since they could not be shown the whole game.
    if (watchers_.size() >= WATCHERS_MAX || history_.size() >= HISTORY_MAX) {
        c.send(Goodbye{Reason::taken, 0});
        c.finish(200);
        return false;
    }
    // Our hello goes out even when the games will turn out to differ, so the other side can name
    // the difference itself.
    c.send(ours_);
    if (std::string d = hello_differences(ours_, theirs); !d.empty()) {
        c.send(Goodbye{Reason::refused, 0});
        c.finish(200);
        say("zoq: " + trf("a spectator's game differs: %s", {d}));
        return false;
    }
    Watcher w{std::move(c), Order(Role::spectator)};
    // The caller read this hello with an Order made for a guest; the spectator's own Order has to
    // see it too before it checks what follows.
    w.order.take(theirs);
    // Without lockstep_ the game has not begun, and connect sends the Start to those already
    // waiting.
    if (lockstep_) {
        // The game so far, then on with it.
        w.conn.send(Start{delay_ns_});
        // Changes go before the Complete that covers them: watched_key refuses one whose time is
        // already complete.
        for (const KeyChange& k : history_)
            w.conn.send(Watched{k.at_ns, k.scan, k.down, static_cast<uint8_t>(k.player)});
        w.conn.send(Complete{watch_complete_});
    }
    watchers_.push_back(std::move(w));
    say("zoq: " + trf("a spectator watches (%s in all)", {std::to_string(watchers_.size())}));
    return true;
}

// A connection that came while the game is on: a spectator is shown the
// game so far; anyone else is told it is taken.
void NetGame::accept_watchers() {
    // Looks for a newcomer without waiting: from the listener when there is one, otherwise from
    // the watcher callback.
    auto next = [this]() -> std::optional<Connection> {
        if (listener_) return listener_->accept(0);
        if (auto t = options_.watcher()) return Connection(std::move(t));
        return std::nullopt;
    };
    while (auto c = next()) {
        Order order(Role::guest);
        std::string why;
        // The machine stands still while a newcomer is heard, so it gets 2 s for its hello, less
        // than a guest gets at the start.
        auto hello = receive_on(*c, order, 2000, interrupted, why);
        if (!hello || !std::holds_alternative<Hello>(*hello) ||
            std::get<Hello>(*hello).role != Role::spectator) {
            c->send(Goodbye{Reason::taken, 0});
            c->finish(200);
            continue;
        }
        welcome_watcher(std::move(*c), std::get<Hello>(*hello));
    }
}

// Sends one message to each spectator and reads what they say, without waiting. One that fails,
// breaks the order or says goodbye is dropped, and the game goes on.
void NetGame::tell_watchers(const Message& m) {
    for (size_t i = 0; i < watchers_.size();) {
        Watcher& w = watchers_[i];
        bool alive = w.conn.send(m) && w.conn.pump(0);
        while (alive) {
            auto got = w.conn.next();
            if (!got) break;
            if (!w.order.take(*got).empty() || std::holds_alternative<Goodbye>(*got))
                alive = false;
            else if (const auto* p = std::get_if<Ping>(&*got))
                w.conn.send(Pong{p->seq, p->stamp});
        }
        if (alive && !w.conn.bad()) {
            // The index moves on only past a spectator that stays; after an erase the next one
            // already stands at i.
            ++i;
            continue;
        }
        say("zoq: " + std::string(tr("a spectator left")));
        watchers_.erase(watchers_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Sets up the connection by one of three ways: a ready transport, listening as host, or joining an
// address. All of them end in the same handshake. False means no game, with the reason said unless
// the user interrupted the wait.
bool NetGame::connect(const NetOptions& o, Hello& ours) {
    options_ = o;
    ours.role = o.role;
    if (o.delay_ns) ours.delay_wish_ns = *o.delay_ns;
    const std::string where =
        o.transport ? peer_name() : o.endpoint.address + ":" + std::to_string(o.endpoint.port);
    std::string why;
    if (o.transport) {
        ours_ = ours;
        conn_ = Connection(o.transport());
        if (o.role == Role::host)
            order_.emplace(Role::guest);
        else
            order_.emplace(Role::host, o.role == Role::spectator);
        // The joining side speaks first; the host answers with its own hello in handshake.
        if (o.role != Role::host) conn_.send(ours);
    } else if (o.role == Role::host) {
        listener_.emplace();
        if (!listener_->listen(o.endpoint, why)) {
            say("zoq: " +
                trf("cannot listen on port %s: %s", {std::to_string(o.endpoint.port), tr(why)}));
            return false;
        }
        std::string addresses;
        if (o.endpoint.address.empty()) {
            for (const std::string& a : Listener::local_addresses())
                addresses += (addresses.empty() ? "" : ", ") + a;
        } else {
            addresses = o.endpoint.address;
        }
        say("zoq: " + trf("waiting for player 2 on port %s (%s)",
                          {std::to_string(listener_->port()), addresses}));
        // Needed before the loop, because welcome_watcher sends ours_ to spectators who come ahead
        // of the guest.
        ours_ = ours;
        // Spectators may come first: they wait for the start with the host.
        for (;;) {
            if (interrupted && interrupted()) return false;
            auto c = listener_->accept(POLL_MS * 2);
            if (!c) continue;
            Order order(Role::guest);
            auto first = receive_on(*c, order, HELLO_TIMEOUT_MS, interrupted, why);
            const auto* hello = first ? std::get_if<Hello>(&*first) : nullptr;
            if (hello && hello->role == Role::spectator) {
                welcome_watcher(std::move(*c), *hello);
                continue;
            }
            conn_ = std::move(*c);
            // The Order that has seen the first message stays with its connection, so checking
            // goes on from there.
            order_.emplace(std::move(order));
            // This message is already off the connection; handshake takes it from here instead of
            // waiting for it.
            pending_hello_ = first;
            break;
        }
    } else {
        auto c = connect_to(o.endpoint, CONNECT_TIMEOUT_MS, why);
        if (!c) {
            say("zoq: " + trf("cannot join %s: %s", {where, tr(why)}));
            return false;
        }
        conn_ = std::move(*c);
        order_.emplace(Role::host, o.role == Role::spectator);
        conn_.send(ours);
    }
    if (!handshake(ours, why)) {
        say("zoq: " + (o.role == Role::host ? trf("no game with the guest: %s", {tr(why)})
                                            : trf("no game with %s: %s", {where, tr(why)})));
        // Gives a goodbye queued by handshake up to half a second to get out before the close.
        conn_.finish(500);
        conn_.close();
        return false;
    }
    // A spectator is given player two's side as well, but NetGame::local_key turns its keys away
    // before they get here.
    lockstep_.emplace(o.role == Role::host ? Player::one : Player::two, delay_ns_);
    lockstep_->peer_complete(delay_ns_ - 1); // no key can come before one delay
    // These spectators came before the guest and have had only a hello so far.
    for (Watcher& w : watchers_) w.conn.send(Start{delay_ns_});
    const uint64_t n = delay_ns_ / pc98::FRAME_NS_MAX;
    const std::string delay = ms_text(delay_ns_),
                      frames = n == 1 ? trf("%s frame", {std::to_string(n)})
                                      : trf("%s frames", {std::to_string(n)});
    say("zoq: " +
        (o.role == Role::host
             ? trf("playing player 1 against player 2, input delay %s (%s)", {delay, frames})
         : o.role == Role::guest
             ? trf("playing player 2 against player 1, input delay %s (%s)", {delay, frames})
             : trf("watching the game, input delay %s (%s)", {delay, frames})));
    return true;
}

// Hellos are compared first. Then a joining side waits for the host's Start and takes its delay,
// while the host measures round trips, chooses the delay and sends that Start. On false, why holds
// the reason.
bool NetGame::handshake(Hello& ours, std::string& why) {
    auto first = pending_hello_ ? std::move(pending_hello_) : receive(HELLO_TIMEOUT_MS, why);
    pending_hello_.reset();
    if (!first) return false;
    if (const auto* g = std::get_if<Goodbye>(&*first))
        return why = g->reason == Reason::taken ? tr("the host is in a game already")
                                                : tr("the other side's game differs (it says why)"),
               false;
    const auto* theirs = std::get_if<Hello>(&*first);
    if (!theirs) return why = trf("a %s before the hello", {message_name(*first)}), false;
    const Hello peer = *theirs;
    // Sent before the comparison, so that both sides can find the difference.
    if (options_.role == Role::host) conn_.send(ours);
    if (std::string d = hello_differences(ours, peer); !d.empty()) {
        conn_.send(Goodbye{Reason::refused, 0});
        return why = trf("the games differ: %s", {d}), false;
    }
    if (options_.role != Role::host) {
        // A side given no start time takes the host's; ours is a reference, so the caller of
        // connect sees it too.
        if (!ours.start_time_given) ours.start_time_ns = peer.start_time_ns;
        auto start = receive(HELLO_TIMEOUT_MS, why);
        if (!start) return false;
        if (const auto* s = std::get_if<Start>(&*start)) {
            delay_ns_ = s->delay_ns;
            return true;
        }
        if (std::holds_alternative<Goodbye>(*start))
            return why = tr("the host ended it before the start"), false;
        return why = trf("a %s before the start", {message_name(*start)}), false;
    }
    // The round trip, a few times over: the delay covers half of it and its jitter.
    std::vector<uint64_t> rtt;
    // One ping at a time: the next leaves once its answer is in, so the samples do not queue
    // behind each other.
    for (uint32_t seq = 0; seq < PINGS; ++seq) {
        const uint64_t sent = wall_ns();
        conn_.send(Ping{seq, sent});
        for (;;) {
            auto m = receive(HELLO_TIMEOUT_MS, why);
            if (!m) return false;
            // A pong with another number is passed over and the wait goes on, so a sample is timed
            // against its own ping.
            if (const auto* p = std::get_if<Pong>(&*m); p && p->seq == seq) {
                rtt.push_back(wall_ns() - sent);
                break;
            }
            if (std::holds_alternative<Goodbye>(*m)) return why = tr("the guest left"), false;
            if (!std::holds_alternative<Pong>(*m))
                return why = trf("a %s before the start", {message_name(*m)}), false;
        }
    }
    delay_ns_ =
        options_.delay_ns ? delay_in_frames(*options_.delay_ns) : delay_for_round_trips(rtt);
    // The guest's wish can lengthen the delay but not shorten it: a host at 2 frames and a wish of
    // 3 give 3, a wish of 1 leaves 2.
    if (peer.delay_wish_ns > 0)
        delay_ns_ = std::max(delay_ns_, delay_in_frames(peer.delay_wish_ns));
    conn_.send(Start{delay_ns_});
    return true;
}

void NetGame::start(pc98::Machine& m) {
    // The first wake comes at once; from then on wake sets the next one through arm.
    pc98::set_wake(m, slot, m.now);
}

// With a machine given, a failed send is handled here: the peer is cut off or treated as gone.
// With nullptr the failure is ignored, for a goodbye just before an ending that must keep its own
// status.
void NetGame::send(pc98::Machine* m, const Message& msg) {
    // Once the peer has ended or is away, a closed connection is expected and the message is
    // simply dropped.
    if ((peer_ended_ || rejoining_) && !conn_.open()) return;
    last_sent_wall_ = wall_ns();
    if (!conn_.send(msg) && m) {
        // cut_off does not return, so gone is reached only when the peer itself closed the
        // connection.
        if (!conn_.closed_by_peer()) cut_off(*m, conn_.why());
        gone(*m, conn_.why());
    }
}

// True means the key was used up here. Our change enters the timeline one delay ahead and is sent
// at once, which gives it that long to reach the peer.
bool NetGame::local_key(pc98::Machine& m, bool down, uint8_t scan) {
    if (options_.role == Role::spectator) return false;
    if (rejoining_) {
        // Nothing is played while the other side is away; ESC ends the wait.
        if (down && scan == pc98::SCAN_ESC) give_up_ = true;
        return true;
    }
    const auto c = lockstep_->local_key(m.now, scan, down);
    if (!c) return false;
    send(&m, Key{c->at_ns, c->scan, c->down});
    // The new change may fall before the wake now set.
    arm(m);
    return true;
}

// Our inputs complete to here: a byte for a few milliseconds more, whole
// milliseconds (promising less than we could is safe); a full message for
// a longer step. Outside a wait only once the other side has used up half
// the lead we gave it: most wake-ups would say a little more each.
void NetGame::send_complete(pc98::Machine& m, bool waiting) {
    if (options_.role == Role::spectator) return;
    const uint64_t upto = lockstep_->own_complete(m.now);
    if (upto <= sent_complete_) return;
    const uint64_t step = upto - sent_complete_;
    // With a delay of 40 ms and inputs promised to 100 ms, being able to promise 115 says nothing
    // yet; at 120 the step is half the delay and goes out.
    if (!waiting && upto != UINT64_MAX && step < lockstep_->delay_at(m.now) / 2) return;
    const uint64_t units = step / ADVANCE_UNIT_NS;
    // An Advance is a step from the last promise, so a Complete must have gone first. The part
    // below a whole unit is left out of sent_complete_ and joins the next step.
    if (units >= 1 && units <= ADVANCE_MAX && sent_any_complete_) {
        sent_complete_ += units * ADVANCE_UNIT_NS;
        send(&m, Advance{static_cast<uint8_t>(units)});
        return;
    }
    // Recorded before sending: if the send finds the guest gone and it comes back, take_back gives
    // it this time.
    sent_complete_ = upto;
    sent_any_complete_ = true;
    send(&m, Complete{upto});
}

// Reads and handles what has come, waiting up to timeout_ms. It may not return: an interruption, a
// bad peer or a lost one can end the run, though a host may first wait in gone for its guest.
void NetGame::pump(pc98::Machine& m, int timeout_ms) {
    if (interrupted)
        if (int sig = interrupted()) end(m, 128 + sig, "");
    if (!conn_.open() && peer_ended_) return;
    // The result is kept until the messages already read are taken: a goodbye that came just
    // before the close makes this an ending, not a loss.
    const bool alive = conn_.pump(timeout_ms);
    while (auto msg = conn_.next()) take(m, *msg);
    if (conn_.bad()) cut_off(m, conn_.why());
    if (!alive) {
        if (peer_ended_) return;
        gone(m, conn_.why());
        return;
    }
    const uint64_t now = wall_ns();
    if (now - conn_.last_heard_ns() > SILENCE_NS && !peer_ended_) {
        gone(m, std::string(tr("silent for 5 s")));
        return;
    }
    if (now - last_sent_wall_ > KEEPALIVE_NS) send(&m, Ping{0, now});
}

void NetGame::take(pc98::Machine& m, const Message& msg) {
    // Must run for each message before its content is used; for an Advance it also works out the
    // time read back further down.
    if (std::string why = order_->take(msg); !why.empty()) cut_off(m, why);
    // Messages that move nothing on, many in a second: a flood.
    const bool progress = (std::holds_alternative<Complete>(msg) &&
                           std::get<Complete>(msg).upto_ns > lockstep_->peer_complete()) ||
                          std::holds_alternative<Advance>(msg) ||
                          std::holds_alternative<Watched>(msg);
    if (!progress) {
        const uint64_t second = wall_ns() / NS_PER_SECOND;
        // The count starts again with each new second of the clock. A Complete that does not go
        // past what is known counts as idle too.
        if (second != idle_window_) idle_window_ = second, idle_count_ = 0;
        if (++idle_count_ > IDLE_MESSAGES_PER_SECOND)
            cut_off(m, std::string(tr("a flood of messages")));
    }
    if (const auto* w = std::get_if<Watched>(&msg)) {
        if (std::string why = lockstep_->watched_key(*w); !why.empty()) cut_off(m, why);
    } else if (const auto* k = std::get_if<Key>(&msg)) {
        if (std::string why = lockstep_->peer_key(*k); !why.empty()) cut_off(m, why);
    } else if (const auto* c = std::get_if<Complete>(&msg)) {
        lockstep_->peer_complete(c->upto_ns);
    } else if (std::holds_alternative<Advance>(msg)) {
        // The message holds only a step; order_ has added it to the earlier ones.
        lockstep_->peer_complete(order_->complete());
    } else if (const auto* g = std::get_if<Digest>(&msg)) {
        if (auto bad = lockstep_->peer_digest(g->second, g->digest)) {
            // Sent with nullptr, so a failure here cannot replace the out-of-step ending with a
            // lost-peer one.
            send(nullptr, Goodbye{Reason::out_of_step, m.now});
            conn_.finish(500);
            end(m, STATUS_OUT_OF_STEP, out_of_step(*bad));
        }
    } else if (const auto* p = std::get_if<Ping>(&msg)) {
        send(&m, Pong{p->seq, p->stamp});
    } else if (const auto* r = std::get_if<RaiseDelay>(&msg)) {
        if (lockstep_->raise_delay(m.now, r->at_ns, r->delay_ns))
            say("zoq: " + trf("input delay raised to %s from %s of machine time",
                              {ms_text(lockstep_->delay_at(r->at_ns)), clock_ms_text(r->at_ns)}));
    } else if (const auto* back = std::get_if<Rejoined>(&msg)) {
        // Reaches a guest that came back: its new keys go after the releases the host entered for
        // it.
        lockstep_->own_floor(back->upto_ns);
    } else if (const auto* bye = std::get_if<Goodbye>(&msg)) {
        switch (bye->reason) {
        case Reason::ended:
            peer_ended_ = true;
            // No more inputs will come from a side that has ended, so our machine may run on to
            // its own end without waiting.
            lockstep_->peer_complete(UINT64_MAX);
            break;
        case Reason::out_of_step:
            end(m, STATUS_OUT_OF_STEP,
                "zoq: " + trf("%s's machine found the two out of step at %s of machine time; the "
                              "game stops, its record kept",
                              {peer_name(), clock_text(bye->at_ns)}));
        case Reason::bad_message:
            end(m, STATUS_PEER_GONE,
                "zoq: " + trf("%s cut this side off (a message it could not take)", {peer_name()}));
        default: gone(m, std::string(tr("left the game")));
        }
    }
}

// Callers rely on this not returning: cases in take fall to the next label without a break after
// it.
void NetGame::end(pc98::Machine& m, int status, const std::string& why) {
    stop(m, status, why);
    throw pc98::SwitchedOff{status}; // stop does not come back
}

void NetGame::gone(pc98::Machine& m, const std::string& how) {
    conn_.close();
    const std::string left =
        "zoq: " + trf("%s has left (%s) at %s of machine time; the game is paused, its record kept",
                      {peer_name(), tr(how), clock_text(m.now)});
    // Only a listening host with a wait time set can take its guest back; for the rest a lost peer
    // is the end.
    if (options_.role != Role::host || options_.rejoin_wait_ns == 0 || !listener_)
        end(m, STATUS_PEER_GONE, left);
    say(left);
    // The keys it held come up just after the last time it had said all of:
    // so in the game it is shown when it comes back too.
    std::array<bool, 0x80> held{};
    for (const KeyChange& k : history_)
        if (k.player == Player::two) held[k.scan & 0x7F] = k.down;
    // Changes still waiting come after the applied ones, so the last state written for a key is
    // the one it will end in.
    for (const KeyChange& k : lockstep_->waiting())
        if (k.player == Player::two) held[k.scan & 0x7F] = k.down;
    // The first time not yet said complete; peer_key would refuse a release any earlier.
    rejoin_floor_ = lockstep_->peer_complete() + 1;
    // The releases go into the waiting changes, which take_back sends on, so the returning guest
    // plays them at the same time.
    for (uint8_t scan = 0; scan < 0x80; ++scan)
        if (held[scan]) lockstep_->peer_key(Key{rejoin_floor_, scan, false});
    wait_rejoin(m);
}

// The game stands still until the guest comes back (with --join, as at the
// start), the wait is over or the player ends it.
void NetGame::wait_rejoin(pc98::Machine& m) {
    const uint64_t limit = options_.rejoin_wait_ns;
    const std::string port = std::to_string(listener_->port());
    say("zoq: " + (limit == UINT64_MAX
                       ? trf("waiting for player 2 to come back on port %s", {port})
                       : trf("waiting up to %s s for player 2 to come back on port %s",
                             {std::to_string(limit / NS_PER_SECOND), port})));
    const std::string note =
        std::string(tr("player 2 has left: waiting for them (ESC ends the game)"));
    const uint64_t since = wall_ns();
    // While this is set, local_key swallows the player's keys and lets ESC set give_up_.
    rejoining_ = true;
    give_up_ = false;
    for (;;) {
        if (interrupted)
            if (int sig = interrupted()) end(m, 128 + sig, "");
        if (give_up_) {
            rejoining_ = false;
            end(m, STATUS_PEER_GONE,
                "zoq: " + std::string(tr("the game ended without player 2; its record kept")));
        }
        if (limit != UINT64_MAX && wall_ns() - since >= limit) {
            rejoining_ = false;
            end(m, STATUS_PEER_GONE,
                "zoq: " + trf("player 2 did not come back in %s s; the game ends, its record kept",
                              {std::to_string(limit / NS_PER_SECOND)}));
        }
        // With a wait_turn callback accept does not block, so the callback gets its turn on each
        // round; without one, accept itself waits up to 100 ms.
        if (auto c = listener_->accept(wait_turn ? 0 : POLL_MS); c && take_back(std::move(*c)))
            break;
        if (wait_turn) wait_turn(m, note);
    }
    rejoining_ = false;
    if (turn_came) turn_came(m);
    say("zoq: " + std::string(tr("player 2 is back: the game goes on")));
}

// A connection while the guest is away: the guest back (its game the same),
// shown the game so far and where its own keys go on from; a spectator
// welcomed; anyone else turned away.
bool NetGame::take_back(Connection&& c) {
    // True only when the guest is back and has been sent everything. After false the caller goes
    // on waiting, whether a spectator was welcomed or someone was turned away.
    Order order(Role::guest);
    std::string why;
    auto first = receive_on(c, order, 2000, interrupted, why);
    const auto* hello = first ? std::get_if<Hello>(&*first) : nullptr;
    if (hello && hello->role == Role::spectator) {
        welcome_watcher(std::move(c), *hello);
        return false;
    }
    if (!hello) {
        c.send(Goodbye{Reason::taken, 0});
        c.finish(200);
        return false;
    }
    c.send(ours_);
    if (std::string d = hello_differences(ours_, *hello); !d.empty()) {
        c.send(Goodbye{Reason::refused, 0});
        c.finish(200);
        say("zoq: " + trf("the guest who came is in another game: %s", {d}));
        return false;
    }
    // Asking for the end of time gives the latest raise, even one not yet in force.
    c.send(Start{lockstep_->delay_at(UINT64_MAX)});
    bool ok = true;
    for (const KeyChange& k : history_)
        ok = ok && c.send(Watched{k.at_ns, k.scan, k.down, static_cast<uint8_t>(k.player)});
    // After the past come the changes not yet due, among them the releases made in gone; the
    // Complete goes last because it closes the time before it.
    for (const KeyChange& k : lockstep_->waiting())
        ok = ok && c.send(Watched{k.at_ns, k.scan, k.down, static_cast<uint8_t>(k.player)});
    ok = ok && c.send(Rejoined{rejoin_floor_}) && c.send(Complete{sent_complete_});
    if (!ok) {
        c.close();
        return false;
    }
    // The old connection is replaced only now, so a guest lost again during the replay leaves the
    // wait as it was.
    conn_ = std::move(c);
    order_.emplace(std::move(order));
    peer_ended_ = false;
    last_sent_wall_ = wall_ns();
    return true;
}

// For a peer that broke the rules: unlike gone, it ends the run without waiting for a return. The
// goodbye is tried only while the connection is open.
void NetGame::cut_off(pc98::Machine& m, const std::string& why) {
    if (conn_.open()) {
        conn_.send(Goodbye{Reason::bad_message, m.now});
        conn_.finish(200);
        conn_.close();
    }
    end(m, STATUS_PEER_GONE, "zoq: " + trf("%s was cut off: %s", {peer_name(), tr(why)}));
}

// Stalls that repeat: the host raises both sides' delay by a frame, from a
// second past what it has said complete. The guest runs no further than
// that save for the platform call it stands in (a file read may take a
// fifth of a second), and the message comes before anything that would let
// it: both switch at the time named.
void NetGame::stalled(pc98::Machine& m) {
    if (options_.role != Role::host) return;
    const uint64_t now = wall_ns();
    // The stall just added keeps the list from running empty while those outside the window are
    // dropped.
    stalls_.push_back(now);
    while (now - stalls_.front() > STALL_WINDOW_NS) stalls_.pop_front();
    if (stalls_.size() < STALLS_TO_RAISE || now - last_raise_wall_ < RAISE_EVERY_NS) return;
    // Past all we have promised under the old delay, so no promise already sent is touched.
    const uint64_t at = std::max(sent_complete_ + 1, m.now) + RAISE_AHEAD_NS;
    const uint64_t delay = lockstep_->delay_at(at) + pc98::FRAME_NS_MAX;
    if (delay > DELAY_MAX_NS || !lockstep_->raise_delay(m.now, at, delay)) return;
    // The next raise needs a fresh set of stalls, besides the time that must pass between raises.
    stalls_.clear();
    last_raise_wall_ = now;
    send(&m, RaiseDelay{at, delay});
    say("zoq: " + trf("input delay raised to %s from %s of machine time",
                      {ms_text(delay), clock_ms_text(at)}));
}

// Sets the next wake to the earliest moment something has to be done: a key due, the end of the
// peer's inputs, a whole second, a new promise or a spectator's update.
void NetGame::arm(pc98::Machine& m) {
    uint64_t next = lockstep_->next_change();
    const uint64_t horizon = lockstep_->peer_complete();
    // One past the horizon is the first time we would have to wait for; UINT64_MAX is left out
    // since adding 1 would wrap it to 0.
    if (horizon < UINT64_MAX) next = std::min(next, horizon + 1);
    next = std::min(next, uint64_t(next_second_) * NS_PER_SECOND);
    next = std::min(next, sent_complete_ + 1);
    if (!corrupted_) next = std::min(next, options_.corrupt_at_ns);
    next = std::min(next, options_.kill_at_ns);
    if (takes_watchers()) next = std::min(next, watch_complete_ + delay_ns_);
    // A moment already past becomes a wake at the present time.
    pc98::set_wake(m, slot, std::max(next, m.now));
}

// The order matters: wait for the peer's inputs, apply the keys due, tell the spectators, then
// take digests, so that both machines are compared with the same keys in them.
void NetGame::wake(pc98::Machine& m) {
    pump(m, 0);
    if (m.now >= options_.kill_at_ns) std::raise(SIGKILL);
    if (!corrupted_ && m.now >= options_.corrupt_at_ns) {
        m.memory[CORRUPTED_BYTE] ^= 0x5A;
        corrupted_ = true;
    }
    // Never past what the other side has said all of: wait for it, and
    // say so once the wait is long enough to be seen.
    const uint64_t waiting_since = wall_ns();
    bool said = false;
    while (!lockstep_->may_run_to(m.now)) {
        // Even a small step is told while waiting: two sides each holding one back could otherwise
        // wait for each other.
        send_complete(m, true);
        pump(m, wait_turn ? 0 : POLL_MS);
        const bool long_wait = wall_ns() - waiting_since >= WAITING_SAID_NS;
        if (!said && long_wait) {
            said = true;
            say("zoq: " + trf("waiting for %s", {peer_name()}));
        }
        if (wait_turn && !lockstep_->may_run_to(m.now))
            wait_turn(m, long_wait ? trf("waiting for %s", {peer_name()}) : "");
    }
    if (said && turn_came) turn_came(m);
    if (wall_ns() - waiting_since >= STALL_NS) stalled(m);
    for (const KeyChange& c : lockstep_->take_due(m.now)) {
        apply(m, c);
        if (takes_watchers()) {
            // Kept in the order applied, so a latecomer's replay runs the same way.
            history_.push_back(c);
            tell_watchers(Watched{c.at_ns, c.scan, c.down, static_cast<uint8_t>(c.player)});
        }
    }
    if (takes_watchers()) {
        accept_watchers();
        // Every change up to now is out: the spectators may run to here.
        if (m.now >= watch_complete_ + delay_ns_ || (!watchers_.empty() && watch_complete_ == 0)) {
            // The changes due have all gone out just above, so this time can be promised without
            // closing off one still to be sent.
            watch_complete_ = m.now;
            tell_watchers(Complete{m.now});
        }
    }
    if (options_.lag_ns && m.now >= uint64_t(next_second_) * NS_PER_SECOND)
        std::this_thread::sleep_for(std::chrono::nanoseconds(options_.lag_ns));
    // A loop, since a wake may come late: with second 5 next and the machine at 7.2 s, digests for
    // 5, 6 and 7 are taken.
    while (m.now >= uint64_t(next_second_) * NS_PER_SECOND) {
        const uint64_t d = pc98::state_digest(m);
        const uint32_t second = next_second_++;
        // A spectator sends none, but its digest is still compared below with the one it was sent.
        if (options_.role != Role::spectator) send(&m, Digest{second, d});
        if (takes_watchers()) tell_watchers(Digest{second, d});
        if (auto bad = lockstep_->own_digest(second, d)) {
            send(nullptr, Goodbye{Reason::out_of_step, m.now});
            conn_.finish(500);
            end(m, STATUS_OUT_OF_STEP, out_of_step(*bad));
        }
    }
    send_complete(m);
    arm(m);
}

// Keeps the connection up without a machine at hand: what is read stays in the connection until
// pump takes it, and a failure shows there too.
void NetGame::keep_alive() {
    if (!conn_.open()) return;
    if (const uint64_t now = wall_ns(); now - last_sent_wall_ > KEEPALIVE_NS) {
        last_sent_wall_ = now;
        conn_.send(Ping{0, now});
    }
    conn_.pump(0);
}

void NetGame::finish(pc98::Machine& m, Reason why) {
    for (Watcher& w : watchers_) {
        // Lets the spectators run on to the end without waiting for more.
        w.conn.send(Complete{UINT64_MAX});
        w.conn.send(Goodbye{why, m.now});
        w.conn.finish(1000);
    }
    watchers_.clear();
    if (!conn_.open()) return;
    // stop is replaced while the connection drains: a late fault from the peer is said and leaves
    // the loop by way of Drained. The caller's stop is put back at the end.
    auto stop_before = stop;
    // What the other side says now cannot end the run again: it is said.
    stop = [this](pc98::Machine&, int, const std::string& message) {
        if (!message.empty() && say) say(message);
        throw Drained{};
    };
    try {
        // The full promise goes before the goodbye, so the peer can play to its own end instead of
        // standing still for our keys.
        send(&m, Complete{UINT64_MAX});
        send(&m, Goodbye{why, m.now});
        const uint64_t until = wall_ns() + GOODBYE_WAIT_NS;
        // peer_ended_ is set by take when the peer's own goodbye comes; without one the wait stops
        // after 5 s.
        while (conn_.open() && !peer_ended_ && wall_ns() < until) {
            if (!conn_.pump(POLL_MS)) break;
            while (auto msg = conn_.next()) take(m, *msg);
        }
        while (auto msg = conn_.next()) take(m, *msg);
    } catch (const Drained&) {
    }
    conn_.finish(500);
    conn_.close();
    stop = stop_before;
}

} // namespace net
