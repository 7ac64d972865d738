// compile_catalogue [-o TABLE.cpp] LANG=FILE.mo...
//
// Turns the message catalogues msgfmt compiled from po/*.po into the table
// the machine's console looks the program's format strings up in, after
// checking that every translation still fits the screen it is printed on:
// the same escape sequences and conversions in the same order (the cursor
// positions and colours are the layout), and no line segment wider than the
// original's, in text-screen columns (a Shift-JIS double-byte character
// takes two). Without -o it only checks. Exit status 1 on any fault.
#include "c_literal.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "layout/screen_layout.h"
#include "pc98/format_spelling.h"
#include "pc98/sjis.h"

namespace {

// read_mo lets in valid UTF-8 only, which shape_of relies on when it steps from character to
// character.
struct Entry {
    std::string original, translation;
};

struct Language {
    std::string code;
    std::vector<Entry> entries;
};

struct Faults {
    std::string code;
    int count = 0;
    void add(const std::string& what, std::string_view original = {}) {
        std::cerr << "compile_catalogue: " << code << ": ";
        if (!original.empty()) std::cerr << '"' << pc98::spell_format(original) << "\": ";
        std::cerr << what << "\n";
        ++count;
    }
};

// The .mo file: a header of 32-bit words in the writer's byte order, then
// tables of (length, offset) pairs for the originals and the translations.
bool read_mo(const std::string& path, Language& lang, Faults& faults) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    // A file that did not open has its fail bit set and lands here; an empty one is refused at the
    // magic number instead.
    if (!in.good() && !in.eof()) {
        faults.add("cannot read " + path);
        return false;
    }
    bool swap = false;
    // Testing at before subtracting keeps the bounds check from wrapping: in a 20-byte file offset
    // 16 leaves 4 bytes and passes, 17 leaves 3 and fails.
    auto word = [&](size_t at, uint32_t& out) {
        if (at > data.size() || data.size() - at < 4) return false;
        uint32_t le = uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 |
                      uint32_t{data[at + 2]} << 16 | uint32_t{data[at + 3]} << 24;
        uint32_t be = uint32_t{data[at + 3]} | uint32_t{data[at + 2]} << 8 |
                      uint32_t{data[at + 1]} << 16 | uint32_t{data[at]} << 24;
        out = swap ? be : le;
        return true;
    };
    uint32_t magic = 0, count = 0, originals = 0, translations = 0;
    // swap is still false, so the magic is read as little-endian; a big-endian writer's file shows
    // it reversed, as 0xDE120495.
    if (!word(0, magic) || (magic != 0x950412DE && magic != 0xDE120495)) {
        faults.add(path + " is not a message catalogue");
        return false;
    }
    swap = magic == 0xDE120495;
    if (!word(8, count) || !word(12, originals) || !word(16, translations)) {
        faults.add(path + " is cut short");
        return false;
    }
    auto string_at = [&](uint32_t table, uint32_t i, std::string& out) {
        uint32_t length = 0, offset = 0;
        if (!word(size_t{table} + 8 * size_t{i}, length) ||
            !word(size_t{table} + 8 * size_t{i} + 4, offset))
            return false;
        // The stored length leaves out the closing NUL, so <= keeps one more byte for it: offset
        // 100 and length 5 need at least 106 bytes, with a zero at 105. Copying by length
        // preserves a NUL inside the string, which the plural test below looks for.
        if (offset > data.size() || data.size() - offset <= length || data[offset + length] != 0)
            return false;
        out.assign(reinterpret_cast<const char*>(data.data()) + offset, length);
        return true;
    };
    for (uint32_t i = 0; i < count; ++i) {
        Entry e;
        if (!string_at(originals, i, e.original) || !string_at(translations, i, e.translation)) {
            faults.add(path + " has an entry outside the file");
            return false;
        }
        // The entry with the empty original is the catalogue's header, not a message, so it stays
        // out of the table.
        if (e.original.empty()) {
            if (e.translation.find("charset=UTF-8") == std::string::npos)
                faults.add("the catalogue must say charset=UTF-8 in its header");
            continue;
        }
        // gettext joins a context to its message with \x04 and parts singular from plural with a
        // NUL. These faults drop one entry and read on, so read_mo can return true with faults
        // counted.
        if (e.original.find('\x04') != std::string::npos)
            faults.add("message contexts are not used", e.original);
        else if (e.original.find('\0') != std::string::npos)
            faults.add("plural forms are not used", e.original);
        else if (!pc98::utf8_valid(e.original) || !pc98::utf8_valid(e.translation))
            faults.add("is not UTF-8", e.original);
        else
            lang.entries.push_back(std::move(e));
    }
    return true;
}

// A format string as the screen sees it: the pieces that must stay as they
// are (escape sequences, conversions, control characters) and the columns
// of text between them, a new segment after every cursor move.
struct Shape {
    std::vector<std::string> fixed;
    // Starts with one segment, so back() is valid from the start, and gains one per cursor move in
    // fixed. Two shapes with equal fixed therefore have equally many segments.
    std::vector<int> columns{0};
    std::string unconvertible;
};

// A colour change ends in m and does not match, so the text on both sides of it counts as one
// segment.
bool is_cursor_move(std::string_view sequence) {
    return sequence == "\n" || sequence == "\r" ||
           (sequence.size() > 2 && (sequence.back() == 'H' || sequence.back() == 'f'));
}

// Walks the string once, moving i past one piece at a time. ESC[5;3H followed by "HP %d" gives the
// cursor move and %d as fixed, and columns 0 and 3. A conversion adds no columns, because check()
// demands the same conversions on both sides.
Shape shape_of(std::string_view s) {
    Shape shape;
    size_t i = 0;
    // Takes the bytes up to i, so i must already stand past the piece.
    auto keep = [&](size_t from) {
        std::string piece(s.substr(from, i - from));
        if (is_cursor_move(piece)) shape.columns.push_back(0);
        shape.fixed.push_back(std::move(piece));
    };
    while (i < s.size()) {
        size_t from = i;
        auto c = static_cast<unsigned char>(s[i]);
        if (c == 0x1B) {
            // After ESC [ the parameters run up to a final byte in 0x40 to 0x7E; any other escape
            // is ESC and one character. A sequence cut off by the end of the string is kept as it
            // is.
            ++i;
            if (i < s.size() && s[i] == '[') {
                ++i;
                while (i < s.size() && (s[i] < 0x40 || s[i] > 0x7E)) ++i;
            }
            if (i < s.size()) ++i;
            keep(from);
        } else if (c == '%' && i + 1 < s.size() && s[i + 1] == '%') {
            // %% prints one percent sign, so it counts as text and need not match the original's.
            i += 2;
            shape.columns.back() += 1;
        } else if (c == '%') {
            // Flags, width and precision belong to the piece, so %3d does not match %d.
            ++i;
            while (i < s.size() &&
                   std::string_view("-+ #0123456789.*hlLzjt").find(s[i]) != std::string_view::npos)
                ++i;
            if (i < s.size()) ++i;
            keep(from);
        } else if (c < 0x20 || c == 0x7F) {
            ++i;
            keep(from);
        } else {
            char32_t ch = pc98::next_utf8(s, i);
            uint16_t code = pc98::unicode_to_sjis(ch);
            if (code == 0) shape.unconvertible = std::string(s.substr(from, i - from));
            // Codes above 0xFF are double-byte: ＨＰ takes 4 columns, HP takes 2. The 1 given to a
            // character without a form does no harm in a translation, which check() gives up on
            // before comparing widths.
            shape.columns.back() += code > 0xFF ? 2 : 1;
        }
    }
    return shape;
}

// The labels the play screen's layout gives a width: a choice's label (the
// choice's text starts after it), a chosen line's marker over that label,
// and the answer clock's label (its blocks start after it, where the page
// reads them). -1 for a format that prints none of them.
int label_space(const std::string& original) {
    int row = 0, column = 0;
    if (layout::detail::position(original.c_str(), row, column) == 0) return -1;
    if (row == layout::TIMER_ROW && column == layout::TIMER_COLUMN)
        return layout::TIMER_LABEL_CELLS;
    if (column != layout::CHOICE_LABEL_COLUMN) return -1;
    if (row == -1) return layout::MARKER_CELLS;
    for (int choice_row : layout::CHOICE_ROWS)
        if (row == choice_row && original.find("%s") != std::string::npos)
            return layout::CHOICE_LABEL_CELLS;
    return -1;
}

// A label fills its space exactly: narrower, the text after it moves left
// of where the layout puts it; wider, over it.
void check_label(const Entry& e, Faults& faults) {
    const int space = label_space(e.original);
    if (space < 0) return;
    int row = 0, column = 0;
    const int at = layout::detail::position(e.translation.c_str(), row, column);
    const int cells = at > 0 ? layout::detail::label_cells(e.translation.c_str(), at) : -1;
    if (cells != space)
        faults.add("the translation's label takes " + std::to_string(cells) +
                       " columns where the layout gives it " + std::to_string(space),
                   e.original);
}

void check(const Language& lang, Faults& faults) {
    for (const Entry& e : lang.entries) {
        Shape original = shape_of(e.original), translation = shape_of(e.translation);
        if (!translation.unconvertible.empty()) {
            faults.add("'" + translation.unconvertible + "' has no Shift-JIS form", e.original);
            continue;
        }
        if (original.fixed != translation.fixed) {
            faults.add("the translation must keep the original's escape sequences and "
                       "conversions, in order",
                       e.original);
            continue;
        }
        for (size_t k = 0; k < original.columns.size(); ++k)
            if (translation.columns[k] > original.columns[k])
                faults.add("the translation takes " + std::to_string(translation.columns[k]) +
                               " columns where the original takes " +
                               std::to_string(original.columns[k]),
                           e.original);
        check_label(e, faults);
    }
}

std::string table(std::vector<Language>& langs) {
    std::ostringstream out;
    out << "// Written by compile_catalogue from po/*.po at build time.\n"
           "#include \"pc98/catalogue.h\"\n\nnamespace pc98 {\n\nnamespace {\n";
    for (Language& l : langs) {
        std::sort(l.entries.begin(), l.entries.end(),
                  [](const Entry& a, const Entry& b) { return a.original < b.original; });
        out << "\nconstexpr CatalogueEntry ENTRIES_" << l.code << "[] = {\n";
        for (const Entry& e : l.entries)
            out << "    {" << c_literal(e.original) << ",\n     " << c_literal(e.translation)
                << "},\n";
        out << "};\n";
    }
    out << "\n} // namespace\n\nextern const Catalogue BUILT_IN_CATALOGUES[] = {\n";
    for (const Language& l : langs)
        out << "    {\"" << l.code << "\", ENTRIES_" << l.code << ", " << l.entries.size()
            << "},\n";
    if (langs.empty()) out << "    {\"\", nullptr, 0},\n";
    out << "};\nextern const size_t BUILT_IN_CATALOGUE_COUNT = " << langs.size()
        << ";\n\n} // namespace pc98\n";
    return out.str();
}

bool valid_code(std::string_view code) {
    if (code.size() < 2 || code.size() > 3 || code == "ja") return false;
    return std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

} // namespace

int main(int argc, char** argv) {
    std::string output;
    std::vector<Language> langs;
    int faults_total = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
            continue;
        }
        size_t eq = arg.find('=');
        Language lang;
        // Without an equals sign the code is empty and valid_code refuses it, so eq + 1 below is
        // used only when there was one. A trailing -o with no file name ends the same way.
        lang.code = std::string(arg.substr(0, eq == std::string_view::npos ? 0 : eq));
        if (!valid_code(lang.code)) {
            std::cerr << "usage: compile_catalogue [-o TABLE.cpp] LANG=FILE.mo... (LANG: two or "
                         "three lower-case letters, not ja)\n";
            return 1;
        }
        Faults faults{lang.code};
        if (read_mo(std::string(arg.substr(eq + 1)), lang, faults)) check(lang, faults);
        faults_total += faults.count;
        langs.push_back(std::move(lang));
    }
    // Checked after the loop, so one run reports the faults of all the languages.
    if (faults_total > 0) return 1;
    if (output.empty()) return 0;
    std::string text = table(langs);
    // The text goes to a file beside the output and is renamed over it, so a write that fails here
    // leaves the old table in place. The inner block closes the stream before the rename.
    std::string temp = output + ".new";
    {
        std::ofstream out(temp, std::ios::binary);
        out << text;
        if (!out.good()) {
            std::cerr << "compile_catalogue: cannot write " << temp << "\n";
            return 1;
        }
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        std::cerr << "compile_catalogue: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
