#include "import/spreadsheet.h"

#include <algorithm>

#include "host/words/words.h"
#include "pc98/sjis.h"
#include "questions.h"

namespace sheet {

namespace {

using host::tr;
using host::trf;
using host::words_id;
using host::words_text;

constexpr std::string_view BOM = "\xEF\xBB\xBF";
const std::string_view COLUMN[5] = {words_id("question"), words_id("choice 1"),
                                    words_id("choice 2"), words_id("choice 3"),
                                    words_id("correct choice")};

} // namespace

// Findings go through here so that errors stays in step with the list; notes and warnings do not
// count. Row 0 stands for the file as a whole.
void add(Sheet& s, int row, Finding::Level level, std::string text) {
    if (level == Finding::error) s.errors++;
    s.findings.push_back({row, level, std::move(text)});
}

namespace {

// The file's text as UTF-8: spreadsheets write UTF-8 (Excel with a
// byte-order mark), a Japanese Excel's plain "CSV" Shift-JIS.
bool decode(std::string_view bytes, std::string& out, Sheet& s) {
    if (pc98::text_is_utf8(bytes)) {
        if (bytes.starts_with(BOM)) bytes.remove_prefix(BOM.size());
        out = bytes;
        return true;
    }
    if (!pc98::sjis_valid(bytes)) {
        add(s, 0, Finding::error, "neither UTF-8 nor Shift-JIS");
        return false;
    }
    add(s, 0, Finding::note, trf("read as %s", {"Shift-JIS"}));
    out = pc98::sjis_to_utf8(bytes);
    return true;
}

bool has_non_ascii(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; });
}

std::string crlf(std::string_view lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The sort is stable, so findings of one row keep the order in which they were found, and those
// for the whole file (row 0) come first.
void by_row(Sheet& s) {
    std::stable_sort(s.findings.begin(), s.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.row < b.row; });
}

using Row = SheetRow;

// RFC 4180, and what spreadsheets do beyond it: CR LF, LF or CR ends a row,
// a '"' inside an unquoted field is kept, text after a closing quote joins
// the field. False when a quoted field runs to the end of the file.
bool split_rows(std::string_view text, char delimiter, std::vector<Row>& rows, Sheet& s) {
    rows.clear();
    size_t i = 0;
    while (i < text.size()) {
        Row row{static_cast<int>(rows.size()) + 1, {}};
        const int quote_row = row.number;
        for (;;) {
            std::string field;
            bool quoted = false;
            while (i < text.size()) {
                const char c = text[i];
                if (quoted) {
                    i++;
                    if (c != '"') {
                        field += c;
                    } else if (i < text.size() && text[i] == '"') {
                        field += '"';
                        i++;
                    } else {
                        quoted = false;
                    }
                    continue;
                }
                if (c == delimiter || c == '\r' || c == '\n') break;
                if (c == '"' && field.empty())
                    quoted = true;
                else
                    field += c;
                i++;
            }
            if (quoted) {
                add(s, quote_row, Finding::error, std::string(tr("a quoted text is never closed")));
                return false;
            }
            row.fields.push_back(std::move(field));
            if (i < text.size() && text[i] == delimiter) {
                i++;
                continue;
            }
            if (i < text.size() && text[i] == '\r') i++;
            if (i < text.size() && text[i] == '\n') i++;
            break;
        }
        rows.push_back(std::move(row));
    }
    return true;
}

std::string trim_copy(std::string_view field) {
    const size_t from = field.find_first_not_of(' ');
    if (from == std::string_view::npos) return "";
    return std::string(field.substr(from, field.find_last_not_of(' ') - from + 1));
}

bool blank(const Row& row) {
    return std::all_of(row.fields.begin(), row.fields.end(),
                       [](const std::string& f) { return f.empty(); });
}

// 1, 2 or 3, else 0; *full_width when it was written "１" "２" "３", as a
// Japanese sheet often has it.
int correct_number(std::string_view field, bool* full_width) {
    *full_width = false;
    const size_t from = field.find_first_not_of(' ');
    if (from == std::string_view::npos) return 0;
    field = field.substr(from, field.find_last_not_of(' ') - from + 1);
    // U+FF11..U+FF13 in UTF-8.
    if (field.size() == 3 && field[0] == '\xEF' && field[1] == '\xBC' && field[2] >= '\x91' &&
        field[2] <= '\x93') {
        *full_width = true;
        return field[2] - '\x90';
    }
    return field.size() == 1 && field[0] >= '1' && field[0] <= '3' ? field[0] - '0' : 0;
}

std::string quote_char(char32_t ch) {
    std::string s = "'";
    pc98::append_utf8(s, ch);
    return s + "'";
}

// A text as the game will read it as meant. In a field a ',' would end it
// and a ';' end the record for the game's skipping: both become their
// full-width forms. Anywhere a ':' after a byte 40h or 41h (an '@' or 'A',
// or the second byte of "　", "ア", "法" ...) makes a marker: it becomes
// "：". A record is one line: line breaks and tabs become spaces.
std::string make_safe(std::string_view text, bool field, int row, const std::string& where,
                      Sheet& s) {
    struct Change {
        char32_t from, to;
        const char* what;
        const char* why;
        bool fields_only; // the title is no field
        int count = 0;
    };
    Change changes[] = {
        {U',', U'，', "','", words_text("it would end the field"), true},
        {U';', U'；', "';'", words_text("it would end the record"), true},
        {U':', U'：', "':'", words_text("it would make a marker"), false},
        {U'\n', U' ', words_text("line break"), words_text("a record is one line"), false},
        {U'\t', U' ', words_text("tab"), words_text("the screen has no tabs"), false},
    };
    std::string out, missing, controls;
    uint8_t last_byte = 0;
    size_t i = 0;
    while (i < text.size()) {
        char32_t ch = pc98::next_utf8(text, i);
        if (ch == U'\r') {
            if (i < text.size() && text[i] == '\n') i++;
            ch = U'\n';
        }
        for (Change& c : changes)
            if (ch == c.from && (field || !c.fields_only) &&
                (ch != U':' || last_byte == 0x40 || last_byte == 0x41)) {
                c.count++;
                ch = c.to;
                break;
            }
        const uint16_t code = ch < 0x80 ? static_cast<uint16_t>(ch) : pc98::unicode_to_sjis(ch);
        if (ch < 0x20 || ch == 0x7F) {
            if (controls.find(static_cast<char>(ch)) == std::string::npos)
                controls += static_cast<char>(ch);
        } else if (code == 0) {
            const std::string one = quote_char(ch);
            if (missing.find(one) == std::string::npos)
                missing += (missing.empty() ? "" : " ") + one;
        }
        last_byte = static_cast<uint8_t>(code & 0xFF);
        pc98::append_utf8(out, ch);
    }
    for (const Change& c : changes)
        if (c.count > 0)
            add(s, row, Finding::warning,
                trf("%s: %s%s written as %s: %s",
                    {tr(where), c.count > 1 ? std::to_string(c.count) + " x " : "", tr(c.what),
                     quote_char(c.to), tr(c.why)}));
    if (!controls.empty()) {
        std::string list;
        for (char c : controls) list += (list.empty() ? "'" : " '") + std::string(1, c) + "'";
        add(s, row, Finding::error, trf("%s: control character %s", {tr(where), list}));
    }
    if (!missing.empty())
        add(s, row, Finding::error, trf("%s: no Shift-JIS form for %s", {tr(where), missing}));
    return out;
}

} // namespace

namespace {

// The table's rules, for the rows of a CSV or TSV export and of a
// workbook's sheet alike.
void read_rows(std::vector<Row>& rows, bool formula_guard, Sheet& s) {
    if (formula_guard)
        for (Row& row : rows)
            for (std::string& f : row.fields)
                if (f.starts_with('\'')) f.erase(0, 1);

    bool first = true;
    int last = 0; // the row before, blank rows not counted
    for (const Row& row : rows) {
        if (blank(row)) continue;
        // Said where the table goes on after them; those at its end are none of its.
        const int blank_from = last + 1, blanks = row.number - blank_from;
        last = row.number;
        if (blanks == 1)
            add(s, blank_from, Finding::note, std::string(tr("an empty row, skipped")));
        else if (blanks > 1)
            add(s, blank_from, Finding::note,
                trf("%s empty rows, skipped", {std::to_string(blanks)}));
        const bool header = first;
        first = false;
        // Spreadsheets export empty cells to the right of the table too.
        const size_t used = std::max<size_t>(
            5, static_cast<size_t>(std::find_if(row.fields.rbegin(), row.fields.rend(),
                                                [](const std::string& f) { return !f.empty(); })
                                       .base() -
                                   row.fields.begin()));
        if (row.fields.size() < 5 || used > 5) {
            add(s, row.number, Finding::error,
                trf("%s columns; a question has 5: question, choice 1, choice 2, choice 3, "
                    "correct choice",
                    {std::to_string(std::min(row.fields.size(), used))}));
            continue;
        }
        bool full_width = false;
        const int correct = correct_number(row.fields[4], &full_width);
        if (full_width)
            add(s, row.number, Finding::note,
                trf("correct choice: full-width '%s' read as %s",
                    {trim_copy(row.fields[4]), std::to_string(correct)}));
        if (header && correct == 0) {
            add(s, row.number, Finding::note, std::string(tr("taken as the header row")));
            if (!std::equal(COLUMN, COLUMN + 5, row.fields.begin())) {
                s.header.assign(row.fields.begin(), row.fields.begin() + 5);
                s.header_row = row.number;
            }
            continue;
        }
        if (correct == 0) {
            add(s, row.number, Finding::error,
                trf("correct choice '%s': it must be 1, 2 or 3", {row.fields[4]}));
            continue;
        }
        add_question(s, row.number, row.fields[0], {row.fields[1], row.fields[2], row.fields[3]},
                     correct);
    }
    finish(s);
}

} // namespace

bool decode_text(std::string_view bytes, std::string& text, Sheet& s) {
    return decode(bytes, text, s);
}

void add_question(Sheet& s, int row, std::string_view text,
                  const std::array<std::string_view, 3>& choices, int correct) {
    Question q;
    q.correct = correct;
    q.row = row;
    q.text = make_safe(text, true, row, std::string(COLUMN[0]), s);
    for (int c = 0; c < 3; c++) {
        q.choices[c] =
            make_safe(choices[static_cast<size_t>(c)], true, row, std::string(COLUMN[1 + c]), s);
        const size_t size = pc98::utf8_to_sjis(q.choices[c]).size();
        if (size > CHOICE_SIZE - 1)
            add(s, row, Finding::warning,
                trf("%s: %s bytes in Shift-JIS; the game shows the first %s",
                    {tr(COLUMN[1 + c]), std::to_string(size), std::to_string(CHOICE_SIZE - 1)}));
    }
    s.questions.push_back(std::move(q));
}

void finish(Sheet& s) {
    if (s.questions.empty() && s.errors == 0)
        add(s, 0, Finding::error, std::string(tr("no questions")));
    if (s.questions.size() > MAX_QUESTIONS)
        add(s, 0, Finding::warning,
            trf("%s questions; the game asks only the first %s",
                {std::to_string(s.questions.size()), std::to_string(MAX_QUESTIONS)}));
    by_row(s);
}

Sheet read_spreadsheet(std::string_view bytes, char delimiter, bool formula_guard) {
    Sheet s;
    // The compound file of Excel 97-2003, which is no text at all.
    if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        add(s, 0, Finding::error,
            std::string(tr("an Excel 97-2003 file (.xls), which is not read: save it as .xlsx, "
                           ".ods or CSV")));
        return s;
    }
    std::string text;
    if (!decode(bytes, text, s)) return s;
    std::vector<Row> rows;
    if (delimiter == 0) {
        Sheet trial;
        split_rows(text, '\t', rows, trial);
        auto first = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return !blank(r); });
        delimiter = first != rows.end() && first->fields.size() >= 5 ? '\t' : ',';
    }
    if (!split_rows(text, delimiter, rows, s)) return s;
    read_rows(rows, formula_guard, s);
    return s;
}

Sheet read_workbook_sheet(std::string_view bytes, std::string_view choice, bool formula_guard) {
    Sheet s;
    Workbook book;
    std::string why;
    if (!read_workbook(bytes, choice, book, why)) {
        add(s, 0, Finding::error, why);
        return s;
    }
    if (choice.empty() && book.sheets.size() > 1)
        add(s, 0, Finding::note,
            trf("the first of %s sheets read, '%s' (--sheet chooses another)",
                {std::to_string(book.sheets.size()), book.chosen}));
    read_rows(book.rows, formula_guard, s);
    return s;
}

namespace {

// One CSV row of the cells, quoted where needed; no line end.
std::string csv_row(const std::vector<std::string>& cells, char delimiter) {
    std::string out;
    for (size_t f = 0; f < cells.size(); f++) {
        const std::string& t = cells[f];
        if (f > 0) out += delimiter;
        if (t.find_first_of(std::string{delimiter, '"', '\r', '\n'}) == std::string::npos) {
            out += t;
            continue;
        }
        out += '"';
        for (char c : t) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += '"';
    }
    return out;
}

// The sheet's header as the comment line that keeps it, made safe as the
// title is; empty when there is none to keep or it cannot be kept as it
// will be read back (said).
std::string header_line(Sheet& s, std::vector<std::string>& safe) {
    safe.clear();
    if (s.header.size() != 5) return "";
    Sheet trial;
    for (const std::string& cell : s.header)
        safe.push_back(
            make_safe(cell, false, s.header_row, std::string(words_id("header")), trial));
    bool full_width = false;
    if (trial.errors > 0 || correct_number(safe[4], &full_width) != 0) {
        add(s, s.header_row, Finding::warning,
            std::string(tr("header: not kept in the question file: it holds what the file "
                           "cannot")));
        safe.clear();
        return "";
    }
    if (std::equal(COLUMN, COLUMN + 5, safe.begin())) {
        safe.clear();
        return "";
    }
    s.findings.insert(s.findings.end(), trial.findings.begin(), trial.findings.end());
    return std::string(SHEET_HEADER) + csv_row(safe, ',') + "\n";
}

} // namespace

std::string write_question_file(Sheet& s, std::string_view title, bool sjis) {
    const std::string safe_title = make_safe(title, false, 0, std::string(words_id("title")), s);
    std::vector<std::string> safe_header;
    std::string out = safe_title + "\n" + header_line(s, safe_header);
    out += "A:" + std::to_string(s.questions.size()) + ",\n";
    for (const Question& q : s.questions)
        out += "@:" + q.text + "," + std::to_string(q.correct) + ",0," + q.choices[0] + "," +
               q.choices[1] + "," + q.choices[2] + ";\n";
    // In UTF-8 every character has a Shift-JIS form (make_safe refuses any
    // other), and then the game's rule reads the file as UTF-8 whatever it
    // holds: no byte-order mark is needed.
    if (!sjis) {
        by_row(s);
        return out;
    }
    std::string bytes = crlf(pc98::utf8_to_sjis(out));
    // Shift-JIS can be UTF-8 too: half-width katakana in pairs are Cyrillic
    // or Greek letters there ("ﾐｱ" is "б"), and the game reads them so.
    // Other pairs make a letter it has no form for ("ﾈｺ" is "Ⱥ"): it keeps
    // those Shift-JIS, though zoq-check warns. A line beginning with a
    // double-byte character of lead 81h-9Fh can be no UTF-8 at all.
    if (!has_non_ascii(bytes) || !pc98::utf8_valid(bytes)) {
        by_row(s);
        return bytes;
    }
    const bool game_misreads = pc98::text_is_utf8(bytes);
    bytes.insert(bytes.find('\n') + 1, crlf(pc98::utf8_to_sjis(std::string(SJIS_NOTE) + "\n")));
    const auto misread = [&](int row, std::string_view where, const std::string& text) {
        const std::string as_sjis = pc98::utf8_to_sjis(text);
        if (!has_non_ascii(as_sjis)) return false;
        add(s, row, Finding::note,
            game_misreads
                ? trf("%s: \"%s\" in Shift-JIS is also the UTF-8 of \"%s\", and the game would "
                      "read the file as UTF-8; a comment line \"%s\" after the title makes it "
                      "read Shift-JIS",
                      {tr(where), text, as_sjis, SJIS_NOTE})
                : trf("%s: \"%s\" in Shift-JIS is also the UTF-8 of \"%s\", and the file could "
                      "be taken for UTF-8; a comment line \"%s\" after the title makes it read "
                      "Shift-JIS",
                      {tr(where), text, as_sjis, SJIS_NOTE}));
        return true;
    };
    bool said = misread(0, words_id("title"), safe_title);
    for (size_t c = 0; !said && c < safe_header.size(); c++)
        said = misread(s.header_row, words_id("header"), safe_header[c]);
    for (size_t k = 0; !said && k < s.questions.size(); k++) {
        const Question& q = s.questions[k];
        said = misread(q.row, COLUMN[0], q.text);
        for (int c = 0; !said && c < 3; c++) said = misread(q.row, COLUMN[1 + c], q.choices[c]);
    }
    by_row(s);
    return bytes;
}

namespace {

// The game's scan (src/quiz/scan.cpp) over the bytes its DOS stream gives.
struct Scan {
    std::string_view data;
    size_t at = 0;

    // The cast keeps bytes of 80h and above positive, so none can be mistaken for the -1 that
    // marks the end.
    int next() { return at < data.size() ? static_cast<uint8_t>(data[at++]) : -1; }
    // Works on bytes, so the second byte of a Shift-JIS character can match too. The byte after a
    // match is used up even when it is not ':'; in "AA:" the second A goes that way and no marker
    // is found.
    bool find_marker(char first) {
        for (;;) {
            int c = next();
            if (c == -1) return false;
            if (c != static_cast<uint8_t>(first)) continue;
            c = next();
            if (c == -1) return false;
            if (c == ':') return true;
        }
    }
    bool skip_record() {
        if (!find_marker('@')) return false;
        for (int c = next(); c != ';'; c = next())
            if (c == -1) return false;
        return true;
    }
    // A field up to one of `ends`; false at the end of the data. `drop`:
    // bytes the game leaves out of it.
    bool field(std::string_view ends, std::string_view drop, std::string& out) {
        // The ending byte is consumed but not stored, and ends is tested before drop. With ends
        // "," and drop ";", the bytes "a;b," give "ab".
        out.clear();
        for (int c = next();; c = next()) {
            if (c == -1) return false;
            if (ends.find(static_cast<char>(c)) != std::string_view::npos) return true;
            if (drop.find(static_cast<char>(c)) == std::string_view::npos)
                out += static_cast<char>(c);
        }
    }
    // Characters other than digits are passed over, so "-3" gives 3 and a field without digits
    // gives 0. Capping at every step keeps the product within int. ok is false when the data ended
    // before a ',' or ';', though the digits read still count.
    int number(bool& ok) {
        std::string text;
        ok = field(",;", "", text);
        int value = 0, digits = 0;
        for (char c : text)
            if (c >= '0' && c <= '9' && digits++ < NUMBER_DIGITS_MAX)
                value = std::min(value * 10 + (c - '0'), 32767);
        return value;
    }
};

// Counts the line feeds before at, which must not lie past the end of data.
int line_at(std::string_view data, size_t at) {
    return 1 +
           static_cast<int>(std::count(data.begin(), data.begin() + static_cast<long>(at), '\n'));
}

} // namespace

Sheet read_question_file(std::string_view bytes) {
    Sheet s;
    // As the game opens it: UTF-8 converted, DOS text mode's CR LF and 1Ah.
    std::string raw;
    if (pc98::text_is_utf8(bytes)) {
        if (bytes.starts_with(BOM)) bytes.remove_prefix(BOM.size());
        raw = pc98::utf8_to_sjis(bytes);
    } else {
        raw = bytes;
    }
    std::string data;
    for (size_t i = 0; i < raw.size() && raw[i] != '\x1A'; i++)
        if (raw[i] != '\r' || i + 1 >= raw.size() || raw[i + 1] != '\n') data += raw[i];

    Scan scan{data};
    if (!scan.find_marker('A')) {
        add(s, 0, Finding::error, "no \"A:\" header");
        return s;
    }
    // A sheet's header, kept before the count; never the title, which is
    // the first line whatever it holds.
    const std::string kept = pc98::utf8_to_sjis(SHEET_HEADER);
    const size_t title_end = data.find('\n');
    for (size_t line = title_end == std::string::npos ? data.size() : title_end + 1;
         line < scan.at;) {
        const size_t end = std::min(data.find('\n', line), data.size());
        if (std::string_view(data).substr(line, end - line).starts_with(kept)) {
            std::vector<Row> rows;
            Sheet ignored;
            const std::string cells = pc98::sjis_to_utf8(
                std::string_view(data).substr(line + kept.size(), end - line - kept.size()));
            if (split_rows(cells, ',', rows, ignored) && rows.size() == 1 &&
                rows[0].fields.size() == 5) {
                s.header = rows[0].fields;
                s.header_row = line_at(data, line);
            }
        }
        line = end + 1;
    }
    bool ok = false;
    const int count = scan.number(ok);
    if (count < 1) {
        add(s, line_at(data, scan.at), Finding::error, std::string(tr("the count is below 1")));
        return s;
    }
    const int asked = std::min<int>(count, MAX_QUESTIONS);
    if (count > asked)
        add(s, 0, Finding::warning,
            trf("the count %s is above %s",
                {std::to_string(count), std::to_string(MAX_QUESTIONS)}));
    Scan records{data};
    int found = 0;
    for (size_t start = 0;; found++) {
        records.at = start;
        if (!records.skip_record()) break;
        const size_t from = start;
        start = records.at;
        if (found >= asked) continue;
        Scan fields{data, from};
        fields.find_marker('@');
        const size_t line = fields.at;
        Question q;
        q.row = line_at(data, line);
        std::string text[4];
        bool complete = fields.field(",", "", text[0]);
        q.correct = complete ? fields.number(complete) : 0;
        if (complete) fields.number(complete);
        complete = complete && fields.field(",", ";\x10", text[1]) &&
                   fields.field(",", ";\x10", text[2]) && fields.field(";", ",\x10", text[3]);
        if (!complete) break;
        q.text = pc98::sjis_to_utf8(text[0]);
        for (int c = 0; c < 3; c++) q.choices[c] = pc98::sjis_to_utf8(text[1 + c]);
        if (q.correct < 1 || q.correct > 3)
            add(s, q.row, Finding::warning,
                trf("correct choice %s: it must be 1, 2 or 3", {std::to_string(q.correct)}));
        s.questions.push_back(std::move(q));
    }
    const int taken = static_cast<int>(s.questions.size());
    if (taken < asked)
        add(s, 0, Finding::warning,
            trf("the count is %s but the game finds %s complete record(s)",
                {std::to_string(count), std::to_string(taken)}));
    if (found > taken && taken == asked)
        add(s, 0, Finding::note,
            trf("%s record(s) after the first %s are never asked; left out",
                {std::to_string(found - taken), std::to_string(taken)}));
    if (taken == 0) add(s, 0, Finding::error, std::string(tr("no questions")));
    by_row(s);
    return s;
}

namespace {

// The first characters a spreadsheet takes for the start of a formula.
constexpr std::string_view FORMULA_START = "=+-@\t\r";

} // namespace

std::string write_spreadsheet(Sheet& s, char delimiter, bool header_row, bool formula_guard) {
    std::string out;
    auto put = [&](const std::vector<std::string>& fields) {
        out += csv_row(fields, delimiter) + "\r\n";
    };
    // A text of the file as its cell: guarded, or warned of.
    auto cell = [&](const std::string& t, int row, std::string_view where) {
        const bool formula = !t.empty() && FORMULA_START.find(t[0]) != std::string_view::npos;
        const std::string c = quote_char(static_cast<uint8_t>(t.empty() ? 0 : t[0]));
        if (formula && !formula_guard)
            add(s, row, Finding::warning,
                trf("%s: begins with %s: a spreadsheet may run it as a formula (--csv-safe "
                    "writes it with a leading \"'\")",
                    {tr(where), c}));
        if (!formula_guard || !(formula || t.starts_with('\''))) return t;
        add(s, row, Finding::note,
            formula ? trf("%s: written with a leading \"'\" before %s: a spreadsheet may run it "
                          "as a formula",
                          {tr(where), c})
                    : trf("%s: written with a leading \"'\" before %s: zoq-import --csv-safe "
                          "takes one off again",
                          {tr(where), c}));
        return "'" + t;
    };
    // The header the sheet had, else the columns' names, in English whatever
    // the user's words.
    if (header_row && s.header.size() == 5) {
        std::vector<std::string> cells;
        for (const std::string& t : s.header)
            cells.push_back(cell(t, s.header_row, words_id("header")));
        put(cells);
    } else if (header_row) {
        put({std::string(COLUMN[0]), std::string(COLUMN[1]), std::string(COLUMN[2]),
             std::string(COLUMN[3]), std::string(COLUMN[4])});
    }
    for (const Question& q : s.questions)
        put({cell(q.text, q.row, COLUMN[0]), cell(q.choices[0], q.row, COLUMN[1]),
             cell(q.choices[1], q.row, COLUMN[2]), cell(q.choices[2], q.row, COLUMN[3]),
             std::to_string(q.correct)});
    by_row(s);
    return out;
}

} // namespace sheet
