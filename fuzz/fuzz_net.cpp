// The network game's message decoder and order on any bytes a peer could
// send: each message is taken whole, encodes back to the same bytes, or is
// refused with a reason; nothing reads past the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/net/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    net::Order order(size > 0 && (data[0] & 1) ? net::Role::host : net::Role::guest);
    size_t at = 0;
    while (at < size) {
        const net::Decoded d = net::decode(data + at, size - at);
        if (d.status == net::DecodeStatus::need_more) break;
        if (d.status == net::DecodeStatus::bad) {
            if (d.why.empty()) std::abort();
            break;
        }
        if (d.used < 1 || d.used > 4 + net::MESSAGE_MAX_BYTES || d.used > size - at) std::abort();
        std::vector<uint8_t> again;
        net::encode(d.message, again);
        if (again.size() != d.used) std::abort();
        for (size_t i = 0; i < d.used; ++i)
            if (again[i] != data[at + i]) std::abort();
        if (!order.take(d.message).empty()) break;
        at += d.used;
    }
    return 0;
}
