// TCP for a network game: a listener, a connection made, each a Connection
// over a socket.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/net/connection.h"

namespace net {

// "[ADDR:]PORT" (ADDR may be a name; empty: every address), or why not.
struct Endpoint {
    std::string address;
    uint16_t port = 0;
};
std::optional<Endpoint> parse_endpoint(const std::string& text, bool address_needed,
                                       std::string& why);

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
