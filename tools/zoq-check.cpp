// zoq-check FILE: reads a question file the way the game reads it (the same
// scan code, on a machine of its own, through the same DOS text stream, its
// choice of encoding and its UTF-8 conversion) and tells the author, line by line, what the game
// would do differently from what the file seems to say.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "pc98/host_file.h"
#include "pc98/machine.h"
#include "pc98/sjis.h"
#include "questions.h"

namespace {

const char* const USAGE = "usage: zoq-check FILE\n";
const char* const HELP =
    "usage: zoq-check FILE\n"
    "\n"
    "Reads a zoq question file as the game reads it and reports, with line\n"
    "numbers, what would surprise its author: a missing header or a bad count,\n"
    "fewer records than the count, ';' and \"@:\" where they move record\n"
    "boundaries, line breaks inside choices, choices over 79 bytes, number\n"
    "fields over 19 digits, correct-choice numbers other than 1, 2 or 3, and\n"
    "text that is neither valid Shift-JIS nor UTF-8 or has no Shift-JIS form.\n"
    "A file is read as UTF-8 when it starts with a byte-order mark, holds a\n"
    "character of three or four UTF-8 bytes, or is UTF-8 whose characters all\n"
    "have a Shift-JIS form; otherwise as Shift-JIS (half-width katakana can\n"
    "look like two-byte UTF-8), which is then said.\n"
    "\n"
    "Exit status: 0 when no errors were found (warnings allowed), 1 on errors,\n"
    "2 on bad usage or a file that cannot be read.\n";

// The game's own counts are 16-bit; these hold anything a file can have.
std::string file_name;
int errors = 0;
int warnings = 0;

// The bytes the game's stream delivers, and where each line starts.
std::string data;
std::vector<bool> trail_byte; // second byte of a double-byte character
int64_t offset = 0;           // bytes the scans have read so far

int line_of(int64_t at) {
    int line = 1;
    for (int64_t i = 0; i < at && i < static_cast<int64_t>(data.size()); i++)
        if (data[static_cast<size_t>(i)] == '\n') line++;
    return line;
}

struct Finding {
    int line; // 0: the file as a whole
    bool error;
    std::string text;
};
std::vector<Finding> findings;

void report(bool error, int line, const std::string& text) {
    findings.push_back({line, error, text});
    (error ? errors : warnings)++;
}

// In line order; findings of one line in the order they were made.
void print_findings() {
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    for (const Finding& f : findings) {
        const char* kind = f.error ? "error" : "warning";
        if (f.line > 0)
            std::printf("%s:%d: %s: %s\n", file_name.c_str(), f.line, kind, f.text.c_str());
        else
            std::printf("%s: %s: %s\n", file_name.c_str(), kind, f.text.c_str());
    }
}

void count_offset(int byte) {
    if (byte != -1) offset++; // -1: the end of the data
}

// Where the stream stands, for the machine and for our byte count.
struct Mark {
    pc::fpos_t pos;
    int64_t at;
};
Mark mark(pc::FILE* f) {
    Mark m{};
    pc::fgetpos(f, &m.pos);
    m.at = offset;
    return m;
}
void go_back(pc::FILE* f, const Mark& m) {
    pc::fsetpos(f, &m.pos);
    offset = m.at;
}

std::string hex_byte(uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02Xh", b);
    return buf;
}

// The file as written: its encoding, before the machine converts it.
void check_encoding(const std::string& raw) {
    size_t end = raw.find('\x1A');
    if (end != std::string::npos && raw.find_first_not_of("\x1A\r\n", end) != std::string::npos)
        report(false,
               1 + static_cast<int>(
                       std::count(raw.begin(), raw.begin() + static_cast<long>(end), '\n')),
               "a 1Ah byte ends the data here; the text after it is never read");
    bool ascii = true;
    for (unsigned char c : raw)
        if (c >= 0x80) ascii = false;
    if (ascii) return;

    char32_t unlikely = 0;
    if (pc98::text_is_utf8(raw, &unlikely)) {
        // Read as UTF-8 and converted: name what has no Shift-JIS form.
        std::string_view text(raw);
        size_t i = 0;
        int line = 1;
        std::string missing;
        int missing_line = 0;
        while (i < text.size()) {
            char32_t ch = pc98::next_utf8(text, i);
            if (ch == U'\n') {
                if (!missing.empty())
                    report(true, missing_line,
                           "no Shift-JIS form for " + missing + " (the game shows 〓)");
                missing.clear();
                line++;
                continue;
            }
            if (ch >= 0x80 && ch != 0xFEFF && pc98::unicode_to_sjis(ch) == 0) {
                std::string one;
                pc98::append_utf8(one, ch);
                missing += (missing.empty() ? "\"" : " \"") + one + "\"";
                missing_line = line;
            }
        }
        if (!missing.empty())
            report(true, missing_line, "no Shift-JIS form for " + missing + " (the game shows 〓)");
        return;
    }

    if (unlikely != 0) {
        std::string one;
        pc98::append_utf8(one, unlikely);
        report(false, 0,
               "read as Shift-JIS, though it is also valid UTF-8: as UTF-8 it would hold \"" + one +
                   "\", which has no Shift-JIS form; start it with a byte-order mark to have it "
                   "read as UTF-8");
    }

    // Shift-JIS, as the machine reads it: pairs of lead and trail bytes.
    int line = 1;
    bool reported_line = false;
    for (size_t i = 0; i < raw.size() && raw[i] != '\x1A'; i++) {
        uint8_t b = static_cast<uint8_t>(raw[i]);
        if (b == '\n') {
            line++;
            reported_line = false;
            continue;
        }
        if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;
        if (pc98::sjis_is_lead(b) && i + 1 < raw.size() &&
            pc98::sjis_is_trail(static_cast<uint8_t>(raw[i + 1]))) {
            uint16_t code = static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(raw[i + 1]));
            if (pc98::sjis_to_unicode(code) == 0 && !reported_line) {
                report(true, line,
                       "bytes " + hex_byte(b) + " " + hex_byte(static_cast<uint8_t>(raw[i + 1])) +
                           " are no Shift-JIS character");
                reported_line = true;
            }
            i++;
            continue;
        }
        if (!reported_line) {
            report(true, line, "byte " + hex_byte(b) + " is neither valid Shift-JIS nor UTF-8");
            reported_line = true;
        }
    }
}

void mark_trail_bytes() {
    trail_byte.assign(data.size(), false);
    for (size_t i = 0; i + 1 < data.size(); i++) {
        uint8_t b = static_cast<uint8_t>(data[i]);
        if (pc98::sjis_is_lead(b) && pc98::sjis_is_trail(static_cast<uint8_t>(data[i + 1]))) {
            trail_byte[i + 1] = true;
            i++;
        }
    }
}

const char* const FIELD_NAMES[6] = {
    "question text", "correct-choice number", "second number", "choice 1", "choice 2", "choice 3"};

// Where each field of a record lies: [start, start + length), terminator after.
struct Fields {
    int64_t start[6];
    const FieldScan* scan[6];
    int64_t end; // after choice 3's ';'
};

Fields lay_out(int64_t text_start, const RecordScan& r) {
    Fields f{};
    const FieldScan* scans[6] = {&r.text,      &r.correct,   &r.second,
                                 &r.choice[0], &r.choice[1], &r.choice[2]};
    int64_t at = text_start;
    for (int i = 0; i < 6; i++) {
        f.start[i] = at;
        f.scan[i] = scans[i];
        at += scans[i]->length + (scans[i]->terminator == -1 ? 0 : 1);
    }
    f.end = at;
    return f;
}

// The field holding byte `at`, its terminator included.
int field_at(const Fields& f, int64_t at) {
    for (int i = 0; i < 5; i++)
        if (at <= f.start[i] + f.scan[i]->length) return i;
    return 5;
}

std::string where(const Fields& f, int64_t at, char byte) {
    int i = field_at(f, at);
    std::string b = std::string("'") + byte + "'";
    if (at == f.start[i] + f.scan[i]->length) return "the " + b + " ending its " + FIELD_NAMES[i];
    return "the " + b + " in its " + FIELD_NAMES[i];
}

std::string record_name(int n) {
    return "record " + std::to_string(n + 1);
}

// The marker just read ends at `after`: "@:" or a double-byte character + ':'.
void check_marker(int n, int64_t after) {
    int64_t at = after - 2; // the '@'
    int line = line_of(at);
    if (at >= 0 && trail_byte[static_cast<size_t>(at)]) {
        std::string ch = pc98::sjis_to_utf8(data.substr(static_cast<size_t>(at - 1), 2));
        report(true, line,
               "\"" + ch + ":\" reads as a record marker \"@:\" (its second byte is '@'); " +
                   record_name(n) + " starts here");
        return;
    }
    // A record normally starts its line; anywhere else it is likely a comment.
    int64_t i = at - 1;
    while (i >= 0 && (data[static_cast<size_t>(i)] == ' ' || data[static_cast<size_t>(i)] == '\t'))
        i--;
    if (i >= 0 && data[static_cast<size_t>(i)] != '\n')
        report(false, line, "\"@:\" in the middle of a line starts " + record_name(n));
}

void check_record(int n, const Fields& fl, const RecordScan& r, int64_t skip_end) {
    int line = line_of(fl.start[0]);
    std::string who = record_name(n);
    if (!r.complete) {
        for (int i = 0; i < 6; i++)
            if (fl.scan[i]->terminator == -1) {
                report(true, line,
                       who + ": the data ends inside its " + FIELD_NAMES[i] + " (no closing " +
                           (i == 5 ? "';'" : "','") + ")");
                break;
            }
        return;
    }
    // The skip stops at the first ';': one before choice 3's end moves the boundary.
    if (skip_end < fl.end) {
        int64_t semi = skip_end - 1;
        report(false, line_of(semi),
               who + ": " + where(fl, semi, ';') +
                   " ends the record early when earlier questions are skipped");
        // Whatever "@:" lies between that ';' and the real end starts a record.
        for (int64_t i = skip_end; i + 1 < fl.end; i++)
            if (data[static_cast<size_t>(i)] == '@' && data[static_cast<size_t>(i + 1)] == ':') {
                report(true, line_of(i),
                       who + ": the \"@:\" in its " + FIELD_NAMES[field_at(fl, i)] +
                           ", after that ';', starts a record of its own: every later"
                           " question moves by one");
                break;
            }
    }
    for (int i = 0; i < 6; i++) {
        const FieldScan& s = *fl.scan[i];
        if (i >= 3 && s.line_breaks > 0)
            report(true, line_of(fl.start[i] + s.length),
                   who + ": a line break inside " + FIELD_NAMES[i] +
                       " (it goes to the screen as it stands)");
        if ((i == 1 || i == 2) && s.line_breaks > 0)
            report(false, line, who + ": its " + FIELD_NAMES[i] + " runs over a line break");
        if (i >= 3 && s.dropped > 0)
            report(false, line,
                   who + ": " + FIELD_NAMES[i] + " is " + std::to_string(s.length) +
                       " bytes; the game keeps the first 79");
        if ((i == 1 || i == 2) && s.dropped > 0)
            report(false, line,
                   who + ": its " + FIELD_NAMES[i] + " has " + std::to_string(s.digits) +
                       " digits; the game reads the first 19");
        if (i == 5 && s.length > 0) {
            std::string_view text(data.data() + fl.start[i], static_cast<size_t>(s.length));
            if (text.find(',') != std::string_view::npos)
                report(false, line,
                       who + ": a ',' in choice 3 is dropped (\"1,000\" shows as 1000)");
        }
        std::string_view bytes(data.data() + fl.start[i], static_cast<size_t>(s.length));
        if (bytes.find('\x1B') != std::string_view::npos)
            report(false, line,
                   who + ": an ESC byte in its " + FIELD_NAMES[i] +
                       " reaches the console as an escape sequence");
    }
    if (r.correct_choice < 1 || r.correct_choice > 3)
        report(true, line,
               who + ": correct choice " + std::to_string(r.correct_choice) +
                   " is not 1, 2 or 3: no answer can be right");
}

int check(pc::FILE* f) {
    Mark start = mark(f);
    for (int c; (c = pc::fgetc(f)) != -1;) data += static_cast<char>(c);
    mark_trail_bytes();
    go_back(f, start);
    scan_observer = count_offset;

    if (!find_marker(f, 'A')) {
        report(true, 0, "no \"A:\" header: the game refuses the file");
        return 0;
    }
    int header_line = line_of(offset - 2);
    int64_t header_at = offset - 2;
    if (trail_byte[static_cast<size_t>(header_at)])
        report(false, header_line,
               "the \"A:\" header is the second byte of a double-byte character");
    else if (header_at > 0 && data[static_cast<size_t>(header_at - 1)] != '\n')
        report(false, header_line,
               "the first \"A:\" stands in the middle of a line; the game takes it as the header");
    FieldScan hs{};
    int count = read_number_field(f, &hs);
    if (hs.terminator == -1)
        report(true, header_line, "the question count has no ',' or ';' after it");
    else if (hs.line_breaks > 0)
        report(false, header_line,
               "the question count runs on to line " + std::to_string(line_of(offset)) +
                   ": is its ',' missing?");
    if (hs.dropped > 0) report(false, header_line, "the question count has more than 19 digits");
    if (count < 1) {
        report(true, header_line,
               "question count " + std::to_string(count) +
                   " is below 1: the game refuses the file");
        return 0;
    }
    int used = count;
    if (count > MAX_QUESTIONS) {
        report(false, header_line,
               "question count " + std::to_string(count) + " is above 200; the game uses 200");
        used = MAX_QUESTIONS;
    }

    // Records as the game finds them: from the first byte, "@:" to the next ';'.
    go_back(f, start);
    int n = 0;
    int extra = 0;
    int extra_line = 0;
    Mark last = mark(f);
    for (;;) {
        Mark before = mark(f);
        last = before;
        if (!skip_record(f)) break;
        int64_t skip_end = offset;
        go_back(f, before);
        find_marker(f, '@');
        int64_t text_start = offset;
        if (n >= used) {
            // Never asked; looked at only to say so.
            if (extra++ == 0) extra_line = line_of(text_start);
        } else {
            check_marker(n, text_start);
            RecordScan r{};
            read_record(f, &r);
            check_record(n, lay_out(text_start, r), r, skip_end);
        }
        go_back(f, before);
        skip_record(f);
        n++;
    }
    // A record cut short at the end: the skip does not count it.
    {
        go_back(f, last);
        if (find_marker(f, '@') && n < used) {
            int64_t text_start = offset;
            RecordScan r{};
            read_record(f, &r);
            check_record(n, lay_out(text_start, r), r, offset);
        }
    }
    int complete = n < used ? n : used;
    if (complete == 0)
        report(true, header_line, "no complete question record: the game refuses the file");
    else if (complete < used)
        report(true, header_line,
               "the header counts " + std::to_string(count) + " questions but only " +
                   std::to_string(complete) + " complete records follow; the game asks " +
                   std::to_string(complete));
    if (extra > 0)
        report(false, extra_line,
               std::to_string(extra) + " record(s) after the first " + std::to_string(used) +
                   " are never asked");
    return complete;
}

struct Quiet : pc98::HostLink {
    void error_output(std::string_view) override {} // we name those lines ourselves
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(HELP, stdout);
        return 0;
    }
    if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != 0)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    file_name = argv[1];
    // Found as the game finds it, whatever the case of its name.
    std::ifstream in(pc98::dos_host_path(file_name), std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zoq-check: cannot read %s\n", file_name.c_str());
        return 2;
    }
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    check_encoding(raw);

    pc98::Machine machine;
    Quiet quiet;
    machine.host = &quiet;
    pc98::set_current_machine(&machine);
    pc::FILE* f = pc::fopen(file_name.c_str(), "r");
    if (!f) {
        std::fprintf(stderr, "zoq-check: the game cannot open %s\n", file_name.c_str());
        return 2;
    }
    int questions = check(f);
    pc::fclose(f);
    pc98::set_current_machine(nullptr);

    print_findings();
    std::printf("%s: %d question(s), %d error(s), %d warning(s)\n", file_name.c_str(), questions,
                errors, warnings);
    return errors > 0 ? 1 : 0;
}
