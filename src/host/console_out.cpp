/*
 * Sends text by its length to standard output, flushed at once, or to standard error.
 */
#include "host/console_out.h"

#include <cstdio>

namespace host {

void write_stdout(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void write_stderr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace host
