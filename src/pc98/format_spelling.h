// A format string of the program as a line of text: the way po/*.po writes
// it, so that the machine's record and the catalogue compiler's messages
// name a format alike.
#pragma once
#include <string>
#include <string_view>

namespace pc98 {

// ESC as \e, LF as \n, '"' and '\' after a '\', other C0 controls and DEL
// as \xNN; every other byte (Shift-JIS or UTF-8 text) as it stands.
std::string spell_format(std::string_view text);

} // namespace pc98
