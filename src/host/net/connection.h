// One connection to a peer over a transport: non-blocking, bounded both
// ways. The bytes it reads are untrusted; it hands them on only as whole
// decoded messages.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/net/transport.h"
#include "host/net/wire.h"

namespace net {

// What a connection may hold unread or unsent before the peer is cut off.
constexpr size_t INBOX_MAX_BYTES = 64 * 1024;
constexpr size_t OUTBOX_MAX_BYTES = 256 * 1024;

uint64_t wall_ns(); // a monotonic clock

class Connection {
  public:
    Connection() = default;
    explicit Connection(std::unique_ptr<Transport> t);
    Connection(Connection&& o) noexcept = default;
    Connection& operator=(Connection&& o) noexcept = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open() const { return link_ != nullptr; }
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
    void close() { link_.reset(); }

    bool closed_by_peer() const { return peer_closed_; }
    bool bad() const { return !why_.empty() && !peer_closed_; }
    const std::string& why() const { return why_; }
    uint64_t last_heard_ns() const { return last_heard_; }
    uint64_t bytes_in() const { return bytes_in_; }
    uint64_t bytes_out() const { return bytes_out_; }

  private:
    std::unique_ptr<Transport> link_;
    std::vector<uint8_t> in_, out_;
    size_t in_at_ = 0;
    bool peer_closed_ = false;
    std::string why_;
    uint64_t last_heard_ = 0;
    uint64_t bytes_in_ = 0, bytes_out_ = 0;
    bool flush();
    bool over(const TransportFault& f);
};

} // namespace net
