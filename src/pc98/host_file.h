// Reading a file of the host whole, refusing what is no regular file (a
// folder, a FIFO, a device) and what is too big. The machine's DOS files and
// the hosts' own inputs (key script, font) all come through here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc98 {

// Reads the file by the size fstat gives, at most max_bytes, and refuses one
// that holds more than it says (the files of /proc). False when it cannot;
// `why` (if given) then says what is wrong in a few words, worded as the C
// library words its errors ("Is a directory").
bool read_regular_file(const std::string& path, uint64_t max_bytes, std::string& out,
                       std::string* why = nullptr);

// What fstat says of a host file: while it says the same, the file holds
// what was read of it.
struct HostFileStamp {
    uint64_t dev = 0, ino = 0, size = 0;
    int64_t mtime_ns = -1, ctime_ns = -1;
    bool operator==(const HostFileStamp&) const = default;
};
// As read_regular_file, into bytes, for the machine's DOS: a file whose
// stamp is still `stamp` is not read again (true, `out` untouched, `fresh`
// false); else `stamp` becomes the file's and `fresh` true.
bool read_regular_file_if_changed(const std::string& path, uint64_t max_bytes, HostFileStamp& stamp,
                                  std::vector<uint8_t>& out, bool& fresh,
                                  std::string* why = nullptr);

// The host path DOS would have opened for `path`: the name as given when it
// exists, else each part that does not exist matched without regard to the
// case of A-Z, so ZOQ1.PC copied from a DOS disk answers to zoq1.pc. The
// path as given when nothing matches.
std::string dos_host_path(const std::string& path);

} // namespace pc98
