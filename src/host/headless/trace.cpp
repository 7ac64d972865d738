/*
 * Writes timestamped event lines to an output file that close commits; with no file open, write
 * does nothing and close succeeds.
 */
#include "host/headless/trace.h"

namespace host {

std::string format_ms(uint64_t ns) {
    uint64_t us = ns / 1000;
    // The padding keeps the decimals in place: 1005000 ns is 1005 us, giving "1.005" and not
    // "1.5".
    std::string frac = std::to_string(us % 1000);
    return std::to_string(us / 1000) + "." + std::string(3 - frac.size(), '0') + frac;
}

bool TraceFile::open(const std::string& path, const FileIds& inputs, std::string& why) {
    return out.open(path, OutputMode::replace, inputs, why);
}

void TraceFile::write(uint64_t ns, std::string_view event) {
    if (!out.is_open()) return;
    std::string line = format_ms(ns);
    line += ' ';
    line += event;
    line += '\n';
    out.write(line);
}

bool TraceFile::close(std::string& why) {
    if (!out.is_open()) return true;
    return out.commit(why);
}

} // namespace host
