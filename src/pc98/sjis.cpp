/*
 * Converts text between UTF-8 and CP932 bytes and judges which of the two a byte string holds. One
 * decoding table drives both directions: sjis_to_unicode indexes it directly, and the first
 * unicode_to_sjis call that needs it inverts it into a flat array kept from then on. UTF-8 input
 * passes through decode_utf8, which advances at least one byte per call, so the loops over it end
 * even on garbage. A 0 means no character or no code, and the converters tell a real NUL apart by
 * looking at their input.
 */
#include "pc98/sjis.h"

#include <vector>

namespace pc98 {

namespace {

constexpr int TRAILS = 188; // 40h-7Eh, 80h-FCh

// A 0 entry marks a code without a character. Entries are 16 bits wide, so every character here
// lies in the BMP.
const uint16_t DOUBLE_BYTE[][TRAILS] = {
#include "pc98/sjis_table.inc"
};
// 81h-9Fh give 31 rows and E0h-FCh give 29, together 60.
static_assert(sizeof DOUBLE_BYTE == 60 * TRAILS * sizeof(uint16_t), "one row per lead byte");

// Closes the gap between the lead ranges: 9Fh is row 30 and E0h row 31. The byte must already have
// passed sjis_is_lead, or the row falls outside the table.
int lead_row(uint8_t lead) {
    return lead < 0xE0 ? lead - 0x81 : lead - 0xE0 + 0x1F;
}
// Skips 7Fh, which is no trail: 7Eh is column 62, 80h column 63 and FCh column 187.
int trail_column(uint8_t trail) {
    return trail < 0x7F ? trail - 0x40 : trail - 0x41;
}

// JIS forms of characters that CP932 maps elsewhere; text typed on other
// systems uses them, and the machine has only one code for each.
struct Alias {
    char32_t ch;
    uint16_t code;
};
constexpr Alias ALIASES[] = {
    {U'\u301C', 0x8160}, // WAVE DASH, CP932 has FULLWIDTH TILDE
    {U'\u2212', 0x817C}, // MINUS SIGN, CP932 has FULLWIDTH HYPHEN-MINUS
    {U'\u2016', 0x8161}, // DOUBLE VERTICAL LINE
    {U'\u2014', 0x815C}, // EM DASH, CP932 has HORIZONTAL BAR
    {U'\u00A2', 0x8191}, {U'\u00A3', 0x8192},
    {U'\u00AC', 0x81CA}, {U'\u00A5', 0x5C}, // the machine's 5Ch is a yen sign on screen
    {U'\u203E', 0x7E},                      // and 7Eh an overline
};

// Unicode (BMP) to CP932, built once from the decoding table. Where two codes
// share a character, the lower one wins, except that the NEC-selected copies
// of the IBM extensions (EDh, EEh) give way to the IBM codes, as in CP932.
const std::vector<uint16_t>& encoding_table() {
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(0x10000, 0);
        for (int ch = 0; ch < 0x80; ++ch) t[ch] = static_cast<uint16_t>(ch);
        for (int b = 0xA1; b <= 0xDF; ++b) t[0xFF61 + b - 0xA1] = static_cast<uint16_t>(b);
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!sjis_is_lead(static_cast<uint8_t>(lead))) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (!sjis_is_trail(static_cast<uint8_t>(trail))) continue;
                const char32_t ch = DOUBLE_BYTE[lead_row(static_cast<uint8_t>(lead))]
                                               [trail_column(static_cast<uint8_t>(trail))];
                if (ch == 0) continue;
                // Leads rise, so the first code stored is the lowest. A character held under EDh
                // is overwritten when a later lead such as FAh reaches it, while one held under
                // 87h stays.
                uint16_t& slot = t[ch];
                const int held_lead = slot >> 8;
                if (slot == 0 || held_lead == 0xED || held_lead == 0xEE)
                    slot = static_cast<uint16_t>(lead << 8 | trail);
            }
        }
        // Runs after the table is inverted, so an alias fills only an empty slot. Aliases work one
        // way: U+00A5 encodes to 5Ch, but 5Ch decodes to a backslash.
        for (const Alias& a : ALIASES)
            if (t[a.ch] == 0) t[a.ch] = a.code;
        return t;
    }();
    return table;
}

// One strictly decoded character; false on a malformed, overlong or
// surrogate sequence, with i moved past the first byte only.
bool decode_utf8(std::string_view text, size_t& i, char32_t& ch) {
    const auto b0 = static_cast<uint8_t>(text[i]);
    if (b0 < 0x80) {
        ch = b0;
        ++i;
        return true;
    }
    int extra = 0;
    // The smallest value that needs this length; C0h 80h decodes to 0, below 80h, and is refused
    // as overlong.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, min = 0x80, ch = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, min = 0x800, ch = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, min = 0x10000, ch = b0 & 0x07;
    } else {
        ++i;
        return false;
    }
    if (text.size() - i <= static_cast<size_t>(extra)) {
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Stepping over the lead alone lets the byte that broke the sequence be read again: in
            // E3h 41h the A survives.
            ++i;
            return false;
        }
        ch = ch << 6 | (b & 0x3F);
    }
    if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += static_cast<size_t>(extra) + 1;
    return true;
}

} // namespace

bool sjis_is_lead(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool sjis_is_trail(uint8_t byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

char32_t sjis_to_unicode(uint16_t code) {
    if (code < 0x80) return code;
    if (code >= 0xA1 && code <= 0xDF) return 0xFF61 + code - 0xA1;
    // 80h, A0h, FDh-FFh and a lead byte on its own have no character.
    if (code < 0x100) return 0;
    const auto lead = static_cast<uint8_t>(code >> 8);
    const auto trail = static_cast<uint8_t>(code & 0xFF);
    if (!sjis_is_lead(lead) || !sjis_is_trail(trail)) return 0;
    return DOUBLE_BYTE[lead_row(lead)][trail_column(trail)];
}

uint16_t unicode_to_sjis(char32_t ch) {
    // The array has 10000h slots, so a larger value would read past its end.
    if (ch >= 0x10000) return 0;
    return encoding_table()[ch];
}

size_t utf8_to_sjis(std::string_view utf8, char* out, int* unconvertible) {
    size_t n = 0;
    int missing = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t ch = 0;
        const bool ok = decode_utf8(utf8, i, ch);
        uint16_t code = 0;
        if (ok) code = ch < 0x80 ? static_cast<uint16_t>(ch) : unicode_to_sjis(ch);
        // A failed decode counts once per byte skipped. The test of ch keeps a genuine NUL from
        // being replaced.
        if (!ok || (code == 0 && ch != 0)) {
            code = unicode_to_sjis(GETA);
            ++missing;
        }
        if (code >= 0x100) out[n++] = static_cast<char>(code >> 8);
        out[n++] = static_cast<char>(code & 0xFF);
    }
    if (unconvertible) *unconvertible = missing;
    return n;
}

std::string utf8_to_sjis(std::string_view utf8, int* unconvertible) {
    // Allocates for the worst case, two bytes out for each byte in, then trims to the length
    // written.
    std::string out(sjis_bound(utf8.size()), '\0');
    out.resize(utf8_to_sjis(utf8, out.data(), unconvertible));
    return out;
}

std::string sjis_to_utf8(std::string_view sjis) {
    std::string out;
    // Only an estimate: a double-byte character usually takes three bytes, but a half-width
    // katakana grows from one to three and the string then reallocates.
    out.reserve(sjis.size() * 3 / 2);
    for (size_t i = 0; i < sjis.size(); ++i) {
        const auto b = static_cast<uint8_t>(sjis[i]);
        char32_t ch = 0;
        // A lead without a proper trail becomes U+FFFD alone and the next byte is read afresh; a
        // well-formed pair with no character is consumed whole as one U+FFFD.
        if (sjis_is_lead(b) && i + 1 < sjis.size() &&
            sjis_is_trail(static_cast<uint8_t>(sjis[i + 1]))) {
            ch = sjis_to_unicode(static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(sjis[i + 1])));
            ++i;
            if (ch == 0) ch = 0xFFFD;
        } else {
            ch = sjis_to_unicode(b);
            if (ch == 0 && b != 0) ch = 0xFFFD;
        }
        append_utf8(out, ch);
    }
    return out;
}

bool utf8_valid(std::string_view text) {
    size_t i = 0;
    char32_t ch = 0;
    while (i < text.size())
        if (!decode_utf8(text, i, ch)) return false;
    return true;
}

bool sjis_valid(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;
        if (i + 1 >= text.size()) return false;
        const auto code = static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(text[i + 1]));
        if (!sjis_is_lead(b) || sjis_to_unicode(code) == 0) return false;
        ++i;
    }
    return true;
}

bool text_is_utf8(std::string_view bytes, char32_t* unlikely) {
    if (unlikely) *unlikely = 0;
    // The mark decides at once, without checking the bytes after it.
    if (bytes.starts_with("\xEF\xBB\xBF")) return true;
    bool longer = false; // a character of three or four bytes
    char32_t first_unlikely = 0;
    for (size_t i = 0; i < bytes.size();) {
        const size_t start = i;
        char32_t ch = 0;
        if (!decode_utf8(bytes, i, ch)) return false;
        if (i - start >= 3) longer = true;
        if (ch >= 0x80 && unicode_to_sjis(ch) == 0 && first_unlikely == 0) first_unlikely = ch;
    }
    // C3h B1h reads as U+00F1, which has no CP932 code, and also as two half-width katakana, so it
    // counts as Shift-JIS. Plain ASCII returns true here.
    if (longer || first_unlikely == 0 || !sjis_valid(bytes)) return true;
    if (unlikely) *unlikely = first_unlikely;
    return false;
}

void append_utf8(std::string& out, char32_t ch) {
    // Surrogates and values past 10FFFFh have no UTF-8 form, so the output stays valid whatever is
    // passed in.
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = 0xFFFD;
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        out.push_back(static_cast<char>(0xC0 | ch >> 6));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | ch >> 12));
        out.push_back(static_cast<char>(0x80 | (ch >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | ch >> 18));
        out.push_back(static_cast<char>(0x80 | (ch >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
}

char32_t next_utf8(std::string_view text, size_t& i) {
    // At the end i does not move, so a loop must test i itself rather than wait for U+FFFD.
    if (i >= text.size()) return 0xFFFD;
    char32_t ch = 0;
    return decode_utf8(text, i, ch) ? ch : 0xFFFD;
}

} // namespace pc98
