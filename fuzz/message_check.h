// What the fuzz targets hold every message on standard error to: one line,
// ended by its line feed, that a terminal can be shown as it stands.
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
    if (message.ends_with('\n'))
        at = support::first_raw_control(std::string_view(message).substr(0, at - 1));
    if (at == std::string_view::npos) return;
    std::fprintf(stderr, "raw at byte %zu of the message: %s\n", at,
                 host::escape_text(message).c_str());
    std::abort();
}

} // namespace fuzz
