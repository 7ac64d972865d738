// The frame as a PNG without zlib (the WebAssembly builds have none): rows
// unfiltered, in deflate's stored blocks. Larger than libpng's files, with
// the same pixels.
#include <algorithm>
#include <utility>

#include "host/png/png_encoder.h"

namespace host {

namespace {

// The block length is a 16-bit field, so this is its largest value.
constexpr size_t STORED_MAX = 65535; // bytes in one stored block

// The CRC that PNG chunks carry, computed a byte at a time from a table filled on the first call.
// Entry 1 is nonzero once filled, which makes it the mark for that. Inverting on entry and exit
// lets a result be passed back as crc to continue over further bytes.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    static uint32_t table[256];
    if (table[1] == 0)
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// High byte first, as PNG wants its integers: 0x01020304 goes out as 1, 2, 3, 4.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// The length counts the data alone, while the CRC covers type and data but not the length; at
// marks where the covered part begins.
void chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + at, out.size() - at));
}

// Rows of `stride` bytes, each unfiltered, with the chunks that go before
// the image data (a palette's).
using Chunks = std::vector<std::pair<const char*, std::vector<uint8_t>>>;
std::string encode(const uint8_t* rows, size_t stride, int w, int h, uint8_t depth, uint8_t colour,
                   const Chunks& before) {
    std::vector<uint8_t> raw;
    raw.reserve((stride + 1) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0); // filter: none
        const uint8_t* row = rows + static_cast<size_t>(y) * stride;
        raw.insert(raw.end(), row, row + stride);
    }
    // The zlib header: deflate with a 32 KB window. The two bytes read as one number, 30721, must
    // divide by 31, so they cannot be changed singly.
    std::vector<uint8_t> z{0x78, 0x01};
    // Adler-32 over the uncompressed bytes, filter bytes included. Reducing at each step keeps
    // both sums below 65521, so they fit 16 bits each in the trailer.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // Each block is a flag byte (1 on the last), the length and its complement, low byte first,
    // then the bytes. 70000 bytes make a block of 65535 and a last one of 4465. The at == 0 case
    // gives empty data its one final block.
    for (size_t at = 0; at < raw.size() || at == 0; at += STORED_MAX) {
        const size_t n = std::min(STORED_MAX, raw.size() - at);
        z.push_back(at + n >= raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(at),
                 raw.begin() + static_cast<long>(at + n));
        if (n == 0) break;
    }
    // Unlike the block lengths, the checksum is stored high byte first.
    put32(z, b << 16 | a);

    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, static_cast<uint32_t>(w));
    put32(ihdr, static_cast<uint32_t>(h));
    ihdr.insert(ihdr.end(), {depth, colour, 0, 0, 0}); // deflate, no filter method, no interlace
    chunk(out, "IHDR", ihdr);
    for (const auto& [type, data] : before) chunk(out, type, data);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return std::string(out.begin(), out.end());
}

} // namespace

// Colour type 2 is RGB without alpha. Nothing here reports an error, so the result is always true.
bool encode_rgb_png(const std::vector<uint8_t>& rgb, int w, int h, std::string& out, std::string*) {
    out = encode(rgb.data(), static_cast<size_t>(w) * 3, w, h, 8, 2, {});
    return true;
}

// PLTE is placed first because tRNS must come after it, and both before IDAT. Colour type 3 means
// palette numbers. Stored blocks are not compressed, so img.level has no effect here.
bool encode_packed_png(const PackedImage& img, std::string& out, std::string*) {
    Chunks before(1, {"PLTE", {}});
    std::vector<uint8_t> alpha;
    bool any_alpha = false;
    for (const Rgba& c : img.palette) {
        before[0].second.insert(before[0].second.end(), {c.r, c.g, c.b});
        alpha.push_back(c.a);
        any_alpha = any_alpha || c.a != 255;
    }
    if (any_alpha) before.emplace_back("tRNS", alpha);
    out = encode(img.rows.data(), img.stride, img.width, img.height,
                 static_cast<uint8_t>(img.depth), 3, before);
    return true;
}

} // namespace host
