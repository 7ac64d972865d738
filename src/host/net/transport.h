// What carries the bytes of a network game to the other side: a TCP socket
// natively, a WebRTC data channel on the page. A Connection frames and
// bounds the messages over it; the transport only moves bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace net {

struct TransportFault {
    std::string why;
    bool peer_closed = false; // the other side closed or reset it
};

struct Transport {
    virtual ~Transport() = default;
    // Hands on as much of data as it takes now: how many bytes (0: none fit
    // yet), or -1 when it is over (fault says why).
    virtual long write(const uint8_t* data, size_t size, TransportFault& fault) = 0;
    // Waits up to timeout_ms for bytes to read (or, writing, for room to
    // write), then reads at most room of them: how many (0: none yet), or
    // -1 when it is over.
    virtual long read(uint8_t* into, size_t room, int timeout_ms, bool writing,
                      TransportFault& fault) = 0;
    // No more will be written.
    virtual void shutdown() = 0;
};

} // namespace net
