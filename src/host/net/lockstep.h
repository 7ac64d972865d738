// Delay-based lockstep between two machines, without sockets or a machine:
// both sides' key changes merged into one timeline, in one order on both
// sides. A key a side presses at machine time t goes into both timelines at
// t + its delay; a machine may run to a time only when the other side's
// inputs are complete to it (no rollback, no prediction). Every machine
// second the two digests are compared.
#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/net/wire.h"

namespace net {

constexpr uint64_t NS_PER_SECOND = 1'000'000'000;
// More key changes than this waiting to come due: a flood. A spectator or
// a guest coming back is sent the game so far at once: a long game's keys.
constexpr size_t PENDING_KEYS_MAX = 8192;

enum class Player : uint8_t { one = 0, two = 1 };

struct KeyChange {
    uint64_t at_ns = 0;
    uint8_t scan = 0;
    bool down = false;
    Player player = Player::one;
};

// The key a side's player presses for the one it pressed: the guest's Z X C
// are player 2's keypad 1 2 3; nullopt for a key that is not that player's
// (the other player's lines, keys the game does not read).
std::optional<uint8_t> own_key(Player p, uint8_t scan);
// Whether a key change from the other side is one its player may make.
bool key_allowed(Player p, uint8_t scan);

// Rounds a delay up to whole frames, at least one.
uint64_t delay_in_frames(uint64_t ns);
// The delay the round trips call for: half the median plus the jitter
// (the spread of the samples), in whole frames.
uint64_t delay_for_round_trips(std::vector<uint64_t> rtt_ns);

struct Mismatch {
    uint32_t second = 0;
    uint64_t ours = 0, theirs = 0;
};

class Lockstep {
  public:
    Lockstep(Player self, uint64_t delay_ns);

    Player self() const { return self_; }
    uint64_t delay_at(uint64_t now) const;
    // A key of our side at machine time now, after own_key: the change both
    // timelines take (to send), or nullopt when it is not our player's.
    std::optional<KeyChange> local_key(uint64_t now, uint8_t scan, bool down);
    // Our inputs are complete to here once the machine stands at now.
    uint64_t own_complete(uint64_t now) const;
    // From machine time at on (not before now), our keys go delay ahead;
    // false when it would not raise the delay.
    bool raise_delay(uint64_t now, uint64_t at, uint64_t delay_ns);

    // The other side's messages, checked (a wire::Order has seen them
    // already): "" or why the peer is cut off.
    std::string peer_key(const Key& k);
    // A spectator's: a change of either player's from the host.
    std::string watched_key(const Watched& k);
    void peer_complete(uint64_t upto) {
        if (upto > peer_complete_) peer_complete_ = upto;
    }
    uint64_t peer_complete() const { return peer_complete_; }
    // The machine may stand at now only when this holds.
    bool may_run_to(uint64_t now) const { return peer_complete_ >= now; }

    // The changes due at now (at_ns <= now), in the order both sides apply
    // them: by time, then player 1's first, then as they came.
    std::vector<KeyChange> take_due(uint64_t now);
    // The time of the next change known, or UINT64_MAX.
    uint64_t next_change() const;
    // The changes known and not yet due, in the order they will be applied.
    std::vector<KeyChange> waiting() const;
    // A side that came back: its own keys go after `upto`, which its side
    // had said complete before it left.
    void own_floor(uint64_t upto) { floor_ = std::max(floor_, upto); }

    // Digests: a mismatch once both sides' digests of one second are known.
    std::optional<Mismatch> own_digest(uint32_t second, uint64_t digest);
    std::optional<Mismatch> peer_digest(uint32_t second, uint64_t digest);

  private:
    Player self_;
    // (from machine time, delay): the delay in force from each time on.
    std::vector<std::pair<uint64_t, uint64_t>> delays_;
    uint64_t peer_complete_ = 0;
    uint64_t floor_ = 0;
    uint64_t catch_up_shift_ = 0; // how far keys pressed below the floor move
    uint64_t last_own_at_ = 0;
    uint64_t seq_ = 0;
    // By (time, player, arrival): one order whoever's change came first.
    std::map<std::tuple<uint64_t, uint8_t, uint64_t>, KeyChange> pending_;
    std::map<uint32_t, uint64_t> ours_, theirs_;
    std::optional<Mismatch> compare(uint32_t second);
};

} // namespace net
