// One TCP connection to a peer: non-blocking, bounded both ways. The bytes
// it reads are untrusted; it hands them on only as whole decoded messages.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/net/wire.h"

namespace net {

// What a connection may hold unread or unsent before the peer is cut off.
constexpr size_t INBOX_MAX_BYTES = 64 * 1024;
constexpr size_t OUTBOX_MAX_BYTES = 256 * 1024;

// "[ADDR:]PORT" (ADDR may be a name; empty: every address), or why not.
struct Endpoint {
    std::string address;
    uint16_t port = 0;
};
std::optional<Endpoint> parse_endpoint(const std::string& text, bool address_needed,
                                       std::string& why);

uint64_t wall_ns(); // a monotonic clock

class Connection {
  public:
    Connection() = default;
    explicit Connection(int fd);
    ~Connection();
    Connection(Connection&& o) noexcept;
    Connection& operator=(Connection&& o) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open() const { return fd_ >= 0; }
    // Queues the message; false (and the connection unusable) when the peer
    // has let too much go unread.
    bool send(const Message& m);
    // Writes what it can, then waits up to timeout_ms for bytes to read and
    // reads what fits. False when the connection is over: closed(), why().
    bool pump(int timeout_ms);
    // The next whole message read, nullopt when none is; a bad one ends the
    // connection with why().
    std::optional<Message> next();
    // Bytes as they stand, not a message (tests of a hostile peer).
    bool send_raw(const std::vector<uint8_t>& bytes) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        return flush();
    }
    // Sends what is queued and says no more (within timeout_ms at most).
    void finish(int timeout_ms);
    void close();

    bool closed_by_peer() const { return peer_closed_; }
    bool bad() const { return !why_.empty() && !peer_closed_; }
    const std::string& why() const { return why_; }
    uint64_t last_heard_ns() const { return last_heard_; }
    uint64_t bytes_in() const { return bytes_in_; }
    uint64_t bytes_out() const { return bytes_out_; }

  private:
    int fd_ = -1;
    std::vector<uint8_t> in_, out_;
    size_t in_at_ = 0;
    bool peer_closed_ = false;
    std::string why_;
    uint64_t last_heard_ = 0;
    uint64_t bytes_in_ = 0, bytes_out_ = 0;
    bool flush();
};

// Listens on an endpoint (port 0: one the system picks).
class Listener {
  public:
    ~Listener();
    bool listen(const Endpoint& at, std::string& why);
    uint16_t port() const { return port_; }
    // A connection within timeout_ms, or nullopt.
    std::optional<Connection> accept(int timeout_ms);
    // The machine's own addresses, for the players to tell each other.
    static std::vector<std::string> local_addresses();

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Connects within timeout_ms, or says why not.
std::optional<Connection> connect_to(const Endpoint& to, int timeout_ms, std::string& why);

} // namespace net
