/*
 * Checks a question file in two passes and turns what it finds into a sorted, printable report.
 * The first pass judges the raw bytes for their encoding. The second opens the file on an emulated
 * machine, copies what the stream delivers into data, then goes back and walks the records with
 * the skip and read functions the game's format rests on, so that places where the two disagree
 * come to light. The findings go through report(), which counts them by kind and keeps a few of
 * each. The passes share file-level state that check_questions sets up and clears, so two checks
 * must not overlap.
 */
#include "check/question_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>

#include "host/io/message_cap.h"
#include "host/io/text_escape.h"
#include "host/words/words.h"
#include "layout/screen_layout.h"
#include "pc98/console.h"
#include "pc98/machine.h"
#include "pc98/sjis.h"
#include "questions.h"

namespace check {

namespace {

using host::tr;
using host::trf;
using host::words_id;

// Points at the local result of check_questions while a check runs and is null otherwise. report()
// uses it without a test, so nothing may report outside a check.
CheckResult* result = nullptr;

// The bytes the game's stream delivers, and where each line starts.
std::string data;
std::vector<bool> trail_byte; // second byte of a double-byte character

// How far into data the scans have read: the stream counts the bytes it
// hands out, and going back to a mark takes the count back with it.
pc::FILE* stream = nullptr;
// With a stream count of 3000 at the start the base is -3000, so offset() begins at 0 and equals
// an index into data.
int64_t count_base = 0; // offset() less the stream's count
int64_t offset() {
    return count_base + static_cast<int64_t>(stream->stream_bytes);
}

// Line numbers in constant time a lookup: the line at every 4 KiB step,
// then a count of the rest.
constexpr size_t LINE_STEP = 4096;
// Entry k holds the line number of byte k * LINE_STEP.
std::vector<int> line_at_step;

// Must run after data is filled and before the first line_of. The step entry is stored before the
// byte itself is counted, so a line break that sits on a step still belongs to the line it ends.
void index_lines() {
    line_at_step.clear();
    int line = 1;
    for (size_t i = 0; i < data.size(); i++) {
        if (i % LINE_STEP == 0) line_at_step.push_back(line);
        if (data[i] == '\n') line++;
    }
}

int line_of(int64_t at) {
    if (at <= 0 || data.empty()) return 1;
    const size_t end = std::min(static_cast<size_t>(at), data.size());
    // The -1 keeps the index in range when end falls on a step: 4096 bytes of data have one entry,
    // and end = 4096 must use entry 0 and count the whole step, not look for entry 1.
    const size_t step = (end - 1) / LINE_STEP;
    const size_t from = step * LINE_STEP;
    return line_at_step[step] +
           static_cast<int>(std::count(data.begin() + static_cast<long>(from),
                                       data.begin() + static_cast<long>(end), '\n'));
}

// Errors and warnings are never of one kind.
std::string kind_of(bool error, const std::string& text) {
    return (error ? "e" : "w") + host::message_kind(text);
}

// Only the first findings of each kind are kept (by line, then by order
// made); the others are counted.
struct Kind {
    int count = 0;
    std::vector<Finding> kept;
};
std::map<std::string, Kind> kinds;
int64_t made = 0;

void report(bool error, int line, const std::string& text) {
    (error ? result->errors : result->warnings)++;
    Kind& k = kinds[kind_of(error, text)];
    k.count++;
    Finding f{line, error, text, made++};
    if (static_cast<int>(k.kept.size()) < host::SHOWN_PER_KIND) {
        k.kept.push_back(f);
        return;
    }
    auto last =
        std::max_element(k.kept.begin(), k.kept.end(), [](const Finding& a, const Finding& b) {
            return a.line != b.line ? a.line < b.line : a.order < b.order;
        });
    if (line < last->line) *last = f;
}

// Where the stream stands, for the machine and for our byte count.
struct Mark {
    pc::fpos_t pos;
    int64_t at;
};
// Takes the stream position and our offset at the same moment. Both are needed, because go_back
// restores the one and works out the base for the other.
Mark mark(pc::FILE* f) {
    Mark m{};
    pc::fgetpos(f, &m.pos);
    m.at = offset();
    return m;
}
void go_back(pc::FILE* f, const Mark& m) {
    pc::fsetpos(f, &m.pos);
    // Set after the seek, so that offset() gives m.at again whatever the stream's count now is.
    count_base = m.at - static_cast<int64_t>(f->stream_bytes);
}

std::string hex_byte(uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02Xh", b);
    return buf;
}

// The first run of other letters than ASCII as Shift-JIS reads it, a few
// characters long: enough to tell which of two readings the author meant.
std::string sjis_sample(std::string_view raw) {
    constexpr int SAMPLE_CHARACTERS = 12;
    // Skips the leading ASCII, which reads the same in both encodings and would not help to tell
    // them apart.
    size_t from = 0;
    while (from < raw.size() && static_cast<uint8_t>(raw[from]) < 0x80) from++;
    size_t to = from;
    for (int n = 0; n < SAMPLE_CHARACTERS && to < raw.size(); n++) {
        const auto b = static_cast<uint8_t>(raw[to]);
        if (b < 0x80) break;
        // A lead byte at the very end counts as one byte, so `to` cannot pass the end of raw.
        to += pc98::sjis_is_lead(b) && to + 1 < raw.size() ? 2 : 1;
    }
    return pc98::sjis_to_utf8(raw.substr(from, to - from));
}

// The file as written: its encoding, before the machine converts it.
void check_encoding(const std::string& raw) {
    size_t end = raw.find('\x1A');
    // Further 1Ah bytes and line breaks after the first 1Ah are ordinary padding and pass without
    // a warning. Anything else there is text that gets lost.
    if (end != std::string::npos && raw.find_first_not_of("\x1A\r\n", end) != std::string::npos)
        report(false,
               1 + static_cast<int>(
                       std::count(raw.begin(), raw.begin() + static_cast<long>(end), '\n')),
               std::string(tr("a 1Ah byte ends the data here; the text after it is never read")));
    bool ascii = true;
    for (unsigned char c : raw)
        if (c >= 0x80) ascii = false;
    // Pure ASCII leaves `reading` empty, and format_report then prints no "read as" note.
    if (ascii) return;

    // Filled in by text_is_utf8. If that returns false and this is not 0, the bytes were valid
    // UTF-8 but held this character, which has no Shift-JIS form; the Shift-JIS branch below warns
    // of it.
    char32_t unlikely = 0;
    if (pc98::text_is_utf8(raw, &unlikely)) {
        const bool bom = raw.starts_with("\xEF\xBB\xBF");
        result->reading = bom ? tr("UTF-8 (byte-order mark)") : "UTF-8";
        if (pc98::sjis_valid(raw)) {
            const std::string other = sjis_sample(raw);
            report(false, 0,
                   trf("read as UTF-8, though it is also valid Shift-JIS: as Shift-JIS it would "
                       "hold \"%s\"; if that is what it means, save it as UTF-8",
                       {other}));
        }
        // Read as UTF-8 and converted: name what has no Shift-JIS form.
        std::string_view text(raw);
        size_t i = 0;
        int line = 1;
        // Gathers the characters of one line that cannot be converted, each in quotes, so a line
        // with several of them makes one finding and not one for each.
        std::string missing;
        int missing_line = 0;
        while (i < text.size()) {
            char32_t ch = pc98::next_utf8(text, i);
            if (ch == U'\n') {
                if (!missing.empty())
                    report(true, missing_line,
                           trf("no Shift-JIS form for %s (the game shows 〓)", {missing}));
                missing.clear();
                line++;
                continue;
            }
            // FEFFh is the byte-order mark, not text, so its lack of a Shift-JIS form is no error.
            if (ch >= 0x80 && ch != 0xFEFF && pc98::unicode_to_sjis(ch) == 0) {
                std::string one;
                pc98::append_utf8(one, ch);
                missing += (missing.empty() ? "\"" : " \"") + one + "\"";
                missing_line = line;
            }
        }
        // The last line may end without a line break, so what it gathered is reported here.
        if (!missing.empty())
            report(true, missing_line,
                   trf("no Shift-JIS form for %s (the game shows 〓)", {missing}));
        return;
    }

    result->reading = "Shift-JIS";
    if (unlikely != 0) {
        std::string one;
        pc98::append_utf8(one, unlikely);
        report(false, 0,
               trf("read as Shift-JIS, though it is also valid UTF-8: as UTF-8 it would hold "
                   "\"%s\", which has no Shift-JIS form; start it with a byte-order mark to have "
                   "it read as UTF-8",
                   {one}));
    }

    // Shift-JIS, as the machine reads it: pairs of lead and trail bytes.
    int line = 1;
    // Allows one finding a line. After one bad byte the pairing is often off, and the rest of the
    // line would add little but noise.
    bool reported_line = false;
    // Stops at 1Ah, since the data ends there and bytes after it do not reach the game.
    for (size_t i = 0; i < raw.size() && raw[i] != '\x1A'; i++) {
        uint8_t b = static_cast<uint8_t>(raw[i]);
        if (b == '\n') {
            line++;
            reported_line = false;
            continue;
        }
        // ASCII and the half-width katakana A1h to DFh are whole characters of one byte.
        if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;
        if (pc98::sjis_is_lead(b) && i + 1 < raw.size() &&
            pc98::sjis_is_trail(static_cast<uint8_t>(raw[i + 1]))) {
            uint16_t code = static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(raw[i + 1]));
            if (pc98::sjis_to_unicode(code) == 0 && !reported_line) {
                report(true, line,
                       trf("bytes %s %s are no Shift-JIS character",
                           {hex_byte(b), hex_byte(static_cast<uint8_t>(raw[i + 1]))}));
                reported_line = true;
            }
            // Steps over the trail byte, which must not be judged as a character of its own.
            i++;
            continue;
        }
        // Only the bad byte is passed over, so the next byte gets its own reading. A line break
        // after a stray lead byte is still counted this way.
        if (!reported_line) {
            report(true, line, trf("byte %s is neither valid Shift-JIS nor UTF-8", {hex_byte(b)}));
            reported_line = true;
        }
    }
}

// Pairs the bytes from the left, as their meaning depends on what came before. A trail byte can
// have the value of '@' or 'A', and the marker checks use this table to tell such a byte from a
// real letter. Skipping the trail keeps it from being taken for the lead of another pair.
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

// In the order the fields stand in a record, which lay_out follows too. check_record relies on the
// indexes: 0 is the text, 1 and 2 are the numbers, 3 to 5 the choices. The names are translated
// with tr() where they are used.
const std::string_view FIELD_NAMES[6] = {
    words_id("question text"), words_id("correct-choice number"),
    words_id("second number"), words_id("choice 1"),
    words_id("choice 2"),      words_id("choice 3")};

// Where each field of a record lies: [start, start + length), terminator after.
struct Fields {
    int64_t start[6];
    // These point into the RecordScan given to lay_out, which must outlive this struct.
    const FieldScan* scan[6];
    int64_t end; // after choice 3's ';'
};

// Works out the positions by adding up the scanned lengths, since the scan holds no offsets. For
// "Q,1,0,a,b,c;" with its text at 10, the starts are 10, 12, 14, 16, 18 and 20, and the end is 22.
// A field cut off by the end of the data has no terminator byte to add.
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
    // The fields follow each other without gaps, so the first one whose terminator lies at or
    // after `at` holds it. What passes the first five belongs to choice 3.
    for (int i = 0; i < 5; i++)
        if (at <= f.start[i] + f.scan[i]->length) return i;
    return 5;
}

std::string where(const Fields& f, int64_t at, char byte) {
    int i = field_at(f, at);
    std::string b = std::string("'") + byte + "'";
    // A byte right after the field's last one is its terminator, so the text says "ending" and not
    // "in".
    if (at == f.start[i] + f.scan[i]->length)
        return trf("the %s ending its %s", {b, tr(FIELD_NAMES[i])});
    return trf("the %s in its %s", {b, tr(FIELD_NAMES[i])});
}

// Takes the index from 0 and names the record from 1.
std::string record_name(int n) {
    return trf("record %s", {std::to_string(n + 1)});
}

// Shift-JIS bytes of the data, quoted as the author reads them.
std::string quoted(std::string_view sjis) {
    return "\"" + pc98::sjis_to_utf8(sjis) + "\"";
}

// A view of the field as written, without its terminator and with the bytes the game drops. It
// stays good only while data is unchanged.
std::string_view field_bytes(const Fields& f, int i) {
    return {data.data() + f.start[i], static_cast<size_t>(f.scan[i]->length)};
}

// The full-width digits ０ to ９ are the Shift-JIS codes 824Fh to 8258h.
bool is_wide_digit(std::string_view s, size_t i) {
    return i + 1 < s.size() && static_cast<uint8_t>(s[i]) == 0x82 &&
           static_cast<uint8_t>(s[i + 1]) >= 0x4F && static_cast<uint8_t>(s[i + 1]) <= 0x58;
}

// A number field that holds more than digits, signs, spaces and full-width
// digits: text meant for another field reached it.
bool holds_text(std::string_view field) {
    for (size_t i = 0; i < field.size(); i++) {
        if (is_wide_digit(field, i)) {
            // The second byte of a full-width digit may be a letter such as 'O' (4Fh), which would
            // otherwise count as text.
            i++;
            continue;
        }
        if (std::string_view("0123456789+- \t\r\n").find(field[i]) == std::string_view::npos)
            return true;
    }
    return false;
}

// The ',' bytes of choice 3 that separate fields rather than the thousands
// of a number ("1,000"): each is a field more than the six the game reads.
int extra_fields(std::string_view choice3) {
    // For "10,11,x" the first ',' stands between digits and is not counted, while the second is,
    // so the result is 1. A ',' at either end of the field counts as well.
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    int n = 0;
    for (size_t i = 0; i < choice3.size(); i++)
        if (choice3[i] == ',' &&
            !(i > 0 && digit(choice3[i - 1]) && i + 1 < choice3.size() && digit(choice3[i + 1])))
            n++;
    return n;
}

// How a text prints from `column` on: its width in cells up to a line
// break, and the byte where the console itself (pc98/console.cpp) goes on
// to the next row with it (npos when it fits).
struct RowFit {
    int cells = 0;
    size_t wraps_at = std::string_view::npos;
};
// Feeds the text to a real console and watches its row, so the wrapping rules need no second copy
// here. The text stops at its first line break, so a change of row is not due to one.
RowFit fit_from(std::string_view sjis, int column) {
    RowFit fit;
    pc98::Console console;
    // Columns are counted from 1 in the layout and from 0 in the console.
    console.col = column - 1;
    for (size_t i = 0; i < sjis.size() && sjis[i] != '\n';) {
        const auto b = static_cast<uint8_t>(sjis[i]);
        // Control characters take no cell, but they are still written to the console, which may
        // act on them.
        int width = b < 0x20 || b == 0x7F ? 0 : 1;
        size_t bytes = 1;
        if (pc98::sjis_is_lead(b) && i + 1 < sjis.size() &&
            pc98::sjis_is_trail(static_cast<uint8_t>(sjis[i + 1]))) {
            width = 2;
            bytes = 2;
        }
        for (size_t k = 0; k < bytes; ++k)
            pc98::console_write(console, static_cast<uint8_t>(sjis[i + k]));
        // Tested after the whole character is written, so wraps_at is the first byte of a
        // character and a double-byte one is not cut in two. The width goes on adding up after
        // that, to give the full length of the line.
        if (fit.wraps_at == std::string_view::npos && console.row > 0) fit.wraps_at = i;
        fit.cells += width;
        i += bytes;
    }
    return fit;
}

// Says so when `text` does not fit its row from `column`: `what` and where
// the rest goes are the finding's own words.
void check_fit(int line, const std::string& what, std::string_view text, int column,
               const std::string& goes_to) {
    const RowFit fit = fit_from(text, column);
    if (fit.wraps_at == std::string_view::npos) return;
    // With no further line break the length comes out very large, and substr cuts it to the end of
    // the text.
    const std::string_view rest =
        text.substr(fit.wraps_at, text.find('\n', fit.wraps_at) - fit.wraps_at);
    report(false, line,
           trf("%s is %s cells wide and %s fit from column %s: from %s on it wraps at column %s "
               "to column 1 of %s",
               {what, std::to_string(fit.cells), std::to_string(layout::cells_from(column)),
                std::to_string(column), quoted(rest), std::to_string(layout::SCREEN_COLUMNS),
                goes_to}));
}

// The marker just read ends at `after`: "@:" or a double-byte character + ':'.
void check_marker(int n, int64_t after) {
    int64_t at = after - 2; // the '@'
    int line = line_of(at);
    // The marker search works on bytes, so ァ (83h 40h) followed by ':' looks like "@:". That is an
    // error in its own right, and where it stands in the line no longer matters.
    if (at >= 0 && trail_byte[static_cast<size_t>(at)]) {
        std::string ch = pc98::sjis_to_utf8(data.substr(static_cast<size_t>(at - 1), 2));
        report(true, line,
               trf("\"%s:\" reads as a record marker \"@:\" (its second byte is '@'); %s starts "
                   "here",
                   {ch, record_name(n)}));
        return;
    }
    // A record normally starts its line; anywhere else it is likely a comment.
    int64_t i = at - 1;
    // Blanks before the marker are allowed. The walk ends at -1 for a marker on the first line,
    // which is a proper start too.
    while (i >= 0 && (data[static_cast<size_t>(i)] == ' ' || data[static_cast<size_t>(i)] == '\t'))
        i--;
    if (i >= 0 && data[static_cast<size_t>(i)] != '\n')
        report(true, line, trf("\"@:\" in the middle of a line starts %s", {record_name(n)}));
}

// Compares two readings of one record: fl and r come from reading its six fields, and skip_end is
// where skipping it stopped. Findings are placed on the line where the question text starts,
// unless the exact byte is known.
void check_record(int n, const Fields& fl, const RecordScan& r, int64_t skip_end) {
    int line = line_of(fl.start[0]);
    std::string who = record_name(n);
    if (!r.complete) {
        // Names the first field without a terminator, the one the data broke off in. The later
        // checks need six whole fields, so they are left out.
        for (int i = 0; i < 6; i++)
            if (fl.scan[i]->terminator == -1) {
                report(true, line,
                       trf("%s: the data ends inside its %s (no closing %s)",
                           {who, tr(FIELD_NAMES[i]), i == 5 ? "';'" : "','"}));
                break;
            }
        return;
    }
    // The skip stops at the first ';': one before choice 3's end moves the boundary.
    if (skip_end < fl.end) {
        int64_t semi = skip_end - 1;
        report(false, line_of(semi),
               trf("%s: %s ends the record early when earlier questions are skipped",
                   {who, where(fl, semi, ';')}));
        // Whatever "@:" lies between that ';' and the real end starts a record.
        for (int64_t i = skip_end; i + 1 < fl.end; i++)
            if (data[static_cast<size_t>(i)] == '@' && data[static_cast<size_t>(i + 1)] == ':') {
                report(true, line_of(i),
                       trf("%s: the \"@:\" in its %s, after that ';', starts a record of its "
                           "own: every later question moves by one",
                           {who, tr(FIELD_NAMES[field_at(fl, i)])}));
                break;
            }
    }
    // A ',' inside a text moves every field after it: text in a number
    // field, or more fields than six. Say what the game will read instead.
    std::string shift;
    // With "Tokyo, Japan,1,0,a,b,c;" the text is "Tokyo" and " Japan" lands in the correct-choice
    // field, which shows the shift. The choices then begin at "0". The first sign found is the one
    // reported.
    for (int i = 1; i <= 2 && shift.empty(); i++)
        if (holds_text(field_bytes(fl, i)))
            shift = trf("its %s holds text (%s)", {tr(FIELD_NAMES[i]), quoted(field_bytes(fl, i))});
    if (shift.empty() && extra_fields(field_bytes(fl, 5)) > 0)
        shift = trf("it has %s fields where the game reads 6",
                    {std::to_string(6 + extra_fields(field_bytes(fl, 5)))});
    // A shift also upsets the correct choice and the commas of choice 3, so the checks for those
    // two are held back below; they would only repeat the same mistake.
    const bool shifted = !shift.empty();
    if (shifted)
        report(true, line,
               trf("%s is shifted: %s; the game reads the question %s, the choices %s, %s and %s, "
                   "and correct choice %s; write a ',' inside a text as \"，\" or reword it",
                   {who, shift, quoted(field_bytes(fl, 0)), quoted(r.choices[0]),
                    quoted(r.choices[1]), quoted(r.choices[2]), std::to_string(r.correct_choice)}));
    check_fit(line, trf("%s: the question text", {who}), field_bytes(fl, 0),
              layout::QUESTION_COLUMN, trf("row %s", {std::to_string(layout::QUESTION_ROW + 1)}));
    // Measures the choices as r holds them, after the dropping of bytes, because that is what gets
    // printed. The question text above is measured as written.
    for (int c = 0; c < 3; c++)
        check_fit(line, who + ": " + std::string(tr(FIELD_NAMES[3 + c])), r.choices[c],
                  layout::CHOICE_COLUMN,
                  std::string(tr("the row below, into the left player's panel")));
    for (int i = 0; i < 6; i++) {
        const FieldScan& s = *fl.scan[i];
        // Placed where the choice ends, which is past the break; the number fields report on the
        // record's own line.
        if (i >= 3 && s.line_breaks > 0)
            report(true, line_of(fl.start[i] + s.length),
                   trf("%s: a line break inside %s (it goes to the screen as it stands)",
                       {who, tr(FIELD_NAMES[i])}));
        if ((i == 1 || i == 2) && s.line_breaks > 0)
            report(false, line,
                   trf("%s: its %s runs over a line break", {who, tr(FIELD_NAMES[i])}));
        if (i >= 3 && s.dropped > 0)
            report(false, line,
                   trf("%s: %s is %s bytes; the game keeps the first 79",
                       {who, tr(FIELD_NAMES[i]), std::to_string(s.length)}));
        if ((i == 1 || i == 2) && s.dropped > 0)
            report(false, line,
                   trf("%s: its %s has %s digits; the game reads the first 19",
                       {who, tr(FIELD_NAMES[i]), std::to_string(s.digits)}));
        if (i == 5 && !shifted && field_bytes(fl, 5).find(',') != std::string_view::npos)
            report(false, line,
                   trf("%s: a ',' in choice 3 is dropped (%s shows as %s)",
                       {who, quoted(field_bytes(fl, 5)), quoted(r.choices[2])}));
        // A full-width digit is an error in the correct-choice number, as it changes the answer,
        // and a warning in the second number. One finding a field is enough.
        if (i == 1 || i == 2) {
            const std::string_view number = field_bytes(fl, i);
            for (size_t b = 0; b < number.size(); b++)
                if (is_wide_digit(number, b)) {
                    // For 82h 51h this gives '0' + 51h - 4Fh, which is "2", the digit to write
                    // instead.
                    const char digit[] = {
                        static_cast<char>('0' + static_cast<uint8_t>(number[b + 1]) - 0x4F), 0};
                    report(i == 1, line,
                           trf("%s: the full-width %s in its %s is not read as a digit (write %s)",
                               {who, quoted(number.substr(b, 2)), tr(FIELD_NAMES[i]), digit}));
                    break;
                }
        }
        if (field_bytes(fl, i).find('\x1B') != std::string_view::npos)
            report(false, line,
                   trf("%s: an ESC byte in its %s reaches the console as an escape sequence",
                       {who, tr(FIELD_NAMES[i])}));
    }
    if (!shifted && (r.correct_choice < 1 || r.correct_choice > 3))
        report(true, line,
               trf("%s: correct choice %s is not 1, 2 or 3: no answer can be right",
                   {who, std::to_string(r.correct_choice)}));
}

// Reads the stream twice, first whole into data so that positions can be looked up, then again
// with the game's readers. Returns how many complete questions can be asked, at most
// MAX_QUESTIONS, or 0 when the header is missing or its count is below 1.
int check(pc::FILE* f) {
    stream = f;
    count_base = -static_cast<int64_t>(f->stream_bytes);
    Mark start = mark(f);
    // Taken from the stream and not from the raw file, because the machine converts the text;
    // offsets and data would not match otherwise.
    for (int c; (c = pc::fgetc(f)) != -1;) data += static_cast<char>(c);
    index_lines();
    mark_trail_bytes();
    go_back(f, start);

    if (!find_marker(f, 'A')) {
        report(true, 0, std::string(tr("no \"A:\" header: the game refuses the file")));
        return 0;
    }
    // find_marker stops just after the ':', so the 'A' is two bytes back.
    int header_line = line_of(offset() - 2);
    int64_t header_at = offset() - 2;
    if (trail_byte[static_cast<size_t>(header_at)])
        report(false, header_line,
               std::string(tr("the \"A:\" header is the second byte of a double-byte character")));
    else if (header_at > 0 && data[static_cast<size_t>(header_at - 1)] != '\n')
        report(false, header_line,
               std::string(tr("the first \"A:\" stands in the middle of a line; the game takes it "
                              "as the header")));
    FieldScan hs{};
    int count = read_number_field(f, &hs);
    if (hs.terminator == -1)
        report(true, header_line, std::string(tr("the question count has no ',' or ';' after it")));
    else if (hs.line_breaks > 0)
        report(false, header_line,
               trf("the question count runs on to line %s: is its ',' missing?",
                   {std::to_string(line_of(offset()))}));
    if (hs.dropped > 0)
        report(false, header_line, std::string(tr("the question count has more than 19 digits")));
    // The records are not looked at in this case, since the game refuses the file whatever they
    // hold.
    if (count < 1) {
        report(true, header_line,
               trf("question count %s is below 1: the game refuses the file",
                   {std::to_string(count)}));
        return 0;
    }
    int used = count;
    if (count > MAX_QUESTIONS) {
        report(false, header_line,
               trf("question count %s is above 200; the game uses 200", {std::to_string(count)}));
        used = MAX_QUESTIONS;
    }

    // Records as the game finds them: from the first byte, "@:" to the next ';'.
    go_back(f, start);
    int n = 0;
    int extra = 0;
    int extra_line = 0;
    Mark last = mark(f);
    for (;;) {
        // Each round skips the record to learn where the skip ends, goes back and reads its
        // fields, then goes back and skips once more. The next round must start where the skip
        // ended, not the reading, as those differ when a ';' stands inside a field.
        Mark before = mark(f);
        last = before;
        // Fails when no complete record is left. `last` then marks the place from which the
        // cut-off record is looked for after the loop.
        if (!skip_record(f)) break;
        int64_t skip_end = offset();
        go_back(f, before);
        find_marker(f, '@');
        int64_t text_start = offset();
        // Records past the used count are still counted, for the closing warning, but their
        // contents are not checked.
        if (n >= used) {
            // Never asked; looked at only to say so.
            if (extra++ == 0) extra_line = line_of(text_start);
        } else {
            check_marker(n, text_start);
            RecordScan r{};
            read_record(f, &r);
            check_record(n, lay_out(text_start, r), r, skip_end);
            CheckedRecord rec{r.correct_choice, r.complete != 0, {}};
            for (int c = 0; c < 3; c++) rec.choices[c] = r.choices[c];
            result->records.push_back(rec);
        }
        go_back(f, before);
        skip_record(f);
        n++;
    }
    // A record cut short at the end: the skip does not count it.
    {
        go_back(f, last);
        // A marker with no full record after it means the data ended inside this record. No skip
        // ended here, so the offset after the reading is passed as skip_end.
        if (find_marker(f, '@') && n < used) {
            int64_t text_start = offset();
            RecordScan r{};
            read_record(f, &r);
            check_record(n, lay_out(text_start, r), r, offset());
        }
    }
    // n also counts the records past the limit, so it is cut to `used`.
    int complete = n < used ? n : used;
    if (complete == 0)
        report(true, header_line,
               std::string(tr("no complete question record: the game refuses the file")));
    else if (complete < used)
        report(true, header_line,
               trf("the header counts %s questions but only %s complete records follow; the "
                   "game asks %s",
                   {std::to_string(count), std::to_string(complete), std::to_string(complete)}));
    if (extra > 0)
        report(false, extra_line,
               trf("%s record(s) after the first %s are never asked",
                   {std::to_string(extra), std::to_string(used)}));
    return complete;
}

// Swallows what the machine writes to its error output while the file is opened.
struct Quiet : pc98::HostLink {
    void error_output(std::string_view) override {} // we name those lines ourselves
};

} // namespace

// Clears what an earlier check left before anything can report. check_encoding comes first because
// it needs the bytes as written, while the machine gets its own copy to convert. If the file does
// not open, the encoding findings are still returned.
CheckResult check_questions(const std::string& name, const std::string& raw) {
    CheckResult out;
    result = &out;
    data.clear();
    trail_byte.clear();
    kinds.clear();
    made = 0;
    check_encoding(raw);

    pc98::MachineConfig config;
    config.files = {{name, raw}};
    pc98::Machine machine(config);
    Quiet quiet;
    machine.host = &quiet;
    pc98::PoweredOn on(machine);
    if (pc::FILE* f = pc::fopen(name.c_str(), "r")) {
        out.questions = check(f);
        pc::fclose(f);
    }
    stream = nullptr;
    // The map goes by the wording of a kind, so its entries come out in no useful order; the sorts
    // below put them by line, with the order made settling ties.
    for (auto& [words, k] : kinds) {
        out.findings.insert(out.findings.end(), k.kept.begin(), k.kept.end());
        if (k.count > static_cast<int>(k.kept.size()))
            out.unshown.push_back({k.kept.front().error, k.count - static_cast<int>(k.kept.size()),
                                   k.kept.front().line});
    }
    std::sort(out.findings.begin(), out.findings.end(), [](const Finding& a, const Finding& b) {
        return a.line != b.line ? a.line < b.line : a.order < b.order;
    });
    std::sort(out.unshown.begin(), out.unshown.end(),
              [](const Unshown& a, const Unshown& b) { return a.first_line < b.first_line; });
    kinds.clear();
    // Can only shorten the list, so there is no record beyond the questions that count.
    out.records.resize(std::min(out.records.size(), static_cast<size_t>(out.questions)));
    // `out` is local, and a pointer kept past the return could be left dangling.
    result = nullptr;
    return out;
}

std::string format_report(const std::string& name, const CheckResult& r) {
    const std::string file = host::escape_text(name);
    std::string out;
    // The name and the findings are escaped, since both can carry bytes from outside that would
    // upset a terminal or break a line.
    if (!r.reading.empty())
        out += file + ": " + std::string(tr("note")) + ": " + trf("read as %s", {r.reading}) + "\n";
    for (const Finding& f : r.findings) {
        const std::string_view level = tr(f.error ? "error" : "warning");
        std::string where = f.line > 0 ? file + ":" + std::to_string(f.line) : file;
        out += where + ": " + std::string(level) + ": " + host::escape_text(f.text) + "\n";
    }
    for (const Unshown& u : r.unshown)
        out += host::unshown_line(
            file, u.count, u.error ? words_id("error(s)") : words_id("warning(s)"), u.first_line);
    // These totals include the findings that were counted but not kept, so they can be higher than
    // the number of lines above.
    out +=
        file + ": " +
        trf("%s question(s), %s error(s), %s warning(s)",
            {std::to_string(r.questions), std::to_string(r.errors), std::to_string(r.warnings)}) +
        "\n";
    return out;
}

} // namespace check
