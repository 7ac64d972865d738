// The PNG reader of zoq-png2pc and zoq-png2ep on any bytes: it gives an image whose
// pixels match its size and palette, or a message; never more. The mutator
// mends each chunk's CRC after mutating, so inputs get past libpng's check
// and into the chunks themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <zlib.h>

#include "formats/image_quantise.h"
#include "host/png/png.h"

namespace {

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// After the 8-byte signature: length, type, data, CRC of type and data.
void mend_crcs(uint8_t* data, size_t size) {
    size_t at = 8;
    while (at + 12 <= size) {
        const uint32_t length = get32(data + at);
        if (length > size - at - 12) break;
        const uint8_t* typed = data + at + 4;
        const auto crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), typed, length + 4));
        put32(data + at + 8 + length, crc);
        at += 12 + length;
    }
}

} // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int) {
    size = LLVMFuzzerMutate(data, size, max_size);
    mend_crcs(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    host::PngImage img;
    std::string error;
    if (!host::read_png_bytes(bytes, "in.png", img, error)) {
        if (error.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    const size_t pixels = static_cast<size_t>(img.width) * static_cast<size_t>(img.height);
    if (img.width <= 0 || img.height <= 0 || img.rgba.size() != pixels) std::abort();
    if (img.indexed) {
        if (img.index.size() != pixels) std::abort();
        for (size_t i = 0; i < pixels; i++)
            if (img.index[i] >= img.palette.size() || !(img.rgba[i] == img.palette[img.index[i]]))
                std::abort();
    }
    // What zoq-png2pc makes of a picture-sized image.
    if (img.width == 640 && img.height == 400) {
        std::vector<uint8_t> out;
        Palette16 palette{};
        if (host::map_exact(img, out, palette, error)) {
            if (out.size() != pixels) std::abort();
            for (uint8_t c : out)
                if (c > 15) std::abort();
        }
    }
    return 0;
}
