// The network game's messages on the wire: each a 32-bit little-endian
// length, then the protocol version, the kind and its fields; save the one
// that comes dozens of times a second, the sender's inputs complete a few
// milliseconds further, which is one byte with its top bit set (no length's
// first byte has it: a length is at most MESSAGE_MAX_BYTES). Every byte a
// peer sends is untrusted: the decoder takes a message whole or names what
// is wrong with it, and never reads, allocates or waits beyond one message.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace net {

constexpr uint8_t PROTOCOL_VERSION = 1;
// The largest message after its length: a hello with its longest texts.
constexpr uint32_t MESSAGE_MAX_BYTES = 96;
constexpr size_t LANGUAGE_MAX = 16;
constexpr size_t PROGRAM_VERSION_MAX = 32;
constexpr size_t MACHINE_MAX = 8;
// No delay a player could want: a second at most.
constexpr uint64_t DELAY_MAX_NS = 1'000'000'000;

enum class Role : uint8_t { host = 0, guest = 1, spectator = 2 };
const char* role_name(Role r);

struct Hello {
    Role role = Role::guest;
    uint64_t question_hash = 0; // the record's FNV-1a of the question file
    uint64_t start_time_ns = 0;
    uint64_t delay_wish_ns = 0; // --net-delay, or 0
    bool start_time_given = false;
    std::string language; // empty: the program's own
    std::string program_version;
    std::string machine = "10mhz"; // the machine class, as --machine names it
};
// The host's word that the game begins, with the input delay both use.
struct Start {
    uint64_t delay_ns = 0;
};
struct Ping {
    uint32_t seq = 0;
    uint64_t stamp = 0; // the sender's own clock, echoed
};
struct Pong {
    uint32_t seq = 0;
    uint64_t stamp = 0;
};
// A key change of the sender's player at this machine time (already delayed).
struct Key {
    uint64_t at_ns = 0;
    uint8_t scan = 0;
    bool down = false;
};
// The sender will send no key change at or before this machine time.
struct Complete {
    uint64_t upto_ns = 0;
};
// The sender's state digest at the start of machine second `second`.
struct Digest {
    uint32_t second = 0;
    uint64_t digest = 0;
};
enum class Reason : uint8_t {
    ended = 0,       // the program ended by itself
    left = 1,        // the player quit
    out_of_step = 2, // the digests differed
    bad_message = 3, // cut off
    refused = 4,     // the hellos differ
    taken = 5,       // a game is on with another guest
    reason_count = 6,
};
struct Goodbye {
    Reason reason = Reason::left;
    uint64_t at_ns = 0;
};
// From machine time at_ns on, the sender's keys go delay_ns ahead.
struct RaiseDelay {
    uint64_t at_ns = 0;
    uint64_t delay_ns = 0;
};

// To a spectator: a key change of the merged timeline, with its player.
struct Watched {
    uint64_t at_ns = 0;
    uint8_t scan = 0;
    bool down = false;
    uint8_t player = 0; // 0: player 1, 1: player 2
};

// The sender's inputs are complete `units` milliseconds past its last
// completion (a Complete, or an Advance): 1..127.
struct Advance {
    uint8_t units = 1;
};
constexpr uint64_t ADVANCE_UNIT_NS = 1'000'000;
constexpr uint8_t ADVANCE_MAX = 0x7F;

// To a guest that came back: the game so far came as watched keys; its own
// keys go after this machine time (what its side had said complete).
struct Rejoined {
    uint64_t upto_ns = 0;
};

using Message = std::variant<Hello, Start, Ping, Pong, Key, Complete, Digest, Goodbye, RaiseDelay,
                             Watched, Rejoined, Advance>;
const char* message_name(const Message& m);

// Appends the message, framed, to out.
void encode(const Message& m, std::vector<uint8_t>& out);

enum class DecodeStatus { message, need_more, bad };
struct Decoded {
    DecodeStatus status = DecodeStatus::need_more;
    size_t used = 0; // bytes of the message, length included
    Message message;
    std::string why; // when bad
};
// The first message in data[0..size).
Decoded decode(const uint8_t* data, size_t size);

// Which message may come next from a peer, as the game stands: a hello
// first and once, the host's start once after both hellos, the game's
// messages only after it, nothing after a goodbye; keys and completions
// only forward in machine time, digests second after second.
class Order {
  public:
    // watching: this side is a spectator, the peer the host.
    explicit Order(Role peer, bool watching = false) : peer_(peer), watching_(watching) {}
    // "" when m may come now; else why not. Takes m into the state.
    std::string take(const Message& m);
    bool started() const { return started_; }
    bool said_goodbye() const { return goodbye_; }
    bool rejoined() const { return rejoined_; }
    // The time the peer's inputs are complete to, as its completions said.
    uint64_t complete() const { return complete_; }

  private:
    Role peer_;
    bool watching_ = false;
    bool hello_ = false, started_ = false, goodbye_ = false, rejoined_ = false;
    uint64_t last_key_ = 0, complete_ = 0, raise_at_ = 0;
    bool any_complete_ = false, any_key_ = false;
    uint32_t next_second_ = 1;
};

} // namespace net
