/*
 * Reads a ZIP file held in memory. zip_members() finds the end record, follows it to the central
 * directory and lists the members; zip_find() picks one by name, and zip_read() goes to its local
 * header, unpacks it and checks the CRC-32. The sizes, method and CRC come from the central
 * directory, and offsets count from the first byte of `bytes`, so zip_read() needs the same bytes
 * the list was made from. Both readers set `why` before they test anything, so it means something
 * only when they return false.
 */
#include "import/zip.h"

#include <cstdint>

#include "host/words/words.h"
#include "import/inflate.h"

namespace sheet {

namespace {

// Little-endian, built from the highest byte down: 50 4B 03 04 gives 0x04034B50. It checks no
// bounds, so callers first make sure that at + bytes lies within b.
uint32_t le(std::string_view b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; k--) v = v << 8 | static_cast<uint8_t>(b[at + k]);
    return v;
}

constexpr uint32_t LOCAL_HEADER = 0x04034B50, CENTRAL_HEADER = 0x02014B50,
                   END_OF_DIRECTORY = 0x06054B50;
// The fixed parts of the three records; names, extra fields and comments follow them.
constexpr size_t LOCAL_SIZE = 30, CENTRAL_SIZE = 46, END_SIZE = 22;

uint32_t crc32(std::string_view data) {
    static uint32_t table[256];
    // table[1] doubles as the mark that the table is filled: it is zero only before the first
    // call.
    if (table[1] == 0)
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : data) c = table[(c ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    // Undoes the starting value's inversion, so empty data gives 0.
    return c ^ 0xFFFFFFFFu;
}

} // namespace

bool looks_like_zip(std::string_view bytes) {
    return bytes.size() >= 4 && le(bytes, 0, 4) == LOCAL_HEADER;
}

bool zip_members(std::string_view bytes, std::vector<ZipMember>& members, std::string& why) {
    members.clear();
    why = host::tr("not a ZIP file: no central directory");
    if (bytes.size() < END_SIZE) return false;
    // The end record, behind a comment of at most 64 KiB.
    size_t end = bytes.size() - END_SIZE;
    // Searching backwards from the last place the record fits finds the one nearest the end. A
    // file of just 22 bytes has end and lowest both 0, and gets a single try.
    const size_t lowest = end > 0xFFFF ? end - 0xFFFF : 0;
    while (le(bytes, end, 4) != END_OF_DIRECTORY) {
        if (end == lowest) return false;
        end--;
    }
    const size_t count = le(bytes, end + 10, 2);
    const size_t size = le(bytes, end + 12, 4), offset = le(bytes, end + 16, 4);
    // All ones in these fields means that the real value is in a ZIP64 record.
    if (count == 0xFFFF || offset == 0xFFFFFFFF) {
        why = host::tr("a ZIP64 file, which is not read");
        return false;
    }
    why = host::tr("a damaged ZIP file");
    // Keeps the whole directory in front of the end record. Subtracting, rather than adding offset
    // and size, cannot wrap.
    if (offset > end || size > end - offset) return false;
    size_t at = offset;
    for (size_t k = 0; k < count; k++) {
        // The fixed part must fit in the directory before any field of it is read; the variable
        // part is checked below once its lengths are known.
        if (at + CENTRAL_SIZE > offset + size || le(bytes, at, 4) != CENTRAL_HEADER) return false;
        ZipMember m;
        const uint32_t flags = le(bytes, at + 8, 2);
        m.method = static_cast<int>(le(bytes, at + 10, 2));
        m.crc = le(bytes, at + 16, 4);
        m.packed = le(bytes, at + 20, 4);
        m.size = le(bytes, at + 24, 4);
        const size_t name = le(bytes, at + 28, 2), extra = le(bytes, at + 30, 2),
                     comment = le(bytes, at + 32, 2);
        m.header = le(bytes, at + 42, 4);
        at += CENTRAL_SIZE;
        if (at + name + extra + comment > offset + size) return false;
        m.name = bytes.substr(at, name);
        at += name + extra + comment;
        if (flags & 1) m.method = -1; // encrypted: never read
        members.push_back(std::move(m));
    }
    return true;
}

const ZipMember* zip_find(const std::vector<ZipMember>& members, std::string_view name) {
    // The name must match exactly, case included, and the first of two equal names wins. The
    // pointer is into `members` and lasts only as long as that vector is left unchanged.
    for (const ZipMember& m : members)
        if (m.name == name) return &m;
    return nullptr;
}

bool zip_read(std::string_view bytes, const ZipMember& m, size_t limit, std::string& out,
              std::string& why) {
    out.clear();
    why = host::trf("%s: a damaged ZIP member", {m.name});
    if (m.header > bytes.size() || bytes.size() - m.header < LOCAL_SIZE ||
        le(bytes, m.header, 4) != LOCAL_HEADER)
        return false;
    // The name and extra lengths are read from the local header, as its extra field may differ in
    // length from the central directory's.
    const size_t data =
        m.header + LOCAL_SIZE + le(bytes, m.header + 26, 2) + le(bytes, m.header + 28, 2);
    if (data > bytes.size() || m.packed > bytes.size() - data) return false;
    const std::string_view packed = bytes.substr(data, m.packed);
    // Tested before unpacking, so a member that claims too much costs no work; the claim then
    // becomes the bound given to inflate().
    if (m.size > limit) {
        why = host::trf("%s: %s bytes unpacked, more than a sheet is read to (%s)",
                        {m.name, std::to_string(m.size), std::to_string(limit)});
        return false;
    }
    if (m.method == 0) {
        if (m.packed != m.size) return false;
        out = packed;
    } else if (m.method == 8) {
        const Inflated r = inflate(packed, m.size, out);
        if (r == Inflated::too_big) {
            why = host::trf("%s: unpacks to more than it says", {m.name});
            return false;
        }
        // Data that ends early is refused too: the output must be exactly the size claimed.
        if (r != Inflated::ok || out.size() != m.size) return false;
    } else if (m.method < 0) {
        why = host::trf("%s: encrypted, which is not read", {m.name});
        return false;
    } else {
        why = host::trf("%s: packed in a way that is not read (method %s)",
                        {m.name, std::to_string(m.method)});
        return false;
    }
    // By now `out` is already filled, so after a failure here it still holds the bytes and must
    // not be used.
    if (crc32(out) != m.crc) {
        why = host::trf("%s: its CRC-32 is not its own", {m.name});
        return false;
    }
    return true;
}

} // namespace sheet
