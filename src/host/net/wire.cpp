/*
 * Turns messages into bytes and back, and judges whether a decoded message may come at that point
 * of the game. encode appends to a buffer; decode looks at the front of one and answers with a
 * message, a need for more bytes, or a reason to refuse. decode checks a message by itself and
 * keeps no state, whereas Order::take holds what one peer has said so far and checks each message
 * against it. The order of the Message variant ties encode, the Kind values and the name table
 * together.
 */
#include "host/net/wire.h"

#include <type_traits>

namespace net {

namespace {

// Each value is the alternative's index in Message plus 1, as encode computes it: Key has index 4
// and kind 5. A new alternative put in the middle would shift the kinds after it and change the
// protocol. Advance has no kind because it travels as a single byte.
enum Kind : uint8_t {
    K_HELLO = 1,
    K_START,
    K_PING,
    K_PONG,
    K_KEY,
    K_COMPLETE,
    K_DIGEST,
    K_GOODBYE,
    K_RAISE_DELAY,
    K_WATCHED,
    K_REJOINED,
};

// Appends to the caller's buffer, integers low byte first whatever the machine's own order: u32 of
// 0x01020304 gives 04 03 02 01.
struct Writer {
    std::vector<uint8_t>& out;
    void u8(uint8_t v) { out.push_back(v); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // One length byte, then the characters. Longer text is cut at max without notice, and max must
    // stay below 256 to fit that byte.
    void text(const std::string& s, size_t max) {
        const size_t n = s.size() < max ? s.size() : max;
        u8(static_cast<uint8_t>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
};

// Reads fields without ever passing the end. A read that doesn't fit clears ok and yields 0 or an
// empty string, and ok is never set again, so decode can read all fields of a message and check
// once at the end.
struct Reader {
    const uint8_t* p;
    size_t left;
    bool ok = true;
    uint8_t u8() {
        if (left < 1) return ok = false, 0;
        --left;
        return *p++;
    }
    uint32_t u32() {
        if (left < 4) return ok = false, 0;
        uint32_t v = 0;
        // Widened before the shift: a byte promotes to int, where a shift by 24 could reach the
        // sign bit.
        for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
        p += 4, left -= 4;
        return v;
    }
    uint64_t u64() {
        if (left < 8) return ok = false, 0;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
        p += 8, left -= 8;
        return v;
    }
    std::string text(size_t max, bool (*allowed)(uint8_t)) {
        const uint8_t n = u8();
        // The claimed length is held against both the field's limit and the bytes left before any
        // string is made.
        if (!ok || n > max || n > left) return ok = false, std::string();
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n, left -= n;
        for (char c : s)
            if (!allowed(static_cast<uint8_t>(c))) return ok = false, std::string();
        return s;
    }
};

// A language tag as --lang takes it.
bool language_char(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}
bool machine_char(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
// Printable ASCII without the space, so a peer's text brings no control characters along.
bool version_char(uint8_t c) {
    return c > 0x20 && c < 0x7F;
}

Decoded bad(std::string why) {
    Decoded d;
    d.status = DecodeStatus::bad;
    d.why = std::move(why);
    return d;
}

} // namespace

const char* role_name(Role r) {
    switch (r) {
    case Role::host: return "host";
    case Role::guest: return "guest";
    case Role::spectator: return "spectator";
    }
    return "?";
}

// Indexed by the variant's index, so the names must stand in the order of Message. They end up in
// the reasons given by decode and Order::take.
const char* message_name(const Message& m) {
    static const char* const names[] = {"hello",       "start",       "ping",   "pong",
                                        "key",         "complete",    "digest", "goodbye",
                                        "raise-delay", "watched key", "rejoin", "advance"};
    return names[m.index()];
}

void encode(const Message& m, std::vector<uint8_t>& out) {
    if (const auto* a = std::get_if<Advance>(&m)) {
        // The top bit marks the short form: 5 units become 0x85. The mask drops higher bits, so
        // units must be 1 to 127; 128 would go out as 0x80, which decode refuses.
        out.push_back(static_cast<uint8_t>(0x80 | (a->units & ADVANCE_MAX)));
        return;
    }
    // out may already hold earlier messages, so the length's place is remembered and filled in
    // once the size is known.
    const size_t at = out.size();
    Writer w{out};
    w.u32(0);
    w.u8(PROTOCOL_VERSION);
    w.u8(static_cast<uint8_t>(K_HELLO + m.index()));
    std::visit(
        [&w](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Hello>) {
                w.u8(static_cast<uint8_t>(v.role));
                w.u64(v.question_hash);
                w.u64(v.start_time_ns);
                w.u64(v.delay_wish_ns);
                w.u8(v.start_time_given);
                // With all three texts at their limits a hello counts 87 bytes after its length,
                // within MESSAGE_MAX_BYTES. New fields have to keep it there, or the peer's decode
                // refuses it.
                w.text(v.language, LANGUAGE_MAX);
                w.text(v.program_version, PROGRAM_VERSION_MAX);
                w.text(v.machine, MACHINE_MAX);
            } else if constexpr (std::is_same_v<T, Start>) {
                w.u64(v.delay_ns);
            } else if constexpr (std::is_same_v<T, Ping> || std::is_same_v<T, Pong>) {
                w.u32(v.seq);
                w.u64(v.stamp);
            } else if constexpr (std::is_same_v<T, Key>) {
                w.u64(v.at_ns);
                w.u8(v.scan);
                w.u8(v.down);
            } else if constexpr (std::is_same_v<T, Complete>) {
                w.u64(v.upto_ns);
            } else if constexpr (std::is_same_v<T, Digest>) {
                w.u32(v.second);
                w.u64(v.digest);
            } else if constexpr (std::is_same_v<T, Goodbye>) {
                w.u8(static_cast<uint8_t>(v.reason));
                w.u64(v.at_ns);
            } else if constexpr (std::is_same_v<T, RaiseDelay>) {
                w.u64(v.at_ns);
                w.u64(v.delay_ns);
            } else if constexpr (std::is_same_v<T, Watched>) {
                w.u64(v.at_ns);
                w.u8(v.scan);
                w.u8(v.down);
                w.u8(v.player);
            } else if constexpr (std::is_same_v<T, Rejoined>) {
                w.u64(v.upto_ns);
            }
        },
        m);
    // The length doesn't count its own four bytes: a Start is version, kind and 8 bytes of delay,
    // so n is 10 and the whole message 14.
    const uint32_t n = static_cast<uint32_t>(out.size() - at - 4);
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(n >> (8 * i));
}

Decoded decode(const uint8_t* data, size_t size) {
    // Starts as need_more with used 0, so the plain returns of d below mean that the caller should
    // come back with more bytes.
    Decoded d;
    if (size >= 1 && (data[0] & 0x80)) {
        const uint8_t units = data[0] & ADVANCE_MAX;
        if (units == 0) return bad("an advance of nothing");
        d.status = DecodeStatus::message;
        d.message = Advance{units};
        d.used = 1;
        return d;
    }
    if (size < 4) return d;
    Reader len{data, 4};
    const uint32_t n = len.u32();
    // Version and kind are always there, so 2 is the least. Both limits are checked before waiting
    // for the body; otherwise a huge length would keep the caller gathering bytes for a message
    // that is refused anyway.
    if (n < 2) return bad("a message of " + std::to_string(n) + " bytes");
    if (n > MESSAGE_MAX_BYTES)
        return bad("a message of " + std::to_string(n) + " bytes, more than " +
                   std::to_string(MESSAGE_MAX_BYTES));
    if (size - 4 < n) return d;
    Reader r{data + 4, n};
    const uint8_t version = r.u8();
    const uint8_t kind = r.u8();
    // Checked before the kind, as another version may number or lay out its messages differently.
    if (version != PROTOCOL_VERSION)
        return bad("protocol version " + std::to_string(version) + ", this zoq speaks " +
                   std::to_string(PROTOCOL_VERSION));
    // Takes 0 or 1 and nothing else, so a bool has one form on the wire.
    auto flag = [&r](bool& to) {
        const uint8_t v = r.u8();
        if (v > 1) r.ok = false;
        to = v == 1;
    };
    switch (kind) {
    case K_HELLO: {
        Hello h;
        const uint8_t role = r.u8();
        // Needs no look at ok: a missing byte reads as 0, a valid role, and the check after the
        // switch catches it.
        if (role > static_cast<uint8_t>(Role::spectator))
            return bad("a hello with role " + std::to_string(role));
        h.role = static_cast<Role>(role);
        h.question_hash = r.u64();
        h.start_time_ns = r.u64();
        h.delay_wish_ns = r.u64();
        flag(h.start_time_given);
        h.language = r.text(LANGUAGE_MAX, language_char);
        h.program_version = r.text(PROGRAM_VERSION_MAX, version_char);
        h.machine = r.text(MACHINE_MAX, machine_char);
        if (r.ok && h.delay_wish_ns > DELAY_MAX_NS)
            return bad("a hello wishing for a delay over 1 s");
        d.message = std::move(h);
        break;
    }
    case K_START: {
        // The range check waits for ok. A cut-off start reads as delay 0 and would otherwise be
        // reported as a bad delay rather than as malformed.
        Start s{r.u64()};
        if (r.ok && (s.delay_ns == 0 || s.delay_ns > DELAY_MAX_NS))
            return bad("a start with a delay of " + std::to_string(s.delay_ns) + " ns");
        d.message = s;
        break;
    }
    case K_PING:
    case K_PONG: {
        const uint32_t seq = r.u32();
        const uint64_t stamp = r.u64();
        if (kind == K_PING)
            d.message = Ping{seq, stamp};
        else
            d.message = Pong{seq, stamp};
        break;
    }
    case K_KEY: {
        // Scan codes stay below 0x80; press or release travels in its own byte.
        Key k;
        k.at_ns = r.u64();
        k.scan = r.u8();
        flag(k.down);
        if (r.ok && k.scan >= 0x80)
            return bad("a key change of scan code " + std::to_string(k.scan));
        d.message = k;
        break;
    }
    case K_COMPLETE: d.message = Complete{r.u64()}; break;
    case K_DIGEST: {
        Digest g;
        g.second = r.u32();
        g.digest = r.u64();
        d.message = g;
        break;
    }
    case K_GOODBYE: {
        const uint8_t reason = r.u8();
        const uint64_t at = r.u64();
        // reason_count is the bound, not a reason, and is refused like anything above it.
        if (r.ok && reason >= static_cast<uint8_t>(Reason::reason_count))
            return bad("a goodbye for reason " + std::to_string(reason));
        d.message = Goodbye{static_cast<Reason>(reason), at};
        break;
    }
    case K_RAISE_DELAY: {
        RaiseDelay rd;
        rd.at_ns = r.u64();
        rd.delay_ns = r.u64();
        if (r.ok && (rd.delay_ns == 0 || rd.delay_ns > DELAY_MAX_NS))
            return bad("a delay raised to " + std::to_string(rd.delay_ns) + " ns");
        d.message = rd;
        break;
    }
    case K_WATCHED: {
        Watched k;
        k.at_ns = r.u64();
        k.scan = r.u8();
        flag(k.down);
        k.player = r.u8();
        if (r.ok && (k.scan >= 0x80 || k.player > 1))
            return bad("a watched key of scan code " + std::to_string(k.scan) + " for player " +
                       std::to_string(k.player + 1));
        d.message = k;
        break;
    }
    case K_REJOINED: d.message = Rejoined{r.u64()}; break;
    default: return bad("a message of unknown kind " + std::to_string(kind));
    }
    // The name comes from d.message, which is why the cases store the message even when a read
    // failed.
    if (!r.ok) return bad(std::string("a malformed ") + message_name(d.message));
    // The fields must use up the length exactly: a start with length 12 is refused for 2 bytes too
    // many.
    if (r.left != 0)
        return bad(std::string("a ") + message_name(d.message) + " with " + std::to_string(r.left) +
                   " bytes too many");
    d.status = DecodeStatus::message;
    // Counts the length prefix too, so the next message begins at data + used.
    d.used = 4 + n;
    return d;
}

// Checks run from the general to the particular, and later ones rely on the earlier returns. A
// refused message leaves the state as it was.
std::string Order::take(const Message& m) {
    const std::string name = message_name(m);
    if (goodbye_) return "a " + name + " after its goodbye";
    // Goodbye, ping and pong are accepted even before the hello, so a side can refuse or measure
    // before the game is agreed.
    if (std::holds_alternative<Goodbye>(m)) return goodbye_ = true, "";
    if (std::holds_alternative<Ping>(m) || std::holds_alternative<Pong>(m)) return "";
    if (const auto* h = std::get_if<Hello>(&m)) {
        if (hello_) return "a second hello";
        // Where a guest is due a spectator may come instead. peer_ then becomes spectator, and the
        // checks below turn away its game messages.
        if (h->role != peer_ && !(peer_ == Role::guest && h->role == Role::spectator))
            return std::string("a hello as ") + role_name(h->role) + " where a " +
                   role_name(peer_) + " was due";
        peer_ = h->role;
        hello_ = true;
        return "";
    }
    if (!hello_) return "a " + name + " before the hello";
    if (std::holds_alternative<Start>(m)) {
        if (peer_ != Role::host) return "a start from the " + std::string(role_name(peer_));
        if (started_) return "a second start";
        started_ = true;
        return "";
    }
    // The game's own messages: only from a player, once the game began.
    if (peer_ == Role::spectator) return "a " + name + " from a spectator";
    // Asked of a host only: a guest never sends a start, so started_ stays false in the Order that
    // follows one.
    if (!started_ && peer_ == Role::host) return "a " + name + " before the start";
    if (std::holds_alternative<Key>(m) && watching_) return "a key change to a spectator";
    // A guest that came back is shown the game so far, as a spectator is,
    // before anything else of the host's.
    const bool rejoining = peer_ == Role::host && !rejoined_ && !any_complete_ && !any_key_;
    // rejoining holds until the host's first Rejoined, Key or completion. Watched keys don't end
    // it, so the game so far can come as any number of them before this message closes the replay.
    if (std::holds_alternative<Rejoined>(m)) {
        if (watching_ || !rejoining) return "a rejoin where none was due";
        rejoined_ = true;
        return "";
    }
    if (std::holds_alternative<Watched>(m) && !watching_ && !rejoining)
        return "a watched key to a player";
    if (const auto* w = std::get_if<Watched>(&m)) {
        // Complete to 5'000'000 ns refuses a key at 5'000'000 and takes one at 5'000'001.
        // any_complete_ tells "complete to 0" from "nothing said yet", when a key at 0 is still
        // fine. Two keys at the same time are allowed.
        if (any_complete_ && w->at_ns <= complete_)
            return "a key change at " + std::to_string(w->at_ns) +
                   " ns, at or before the inputs said complete";
        if (w->at_ns < last_key_) return "a key change earlier than the one before";
        last_key_ = w->at_ns;
        return "";
    }
    if (const auto* k = std::get_if<Key>(&m)) {
        if (any_complete_ && k->at_ns <= complete_)
            return "a key change at " + std::to_string(k->at_ns) +
                   " ns, at or before the inputs said complete";
        if (k->at_ns < last_key_) return "a key change earlier than the one before";
        last_key_ = k->at_ns;
        // Besides moving last_key_, a player's key ends the chance of a rejoin, which a watched
        // key doesn't.
        any_key_ = true;
        return "";
    }
    if (const auto* a = std::get_if<Advance>(&m)) {
        any_complete_ = true;
        // Adds to the last completion, whichever form it had: 10'000'000 ns and 5 units give
        // 15'000'000.
        complete_ += a->units * ADVANCE_UNIT_NS;
        return "";
    }
    if (const auto* c = std::get_if<Complete>(&m)) {
        // Repeating the same time is allowed; only going back is refused.
        if (any_complete_ && c->upto_ns < complete_) return "inputs complete to an earlier time";
        any_complete_ = true;
        complete_ = c->upto_ns;
        return "";
    }
    // next_second_ is 1 until a digest is accepted, so the jump happens at most once: a first
    // digest for second 40 makes 41 due, and 45 after it is refused.
    if (const auto* g = std::get_if<Digest>(&m)) {
        // A spectator may come in late, and a guest come back: its first digest
        // is the host's second then.
        if ((watching_ || rejoined_) && g->second > next_second_ && next_second_ == 1)
            next_second_ = g->second;
        if (g->second != next_second_)
            return "the digest of second " + std::to_string(g->second) + " where " +
                   std::to_string(next_second_) + " was due";
        ++next_second_;
        return "";
    }
    // Every other alternative has returned by now. One added to Message needs its own branch
    // above, or this get throws.
    const auto& r = std::get<RaiseDelay>(m);
    // A raise must lie after the inputs already complete, since keys up to there are settled. It
    // may share its time with the raise before it.
    if (r.at_ns < raise_at_ || (any_complete_ && r.at_ns <= complete_))
        return "a delay raised at a time already past";
    raise_at_ = r.at_ns;
    return "";
}

} // namespace net
