// The network game's messages: every kind through the wire and back, and a
// table of what a hostile or broken peer may send, each refused with its
// reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/net/net_game.h"
#include "host/net/wire.h"

namespace {

// Gives the whole frame as it goes on the wire, length bytes included. The tests compare messages
// by these bytes, so Message needs no equality of its own here.
std::vector<uint8_t> framed(const net::Message& m) {
    std::vector<uint8_t> out;
    net::encode(m, out);
    return out;
}

// A frame by hand: length, version, kind, payload.
std::vector<uint8_t> raw(uint8_t version, uint8_t kind, std::vector<uint8_t> payload,
                         int length_delta = 0) {
    // The length counts the version and kind bytes along with the payload, but not its own four
    // bytes. The ten-byte key payload therefore gives 12, written low byte first as 0C 00 00 00.
    const uint32_t n = static_cast<uint32_t>(payload.size() + 2 + length_delta);
    std::vector<uint8_t> out{uint8_t(n),       uint8_t(n >> 8), uint8_t(n >> 16),
                             uint8_t(n >> 24), version,         kind};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Low byte first, the order the wire uses for its eight-byte numbers: u64(100) is 0x64 followed by
// seven zero bytes.
std::vector<uint8_t> u64(uint64_t v) {
    std::vector<uint8_t> out;
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

// Joins the pieces in the order given, so a case can mix u64() numbers with single bytes written
// in braces.
std::vector<uint8_t> cat(std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A hello that is valid in every field, for the tests to copy and change in one place. The wished
// delay of 50 ms is well under the one second a hello may ask for. The machine class is left at
// its default, which the text of a difference names as 10mhz.
net::Hello sample_hello() {
    net::Hello h;
    h.role = net::Role::guest;
    h.question_hash = 0xA376E8420E6165D8ull;
    h.start_time_ns = 1'000'000'000'000'000ull;
    h.delay_wish_ns = 50'000'000;
    h.start_time_given = true;
    h.language = "en";
    h.program_version = "1.2.3";
    return h;
}

TEST(NetWire, EveryKindComesBackAsItWent) {
    // Ordinary values stand beside the extremes: UINT64_MAX fills all eight bytes of a time,
    // 5'000'000'000 does not fit in 32 bits, and ADVANCE_MAX is tried as well as a small advance.
    const std::vector<net::Message> all = {
        sample_hello(),
        net::Start{35'440'998},
        net::Ping{7, 123456789},
        net::Pong{7, 123456789},
        net::Key{1'002'920'800, 0x29, true},
        net::Complete{UINT64_MAX},
        net::Digest{12, 0xDEADBEEFCAFEF00Dull},
        net::Goodbye{net::Reason::out_of_step, 42},
        net::RaiseDelay{5'000'000'000, 70'000'000},
        net::Watched{1'002'920'800, 0x4A, false, 1},
        net::Rejoined{2'400'000'001},
        net::Advance{17},
        net::Advance{net::ADVANCE_MAX},
    };
    for (const net::Message& m : all) {
        const auto bytes = framed(m);
        SCOPED_TRACE(net::message_name(m));
        // The bound applies to what the length counts, so the four length bytes come on top of it.
        ASSERT_LE(bytes.size(), 4 + net::MESSAGE_MAX_BYTES);
        // Any prefix is a message still to come, never an error.
        for (size_t n = 0; n < bytes.size(); ++n)
            EXPECT_EQ(net::decode(bytes.data(), n).status, net::DecodeStatus::need_more) << n;
        // Two copies back to back stand for a stream that already holds the next message. The
        // decoder has to stop after the first and say in `used` where the second begins: a key
        // takes 4 + 2 + 10 = 16 bytes, so `used` is 16 out of 32.
        auto twice = bytes;
        twice.insert(twice.end(), bytes.begin(), bytes.end());
        const net::Decoded d = net::decode(twice.data(), twice.size());
        ASSERT_EQ(d.status, net::DecodeStatus::message) << d.why;
        EXPECT_EQ(d.used, bytes.size());
        EXPECT_EQ(framed(d.message), bytes);
    }
    const auto h = std::get<net::Hello>(net::decode(framed(sample_hello()).data(), 200).message);
    // Looked at field by field, because equal bytes above would not show a field that encode
    // leaves out: it would be absent both times.
    EXPECT_EQ(h.language, "en");
    EXPECT_EQ(h.program_version, "1.2.3");
    EXPECT_EQ(h.question_hash, 0xA376E8420E6165D8ull);
    EXPECT_TRUE(h.start_time_given);
}

// Each case is refused by decode alone, from its bytes and with no knowledge of earlier messages;
// what depends on the order of messages is the next test's matter.
TEST(NetWire, BadMessagesAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // A fragment that must occur in the decoder's reason, so the rest of the wording may
        // change freely.
        const char* why;
    };
    // A well-formed key: time 100, scan code 0x29, pressed. Cases built on it can then fail only
    // for the one thing they change, such as the version or a byte added at the end.
    const std::vector<uint8_t> key_payload = cat({u64(100), {0x29, 1}});
    // The first byte tells an advance from a length: the largest length allowed is 96, so a valid
    // length never has the top bit of its first byte set. The oversized case starts with 0x01 and
    // is read as the length 0x7FFFFF01. A hello's payload is the role, three eight-byte numbers
    // with the wished delay last, a flag byte, then language, version and machine class, each
    // behind a byte holding its length. So {0, 17} is a clear flag and a language of 17 letters.
    const std::vector<Case> cases = {
        {"too short for a kind", {1, 0, 0, 0, 1}, "a message of 1 bytes"},
        // (a first byte with its top bit set is an advance)
        {"oversized", {0x01, 0xFF, 0xFF, 0x7F}, "more than 96"},
        {"just over the bound", {97, 0, 0, 0}, "more than 96"},
        {"another protocol", raw(2, 5, key_payload), "protocol version 2"},
        {"kind 0", raw(1, 0, {}), "unknown kind 0"},
        {"kind past the last", raw(1, 12, {}), "unknown kind 12"},
        {"a rejoin cut short", raw(1, 11, {1, 2, 3}), "a malformed rejoin"},
        {"an advance of nothing", {0x80}, "an advance of nothing"},
        {"a watched key for player 3", raw(1, 10, cat({u64(100), {0x29, 1, 2}})), "for player 3"},
        {"key cut short", raw(1, 5, {1, 2, 3}), "a malformed key"},
        {"key with a byte more", raw(1, 5, cat({key_payload, {0}})), "1 bytes too many"},
        {"key scan code out of range", raw(1, 5, cat({u64(100), {0x80, 1}})), "scan code 128"},
        {"key neither down nor up", raw(1, 5, cat({u64(100), {0x29, 2}})), "a malformed key"},
        {"start without a delay", raw(1, 2, u64(0)), "a delay of 0 ns"},
        {"start with a delay over a second", raw(1, 2, u64(1'000'000'001)), "a start with a delay"},
        {"raise to nothing", raw(1, 9, cat({u64(5), u64(0)})), "a delay raised to 0"},
        {"goodbye for no reason known", raw(1, 8, cat({{6}, u64(0)})), "reason 6"},
        {"hello of an unknown role", raw(1, 1, cat({{3}, u64(0), u64(0), u64(0), {0, 0, 0}})),
         "role 3"},
        {"hello whose flag is 2", raw(1, 1, cat({{1}, u64(0), u64(0), u64(0), {2, 0, 0}})),
         "a malformed hello"},
        {"hello with a language of 17 letters",
         raw(1, 1, cat({{1}, u64(0), u64(0), u64(0), {0, 17}, std::vector<uint8_t>(17, 'a'), {0}})),
         "a malformed hello"},
        {"hello with a control in its language",
         raw(1, 1, cat({{1}, u64(0), u64(0), u64(0), {0, 2, 'e', '\n', 0}})), "a malformed hello"},
        {"hello with a space in its version",
         raw(1, 1, cat({{1}, u64(0), u64(0), u64(0), {0, 0, 3, '1', ' ', '2'}})),
         "a malformed hello"},
        {"hello whose text runs past the message",
         raw(1, 1, cat({{1}, u64(0), u64(0), u64(0), {0, 0, 9, '1'}})), "a malformed hello"},
        {"hello wishing for a delay of two seconds",
         raw(1, 1, cat({{1}, u64(0), u64(0), u64(2'000'000'000), {0, 0, 0, 0}})), "over 1 s"},
        {"hello of a machine class in capitals",
         raw(1, 1, cat({{1}, u64(0), u64(0), u64(0), {0, 0, 0, 5, '1', '0', 'M', 'H', 'Z'}})),
         "a malformed hello"},
    };
    for (const Case& c : cases) {
        const net::Decoded d = net::decode(c.bytes.data(), c.bytes.size());
        // It must be bad and not need_more. The oversized cases hold nothing but the length, so
        // they show that the refusal comes before any wait for a body that large.
        EXPECT_EQ(d.status, net::DecodeStatus::bad) << c.what;
        EXPECT_NE(d.why.find(c.why), std::string::npos) << c.what << ": " << d.why;
    }
}

// Order follows one peer's messages and keeps state between calls. take() returns an empty string
// for a message that may come now, and otherwise the reason it may not. The messages here are
// refused for their place in the sequence or for how they compare with earlier ones.
TEST(NetWire, MessagesComeInTheirOrderOnly) {
    using namespace net;
    struct Case {
        const char* what;
        // The role the other side is expected to have. Where a guest is due a spectator's hello is
        // taken too, which the case of keys from a spectator relies on.
        Role peer;
        std::vector<Message> messages; // the last one is refused
        const char* why;
    };
    const Hello guest = sample_hello();
    // Differs from the guest's hello in its role only, so a refusal can only be about the role.
    Hello host = sample_hello();
    host.role = Role::host;
    Hello watcher = sample_hello();
    watcher.role = Role::spectator;
    // Complete includes its own time: after Complete{200} a key at 200 is refused, and 201 would
    // be the earliest. Digests start at second 1 and go up by one. The game so far, as watched
    // keys, and the rejoin that ends it have their place between the host's start and its first
    // key or completion; after that neither is taken.
    const std::vector<Case> cases = {
        {"a key before the hello", Role::guest, {Key{100, 0x4A, true}}, "before the hello"},
        {"two hellos", Role::guest, {guest, guest}, "a second hello"},
        {"a host where a guest was due", Role::guest, {host}, "a hello as host"},
        {"a start from the guest", Role::guest, {guest, Start{1}}, "a start from the guest"},
        {"a key before the start", Role::host, {host, Key{100, 0x29, true}}, "before the start"},
        {"two starts", Role::host, {host, Start{1}, Start{1}}, "a second start"},
        {"keys from a spectator", Role::guest, {watcher, Key{100, 0x4A, true}}, "from a spectator"},
        {"a key in time already complete",
         Role::guest,
         {guest, Complete{200}, Key{200, 0x4A, true}},
         "said complete"},
        {"keys going back",
         Role::guest,
         {guest, Key{300, 0x4A, true}, Key{299, 0x4A, false}},
         "earlier than"},
        {"completion going back",
         Role::guest,
         {guest, Complete{300}, Complete{299}},
         "to an earlier time"},
        {"a digest skipping a second",
         Role::guest,
         {guest, Digest{1, 0}, Digest{3, 0}},
         "second 3 where 2"},
        {"the first digest not second 1", Role::guest, {guest, Digest{0, 0}}, "second 0 where 1"},
        {"a delay raised in the past",
         Role::guest,
         {guest, Complete{500}, RaiseDelay{400, 1}},
         "already past"},
        {"a watched key to a player",
         Role::guest,
         {guest, Watched{100, 0x4A, true, 1}},
         "a watched key to a player"},
        {"a rejoin from the guest", Role::guest, {guest, Rejoined{5}}, "where none was due"},
        {"a rejoin once the game is on",
         Role::host,
         {host, Start{1}, Complete{10}, Rejoined{5}},
         "where none was due"},
        {"a second rejoin",
         Role::host,
         {host, Start{1}, Rejoined{5}, Rejoined{6}},
         "where none was due"},
        {"the game so far after the rejoin",
         Role::host,
         {host, Start{1}, Watched{100, 0x29, true, 0}, Rejoined{5}, Watched{200, 0x29, false, 0}},
         "a watched key to a player"},
        {"the game so far once a key came",
         Role::host,
         {host, Start{1}, Key{100, 0x29, true}, Watched{200, 0x29, false, 0}},
         "a watched key to a player"},
        {"anything after goodbye",
         Role::guest,
         {guest, Goodbye{Reason::left, 0}, Ping{}},
         "after its goodbye"},
    };
    for (const Case& c : cases) {
        // A new Order for each case, since what one has taken decides what it refuses later.
        Order order(c.peer);
        // Everything but the last message has to be taken, otherwise the refusal checked below
        // could come from the wrong step. A case with a single message skips this loop.
        for (size_t i = 0; i + 1 < c.messages.size(); ++i)
            ASSERT_EQ(order.take(c.messages[i]), "") << c.what << " at " << i;
        const std::string why = order.take(c.messages.back());
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": '" << why << "'";
    }
    // A whole game's worth in order is taken.
    Order order(Role::host);
    // Walks along the edges that are still allowed: a ping before the start, a key one nanosecond
    // after the completed 40'000'000, and a delay raised from 50'000'000, which is still ahead.
    for (const Message& m : std::vector<Message>{
             host, Ping{1, 2}, Start{17'720'500}, Key{17'720'500, 0x29, true}, Complete{40'000'000},
             Key{40'000'001, 0x29, false}, Digest{1, 5}, RaiseDelay{50'000'000, 35'000'000},
             Digest{2, 6}, Goodbye{Reason::ended, 99}})
        EXPECT_EQ(order.take(m), "") << message_name(m);
    // A guest come back: the game so far, where its keys go on, then the
    // host's digests from the second it stands in.
    Order back(Role::host);
    // After a rejoin the first digest may be for second 3, where a game without one must begin at
    // 1. From there the seconds go up by one again, so 4 follows.
    for (const Message& m : std::vector<Message>{
             host, Start{17'720'500}, Watched{17'720'500, 0x29, true, 0},
             Watched{30'000'000, 0x4A, true, 1}, Rejoined{2'400'000'001}, Complete{2'410'000'000},
             Digest{3, 7}, Key{2'410'000'001, 0x29, false}, Digest{4, 8}})
        EXPECT_EQ(back.take(m), "") << message_name(m);
}

// hello_differences returns an empty string when the two sides can play together. Otherwise it
// lists every difference found, joined by semicolons, with the first argument as "here" and the
// second as "there".
TEST(NetWire, TwoHellosNameWhatDiffers) {
    const net::Hello ours = sample_hello();
    EXPECT_EQ(net::hello_differences(ours, ours), "");
    net::Hello theirs = ours;
    theirs.question_hash = 1;
    theirs.program_version = "1.2.4";
    // Both differences come in one text, and the hash is padded to 16 hex digits, so 1 shows as
    // 0000000000000001.
    EXPECT_EQ(net::hello_differences(ours, theirs),
              "program version 1.2.3 here, 1.2.4 there; question file a376e8420e6165d8 here, "
              "0000000000000001 there");
    // A start time only one side gave is taken, not refused.
    theirs = ours;
    theirs.start_time_ns += 1;
    theirs.start_time_given = false;
    EXPECT_EQ(net::hello_differences(ours, theirs), "");
    // An empty language counts as ja. The start time still differs from ours here, and the text
    // expected below shows that it stays unmentioned.
    theirs.language = "";
    EXPECT_EQ(net::hello_differences(ours, theirs), "language en here, ja there");
    // Another machine class runs another machine: its beeper's clock.
    theirs = ours;
    // Theirs was set back to ours just before, so the machine class is the only thing left to
    // name.
    theirs.machine = "8mhz";
    EXPECT_EQ(net::hello_differences(ours, theirs), "machine class 10mhz here, 8mhz there");
}

} // namespace
