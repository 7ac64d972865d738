#include "support/terminal_text.h"

namespace support {

namespace {

struct Range {
    char32_t lo, hi;
};

constexpr Range HIDDEN[] = {
    {0x00AD, 0x00AD},   // soft hyphen
    {0x061C, 0x061C},   // Arabic letter mark
    {0x180E, 0x180E},   // Mongolian vowel separator
    {0x200B, 0x200F},   // zero-width space, non-joiner, joiner; LRM, RLM
    {0x2028, 0x2029},   // line and paragraph separators
    {0x202A, 0x202E},   // embeddings and overrides
    {0x2060, 0x2064},   // word joiner, invisible operators
    {0x2066, 0x2069},   // isolates
    {0x206A, 0x206F},   // deprecated format characters
    {0xFEFF, 0xFEFF},   // byte-order mark, zero-width no-break space
    {0xFFF9, 0xFFFB},   // interlinear annotation
    {0xE0000, 0xE007F}, // tags
};

} // namespace

size_t first_raw_control(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        size_t len = 1;
        char32_t c = lead;
        if (lead >= 0x80) {
            if ((lead & 0xE0) == 0xC0)
                len = 2, c = lead & 0x1F;
            else if ((lead & 0xF0) == 0xE0)
                len = 3, c = lead & 0x0F;
            else if ((lead & 0xF8) == 0xF0)
                len = 4, c = lead & 0x07;
            else
                return i;
            if (i + len > s.size()) return i;
            for (size_t k = 1; k < len; ++k) {
                const auto b = static_cast<unsigned char>(s[i + k]);
                if ((b & 0xC0) != 0x80) return i;
                c = c << 6 | (b & 0x3F);
            }
            constexpr char32_t SHORTEST[] = {0, 0, 0x80, 0x800, 0x10000};
            if (c < SHORTEST[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return i;
        }
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return i;
        for (const Range& r : HIDDEN)
            if (c >= r.lo && c <= r.hi) return i;
        i += len;
    }
    return std::string_view::npos;
}

} // namespace support
