// What a message may show a terminal as it stands, for the tests and fuzz
// targets that hold host::escape_text's output to it. Written apart from
// the escaper, so that one cannot vouch for itself.
#pragma once
#include <cstddef>
#include <string_view>

namespace support {

// Where the first thing a terminal must not be shown raw starts, or npos:
// a byte that is no UTF-8, a C0 control (the line feed too: give one line),
// DEL, a C1 control, or a character that shows nothing or reorders the
// line (U+200B..U+200F, U+202A..U+202E, U+2066..U+2069, U+FEFF, U+00AD,
// the tags U+E0000..U+E007F ...).
size_t first_raw_control(std::string_view line);

} // namespace support
