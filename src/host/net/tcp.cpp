#include "host/net/tcp.h"
#include "host/words/words.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

namespace {

bool set_nonblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void no_delay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace

uint64_t wall_ns() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1'000'000'000 + uint64_t(t.tv_nsec);
}

std::optional<Endpoint> parse_endpoint(const std::string& text, bool address_needed,
                                       std::string& why) {
    Endpoint e;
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
    if (port.empty() || port.size() > 5)
        return why = host::words_id("a port is 0..65535"), std::nullopt;
    unsigned long n = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return why = host::words_id("a port is 0..65535"), std::nullopt;
        n = n * 10 + unsigned(c - '0');
    }
    if (n > 65535 || (address_needed && n == 0))
        return why = address_needed ? host::words_id("a port is 1..65535")
                                    : host::words_id("a port is 0..65535"),
               std::nullopt;
    e.port = static_cast<uint16_t>(n);
    return e;
}

Connection::Connection(int fd) : fd_(fd), last_heard_(wall_ns()) {}

Connection::~Connection() {
    close();
}

Connection::Connection(Connection&& o) noexcept {
    *this = std::move(o);
}

Connection& Connection::operator=(Connection&& o) noexcept {
    if (this != &o) {
        close();
        fd_ = o.fd_;
        o.fd_ = -1;
        in_ = std::move(o.in_);
        out_ = std::move(o.out_);
        in_at_ = o.in_at_;
        peer_closed_ = o.peer_closed_;
        why_ = std::move(o.why_);
        last_heard_ = o.last_heard_;
        bytes_in_ = o.bytes_in_;
        bytes_out_ = o.bytes_out_;
    }
    return *this;
}

void Connection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool Connection::send(const Message& m) {
    if (fd_ < 0) return false;
    encode(m, out_);
    if (out_.size() > OUTBOX_MAX_BYTES) {
        why_ = host::words_id("the other side stopped reading");
        close();
        return false;
    }
    return flush();
}

bool Connection::flush() {
    while (!out_.empty() && fd_ >= 0) {
        const ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
        if (n < 0) {
            why_ = std::strerror(errno);
            peer_closed_ = errno == EPIPE || errno == ECONNRESET;
            close();
            return false;
        }
        bytes_out_ += static_cast<uint64_t>(n);
        out_.erase(out_.begin(), out_.begin() + n);
    }
    return fd_ >= 0;
}

bool Connection::pump(int timeout_ms) {
    if (fd_ < 0) return false;
    if (!flush()) return false;
    // Unread messages first: nothing more is read until they are taken.
    if (in_.size() - in_at_ >= INBOX_MAX_BYTES) return true;
    pollfd p{fd_, static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0};
    if (::poll(&p, 1, timeout_ms) < 0 && errno != EINTR) {
        why_ = std::strerror(errno);
        close();
        return false;
    }
    if (p.revents & POLLOUT && !flush()) return false;
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) return true;
    if (in_at_ > 0) {
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(in_at_));
        in_at_ = 0;
    }
    const size_t room = INBOX_MAX_BYTES - in_.size();
    const size_t had = in_.size();
    in_.resize(had + room);
    const ssize_t n = ::recv(fd_, in_.data() + had, room, 0);
    in_.resize(had + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n == 0 || (n < 0 && errno == ECONNRESET)) {
        peer_closed_ = true;
        why_ = n == 0 ? host::words_id("the connection closed")
                      : host::words_id("the connection was reset");
        close();
        return false;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        why_ = std::strerror(errno);
        close();
        return false;
    }
    if (n > 0) {
        bytes_in_ += static_cast<uint64_t>(n);
        last_heard_ = wall_ns();
    }
    return true;
}

std::optional<Message> Connection::next() {
    if (!why_.empty() && !peer_closed_) return std::nullopt;
    Decoded d = decode(in_.data() + in_at_, in_.size() - in_at_);
    if (d.status == DecodeStatus::need_more) return std::nullopt;
    if (d.status == DecodeStatus::bad) {
        why_ = d.why;
        peer_closed_ = false;
        close();
        in_.clear();
        in_at_ = 0;
        return std::nullopt;
    }
    in_at_ += d.used;
    return std::move(d.message);
}

void Connection::finish(int timeout_ms) {
    const uint64_t until = wall_ns() + uint64_t(timeout_ms) * 1'000'000;
    while (fd_ >= 0 && !out_.empty() && wall_ns() < until) {
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 50);
        if (!flush()) return;
    }
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

Listener::~Listener() {
    if (fd_ >= 0) ::close(fd_);
}

bool Listener::listen(const Endpoint& at, std::string& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string port = std::to_string(at.port);
    // Every address by default: IPv6's any takes IPv4 too where it can.
    if (at.address.empty()) hints.ai_family = AF_INET6;
    int rc = ::getaddrinfo(at.address.empty() ? nullptr : at.address.c_str(), port.c_str(), &hints,
                           &list);
    if (rc != 0 && at.address.empty()) {
        hints.ai_family = AF_INET;
        rc = ::getaddrinfo(nullptr, port.c_str(), &hints, &list);
    }
    if (rc != 0) return why = ::gai_strerror(rc), false;
    why = host::words_id("no address to listen on");
    for (addrinfo* a = list; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int one = 1, zero = 0;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (a->ai_family == AF_INET6)
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 4) == 0 &&
            set_nonblocking(fd)) {
            sockaddr_storage s{};
            socklen_t n = sizeof s;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&s), &n);
            port_ = ntohs(s.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&s)->sin6_port
                                                  : reinterpret_cast<sockaddr_in*>(&s)->sin_port);
            fd_ = fd;
            break;
        }
        why = std::strerror(errno);
        ::close(fd);
    }
    ::freeaddrinfo(list);
    return fd_ >= 0;
}

std::optional<Connection> Listener::accept(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return std::nullopt;
    no_delay(fd);
    return Connection(fd);
}

std::vector<std::string> Listener::local_addresses() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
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
            out.emplace(fd);
        } else {
            why = std::strerror(errno);
            ::close(fd);
        }
    }
    ::freeaddrinfo(list);
    return out;
}

} // namespace net
