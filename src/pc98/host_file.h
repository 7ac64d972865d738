// Reading a file of the host whole, refusing what is no regular file (a
// folder, a FIFO, a device) and what is too big. The machine's DOS files and
// the hosts' own inputs (key script, font) all come through here.
#pragma once
#include <cstdint>
#include <string>

namespace pc98 {

// False when it cannot; `why` (if given) then says what is wrong in a few words.
bool read_regular_file(const std::string& path, uint64_t max_bytes, std::string& out,
                       std::string* why = nullptr);

} // namespace pc98
