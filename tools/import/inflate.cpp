/*
 * Inflates a raw deflate stream held in memory, block by block, until a block marked as last has
 * been read. A single bit reader is passed by reference through each step, so a block starts at
 * the bit where the one before stopped. Stored blocks are copied directly, while fixed and dynamic
 * blocks differ only in where their two Huffman tables come from and then share one decoding loop.
 * Output is appended to one string, which is also the window that back-references copy from, so it
 * must stay whole across blocks.
 */
#include "import/inflate.h"

#include <cstdint>

namespace sheet {

namespace {

constexpr int MAX_BITS = 15;

struct Bits {
    std::string_view in;
    size_t at = 0;
    uint32_t buffer = 0;
    int count = 0;
    bool over = false; // read past the end

    // Takes n bits, the lowest first. Bytes are loaded only while too few bits are held, so fewer
    // than 8 remain afterwards, which the stored-block case relies on. Once `over` is set it stays
    // set, and the 0 returned then is no data: callers must test the flag.
    int need(int n) {
        while (count < n) {
            if (at >= in.size()) {
                over = true;
                return 0;
            }
            buffer |= static_cast<uint32_t>(static_cast<uint8_t>(in[at++])) << count;
            count += 8;
        }
        const int v = static_cast<int>(buffer & ((1u << n) - 1));
        buffer >>= n;
        count -= n;
        return v;
    }
};

// A canonical Huffman code: how many codes of each length, and the
// symbols in code order.
struct Huffman {
    uint16_t count[MAX_BITS + 1];
    uint16_t symbol[288];
};

// False for a set of lengths that is over-subscribed; an incomplete code
// is allowed only as deflate allows it (one distance code).
bool build(Huffman& h, const uint8_t* length, int n) {
    // The counts must be cleared because dynamic() builds twice into the same table.
    for (uint16_t& c : h.count) c = 0;
    for (int s = 0; s < n; s++) h.count[length[s]]++;
    // With no symbol in use, `symbol` stays unfilled, but decode() then finds a zero count at
    // every length and returns -1 without reading it.
    if (h.count[0] == n) return true;
    int left = 1;
    for (int len = 1; len <= MAX_BITS; len++) {
        // `left` is the number of codes still free at this length. Three codes of length 1 give 2
        // - 3 = -1, more than the bits can tell apart.
        left = left * 2 - h.count[len];
        if (left < 0) return false;
    }
    uint16_t offset[MAX_BITS + 1];
    offset[1] = 0;
    for (int len = 1; len < MAX_BITS; len++) offset[len + 1] = offset[len] + h.count[len];
    for (int s = 0; s < n; s++)
        if (length[s] != 0) h.symbol[offset[length[s]]++] = static_cast<uint16_t>(s);
    return true;
}

// The next symbol, -1 when the bits match no code.
int decode(Bits& b, const Huffman& h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= MAX_BITS; len++) {
        code |= b.need(1);
        if (b.over) return -1;
        const int count = h.count[len];
        // `first` is the lowest code of this length and `index` the place of its symbol. In the
        // fixed table 24 codes have 7 bits, so at 8 bits `first` is 48 and `index` 24: code 48
        // gives symbol[24], which is literal 0.
        if (code - count < first) return h.symbol[index + (code - first)];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return -1;
}

constexpr uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DIST_BASE[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DIST_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

Inflated codes(Bits& b, const Huffman& lengths, const Huffman& distances, size_t limit,
               std::string& out) {
    for (;;) {
        int symbol = decode(b, lengths);
        if (symbol < 0) return Inflated::bad;
        if (symbol < 256) {
            if (out.size() >= limit) return Inflated::too_big;
            out += static_cast<char>(symbol);
            continue;
        }
        if (symbol == 256) return Inflated::ok;
        symbol -= 257;
        if (symbol >= 29) return Inflated::bad;
        // Symbol 266 becomes index 9: base 13 and one extra bit, so a length of 13 or 14.
        const size_t length =
            LENGTH_BASE[symbol] + static_cast<size_t>(b.need(LENGTH_EXTRA[symbol]));
        symbol = decode(b, distances);
        if (symbol < 0 || symbol >= 30) return Inflated::bad;
        const size_t distance = DIST_BASE[symbol] + static_cast<size_t>(b.need(DIST_EXTRA[symbol]));
        if (b.over || distance > out.size()) return Inflated::bad;
        if (out.size() + length > limit) return Inflated::too_big;
        // Byte by byte, since the copy may run into what it has just written: after "a", distance
        // 1 and length 4 add "aaaa".
        for (size_t k = 0; k < length; k++) out += out[out.size() - distance];
    }
}

Inflated fixed(Bits& b, size_t limit, std::string& out) {
    static Huffman lengths, distances;
    static bool made = false;
    if (!made) {
        uint8_t length[288];
        // Symbols 286 and 287 get codes too, as the numbering of the 9-bit codes depends on them,
        // but codes() refuses them.
        for (int s = 0; s < 288; s++) length[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        build(lengths, length, 288);
        for (int s = 0; s < 30; s++) length[s] = 5;
        build(distances, length, 30);
        made = true;
    }
    return codes(b, lengths, distances, limit, out);
}

Inflated dynamic(Bits& b, size_t limit, std::string& out) {
    static constexpr uint8_t ORDER[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
    const int nlen = b.need(5) + 257, ndist = b.need(5) + 1, ncode = b.need(4) + 4;
    if (b.over || nlen > 286 || ndist > 30) return Inflated::bad;
    // Room for the 286 + 30 lengths at most. The zeros matter: code lengths that the block does
    // not send count as unused.
    uint8_t length[320] = {};
    for (int k = 0; k < ncode; k++) length[ORDER[k]] = static_cast<uint8_t>(b.need(3));
    Huffman lencode, distcode;
    if (b.over || !build(lencode, length, 19)) return Inflated::bad;
    // Literal and distance lengths are one sequence, so a repeat may cross from the first into the
    // second. `lencode` is already built, so its lengths can be overwritten here.
    for (int k = 0; k < nlen + ndist;) {
        const int symbol = decode(b, lencode);
        if (symbol < 0) return Inflated::bad;
        if (symbol < 16) {
            length[k++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t value = 0;
        int repeat;
        if (symbol == 16) {
            // Symbol 16 repeats the length before it, and at the start there is none.
            if (k == 0) return Inflated::bad;
            value = length[k - 1];
            repeat = 3 + b.need(2);
        } else if (symbol == 17) {
            repeat = 3 + b.need(3);
        } else {
            repeat = 11 + b.need(7);
        }
        if (b.over || k + repeat > nlen + ndist) return Inflated::bad;
        while (repeat--) length[k++] = value;
    }
    if (length[256] == 0) return Inflated::bad; // no end of block
    if (!build(lencode, length, nlen) || !build(distcode, length + nlen, ndist))
        return Inflated::bad;
    return codes(b, lencode, distcode, limit, out);
}

} // namespace

Inflated inflate(std::string_view in, size_t limit, std::string& out) {
    out.clear();
    Bits b{in};
    for (bool last = false; !last;) {
        last = b.need(1) != 0;
        const int type = b.need(2);
        if (b.over) return Inflated::bad;
        Inflated r = Inflated::bad;
        if (type == 0) {
            // The bits still held are the rest of a byte already taken, so dropping them leaves
            // `at` on the next whole byte.
            b.buffer = 0; // to the byte
            b.count = 0;
            if (b.at + 4 > in.size()) return Inflated::bad;
            const auto byte = [&](size_t k) { return static_cast<uint8_t>(in[b.at + k]); };
            const unsigned len = byte(0) | byte(1) << 8, nlen = byte(2) | byte(3) << 8;
            b.at += 4;
            // The length is followed by its complement: 5 goes with FFFAh.
            if (len != (~nlen & 0xFFFF) || b.at + len > in.size()) return Inflated::bad;
            if (out.size() + len > limit) return Inflated::too_big;
            out.append(in.substr(b.at, len));
            b.at += len;
            r = Inflated::ok;
        } else if (type == 1) {
            r = fixed(b, limit, out);
        } else if (type == 2) {
            r = dynamic(b, limit, out);
        }
        // Type 3 matches no branch and leaves `r` as bad. On any failure `out` keeps what was
        // written so far.
        if (r != Inflated::ok) return r;
    }
    return Inflated::ok;
}

} // namespace sheet
