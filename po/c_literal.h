// A C string literal of any bytes, for the tables the catalogue compilers
// write: printable ASCII as it is, the rest (and '"', '\\', '?', against
// trigraphs) as octal escapes.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

inline std::string c_literal(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
    }
    return out + "\"";
}
