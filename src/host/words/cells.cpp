/*
 * Measures UTF-8 text in screen cells by decoding each character and adding two for the wide
 * ranges, one otherwise.
 */
#include "host/words/words.h"

namespace host {

namespace {

// East Asian Wide and Fullwidth, as terminals and Unifont draw them.
bool wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

} // namespace

int text_cells(std::string_view s) {
    int cells = 0;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload bits: E3 81 82 gives 3, then 0xC1, then 0x3042,
        // two cells.
        char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
        // The bound keeps a sequence cut off at the end from reading past the view.
        for (int k = 1; k < n && i + k < s.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += n;
        cells += wide(c) ? 2 : 1;
    }
    return cells;
}

} // namespace host
