// The headless trace: one event a line, "<ms> <event>", ms of virtual time
// with three decimals, so two runs of one script give the same file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/io/output_file.h"

namespace host {

// "1234.567" for 1234567890 ns (truncated to the microsecond).
std::string format_ms(uint64_t ns);

struct TraceFile {
    OutputFile out;
    // False with the reason when the trace must not or cannot be written.
    bool open(const std::string& path, const FileIds& inputs, std::string& why);
    bool active() const { return out.is_open(); }
    void write(uint64_t ns, std::string_view event);
    // Puts the whole trace in place; false with the reason.
    bool close(std::string& why);
};

} // namespace host
