// Two lockstep cores joined by a fake link that delays (and jitters) but
// never reorders, each on a clock of its own: both apply the same key
// changes at the same machine times, whoever's came first over the link.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/net/lockstep.h"
#include "pc98/costs.h"
#include "pc98/scancodes.h"

namespace {

using net::KeyChange;
using net::Lockstep;
using net::Player;

constexpr uint64_t MS = 1'000'000;

// One direction of the link: messages arrive in order, each no earlier than
// its latency after it left.
struct Wire {
    struct Item {
        uint64_t arrives;
        bool is_key;
        net::Key key;
        uint64_t complete;
    };
    std::deque<Item> items;
    uint64_t last = 0;
};

struct Press {
    uint64_t at_ms; // this side's machine time
    uint8_t scan;
    bool down;
};

struct Side {
    explicit Side(Lockstep c) : core(c) {}
    Lockstep core;
    std::vector<Press> presses;
    size_t next_press = 0;
    uint64_t now = 0; // machine time
    uint64_t sent_complete = 0;
    std::vector<std::pair<uint64_t, KeyChange>> applied; // (machine time applied, change)
    uint64_t stalls = 0;
};

// Runs both sides to `until` of machine time in ticks of 0.3 ms (a platform
// call's grain), wall time in steps of 0.1 ms; latency(seq) says each
// message's time on the wire.
template <class Latency> void play(Side& a, Side& b, uint64_t until, Latency latency) {
    Wire to_b, to_a;
    uint64_t wall = 0, seq = 0;
    auto send = [&](Wire& w, bool is_key, net::Key k, uint64_t complete) {
        const uint64_t arrives = std::max(w.last, wall + latency(seq++));
        w.last = arrives;
        w.items.push_back({arrives, is_key, k, complete});
    };
    auto deliver = [&](Wire& w, Side& to) {
        while (!w.items.empty() && w.items.front().arrives <= wall) {
            const Wire::Item& it = w.items.front();
            if (it.is_key)
                ASSERT_EQ(to.core.peer_key(it.key), "");
            else
                to.core.peer_complete(it.complete);
            w.items.pop_front();
        }
    };
    auto step = [&](Side& s, Wire& out) {
        if (s.now >= until) return;
        const uint64_t next = s.now + 300'000;
        if (!s.core.may_run_to(next)) {
            ++s.stalls;
            return;
        }
        s.now = next;
        for (const KeyChange& c : s.core.take_due(s.now)) s.applied.push_back({s.now, c});
        while (s.next_press < s.presses.size() && s.presses[s.next_press].at_ms * MS <= s.now) {
            const Press& p = s.presses[s.next_press++];
            auto c = s.core.local_key(s.now, p.scan, p.down);
            ASSERT_TRUE(c.has_value());
            send(out, true, net::Key{c->at_ns, c->scan, c->down}, 0);
        }
        const uint64_t complete = s.core.own_complete(s.now);
        if (complete >= s.sent_complete + s.core.delay_at(s.now) / 2) {
            s.sent_complete = complete;
            send(out, false, {}, complete);
        }
    };
    while (a.now < until || b.now < until) {
        wall += 100'000;
        deliver(to_a, a);
        deliver(to_b, b);
        step(a, to_b);
        step(b, to_a);
        ASSERT_LT(wall, 100'000 * MS) << "no progress";
    }
}

const uint8_t Z = pc98::SCAN_Z, X = pc98::SCAN_X, KP1 = pc98::SCAN_KP1, KP2 = pc98::SCAN_KP2,
              RET = pc98::SCAN_RETURN;

TEST(NetLockstep, BothSidesSeeEveryChangeAtTheSameMachineTime) {
    const uint64_t frame = pc98::FRAME_NS_MAX;
    struct Case {
        const char* what;
        uint64_t delay_ns;
        uint64_t latency_ns;
        uint64_t jitter_ns;
    };
    const Case cases[] = {
        {"one frame, no latency", frame, 0, 0},
        {"one frame, 5 ms each way", frame, 5 * MS, 0},
        {"three frames, 20 ms with 15 ms of jitter", 3 * frame, 20 * MS, 15 * MS},
        {"one frame, a slow link of 100 ms", frame, 100 * MS, 30 * MS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Side a(Lockstep(Player::one, c.delay_ns));
        Side b(Lockstep(Player::two, c.delay_ns));
        a.core.peer_complete(a.core.own_complete(0));
        b.core.peer_complete(b.core.own_complete(0));
        // Player 1 and player 2 press in the same machine millisecond, then
        // a menu key each, the guest's Z becoming keypad 1.
        a.presses = {{100, Z, true}, {200, Z, false}, {500, RET, true}, {520, RET, false}};
        b.presses = {{100, X, true},  {200, X, false},  {300, Z, true},
                     {301, Z, false}, {500, RET, true}, {520, RET, false}};
        uint64_t state = 12345;
        play(a, b, 1000 * MS, [&](uint64_t) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return c.latency_ns + (c.jitter_ns ? (state >> 33) % c.jitter_ns : 0);
        });
        ASSERT_EQ(a.applied.size(), 10u);
        ASSERT_EQ(b.applied.size(), a.applied.size());
        for (size_t i = 0; i < a.applied.size(); ++i) {
            const auto& [ta, ca] = a.applied[i];
            const auto& [tb, cb] = b.applied[i];
            EXPECT_EQ(ta, tb) << i;
            EXPECT_EQ(ca.scan, cb.scan) << i;
            EXPECT_EQ(ca.down, cb.down) << i;
            EXPECT_EQ(ca.player, cb.player) << i;
            EXPECT_GE(ta, ca.at_ns) << i;
        }
        // Simultaneous: player 1's first on both sides; each a delay after it was pressed.
        EXPECT_EQ(a.applied[0].second.scan, Z);
        EXPECT_EQ(a.applied[1].second.scan, KP2);
        EXPECT_EQ(a.applied[0].second.at_ns, a.applied[1].second.at_ns);
        EXPECT_GE(a.applied[0].second.at_ns, 100 * MS + c.delay_ns);
        EXPECT_EQ(a.applied[4].second.scan, KP1);
        if (c.latency_ns == 0) {
            EXPECT_EQ(a.stalls, 0u);
        }
        if (c.latency_ns >= 100 * MS) {
            EXPECT_GT(a.stalls + b.stalls, 0u);
        }
    }
}

TEST(NetLockstep, NoMachineRunsPastWhatThePeerSaidAllOf) {
    Lockstep a(Player::one, 0);
    EXPECT_EQ(a.delay_at(0), pc98::FRAME_NS_MAX); // at least a frame
    EXPECT_TRUE(a.may_run_to(0));
    EXPECT_FALSE(a.may_run_to(1));
    a.peer_complete(50 * MS);
    EXPECT_TRUE(a.may_run_to(50 * MS));
    EXPECT_FALSE(a.may_run_to(50 * MS + 1));
    a.peer_complete(10 * MS); // never backwards
    EXPECT_TRUE(a.may_run_to(50 * MS));
    // A peer key in time it said was complete, or of the other player, is refused.
    EXPECT_NE(a.peer_key({40 * MS, KP1, true}), "");
    EXPECT_NE(a.peer_key({60 * MS, Z, true}), "");
    EXPECT_EQ(a.peer_key({60 * MS, KP1, true}), "");
    EXPECT_EQ(a.next_change(), 60 * MS);
    // Our own key goes one delay ahead; completion is just short of it.
    auto c = a.local_key(10 * MS, X, true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->at_ns, 10 * MS + pc98::FRAME_NS_MAX);
    EXPECT_EQ(a.own_complete(10 * MS), c->at_ns - 1);
    EXPECT_FALSE(a.local_key(10 * MS, KP1, true)) << "player 2's line";
    // Raised from a time on, never lowered.
    EXPECT_TRUE(a.raise_delay(20 * MS, 30 * MS, 3 * pc98::FRAME_NS_MAX));
    EXPECT_FALSE(a.raise_delay(40 * MS, 30 * MS, 2 * pc98::FRAME_NS_MAX));
    EXPECT_EQ(a.delay_at(29 * MS), pc98::FRAME_NS_MAX);
    EXPECT_EQ(a.delay_at(30 * MS), 3 * pc98::FRAME_NS_MAX);
    // A flood of keys ahead is refused before memory grows.
    std::string why;
    for (uint64_t i = 0; i < net::PENDING_KEYS_MAX + 1 && why.empty(); ++i)
        why = a.peer_key({100 * MS + i, KP1, i % 2 == 0});
    EXPECT_NE(why.find("flood"), std::string::npos);
}

// A side that came back replays the game so far: its own keys, pressed
// meanwhile, go after what its side had said complete before it left.
TEST(NetLockstep, ASideComeBackPlaysOnFromWhereItsSideLeft) {
    Lockstep g(Player::two, 0);
    g.own_floor(2'400 * MS);
    EXPECT_EQ(g.own_complete(100 * MS), 2'400 * MS);
    auto early = g.local_key(100 * MS, Z, true);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->at_ns, 2'400 * MS + 1);
    // A press replayed that fast keeps its length past the floor.
    auto early_up = g.local_key(200 * MS, Z, false);
    ASSERT_TRUE(early_up);
    EXPECT_EQ(early_up->at_ns, 2'500 * MS + 1);
    // Past it, the delay as ever.
    auto late = g.local_key(3'000 * MS, Z, false);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->at_ns, 3'000 * MS + pc98::FRAME_NS_MAX);
    EXPECT_EQ(g.own_complete(3'000 * MS), late->at_ns - 1);
    // The changes not yet due, in the order they will come.
    EXPECT_EQ(g.watched_key({1'000 * MS, pc98::SCAN_Z, true, 0}), "");
    const auto w = g.waiting();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].at_ns, 1'000 * MS);
    EXPECT_EQ(w[1].at_ns, 2'400 * MS + 1);
    EXPECT_EQ(w[3].at_ns, late->at_ns);
}

TEST(NetLockstep, EachPlayerHasItsOwnKeys) {
    using pc98::SCAN_C, pc98::SCAN_DOWN, pc98::SCAN_ESC, pc98::SCAN_F1, pc98::SCAN_KP3,
        pc98::SCAN_KP8, pc98::SCAN_A;
    struct Case {
        Player p;
        uint8_t pressed;
        int becomes; // -1: not this player's
    };
    const Case cases[] = {
        {Player::one, Z, Z},
        {Player::one, SCAN_C, SCAN_C},
        {Player::one, KP1, -1},
        {Player::one, KP2, -1},
        {Player::two, Z, KP1},
        {Player::two, X, KP2},
        {Player::two, SCAN_C, SCAN_KP3},
        {Player::two, KP2, KP2},
        {Player::one, RET, RET},
        {Player::two, RET, RET},
        {Player::two, SCAN_ESC, SCAN_ESC},
        {Player::one, SCAN_DOWN, SCAN_DOWN},
        {Player::two, SCAN_KP8, SCAN_KP8},
        {Player::one, SCAN_F1, -1},
        {Player::two, SCAN_A, -1},
    };
    for (const Case& c : cases) {
        auto k = net::own_key(c.p, c.pressed);
        if (c.becomes < 0)
            EXPECT_FALSE(k) << int(c.pressed);
        else
            EXPECT_EQ(k.value_or(0), c.becomes) << int(c.pressed);
    }
    // What arrives must already be the player's own: the guest's Z is not.
    EXPECT_FALSE(net::key_allowed(Player::two, Z));
    EXPECT_TRUE(net::key_allowed(Player::two, KP1));
}

TEST(NetLockstep, DigestsDifferingAreFoundWhicheverCameFirst) {
    Lockstep a(Player::one, 0);
    EXPECT_FALSE(a.own_digest(1, 10));
    EXPECT_FALSE(a.peer_digest(1, 10));
    EXPECT_FALSE(a.peer_digest(2, 11)); // theirs first
    auto bad = a.own_digest(2, 12);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->second, 2u);
    EXPECT_EQ(bad->ours, 12u);
    EXPECT_EQ(bad->theirs, 11u);
}

TEST(NetLockstep, TheDelayCoversHalfTheRoundTripAndItsJitter) {
    const uint64_t f = pc98::FRAME_NS_MAX;
    EXPECT_EQ(net::delay_for_round_trips({}), f);
    EXPECT_EQ(net::delay_for_round_trips({100'000, 120'000, 90'000}), f);
    EXPECT_EQ(net::delay_for_round_trips({40 * MS, 40 * MS, 40 * MS}), 2 * f);
    // Median 40 ms, spread 30 ms: 20 + 30 = 50 ms, three frames.
    EXPECT_EQ(net::delay_for_round_trips({40 * MS, 30 * MS, 60 * MS, 40 * MS, 45 * MS}), 3 * f);
    EXPECT_EQ(net::delay_in_frames(f), f);
    EXPECT_EQ(net::delay_in_frames(f + 1), 2 * f);
    EXPECT_LE(net::delay_in_frames(UINT64_MAX / 2), net::DELAY_MAX_NS);
}

} // namespace
