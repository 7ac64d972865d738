// I/O ports and the memory map: graphics planes behind the graphic charger,
// the palettes, the mode flip-flop, the beeper's counter and switch.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

#include "hardware.h"
#include "pc98/machine.h"

namespace pc98 {

namespace {

constexpr uint8_t SYSTEM_C_BUZZER_BIT = 3; // port C bit 3, active low

void visible(Machine& m) {
    ++m.visible_changes;
}

void trace_out(Machine& m, uint16_t port, uint8_t value) {
    if (!m.trace) return;
    char event[32];
    std::snprintf(event, sizeof event, "out %02X %02X", port, value);
    record(m, event);
}

// Sets a register that shows on the screen: the picture changes only when
// its value does.
void set_visible(Machine& m, uint8_t& reg, uint8_t value) {
    if (reg == value) return;
    reg = value;
    visible(m);
}

void write_palette(Machine& m, uint16_t port, uint8_t value) {
    Graphics& g = m.gfx;
    if (!g.analog) {
        set_visible(m, g.digital[(port - PORT_PALETTE_INDEX) / 2], value);
        return;
    }
    Rgb4& e = g.analog_palette[g.palette_index];
    const uint8_t v = value & 0x0F;
    switch (port) {
    case PORT_PALETTE_INDEX: g.palette_index = v; break;
    case PORT_PALETTE_GREEN: set_visible(m, e.g, v); break;
    case PORT_PALETTE_RED: set_visible(m, e.r, v); break;
    default: set_visible(m, e.b, v); break;
    }
}

void write_mode_ff2(Machine& m, uint8_t value) {
    // Bits 1-7 pick the flip-flop, bit 0 is its new state; flip-flop 0 is the
    // 8/16 colour switch. The others (EGC, GRCG protection) need no emulation.
    if ((value >> 1) == 0 && m.gfx.analog != ((value & 1) != 0)) {
        m.gfx.analog = (value & 1) != 0;
        visible(m);
    }
}

void write_counter(Machine& m, uint8_t value) {
    Beeper& b = m.beeper;
    if (b.low_next) {
        b.latch_low = value;
    } else {
        b.divisor = static_cast<uint16_t>(value << 8 | b.latch_low);
        update_beeper(m);
    }
    b.low_next = !b.low_next;
}

// The plane behind each 32 KiB block of the memory map (blue A8000h, red
// B0000h, green B8000h, intensity E0000h), or -1 for memory.
constexpr auto PLANE_OF_BLOCK = [] {
    std::array<int8_t, MEMORY_BYTES / PLANE_BYTES> planes{};
    planes.fill(-1);
    planes[0xA8000 / PLANE_BYTES] = 0;
    planes[0xB0000 / PLANE_BYTES] = 1;
    planes[0xB8000 / PLANE_BYTES] = 2;
    planes[0xE0000 / PLANE_BYTES] = 3;
    return planes;
}();

// Plane bytes as a byte or word access of the CPU sees them: low byte first.
template <typename T> T load_le(const uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    if constexpr (sizeof(T) == 2 && std::endian::native == std::endian::big)
        v = static_cast<T>(v << 8 | v >> 8);
    return v;
}
template <typename T> void store_le(uint8_t* at, T v) {
    if constexpr (sizeof(T) == 2 && std::endian::native == std::endian::big)
        v = static_cast<T>(v << 8 | v >> 8);
    std::memcpy(at, &v, sizeof v);
}

// One CPU write of a byte or a word at `off` of `plane`, through the
// charger when it is on; whether any plane's bytes changed.
template <typename T>
[[gnu::always_inline]] inline bool write_plane(Graphics& g, int plane, uint32_t off, T value) {
    auto& page = g.planes[g.access_page];
    // Read once: a byte store may alias anything, so the registers would be
    // read again after every plane.
    const uint8_t mode = g.grcg_mode;
    if (!(mode & 0x80)) {
        const T old = load_le<T>(&page[plane][off]);
        store_le<T>(&page[plane][off], value);
        return old != value;
    }
    // The charger sends one CPU write to every enabled plane.
    const auto& t = g.grcg_tile;
    uint32_t tiles = t[0] | t[1] << 8 | t[2] << 16 | uint32_t{t[3]} << 24;
    if (mode == 0x80) { // the tiles to all four planes: how the screen is cleared
        uint8_t* at = &page[0][off];
        T changed = 0;
#pragma GCC unroll 4
        for (int p = 0; p < PLANES; ++p, tiles >>= 8, at += PLANE_BYTES) {
            const auto tile = static_cast<T>((tiles & 0xFF) * static_cast<T>(0x0101));
            changed = static_cast<T>(changed | (load_le<T>(at) ^ tile));
            store_le<T>(at, tile);
        }
        return changed != 0;
    }
    const bool rmw = (mode & 0x40) != 0;
    T changed = 0;
    // Unrolled: the fills through the charger are thousands of these a game.
#pragma GCC unroll 4
    for (int p = 0; p < PLANES; ++p, tiles >>= 8) {
        if (mode & (1 << p)) continue;
        const auto tile = static_cast<T>((tiles & 0xFF) * static_cast<T>(0x0101));
        uint8_t* at = &page[p][off];
        const T old = load_le<T>(at);
        const T b = rmw ? static_cast<T>((old & ~value) | (tile & value)) : tile;
        store_le<T>(at, b);
        changed = static_cast<T>(changed | (old ^ b));
    }
    return changed != 0;
}

// Each of `words` words at `at` becomes (old & keep) | set; whether any
// byte changed. One byte value over the whole run is the clear and the box
// fill: a compare and a memset, eight bytes at a time.
bool fill_plane_words(uint8_t* at, uint32_t words, uint16_t keep, uint16_t set) {
    const uint32_t bytes = 2 * words;
    if (keep == 0 && (set >> 8) == (set & 0xFF)) {
        const uint64_t pattern = (set & 0xFF) * 0x0101010101010101ull;
        uint64_t diff = 0;
        uint32_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
            uint64_t v;
            std::memcpy(&v, at + i, 8);
            diff |= v ^ pattern;
        }
        for (; i < bytes; ++i) diff |= at[i] ^ (pattern & 0xFF);
        if (diff == 0) return false;
        std::memset(at, set & 0xFF, bytes);
        return true;
    }
    uint16_t diff = 0;
    for (uint32_t i = 0; i < words; ++i, at += 2) {
        const uint16_t old = load_le<uint16_t>(at);
        const auto b = static_cast<uint16_t>((old & keep) | set);
        store_le<uint16_t>(at, b);
        diff = static_cast<uint16_t>(diff | (old ^ b));
    }
    return diff != 0;
}

// `words` word writes of `value` from `off` of `plane`, as write_plane
// makes each of them.
bool fill_plane(Graphics& g, int plane, uint32_t off, uint16_t value, uint32_t words) {
    auto& page = g.planes[g.access_page];
    const uint8_t mode = g.grcg_mode;
    if (!(mode & 0x80)) return fill_plane_words(&page[plane][off], words, 0, value);
    const bool rmw = (mode & 0x40) != 0;
    bool changed = false;
    for (int p = 0; p < PLANES; ++p) {
        if (mode & (1 << p)) continue;
        const auto tile = static_cast<uint16_t>(g.grcg_tile[p] * 0x0101);
        changed |= rmw ? fill_plane_words(&page[p][off], words, static_cast<uint16_t>(~value),
                                          static_cast<uint16_t>(tile & value))
                       : fill_plane_words(&page[p][off], words, 0, tile);
    }
    return changed;
}

} // namespace

void port_out(Machine& m, uint16_t port, uint8_t value) {
    Graphics& g = m.gfx;
    switch (port) {
    case PORT_SYSTEM_PORT_C_SET:
        trace_out(m, port, value);
        // Bit set/reset: bit 0 the new state, bits 1-3 the bit number.
        if (((value >> 1) & 7) == SYSTEM_C_BUZZER_BIT) {
            m.beeper.port_on = (value & 1) == 0;
            update_beeper(m);
        }
        break;
    case PORT_BEEPER_COUNTER:
        trace_out(m, port, value);
        write_counter(m, value);
        break;
    case PORT_MODE_FF2:
        trace_out(m, port, value);
        write_mode_ff2(m, value);
        break;
    case GRCG_MODE:
        g.grcg_mode = value;
        g.grcg_tile_next = 0; // a mode write restarts the tile sequence
        break;
    case GRCG_TILE:
        g.grcg_tile[g.grcg_tile_next] = value;
        g.grcg_tile_next = (g.grcg_tile_next + 1) & 3;
        break;
    case PORT_DISPLAY_PAGE:
        trace_out(m, port, value);
        set_visible(m, g.display_page, value & 1);
        break;
    case PORT_ACCESS_PAGE:
        trace_out(m, port, value);
        g.access_page = value & 1;
        break;
    case PORT_PALETTE_INDEX:
    case PORT_PALETTE_GREEN:
    case PORT_PALETTE_RED:
    case PORT_PALETTE_BLUE: write_palette(m, port, value); break;
    default: break; // an unconnected port, or one this program never needs
    }
}

uint8_t port_in(Machine& m, uint16_t port) {
    switch (port) {
    case PORT_GDC_STATUS:
        // FIFO empty always; vertical retrace from the clock.
        return static_cast<uint8_t>(0x04 | (in_vsync(m) ? GDC_STATUS_VSYNC : 0));
    case PORT_SYSTEM_PORT_B: return m.config.timer_8mhz_class ? SYSTEM_B_TIMER_8MHZ : 0x00;
    default: return 0xFF; // open bus
    }
}

uint64_t port_steady_until(const Machine& m, uint16_t port) {
    if (port != PORT_GDC_STATUS) return UINT64_MAX; // the others never change
    return in_vsync(m) ? m.frame_ns + VSYNC_NS : m.next_frame_ns;
}

uint8_t mem_read(Machine& m, uint32_t linear) {
    linear &= MEMORY_BYTES - 1;
    int plane = PLANE_OF_BLOCK[linear / PLANE_BYTES];
    if (plane < 0) return m.memory[linear];
    uint32_t off = linear % PLANE_BYTES;
    Graphics& g = m.gfx;
    auto& page = g.planes[g.access_page];
    if ((g.grcg_mode & 0x80) && !(g.grcg_mode & 0x40)) {
        // Tile compare read: 1 where every enabled plane matches its tile.
        uint8_t result = 0xFF;
        for (int p = 0; p < PLANES; ++p)
            if (!(g.grcg_mode & (1 << p)))
                result &= static_cast<uint8_t>(~(page[p][off] ^ g.grcg_tile[p]));
        return result;
    }
    return page[plane][off];
}

void mem_write(Machine& m, uint32_t linear, uint8_t value) {
    linear &= MEMORY_BYTES - 1;
    int plane = PLANE_OF_BLOCK[linear / PLANE_BYTES];
    if (plane < 0) {
        m.memory[linear] = value;
        return;
    }
    Graphics& g = m.gfx;
    if (write_plane<uint8_t>(g, plane, linear % PLANE_BYTES, value) &&
        g.access_page == g.display_page)
        visible(m);
}

void mem_write_word(Machine& m, uint32_t linear, uint16_t value) {
    linear &= MEMORY_BYTES - 1;
    int plane = PLANE_OF_BLOCK[linear / PLANE_BYTES];
    uint32_t off = linear % PLANE_BYTES;
    if (plane < 0 || off == PLANE_BYTES - 1) {
        mem_write(m, linear, static_cast<uint8_t>(value));
        mem_write(m, linear + 1, static_cast<uint8_t>(value >> 8));
        return;
    }
    Graphics& g = m.gfx;
    if (write_plane<uint16_t>(g, plane, off, value) && g.access_page == g.display_page) visible(m);
}

uint16_t mem_read_word(Machine& m, uint32_t linear) {
    linear &= MEMORY_BYTES - 1;
    const int plane = PLANE_OF_BLOCK[linear / PLANE_BYTES];
    const uint32_t off = linear % PLANE_BYTES;
    // Within one block and no tile compare: the two bytes as they stand.
    if (off != PLANE_BYTES - 1 && (plane < 0 || (m.gfx.grcg_mode & 0xC0) != 0x80)) {
        const uint8_t* at =
            plane < 0 ? &m.memory[linear] : &m.gfx.planes[m.gfx.access_page][plane][off];
        return load_le<uint16_t>(at);
    }
    const uint8_t lo = mem_read(m, linear);
    return static_cast<uint16_t>(mem_read(m, linear + 1) << 8 | lo);
}

void mem_fill_words(Machine& m, uint32_t linear, uint16_t value, uint32_t n) {
    bool changed = false;
    while (n > 0) {
        linear &= MEMORY_BYTES - 1;
        const int plane = PLANE_OF_BLOCK[linear / PLANE_BYTES];
        const uint32_t off = linear % PLANE_BYTES;
        const uint32_t run = std::min(n, (PLANE_BYTES - off) / 2); // whole words in the block
        if (run == 0) {                                            // the word across a block's end
            mem_write_word(m, linear, value);
            linear += 2;
            --n;
            continue;
        }
        if (plane < 0)
            fill_plane_words(&m.memory[linear], run, 0, value);
        else
            changed |= fill_plane(m.gfx, plane, off, value, run);
        linear += 2 * run;
        n -= run;
    }
    if (changed && m.gfx.access_page == m.gfx.display_page) visible(m);
}

void mem_write_bytes(Machine& m, uint32_t linear, const uint8_t* data, uint32_t n) {
    while (n > 0) {
        linear &= MEMORY_BYTES - 1;
        const uint32_t run = std::min(n, PLANE_BYTES - linear % PLANE_BYTES);
        const int plane = PLANE_OF_BLOCK[linear / PLANE_BYTES];
        Graphics& g = m.gfx;
        if (plane < 0) {
            std::memcpy(&m.memory[linear], data, run);
        } else if (!(g.grcg_mode & 0x80)) { // straight into the plane
            uint8_t* at = &g.planes[g.access_page][plane][linear % PLANE_BYTES];
            if (std::memcmp(at, data, run) != 0) {
                std::memcpy(at, data, run);
                if (g.access_page == g.display_page) visible(m);
            }
        } else {
            for (uint32_t i = 0; i < run; ++i) mem_write(m, linear + i, data[i]);
        }
        linear += run;
        data += run;
        n -= run;
    }
}

} // namespace pc98
