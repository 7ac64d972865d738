// compile_words [-o TABLE.cpp] [-j WORDS.js] LANG.po
//
// Turns the catalogue of the hosts' and tools' words (msgid the English,
// msgstr the translation) into the table the binaries look them up in and
// the script the page and the studio read, after msgfmt has checked its
// conversions. Refused, naming the entry: one left untranslated or fuzzy,
// and one wider than its place: an entry whose comment from the source says
// "cells: N" sits in a fixed space of N columns (a wide character takes
// two), and neither its English nor its translation may take more on any of
// its lines, conversions left out; "cells: N after \"X\"" counts the words
// of entry X, shown before it in that space, too. Exit status 1 on any fault.
#include "c_literal.h"
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/words/words.h"

namespace {

// One block of the .po file. read_po only records what it finds here, forbidden marks included;
// check decides what counts as a fault, so the message can name the entry.
struct Entry {
    std::string english, translation;
    // Where the msgid stands, counted from 1, for the fault messages.
    int line = 0;
    int cells = 0;     // 0: no fixed space
    std::string after; // the entry whose words come first in that space
    // Each of the three makes check refuse the entry, except on the header, whose msgid is empty.
    bool fuzzy = false, context = false, plural = false;
};

// Takes one quoted piece of a .po line and resolves its escapes. The loop stops before the closing
// quote and as soon as ok is false, so on failure the result is only the part read so far.
std::string unquoted(std::string_view s, bool& ok) {
    ok = s.size() >= 2 && s.front() == '"' && s.back() == '"';
    std::string out;
    for (size_t i = 1; ok && i + 1 < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A backslash right before the closing quote escapes nothing inside the string. In "ab\"
        // the step lands on the final quote, and the piece is refused.
        if (++i + 1 >= s.size()) ok = false;
        switch (s[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        default: ok = false;
        }
    }
    return out;
}

// Reads line by line into one Entry that is filled in place and pushed when its block ends.
// Comment lines come before their msgid, so cells, after and fuzzy are already set when the words
// arrive. False means the file did not open; faults in its lines are counted, and reading goes on.
bool read_po(const std::string& path, std::vector<Entry>& entries, int& faults) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "compile_words: cannot read " << path << "\n";
        ++faults;
        return false;
    }
    Entry e;
    // The string of e that a bare quoted line continues: the msgid or the msgstr last begun. It is
    // null between entries, so a stray quoted line there is reported.
    std::string* into = nullptr;
    bool started = false;
    // A block without a msgid, such as a lone comment, is dropped, but its marks are still cleared
    // so they cannot reach the next entry.
    auto finish = [&] {
        if (started) entries.push_back(e);
        e = Entry{};
        into = nullptr;
        started = false;
    };
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty()) {
            finish();
            continue;
        }
        // Entries marked obsolete are skipped whole. This test has to come before the one for a
        // plain "#", as do the two after it.
        if (line.starts_with("#~")) continue;
        if (line.starts_with("#,")) {
            e.fuzzy = e.fuzzy || line.find("fuzzy") != std::string::npos;
            continue;
        }
        if (line.starts_with("#.")) {
            // For the line #. cells: 12 after "Name" the mark is found at 12 and is 8 characters
            // long, so the name starts at 20 and runs 25 - 12 - 9 = 4 characters, leaving out the
            // closing quote.
            const size_t at = line.find("cells: ");
            if (at != std::string::npos) e.cells = std::atoi(line.c_str() + at + 7);
            const size_t after = line.find(" after \"");
            if (at != std::string::npos && after != std::string::npos && line.back() == '"')
                e.after = line.substr(after + 8, line.size() - after - 9);
            continue;
        }
        if (line.starts_with("#")) continue;
        std::string_view rest;
        if (line.starts_with("msgid ")) {
            // A msgid straight after a msgstr starts a new entry even with no blank line between
            // them.
            if (started && into == &e.translation) finish();
            started = true;
            e.line = n;
            into = &e.english;
            rest = std::string_view(line).substr(6);
        } else if (line.starts_with("msgstr ")) {
            into = &e.translation;
            rest = std::string_view(line).substr(7);
        } else if (line.starts_with("msgctxt ")) {
            e.context = true;
            continue;
        } else if (line.starts_with("msgid_plural ") || line.starts_with("msgstr[")) {
            e.plural = true;
            continue;
        } else if (line.starts_with("\"") && into) {
            rest = line;
        } else {
            std::cerr << path << ":" << n << ": compile_words: cannot read this line\n";
            ++faults;
            continue;
        }
        bool ok = false;
        *into += unquoted(rest, ok);
        if (!ok) {
            std::cerr << path << ":" << n << ": compile_words: a string it cannot read\n";
            ++faults;
        }
    }
    // The last entry need not be followed by a blank line.
    finish();
    return true;
}

// Columns of the widest line. A conversion is skipped up to the s or d that ends it, since its
// width is not known here, and %% counts as one sign. "Score: %d\nOK" gives 7 for "Score: " and 2
// for "OK", so 7.
int widest_line(std::string_view s) {
    int widest = 0;
    size_t from = 0;
    while (from <= s.size()) {
        size_t to = s.find('\n', from);
        if (to == std::string_view::npos) to = s.size();
        std::string text;
        for (size_t i = from; i < to; ++i) {
            if (s[i] == '%' && i + 1 < to && s[i + 1] != '%') {
                while (i < to && s[i] != 's' && s[i] != 'd') ++i;
                continue;
            }
            if (s[i] == '%') ++i;
            text += s[i];
        }
        widest = std::max(widest, host::text_cells(text));
        from = to + 1;
    }
    return widest;
}

// Reports every fault it meets instead of stopping at the first. It also leaves entries as table
// and script need them: without the header and sorted by the English.
void check(const std::string& path, std::vector<Entry>& entries, int& faults) {
    auto fault = [&](const Entry& e, const std::string& what) {
        std::cerr << path << ":" << e.line << ": \"" << e.english << "\": " << what << "\n";
        ++faults;
    };
    // Words that are no entry of the catalogue stand for themselves, so their English width is
    // counted.
    auto translation_of = [&](const std::string& english) {
        for (const Entry& e : entries)
            if (e.english == english) return e.translation;
        return english;
    };
    bool utf8 = false;
    for (const Entry& e : entries) {
        // The header is the entry with the empty msgid. It is only asked for its charset and skips
        // the tests below.
        if (e.english.empty()) {
            utf8 = e.translation.find("charset=UTF-8") != std::string::npos;
            continue;
        }
        if (e.context || e.plural) fault(e, "message contexts and plural forms are not used");
        if (e.fuzzy) fault(e, "is marked fuzzy: review it and drop the mark");
        if (e.translation.empty()) fault(e, "is not translated");
        // With 12 cells after "Name", 4 columns are taken already: English of 8 columns just fits,
        // and 9 is a fault. The translation is measured the same way, behind the translated name.
        if (e.cells > 0) {
            const int before = e.after.empty() ? 0 : widest_line(e.after);
            const int before_translated =
                e.after.empty() ? 0 : widest_line(translation_of(e.after));
            const int english = before + widest_line(e.english);
            const int translation = before_translated + widest_line(e.translation);
            const std::string place = e.after.empty() ? "" : " after \"" + e.after + "\"";
            if (english > e.cells)
                fault(e, "the English takes " + std::to_string(english) + " columns" + place +
                             " where its place has " + std::to_string(e.cells));
            if (translation > e.cells)
                fault(e, "the translation takes " + std::to_string(translation) + " columns" +
                             place + " where its place has " + std::to_string(e.cells));
        }
    }
    if (!utf8) {
        std::cerr << path << ": the catalogue must say charset=UTF-8 in its header\n";
        ++faults;
    }
    std::erase_if(entries, [](const Entry& e) { return e.english.empty(); });
    // Sorting puts equal msgids side by side, so the loop below need only compare neighbours.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.english < b.english; });
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].english == entries[i - 1].english) fault(entries[i], "is there twice");
}

std::string js_literal(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string table(const std::vector<Entry>& entries) {
    std::ostringstream out;
    out << "// Written by compile_words from po/ja.po at build time.\n"
           "#include \"host/words/words.h\"\n\nnamespace host {\n\n"
           "extern const WordsEntry WORDS_JA[] = {\n";
    for (const Entry& e : entries)
        out << "    {" << c_literal(e.english) << ",\n     " << c_literal(e.translation) << "},\n";
    // C++ has no empty array, so a blank row stands in while the count stays 0.
    if (entries.empty()) out << "    {\"\", \"\"},\n";
    out << "};\nextern const size_t WORDS_JA_COUNT = " << entries.size()
        << ";\n\n} // namespace host\n";
    return out.str();
}

std::string script(const std::vector<Entry>& entries) {
    std::string out = "// Made by the build from po/ja.po (po/compile_words.cpp): the words the\n"
                      "// window and the tools say, by their English.\n"
                      "'use strict';\nwindow.zoqWords = {\n  ja: {\n";
    for (const Entry& e : entries)
        out += "    " + js_literal(e.english) + ": " + js_literal(e.translation) + ",\n";
    return out + "  },\n};\n";
}

// Writes beside the target and renames, so a failed write leaves the old output as it was. The
// inner block closes the stream before the rename, which puts the buffered text in the file.
bool write(const std::string& path, const std::string& text) {
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary);
        out << text;
        if (!out.good()) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string table_out, script_out, po;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // An -o or -j with nothing after it, or a second catalogue name, falls through to the
        // usage message.
        if (a == "-o" && i + 1 < argc)
            table_out = argv[++i];
        else if (a == "-j" && i + 1 < argc)
            script_out = argv[++i];
        else if (po.empty() && !a.starts_with("-"))
            po = a;
        else
            usage = true;
    }
    if (usage || po.empty()) {
        std::cerr << "usage: compile_words [-o TABLE.cpp] [-j WORDS.js] LANG.po\n";
        return 1;
    }
    std::vector<Entry> entries;
    int faults = 0;
    // A file that did not open is not checked, which would only add a complaint about its missing
    // charset.
    if (read_po(po, entries, faults)) check(po, entries, faults);
    if (faults > 0) return 1;
    // Reached only without faults, so a refused catalogue leaves earlier outputs alone. An output
    // not asked for has an empty path and is passed over; with neither option the run only checks.
    for (const auto& [out, text] :
         {std::pair{table_out, table(entries)}, std::pair{script_out, script(entries)}})
        if (!out.empty() && !write(out, text)) {
            std::cerr << "compile_words: cannot write " << out << "\n";
            return 1;
        }
    return 0;
}
