/*
 * Carries messages over a transport through two byte buffers. send encodes into out_, and flush
 * hands over as much as the transport takes; pump flushes, reads into in_ and flushes again, and
 * next decodes one message at a time from in_at_ on. A null link_ means the connection is over,
 * with the cause in why_ and peer_closed_.
 */
#include "host/net/connection.h"

#include <ctime>

#include "host/words/words.h"

namespace net {

uint64_t wall_ns() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1'000'000'000 + uint64_t(t.tv_nsec);
}

Connection::Connection(std::unique_ptr<Transport> t)
    : link_(std::move(t)), last_heard_(wall_ns()) {}

bool Connection::over(const TransportFault& f) {
    why_ = f.why;
    peer_closed_ = f.peer_closed;
    close();
    return false;
}

bool Connection::send(const Message& m) {
    if (!link_) return false;
    encode(m, out_);
    if (out_.size() > OUTBOX_MAX_BYTES) {
        why_ = host::words_id("the other side stopped reading");
        close();
        return false;
    }
    return flush();
}

bool Connection::flush() {
    while (!out_.empty() && link_) {
        TransportFault f;
        const long n = link_->write(out_.data(), out_.size(), f);
        if (n < 0) return over(f);
        // The transport takes no more for now: the rest stays queued for a later flush, which is
        // no failure.
        if (n == 0) return true;
        bytes_out_ += static_cast<uint64_t>(n);
        out_.erase(out_.begin(), out_.begin() + n);
    }
    return link_ != nullptr;
}

bool Connection::pump(int timeout_ms) {
    if (!link_) return false;
    if (!flush()) return false;
    // Unread messages first: nothing more is read until they are taken.
    if (in_.size() - in_at_ >= INBOX_MAX_BYTES) return true;
    // next only moves in_at_ forward; the bytes it has used are dropped here, in one go before the
    // next read.
    if (in_at_ > 0) {
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(in_at_));
        in_at_ = 0;
    }
    // in_at_ is 0 by now and the buffer is below its limit, so there is room for at least one
    // byte.
    const size_t room = INBOX_MAX_BYTES - in_.size();
    const size_t had = in_.size();
    in_.resize(had + room);
    TransportFault f;
    const long n = link_->read(in_.data() + had, room, timeout_ms, !out_.empty(), f);
    in_.resize(had + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n < 0) return over(f);
    if (n > 0) {
        bytes_in_ += static_cast<uint64_t>(n);
        last_heard_ = wall_ns();
    }
    return flush();
}

std::optional<Message> Connection::next() {
    // What a peer sent before it closed is still handed out; after any other fault nothing more
    // is.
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
    while (link_ && !out_.empty() && wall_ns() < until) {
        TransportFault f;
        uint8_t none = 0;
        // A read of no bytes serves as a wait of up to 50 ms before the next flush.
        if (link_->read(&none, 0, 50, true, f) < 0) {
            over(f);
            return;
        }
        if (!flush()) return;
    }
    if (link_) link_->shutdown();
}

} // namespace net
