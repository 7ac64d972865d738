/*
 * Boils a machine's state down to one 64-bit number by feeding its parts, one after another,
 * through a small running hash. The result depends on the order of the calls as well as the
 * values, so digests compare only between builds that hash the same fields in the same sequence.
 */
#include "pc98/state_digest.h"

#include <cstring>

namespace pc98 {

namespace {

// FNV-1a over 64-bit words (a byte at a time would cost a millisecond a
// second of machine time), the tail a byte at a time.
struct Hash {
    uint64_t h = 0xCBF29CE484222325ull;
    // The multiplier is odd, so both steps can be undone modulo 2^64: two hashes that differ stay
    // different while fed equal words.
    void word(uint64_t w) {
        h ^= w;
        h *= 0x100000001B3ull;
    }
    // Eleven bytes make one 8-byte word and three single-byte words; the length itself is not
    // mixed in.
    void bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            word(w);
        }
        for (; n > 0; ++p, --n) word(*p);
    }
};

} // namespace

uint64_t state_digest(const Machine& m) {
    Hash h;
    h.word(m.now);
    h.word(m.frames);
    h.word(m.rand_next);
    h.bytes(m.memory.get(), MEMORY_BYTES);
    const Graphics& g = m.gfx;
    for (const auto& page : g.planes)
        for (const auto& plane : page) h.bytes(plane.data(), plane.size());
    h.word(uint64_t(g.access_page) | uint64_t(g.display_page) << 8 | uint64_t(g.analog) << 16 |
           uint64_t(g.display_on) << 17 | uint64_t(g.area_mode) << 24 |
           uint64_t(g.palette_index) << 32 | uint64_t(g.grcg_mode) << 40 |
           uint64_t(g.grcg_tile_next) << 48);
    for (const Rgb4& c : g.analog_palette) h.word(uint64_t(c.r) | c.g << 8 | c.b << 16);
    h.bytes(g.digital.data(), g.digital.size());
    h.bytes(g.grcg_tile.data(), g.grcg_tile.size());
    // Only the first `count` slots enter, so leftovers behind them cannot alter the digest.
    for (int i = 0; i < m.kbd.count && i < TYPE_AHEAD_SIZE; ++i) h.word(m.kbd.buffer[i]);
    h.word(static_cast<uint64_t>(m.kbd.count));
    const Beeper& b = m.beeper;
    h.word(uint64_t(b.divisor) | uint64_t(b.latch_low) << 16 | uint64_t(b.low_next) << 24 |
           uint64_t(b.port_on) << 25 | uint64_t(b.sounding) << 26);
    h.word(b.bios_beep_until);
    const Console& c = m.console;
    for (const auto& row : c.cells)
        for (const Cell& cell : row)
            h.word(uint64_t(cell.code) | uint64_t(cell.attr) << 16 |
                   uint64_t(static_cast<uint8_t>(cell.kind)) << 24);
    // Through uint32_t first, or a negative row would sign-extend over the column's half.
    h.word(uint64_t(static_cast<uint32_t>(c.row)) | uint64_t(static_cast<uint32_t>(c.col)) << 32);
    h.word(uint64_t(c.wrap_pending) | uint64_t(c.attr) << 8 | uint64_t(c.cursor_visible) << 16 |
           uint64_t(c.key_line) << 17 | uint64_t(c.lead) << 24);
    h.bytes(c.pending.data(), c.pending.size());
    // An empty slot still adds a word, which keeps later handles in their places.
    for (const auto& f : m.dos.handles)
        h.word(f ? uint64_t(f->pos) | uint64_t(f->data().size()) << 32 : UINT64_MAX);
    return h.h;
}

} // namespace pc98
