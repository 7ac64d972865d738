/*
 * Loads bitmap fonts from Unifont .hex text or from a compact binary form, and looks glyphs up by
 * code point. parse_font picks the parser by the leading magic, and both parsers store through
 * set_glyph, so font_glyph reads one layout whatever the source. In it, glyph maps a code point to
 * a number counted from 1, with 0 for none, and rows and width are indexed by that number less
 * one. load_font keeps each font it has read, by path, while compact_font writes a chosen part of
 * a font in the binary form that parse_compact_font reads.
 */
#include "host/render/font.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string_view>

#include "host/setup/options.h"
#include "host/words/words.h"
#include "pc98/host_file.h"

#ifndef ZOQ_FONT_CUT_NAME
#define ZOQ_FONT_CUT_NAME "unifont-pc98.zqf"
#endif

namespace host {

namespace {

// The Basic Multilingual Plane; code points above it have no slot in glyph.
constexpr size_t CODE_POINTS = 0x10000;

void clear(Font& font, const std::string& path) {
    font.path = path;
    font.glyph.assign(CODE_POINTS, 0);
    font.rows.clear();
    font.width.clear();
}

// A code point's glyph; a later one for the same code point replaces it.
void set_glyph(Font& font, size_t code, const uint16_t rows[GLYPH_ROWS], int width) {
    // The first glyph stored gets number 1 and its rows start at 0; number 3 starts at 2 *
    // GLYPH_ROWS. A code point that already has a number keeps it and only its rows and width are
    // overwritten.
    uint16_t& g = font.glyph[code];
    if (g == 0) {
        if (font.width.size() == UINT16_MAX) return; // the last code point of a full plane
        font.rows.resize(font.rows.size() + GLYPH_ROWS);
        font.width.push_back(0);
        g = static_cast<uint16_t>(font.width.size());
    }
    std::copy(rows, rows + GLYPH_ROWS, font.rows.begin() + (g - 1) * GLYPH_ROWS);
    font.width[g - 1] = static_cast<uint8_t>(width);
}

int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// One "CODE:BITMAP" line; false when it is not one (a comment, a glyph
// outside the BMP, a bitmap of another size).
bool parse_line(std::string_view line, Font& font) {
    const size_t colon = line.find(':');
    // At most six digits, so code stays within 24 bits and cannot overflow while it is built.
    if (colon == std::string_view::npos || colon == 0 || colon > 6) return false;
    uint32_t code = 0;
    for (char ch : line.substr(0, colon)) {
        const int d = hex_digit(ch);
        if (d < 0) return false;
        code = code << 4 | static_cast<uint32_t>(d);
    }
    std::string_view bits = line.substr(colon + 1);
    while (!bits.empty() && (bits.back() == '\r' || bits.back() == ' ')) bits.remove_suffix(1);
    // 32 digits are a glyph 8 pixels wide, two digits a row; 64 are one 16 wide, four a row.
    if (code >= CODE_POINTS || (bits.size() != 32 && bits.size() != 64)) return false;
    const int digits_per_row = static_cast<int>(bits.size()) / GLYPH_ROWS;
    uint16_t rows[GLYPH_ROWS];
    for (int r = 0; r < GLYPH_ROWS; ++r) {
        uint32_t v = 0;
        for (int k = 0; k < digits_per_row; ++k) {
            const int d = hex_digit(bits[static_cast<size_t>(r * digits_per_row + k)]);
            if (d < 0) return false;
            v = v << 4 | static_cast<uint32_t>(d);
        }
        // Rows are kept left-aligned in 16 bits, so a narrow row 18 becomes 0x1800 and the
        // leftmost pixel is the top bit at both widths.
        rows[r] = static_cast<uint16_t>(digits_per_row == 2 ? v << 8 : v);
    }
    // Reached only when the entire line was valid, so a bad digit late in a bitmap leaves the font
    // unchanged.
    set_glyph(font, code, rows, digits_per_row * 4);
    return true;
}

} // namespace

// Lines that do not parse are skipped without an error; only a text without a single usable glyph
// throws. A last line without a newline still counts.
void parse_hex_font(const std::string& text, const std::string& path, Font& font) {
    clear(font, path);
    int glyphs = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (parse_line(std::string_view(text).substr(start, end - start), font)) ++glyphs;
        start = end + 1;
    }
    if (glyphs == 0)
        throw std::runtime_error(trf("font %s: no glyphs in Unifont .hex form", {path}));
}

namespace {

// Leaves out the literal's terminating zero, which is not in the file.
constexpr size_t MAGIC_BYTES = sizeof COMPACT_FONT_MAGIC - 1;
constexpr size_t BITMAP_BYTES = CODE_POINTS / 8;

// Lowest bit first: code point 0x41 is bit 1 of byte 8. compact_font sets its bits in the same
// order.
bool bit(const std::string& bytes, size_t at, size_t code) {
    return (static_cast<uint8_t>(bytes[at + code / 8]) >> (code % 8) & 1) != 0;
}

// After the magic come two bitmaps of 8192 bytes, one for the code points present and one for the
// wide ones, then the glyphs in code point order without any offsets. Each takes one or two bytes
// a row, so a glyph's place depends on all those before it. When it throws, font has already been
// cleared and may be partly filled.
void parse_compact_font(const std::string& bytes, const std::string& path, Font& font) {
    const auto fail = [&] {
        throw std::runtime_error(trf("font %s: not a whole compact font", {path}));
    };
    clear(font, path);
    const size_t wide_at = MAGIC_BYTES + BITMAP_BYTES;
    size_t at = wide_at + BITMAP_BYTES;
    if (bytes.size() < at) fail();
    for (size_t code = 0; code < CODE_POINTS; ++code) {
        if (!bit(bytes, MAGIC_BYTES, code)) continue;
        const bool wide = bit(bytes, wide_at, code);
        const size_t row_bytes = wide ? 2 : 1;
        if (bytes.size() < at + GLYPH_ROWS * row_bytes) fail();
        uint16_t rows[GLYPH_ROWS];
        for (size_t r = 0; r < GLYPH_ROWS; ++r) {
            const auto hi = static_cast<uint8_t>(bytes[at + r * row_bytes]);
            const auto lo = wide ? static_cast<uint8_t>(bytes[at + r * 2 + 1]) : uint8_t{0};
            rows[r] = static_cast<uint16_t>(hi << 8 | lo);
        }
        set_glyph(font, code, rows, wide ? 16 : 8);
        at += GLYPH_ROWS * row_bytes;
    }
    // Refuses a font without glyphs, and one with bytes left over, which means bitmaps and glyph
    // data do not agree.
    if (at == wide_at + BITMAP_BYTES || at != bytes.size()) fail();
}

} // namespace

// Drops code points without a glyph and those past the end of keep. The glyph data is appended in
// ascending order, which is the only way the reader can match it to the bitmaps.
std::string compact_font(const Font& font, const std::vector<bool>& keep) {
    std::string out(COMPACT_FONT_MAGIC, MAGIC_BYTES);
    std::string present(BITMAP_BYTES, '\0'), wide(BITMAP_BYTES, '\0'), glyphs;
    for (size_t code = 0; code < CODE_POINTS && code < keep.size(); ++code) {
        int width = 0;
        const uint16_t* rows = font_glyph(font, static_cast<char32_t>(code), width);
        if (!keep[code] || !rows) continue;
        present[code / 8] = static_cast<char>(present[code / 8] | 1 << (code % 8));
        const bool is_wide = width == 16;
        if (is_wide) wide[code / 8] = static_cast<char>(wide[code / 8] | 1 << (code % 8));
        for (size_t r = 0; r < GLYPH_ROWS; ++r) {
            const uint16_t row = rows[r];
            // The high byte alone is enough for a narrow glyph, since its rows are left-aligned.
            glyphs += static_cast<char>(row >> 8);
            if (is_wide) glyphs += static_cast<char>(row & 0xFF);
        }
    }
    return out + present + wide + glyphs;
}

void parse_font(const std::string& bytes, const std::string& path, Font& font) {
    // A text shorter than the magic compares unequal and goes to the .hex parser.
    if (bytes.compare(0, MAGIC_BYTES, COMPACT_FONT_MAGIC) == 0)
        parse_compact_font(bytes, path, font);
    else
        parse_hex_font(bytes, path, font);
}

// Unifont JP's .hex is under 4 MB; anything far bigger is not a font.
constexpr uint64_t FONT_MAX_BYTES = 64u << 20;

void read_font(const std::string& path, Font& font) {
    std::string text, why;
    if (!pc98::read_regular_file(path, FONT_MAX_BYTES, text, &why))
        throw std::runtime_error(trf("cannot read font %s: %s", {path, host::tr(why)}));
    parse_font(text, path, font);
}

// The lock is held while the file is read, so two threads asking for the same path read it once,
// and others wait. Entries are not removed and each Font has its own allocation, so the returned
// reference stays valid as more are loaded. A failed read throws before anything is stored, and
// the next call tries again.
const Font& load_font(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<Font>> loaded;
    std::lock_guard<std::mutex> hold(lock);
    auto it = loaded.find(path);
    if (it != loaded.end()) return *it->second;

    auto font = std::make_unique<Font>();
    read_font(path, *font);
    return *loaded.emplace(path, std::move(font)).first->second;
}

// Loads the font ahead of use, so that a bad file shows up here as a message rather than as an
// exception from a later load_font.
bool preload_font(const std::string& path, std::string& why) {
    try {
        load_font(path);
        return true;
    } catch (const std::bad_alloc&) {
        throw; // out of memory is the run's end, not a bad font
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
}

// The glyphs the build cut from Unifont JP to what the text screen can show
// (a tenth of the file, read in a few milliseconds), beside the data files
// (the build puts it in its own share/zoq); else the whole font it was
// configured with.
std::string default_font_path() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const std::string& dir : default_data_dirs()) {
        // With an error code this test does not throw; a directory that cannot be looked into
        // counts as one without the file.
        const fs::path cut = fs::path(dir) / ZOQ_FONT_CUT_NAME;
        if (fs::is_regular_file(cut, ec)) return cut.string();
    }
    return ZOQ_FONT_DEFAULT;
}

// The CJK Unified Ideographs and Compatibility Ideographs blocks; the extension blocks and kana
// give false.
bool is_kanji(char32_t ch) {
    return (ch >= 0x4E00 && ch <= 0x9FFF) || (ch >= 0xF900 && ch <= 0xFAFF);
}

const uint16_t* font_glyph(const Font& font, char32_t ch, int& width) {
    // The size test covers a Font that was not parsed yet, whose glyph table is empty. On nullptr
    // width is left as it was; otherwise the pointer leads into font.rows and holds until the font
    // is changed.
    if (ch >= CODE_POINTS || font.glyph.size() != CODE_POINTS) return nullptr;
    const uint16_t g = font.glyph[ch];
    if (g == 0) return nullptr;
    width = font.width[g - 1];
    return &font.rows[(g - 1) * size_t{GLYPH_ROWS}];
}

} // namespace host
