// Input quoted in a message (a file name, a script line, a question file's
// text) reaches a terminal: what could steer it is shown escaped instead.
#pragma once
#include <string>
#include <string_view>

namespace host {

// UTF-8 text as it may be printed: C0 controls (the tab too), DEL and bytes
// that are no UTF-8 as \xNN, C1 controls as \x9b, and the characters that
// reorder or break lines or show nothing (U+202E, U+2066, U+2028, U+200B,
// U+00AD, U+FEFF, the tags U+E0000-U+E007F ...) as U+XXXX.
// keep_line_breaks: a message of several lines keeps its LF.
std::string escape_text(std::string_view text, bool keep_line_breaks = false);

} // namespace host
