/*
 * Carries the game's byte stream over TCP sockets and turns endpoint text into addresses. A
 * Listener binds and then accepts, while connect_to tries each resolved address until one answers;
 * both hand a non-blocking socket to a TcpTransport inside a Connection, which from then on owns
 * the descriptor. Waiting is done in poll with a timeout, so the socket calls themselves return at
 * once.
 */
#include "host/net/tcp.h"
#include "host/words/words.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

namespace {

// Reads the flags first so that setting O_NONBLOCK keeps the others.
bool set_nonblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Turns Nagle's algorithm off, so a message of a few bytes isn't held back until earlier data is
// acknowledged. The result is ignored because a failure costs delay, not correctness.
void no_delay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A socket as the connection's transport: non-blocking, closed with it.
class TcpTransport final : public Transport {
  public:
    explicit TcpTransport(int fd) : fd_(fd) {}
    ~TcpTransport() override { ::close(fd_); }
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    long write(const uint8_t* data, size_t size, TransportFault& fault) override {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE, handled below, instead of
        // raising SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n >= 0) return n;
        // A full send buffer or an interrupted call isn't the end: 0 tells the caller to offer the
        // same bytes again.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
        fault.why = std::strerror(errno);
        fault.peer_closed = errno == EPIPE || errno == ECONNRESET;
        return -1;
    }

    long read(uint8_t* into, size_t room, int timeout_ms, bool writing,
              TransportFault& fault) override {
        // Input is always waited for, room to write only when asked. Asking with nothing to send
        // would wake poll at once, since a socket usually has room.
        pollfd p{fd_, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, timeout_ms) < 0 && errno != EINTR) {
            fault.why = std::strerror(errno);
            return -1;
        }
        // A room of 0 must not reach recv, whose 0 would then look like the peer closing. After a
        // timeout or an interrupted poll, revents is 0 and this returns as well. POLLHUP and
        // POLLERR go on to recv, which tells what happened.
        if (room == 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return 0;
        const ssize_t n = ::recv(fd_, into, room, 0);
        // On a stream socket 0 bytes means the peer finished sending in good order.
        if (n == 0 || (n < 0 && errno == ECONNRESET)) {
            fault.peer_closed = true;
            fault.why = n == 0 ? host::words_id("the connection closed")
                               : host::words_id("the connection was reset");
            return -1;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            fault.why = std::strerror(errno);
            return -1;
        }
        return n > 0 ? n : 0;
    }

    // Closes the sending half only: bytes already queued still go out, and the peer's can still be
    // read.
    void shutdown() override { ::shutdown(fd_, SHUT_WR); }

  private:
    int fd_;
};

Connection tcp_connection(int fd) {
    return Connection(std::make_unique<TcpTransport>(fd));
}

} // namespace

std::optional<Endpoint> parse_endpoint(const std::string& text, bool address_needed,
                                       std::string& why) {
    Endpoint e;
    // Without a colon the whole text is the port. The last colon splits, as an IPv6 address has
    // its own: "[::1]:7000" gives address "::1" and port 7000. A colon with nothing before it is
    // refused, even where the address may be left out.
    std::string port = text;
    if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        e.address = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (e.address.size() > 2 && e.address.front() == '[' && e.address.back() == ']')
            e.address = e.address.substr(1, e.address.size() - 2);
        if (e.address.empty())
            return why = host::words_id("no address before the ':'"), std::nullopt;
    }
    if (address_needed && e.address.empty())
        return why = host::words_id("HOST:PORT needs its host"), std::nullopt;
    // At most five characters keeps n at 99999 or less, so the sum below can't overflow before its
    // range check.
    if (port.empty() || port.size() > 5)
        return why = host::words_id("a port is 0..65535"), std::nullopt;
    unsigned long n = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return why = host::words_id("a port is 0..65535"), std::nullopt;
        n = n * 10 + unsigned(c - '0');
    }
    // Port 0 passes only for a listener, where the system picks one; nobody can connect to it.
    if (n > 65535 || (address_needed && n == 0))
        return why = address_needed ? host::words_id("a port is 1..65535")
                                    : host::words_id("a port is 0..65535"),
               std::nullopt;
    e.port = static_cast<uint16_t>(n);
    return e;
}

Listener::~Listener() {
    if (fd_ >= 0) ::close(fd_);
}

bool Listener::listen(const Endpoint& at, std::string& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_PASSIVE makes a null host mean the wildcard address; AI_NUMERICSERV skips looking the
    // port up as a service name.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string port = std::to_string(at.port);
    // Every address by default: IPv6's any takes IPv4 too where it can.
    if (at.address.empty()) hints.ai_family = AF_INET6;
    int rc = ::getaddrinfo(at.address.empty() ? nullptr : at.address.c_str(), port.c_str(), &hints,
                           &list);
    // Falls back to the IPv4 wildcard when the IPv6 one can't be resolved. A named address gets no
    // second try, as AF_UNSPEC already covers both families.
    if (rc != 0 && at.address.empty()) {
        hints.ai_family = AF_INET;
        rc = ::getaddrinfo(nullptr, port.c_str(), &hints, &list);
    }
    if (rc != 0) return why = ::gai_strerror(rc), false;
    // Stands if no socket can be made at all; a failed bind or listen replaces it. On success why
    // may still hold text, so it means something only when this returns false.
    why = host::words_id("no address to listen on");
    for (addrinfo* a = list; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // SO_REUSEADDR lets a new game bind the port while old connections on it linger in
        // TIME_WAIT.
        int one = 1, zero = 0;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (a->ai_family == AF_INET6)
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 4) == 0 &&
            set_nonblocking(fd)) {
            sockaddr_storage s{};
            socklen_t n = sizeof s;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&s), &n);
            // Asks the socket for its port, since at.port may have been 0.
            port_ = ntohs(s.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&s)->sin6_port
                                                  : reinterpret_cast<sockaddr_in*>(&s)->sin_port);
            fd_ = fd;
            break;
        }
        // Taken before close, which could change errno.
        why = std::strerror(errno);
        ::close(fd);
    }
    ::freeaddrinfo(list);
    return fd_ >= 0;
}

std::optional<Connection> Listener::accept(int timeout_ms) {
    // Before a successful listen fd_ is -1, which poll skips, so this just waits out the timeout.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    // Linux doesn't pass O_NONBLOCK from the listening socket to the accepted one, so both flags
    // are set here.
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return std::nullopt;
    no_delay(fd);
    return tcp_connection(fd);
}

std::vector<std::string> Listener::local_addresses() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface may have no address, and other families have no text form here. Loopback
        // addresses aren't filtered out.
        if (!a->ifa_addr ||
            (a->ifa_addr->sa_family != AF_INET && a->ifa_addr->sa_family != AF_INET6))
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        const void* where =
            a->ifa_addr->sa_family == AF_INET
                ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr)
                : static_cast<const void*>(
                      &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr);
        if (::inet_ntop(a->ifa_addr->sa_family, where, text, sizeof text)) out.emplace_back(text);
    }
    ::freeifaddrs(list);
    return out;
}

std::optional<Connection> connect_to(const Endpoint& to, int timeout_ms, std::string& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string port = std::to_string(to.port);
    if (int rc = ::getaddrinfo(to.address.c_str(), port.c_str(), &hints, &list); rc != 0)
        return why = ::gai_strerror(rc), std::nullopt;
    std::optional<Connection> out;
    why = host::words_id("no address");
    for (addrinfo* a = list; a && !out; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        // A non-blocking connect normally reports EINPROGRESS; the socket turns writable once the
        // attempt has ended, well or badly. SO_ERROR then tells which, and its value goes into
        // errno so that the failure branch below serves both an immediate and a late error.
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            rc = ::poll(&p, 1, timeout_ms) == 1 ? 0 : -1;
            int err = rc == 0 ? 0 : ETIMEDOUT;
            socklen_t n = sizeof err;
            if (rc == 0) ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &n);
            errno = err;
            rc = err == 0 ? 0 : -1;
        }
        if (rc == 0) {
            no_delay(fd);
            // From here the Connection closes fd. A filled out also ends the loop, leaving later
            // addresses untried.
            out.emplace(tcp_connection(fd));
        } else {
            why = std::strerror(errno);
            ::close(fd);
        }
    }
    ::freeaddrinfo(list);
    return out;
}

} // namespace net
