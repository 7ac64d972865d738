/*
 * Copies a format string byte by byte, escaping whatever would break or blur a single quoted line.
 */
#include "pc98/format_spelling.h"

#include <cstdio>

namespace pc98 {

std::string spell_format(std::string_view text) {
    std::string out;
    // Unsigned, or bytes from 0x80 up could turn negative and pass the c < 0x20 test.
    for (unsigned char c : text) {
        if (c == 0x1B) {
            out += "\\e";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace pc98
