// PNG files, the one place that talks to libpng: the frame for snapshots and
// screenshots (8-bit RGB), and for the content tools reading any PNG and
// writing palette ones. Only the parts that read or write PNG link it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// 8-bit RGB as the bytes of a PNG file; false with the reason.
bool encode_png(const std::vector<uint8_t>& rgb, int w, int h, std::string& out,
                std::string* error = nullptr);
// Writes 8-bit RGB as a PNG; false (and errno-style message) when it fails.
bool write_png(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h,
               std::string* error = nullptr);

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// A PNG as read. Every image has rgba; a palette PNG also keeps its
// indices and palette so that colour numbers survive a round trip.
struct PngImage {
    int width = 0, height = 0;
    std::vector<Rgba> rgba;
    bool indexed = false;
    std::vector<uint8_t> index;
    std::vector<Rgba> palette;
};

// Through the bounded regular-file reader, once.
bool read_png_file(const std::string& path, PngImage& out, std::string& error);
// A PNG already in memory; path only names it in errors.
bool read_png_bytes(const std::string& bytes, const std::string& path, PngImage& out,
                    std::string& error);
// Colour numbers, a byte a pixel, through `palette` as a PNG's bytes: 4-bit
// (8-bit when the palette has more than 16 entries); alpha from the palette
// goes into a tRNS chunk when any entry needs it. `level` is zlib's (-1 its
// default). False with the reason.
bool encode_png_indexed(int width, int height, const std::vector<uint8_t>& index,
                        const std::vector<Rgba>& palette, std::string& out,
                        std::string* error = nullptr, int level = -1);
// The same, written to path.
bool write_png_indexed(const std::string& path, int width, int height,
                       const std::vector<uint8_t>& index, const std::vector<Rgba>& palette,
                       std::string& error, const std::vector<std::string>& inputs = {});

} // namespace host
