#include "host/headless/trace.h"

namespace host {

std::string format_ms(uint64_t ns) {
    uint64_t us = ns / 1000;
    std::string frac = std::to_string(us % 1000);
    return std::to_string(us / 1000) + "." + std::string(3 - frac.size(), '0') + frac;
}

bool TraceFile::open(const std::string& path) {
    file = std::fopen(path.c_str(), "w");
    return file != nullptr;
}

void TraceFile::write(uint64_t ns, std::string_view event) {
    if (!file) return;
    std::string line = format_ms(ns);
    line += ' ';
    line += event;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), file);
}

void TraceFile::close() {
    if (file) std::fclose(file);
    file = nullptr;
}

} // namespace host
