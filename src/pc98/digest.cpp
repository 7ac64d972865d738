/*
 * Reduces a machine to 64 bits by streaming its fields through one running hash. state_digest
 * feeds in settings, clock and memory, hands the same Hash on to graphics, console and devices,
 * and takes the result last. Fields run together without names or separators, so their order and
 * widths are part of the digest: adding, moving or resizing one changes it for an unchanged
 * machine. Data of varying length goes in after its length.
 */
#include "pc98/digest.h"

#include <cstring>
#include <string_view>
#include <type_traits>

#include "pc98/catalogue.h"
#include "pc98/machine.h"

namespace pc98 {
namespace {

// Four lanes of multiply and rotate over 32-byte blocks, then the lanes, the
// tail and the length chained and avalanched: fast on a megabyte. Every step
// is a bijection of the running value for a fixed input word, and of the
// word for a fixed running value, so two states of the same shape that
// differ in one byte (one word of one lane) always give different digests.
constexpr uint64_t K1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t K2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t K3 = 0x165667B19E3779F9ull;

// n must stay within 1 to 63: at 0 the right shift would be by 64, which is undefined.
constexpr uint64_t rotl(uint64_t v, int n) {
    return v << n | v >> (64 - n);
}
constexpr uint64_t lane(uint64_t acc, uint64_t word) {
    return rotl(acc + word * K2, 31) * K1;
}
uint64_t load(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

class Hash {
  public:
    // The digest depends on the joined bytes, not on how calls split them. With 30 bytes held and
    // 40 coming, 2 complete the block, 32 are mixed straight from the input and 6 are kept.
    void bytes(const void* data, size_t n) {
        auto p = static_cast<const uint8_t*>(data);
        length_ += n;
        while (n > 0 && fill_ > 0) {
            block_[fill_++] = *p++;
            --n;
            if (fill_ == sizeof block_) {
                mix(block_);
                fill_ = 0;
            }
        }
        // Input used up while topping up a partial block must stop here: going on would set fill_
        // to 0 and lose the bytes held.
        if (n == 0) return;
        for (; n >= sizeof block_; n -= sizeof block_, p += sizeof block_) mix(p);
        std::memcpy(block_, p, n);
        fill_ = n;
    }
    // Integers and enums only, since a struct could bring in padding bytes of no fixed value. The
    // bytes go in host order.
    template <class T> void value(const T& v) {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>);
        bytes(&v, sizeof v);
    }
    void text(std::string_view s) {
        // The length keeps neighbouring texts apart: "ab" then "c" differs from "a" then "bc".
        value(static_cast<uint64_t>(s.size()));
        bytes(s.data(), s.size());
    }
    uint64_t result() {
        uint64_t h = length_ * K3;
        for (uint64_t a : acc_) h = lane(h, a);
        size_t i = 0;
        // A tail of 21 bytes goes in as two words, then five single bytes.
        for (; i + 8 <= fill_; i += 8) h = rotl(h ^ lane(0, load(block_ + i)), 27) * K1 + K3;
        for (; i < fill_; ++i) h = rotl(h ^ (block_[i] * K3), 11) * K1;
        h ^= h >> 33;
        h *= K2;
        h ^= h >> 29;
        h *= K3;
        h ^= h >> 32;
        return h;
    }

  private:
    uint64_t acc_[4] = {K1 + K2, K2, 0, 0 - K1};
    uint8_t block_[32] = {};
    size_t fill_ = 0;
    uint64_t length_ = 0;

    void mix(const uint8_t* p) {
        for (int i = 0; i < 4; ++i) acc_[i] = lane(acc_[i], load(p + 8 * i));
    }
};

void graphics(Hash& h, const Graphics& g) {
    // sizeof covers the contents only while the member is a fixed-size array.
    h.bytes(g.planes.data(), sizeof g.planes);
    h.value(g.access_page);
    h.value(g.display_page);
    h.value(g.analog);
    h.value(g.display_on);
    h.value(g.area_mode);
    for (const Rgb4& c : g.analog_palette) {
        h.value(c.r);
        h.value(c.g);
        h.value(c.b);
    }
    h.value(g.palette_index);
    h.bytes(g.digital.data(), sizeof g.digital);
    h.value(g.grcg_mode);
    h.bytes(g.grcg_tile.data(), sizeof g.grcg_tile);
    h.value(g.grcg_tile_next);
}

void console(Hash& h, const Console& c) {
    for (const auto& row : c.cells)
        for (const Cell& cell : row) {
            h.value(cell.code);
            h.value(cell.attr);
            h.value(cell.kind);
        }
    h.value(c.row);
    h.value(c.col);
    h.value(c.wrap_pending);
    h.value(c.attr);
    h.value(c.cursor_visible);
    h.value(c.key_line);
    h.text(c.pending);
    h.value(c.lead);
}

void devices(Hash& h, const Machine& m) {
    h.bytes(m.kbd.buffer.data(), sizeof m.kbd.buffer);
    h.value(m.kbd.count);
    const Beeper& b = m.beeper;
    h.value(b.divisor);
    h.value(b.latch_low);
    h.value(b.low_next);
    h.value(b.port_on);
    h.value(b.bios_beep_until);
    for (const auto& f : m.dos.handles) {
        // Empty slots are marked too, so the same file under another handle slot changes the
        // input.
        h.value(f != nullptr);
        if (!f) continue;
        h.value(f->handle);
        h.value(f->text);
        h.value(f->pos);
        h.value(f->stream_bytes);
        h.value(static_cast<uint64_t>(f->data().size()));
        h.bytes(f->data().data(), f->data().size());
    }
    h.bytes(m.dos.last_out, sizeof m.dos.last_out);
}

} // namespace

uint64_t state_digest(const Machine& m) {
    Hash h;
    h.value(m.config.start_time_ns);
    h.value(m.config.timer_8mhz_class);
    h.value(m.now);
    h.value(m.frames);
    h.value(m.rand_next);
    h.value(m.poll.at);
    h.value(m.poll.port);
    h.value(m.poll.value);
    h.text(m.catalogue ? m.catalogue->language : "");
    h.bytes(m.memory.get(), MEMORY_BYTES);
    graphics(h, m.gfx);
    console(h, m.console);
    devices(h, m);
    return h.result();
}

} // namespace pc98
