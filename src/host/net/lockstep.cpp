/*
 * Keeps the merged timeline of both players' key changes and decides how far ahead a side's own
 * keys go. Local keys get a time one delay ahead, the peer's arrive with theirs, and both wait in
 * pending_ until take_due hands them out in order. peer_complete_ bounds what the machine may run
 * to, so a peer change at or before it is refused. Digests of either side wait in their own map
 * until compare finds the pair.
 */
#include "host/net/lockstep.h"

#include <algorithm>

#include "pc98/costs.h"
#include "pc98/scancodes.h"

namespace net {

namespace {

bool menu_key(uint8_t scan) {
    using namespace pc98;
    for (uint8_t k : {SCAN_UP, SCAN_DOWN, SCAN_LEFT, SCAN_RIGHT, SCAN_KP8, SCAN_KP4, SCAN_KP6,
                      SCAN_RETURN, SCAN_SPACE, SCAN_ESC})
        if (k == scan) return true;
    return false;
}

// Digests are compared, then forgotten; a peer's run ahead is bounded by
// the lockstep, so a few seconds' worth is all either side holds.
constexpr size_t DIGESTS_KEPT = 64;

} // namespace

// Player two pressing Z or keypad 1 gets keypad 1; player one pressing keypad 1 gets nothing. Menu
// keys pass unchanged for both.
std::optional<uint8_t> own_key(Player p, uint8_t scan) {
    using namespace pc98;
    if (menu_key(scan)) return scan;
    const uint8_t one[] = {SCAN_Z, SCAN_X, SCAN_C};
    const uint8_t two[] = {SCAN_KP1, SCAN_KP2, SCAN_KP3};
    for (int i = 0; i < 3; ++i) {
        if (p == Player::one && scan == one[i]) return scan;
        if (p == Player::two && (scan == one[i] || scan == two[i])) return two[i];
    }
    return std::nullopt;
}

// A key is allowed when own_key leaves it as it is: Z from player two would become keypad 1, so a
// Z sent as such is refused.
bool key_allowed(Player p, uint8_t scan) {
    auto own = own_key(p, scan);
    return own && *own == scan;
}

uint64_t delay_in_frames(uint64_t ns) {
    const uint64_t frames =
        std::max<uint64_t>(1, (ns + pc98::FRAME_NS_MAX - 1) / pc98::FRAME_NS_MAX);
    // The cap is itself cut down to whole frames, so the result stays a multiple of a frame even
    // at the limit.
    return std::min(frames * pc98::FRAME_NS_MAX,
                    DELAY_MAX_NS / pc98::FRAME_NS_MAX * pc98::FRAME_NS_MAX);
}

uint64_t delay_for_round_trips(std::vector<uint64_t> rtt) {
    if (rtt.empty()) return delay_in_frames(0);
    std::sort(rtt.begin(), rtt.end());
    const uint64_t median = rtt[rtt.size() / 2];
    const uint64_t jitter = rtt.back() - rtt.front();
    // Samples of 20, 22 and 30 ms have median 22 and spread 10: 11 + 10 = 21 ms, then rounded up
    // to frames.
    return delay_in_frames(median / 2 + jitter);
}

Lockstep::Lockstep(Player self, uint64_t delay_ns) : self_(self) {
    delays_.push_back({0, delay_in_frames(delay_ns)});
}

uint64_t Lockstep::delay_at(uint64_t now) const {
    // The first entry counts from time 0 and raise_delay appends in time order, so the last one
    // that has begun is in force.
    uint64_t d = delays_.front().second;
    for (const auto& [from, delay] : delays_)
        if (from <= now) d = delay;
    return d;
}

std::optional<KeyChange> Lockstep::local_key(uint64_t now, uint8_t scan, bool down) {
    const auto own = own_key(self_, scan);
    if (!own) return std::nullopt;
    uint64_t at = now + delay_at(now);
    if (at <= floor_) {
        // Pressed while replaying the game so far: from just past where its
        // side left off, the presses as far apart as they came.
        if (!catch_up_shift_) catch_up_shift_ = floor_ + 1 - at;
        // The shift is set by the first such key and then kept: with the floor at 1000, keys due
        // at 400 and 450 get a shift of 601 and go at 1001 and 1051.
        at += catch_up_shift_;
    }
    // A shifted key can land after a later one that needed no shift. Holding times from going back
    // keeps a release from overtaking its press.
    at = std::max(at, last_own_at_);
    last_own_at_ = at;
    KeyChange c{at, *own, down, self_};
    pending_[{c.at_ns, static_cast<uint8_t>(self_), seq_++}] = c;
    return c;
}

uint64_t Lockstep::own_complete(uint64_t now) const {
    // A key pressed at now or later goes at now + delay or later.
    return std::max(now + delay_at(now) - 1, floor_);
}

bool Lockstep::raise_delay(uint64_t now, uint64_t at, uint64_t delay_ns) {
    const uint64_t d = delay_in_frames(delay_ns);
    at = std::max(at, now);
    // A delay only grows, and from no earlier than the last raise: a smaller one would let a key
    // land in time own_complete had already promised.
    if (d <= delay_at(at) || at < delays_.back().first) return false;
    delays_.push_back({at, d});
    return true;
}

std::string Lockstep::peer_key(const Key& k) {
    const Player peer = self_ == Player::one ? Player::two : Player::one;
    if (!key_allowed(peer, k.scan))
        return "a key change of scan code " + std::to_string(k.scan) + ", not player " +
               (peer == Player::one ? "1" : "2") + "'s";
    // Strictly later than peer_complete_, because the machine may already have run to that time.
    if (k.at_ns <= peer_complete_) return "a key change in time already complete";
    if (pending_.size() >= PENDING_KEYS_MAX) return "a flood of key changes";
    pending_[{k.at_ns, static_cast<uint8_t>(peer), seq_++}] =
        KeyChange{k.at_ns, k.scan, k.down, peer};
    return "";
}

std::string Lockstep::watched_key(const Watched& k) {
    const Player p = k.player == 0 ? Player::one : Player::two;
    if (!key_allowed(p, k.scan))
        return "a key change of scan code " + std::to_string(k.scan) + ", not player " +
               std::to_string(k.player + 1) + "'s";
    if (k.at_ns <= peer_complete_) return "a key change in time already complete";
    if (pending_.size() >= PENDING_KEYS_MAX) return "a flood of key changes";
    pending_[{k.at_ns, k.player, seq_++}] = KeyChange{k.at_ns, k.scan, k.down, p};
    return "";
}

std::vector<KeyChange> Lockstep::take_due(uint64_t now) {
    std::vector<KeyChange> due;
    while (!pending_.empty() && std::get<0>(pending_.begin()->first) <= now) {
        // The map's key begins with the time, so its first entry is the earliest change.
        due.push_back(pending_.begin()->second);
        pending_.erase(pending_.begin());
    }
    return due;
}

std::vector<KeyChange> Lockstep::waiting() const {
    std::vector<KeyChange> out;
    for (const auto& [order, c] : pending_) out.push_back(c);
    return out;
}

uint64_t Lockstep::next_change() const {
    return pending_.empty() ? UINT64_MAX : std::get<0>(pending_.begin()->first);
}

std::optional<Mismatch> Lockstep::compare(uint32_t second) {
    auto a = ours_.find(second), b = theirs_.find(second);
    if (a == ours_.end() || b == theirs_.end()) return std::nullopt;
    std::optional<Mismatch> out;
    if (a->second != b->second) out = Mismatch{second, a->second, b->second};
    // Both digests go once compared, whether or not they agreed, so a second is judged once.
    ours_.erase(a);
    theirs_.erase(b);
    return out;
}

std::optional<Mismatch> Lockstep::own_digest(uint32_t second, uint64_t digest) {
    ours_[second] = digest;
    while (ours_.size() > DIGESTS_KEPT) ours_.erase(ours_.begin());
    return compare(second);
}

std::optional<Mismatch> Lockstep::peer_digest(uint32_t second, uint64_t digest) {
    theirs_[second] = digest;
    while (theirs_.size() > DIGESTS_KEPT) theirs_.erase(theirs_.begin());
    return compare(second);
}

} // namespace net
