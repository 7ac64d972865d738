// The members of a ZIP file, as office programs write their documents:
// the central directory, stored or deflated members, CRC-32 checked.
// Every size and offset is the file's claim and is held to the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

struct ZipMember {
    std::string name;
    int method = 0; // 0 stored, 8 deflated, -1 encrypted
    uint32_t crc = 0;
    size_t packed = 0, size = 0;
    size_t header = 0; // the local header's offset
};

// Starts with a local file header: a ZIP file, whatever else it is.
bool looks_like_zip(std::string_view bytes);

// The central directory's members; false with why (in the user's words)
// when there is none to read.
bool zip_members(std::string_view bytes, std::vector<ZipMember>& members, std::string& why);

// A member's bytes, refused past `limit` bytes (whatever it claims) and when
// its CRC-32 is not its own.
bool zip_read(std::string_view bytes, const ZipMember& m, size_t limit, std::string& out,
              std::string& why);

const ZipMember* zip_find(const std::vector<ZipMember>& members, std::string_view name);

} // namespace sheet
