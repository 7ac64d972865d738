// The frame as a PNG file: snapshots and screenshots.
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

} // namespace host
