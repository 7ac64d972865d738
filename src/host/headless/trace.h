// The headless trace: one event a line, "<ms> <event>", ms of virtual time
// with three decimals, so two runs of one script give the same file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace host {

// "1234.567" for 1234567890 ns (truncated to the microsecond).
std::string format_ms(uint64_t ns);

struct TraceFile {
    std::FILE* file = nullptr;
    bool open(const std::string& path); // false when it cannot be written
    void write(uint64_t ns, std::string_view event);
    void close();
    ~TraceFile() { close(); }
};

} // namespace host
