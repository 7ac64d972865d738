// What the fuzz targets hold every message on standard error to: whole
// lines, each ended by its line feed, that a terminal can be shown as they
// stand (a capped run of findings ends in one line per kind it counted).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/io/text_escape.h"
#include "support/terminal_text.h"

namespace fuzz {

inline void check_message(const std::string& message) {
    size_t at = message.size(); // no line feed at the end
    if (message.ends_with('\n')) {
        at = std::string_view::npos;
        for (size_t start = 0; start < message.size() && at == std::string_view::npos;) {
            const size_t end = message.find('\n', start);
            const size_t raw =
                support::first_raw_control(std::string_view(message).substr(start, end - start));
            if (raw != std::string_view::npos) at = start + raw;
            start = end + 1;
        }
    }
    if (at == std::string_view::npos) return;
    std::fprintf(stderr, "raw at byte %zu of the message: %s\n", at,
                 host::escape_text(message).c_str());
    std::abort();
}

} // namespace fuzz
