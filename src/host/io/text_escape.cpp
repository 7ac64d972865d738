/*
 * Makes untrusted text printable by walking it one UTF-8 sequence at a time: sound, harmless
 * characters are copied as they are, the rest become visible escapes.
 */
#include "host/io/text_escape.h"

#include <cstdio>

#include "pc98/sjis.h"

namespace host {

namespace {

// 0 marks a byte that cannot start a sequence: a continuation byte (80-BF), C0 and C1, which would
// only begin overlong forms, and F5 upwards, beyond U+10FFFF.
size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Unicode's format characters that a terminal shows as nothing, or that
// reorder the line (bidirectional marks, embeddings, overrides, isolates),
// and the line and paragraph separators. Tags (U+E0000-U+E007F) spell
// hidden ASCII.
bool hidden_or_reordering(char32_t c) {
    return c == 0x00AD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F);
}

} // namespace

std::string escape_text(std::string_view text, bool keep_line_breaks) {
    std::string out;
    out.reserve(text.size());
    char buf[16];
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t len = sequence_length(lead);
        // Only the one bad byte is escaped and the next is tried as a new lead, so E3 followed by
        // "A" gives "\xe3A".
        if (len == 0 || i + len > text.size() || !pc98::utf8_valid(text.substr(i, len))) {
            std::snprintf(buf, sizeof buf, "\\x%02x", lead);
            out += buf;
            ++i;
            continue;
        }
        const size_t start = i;
        const char32_t c = pc98::next_utf8(text, i);
        // This tests the decoded character, not its bytes: U+009B, stored as C2 9B, comes out as
        // the single escape \x9b.
        if ((c < 0x20 && !(c == '\n' && keep_line_breaks)) || (c >= 0x7F && c <= 0x9F)) {
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
            out += buf;
        } else if (hidden_or_reordering(c)) {
            std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
            out += buf;
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

} // namespace host
