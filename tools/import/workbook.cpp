/*
 * Turns the bytes of an .xlsx or .ods file into the rows of one chosen sheet. read_workbook tells
 * the formats apart by the ZIP members present; the path for each collects the sheet names, lets
 * choose pick one, then walks that sheet's XML event by event. Both paths feed the same Rows,
 * which places cells by column and leaves out trailing blanks and rows without text. Failures
 * travel up as false with a reason in `why`, while too many cells is a flag in Rows, so that it is
 * reported apart from damaged XML.
 */
#include "import/workbook.h"

#include <algorithm>
#include <cstdint>

#include "host/words/words.h"
#include "import/xml.h"
#include "import/zip.h"

namespace sheet {

namespace {

using host::tr;
using host::trf;

constexpr int MAX_COLUMNS = 16384;
constexpr int MAX_ROWS = 1 << 20;
// Above any valid count that count_of returns (nine digits, so at most 999999999, against
// 1073741824), yet still within the int that row numbers are cast to.
constexpr size_t REPEAT_MOST = 1u << 30;

bool member(std::string_view bytes, const std::vector<ZipMember>& members, std::string_view name,
            std::string& out, std::string& why) {
    const ZipMember* m = zip_find(members, name);
    if (!m) {
        why = trf("%s is missing", {name});
        return false;
    }
    return zip_read(bytes, *m, WORKBOOK_MEMBER_LIMIT, out, why);
}

bool damaged(std::string_view name, std::string& why) {
    why = trf("%s: not XML as a spreadsheet writes it", {name});
    return false;
}

// Which of the sheets `choice` names: its place, or -1 (why said).
int choose(const std::vector<std::string>& sheets, std::string_view choice, std::string& why) {
    if (sheets.empty()) {
        why = tr("the file holds no sheet");
        return -1;
    }
    if (choice.empty()) return 0;
    // An exact name goes before a place: with a sheet called "2", the choice "2" picks that sheet
    // and not the second one. Of two sheets with the same name the first is taken.
    const auto named = std::find(sheets.begin(), sheets.end(), choice);
    if (named != sheets.end()) return static_cast<int>(named - sheets.begin());
    // At most five digits, so std::stoi cannot go out of range. "0" or a place past the last sheet
    // falls through to the error.
    if (choice.size() < 6 &&
        std::all_of(choice.begin(), choice.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int n = std::stoi(std::string(choice));
        if (n >= 1 && static_cast<size_t>(n) <= sheets.size()) return n - 1;
    }
    std::string list;
    for (const std::string& s : sheets) list += (list.empty() ? "'" : ", '") + s + "'";
    why = trf("no sheet '%s': it has %s", {choice, list});
    return -1;
}

// The rows as they are read: cells placed by column, blank cells and rows
// counted and only made when something follows them.
struct Rows {
    explicit Rows(std::vector<SheetRow>& out) : rows(out) {}
    std::vector<SheetRow>& rows;
    size_t cells = 0;
    int row = 0; // the last row's number
    std::vector<std::string> fields;
    size_t blank_cells = 0;
    bool too_big = false;

    void cell(std::string text, size_t repeat = 1) {
        // Blanks wait in blank_cells until a text follows, so those at a row's end are never
        // stored: "a", two blanks, "b" makes four fields, "a" and two blanks only one.
        if (text.empty()) {
            blank_cells += repeat;
            return;
        }
        // Tested before anything is stored, so a huge repeat in a small file allocates nothing.
        // `cells` also counts the blanks this cell brings into being, and grows only when the
        // column tests pass.
        if (fields.size() + blank_cells + repeat > MAX_COLUMNS || repeat > MAX_COLUMNS ||
            (cells += blank_cells + repeat) > WORKBOOK_CELL_LIMIT) {
            too_big = true;
            return;
        }
        fields.resize(fields.size() + blank_cells);
        blank_cells = 0;
        for (size_t k = 1; k < repeat; k++) fields.push_back(text);
        fields.push_back(std::move(text));
    }
    // Before a cell at column `column` (from 0).
    void at_column(size_t column) {
        // Cells the XML leaves out become blanks: with one field placed and the next cell at
        // column 3, blank_cells is 2. It is set, not added to, because blanks already counted are
        // part of that distance.
        if (column >= fields.size() + blank_cells) blank_cells = column - fields.size();
    }
    void end_row(int number, size_t repeat = 1) {
        blank_cells = 0;
        // A row without text makes no entry but still moves `row` on, so later numbers stay right:
        // number 3 repeated 4 times leaves `row` at 6.
        if (fields.empty()) {
            row = static_cast<int>(
                std::min<size_t>(static_cast<size_t>(number) + repeat - 1, REPEAT_MOST));
            return;
        }
        // cell() has counted the first copy's cells, so only the other repeat - 1 copies are
        // added. Number 5 repeated 3 times stores rows 5, 6 and 7.
        if (static_cast<size_t>(number) + repeat - 1 > MAX_ROWS ||
            (cells += (repeat - 1) * fields.size()) > WORKBOOK_CELL_LIMIT) {
            too_big = true;
            return;
        }
        for (size_t k = 0; k < repeat; k++) rows.push_back({number + static_cast<int>(k), fields});
        row = number + static_cast<int>(repeat) - 1;
        fields.clear();
    }
};

// A count an attribute gives (repeats, row numbers), held to `most`.
size_t count_of(const std::string* value, size_t most) {
    // No attribute means 1. An empty, zero, signed or longer than nine-digit value gives most + 1,
    // and a valid number above `most` comes back as it is, so callers need only test for a result
    // above `most`.
    if (!value || value->empty() || value->size() > 9) return value ? most + 1 : 1;
    size_t n = 0;
    for (char c : *value) {
        if (c < '0' || c > '9') return most + 1;
        n = n * 10 + static_cast<size_t>(c - '0');
    }
    return n == 0 ? most + 1 : n;
}

// ---- Office Open XML

// "worksheets/sheet1.xml" beside xl/workbook.xml, or "/xl/..." from the top.
std::string xlsx_path(std::string_view target) {
    if (target.starts_with('/')) return std::string(target.substr(1));
    std::string path = "xl/" + std::string(target);
    // Takes out "/../" together with the folder before it: xl/worksheets/../sharedStrings.xml
    // becomes xl/sharedStrings.xml.
    for (size_t up; (up = path.find("/../")) != std::string::npos;) {
        const size_t parent = path.rfind('/', up - 1);
        path.erase(parent == std::string::npos ? 0 : parent + 1,
                   up + 4 - (parent == std::string::npos ? 0 : parent + 1));
    }
    return path;
}

// The text of each <si>, leaving out its phonetic runs (<rPh>: the
// furigana a Japanese Excel keeps beside the text).
bool shared_strings(std::string_view xml, std::vector<std::string>& strings) {
    XmlReader r{xml};
    int in_phonetic = 0, in_text = 0;
    bool in_item = false;
    for (;;) {
        switch (r.next()) {
        case XmlReader::start:
            if (local_name(r.name) == "si") {
                if (strings.size() >= WORKBOOK_CELL_LIMIT) return false;
                // An entry is made even for an <si> without text: cells refer to strings by
                // position, and a skipped one would shift those after it.
                strings.emplace_back();
                in_item = true;
            } else if (local_name(r.name) == "rPh") {
                in_phonetic++;
            } else if (local_name(r.name) == "t") {
                in_text++;
            }
            break;
        case XmlReader::end:
            if (local_name(r.name) == "si") in_item = false;
            if (local_name(r.name) == "rPh" && in_phonetic > 0) in_phonetic--;
            if (local_name(r.name) == "t" && in_text > 0) in_text--;
            break;
        case XmlReader::text:
            if (in_item && in_text > 0 && in_phonetic == 0) strings.back() += r.content;
            break;
        case XmlReader::done: return true;
        case XmlReader::bad: return false;
        }
    }
}

// "C12": column 2 (from 0); -1 without letters.
int column_of(std::string_view ref) {
    int column = 0;
    size_t k = 0;
    for (; k < ref.size() && ref[k] >= 'A' && ref[k] <= 'Z'; k++) {
        // Base 26 with A as 1: "AA" is 1 * 26 + 1 = 27, so index 26, and "XFD" is 16384, so 16383,
        // the last one accepted. Leaving early keeps a long run of letters from overflowing, and
        // the MAX_COLUMNS it returns is refused by the caller.
        column = column * 26 + (ref[k] - 'A' + 1);
        if (column > MAX_COLUMNS) return MAX_COLUMNS;
    }
    return k == 0 ? -1 : column - 1;
}

bool xlsx_sheet(std::string_view xml, const std::vector<std::string>& strings, Rows& out) {
    XmlReader r{xml};
    std::string type, value;
    int in_value = 0, in_inline = 0, in_phonetic = 0, number = 0;
    bool in_cell = false;
    size_t column = 0;
    for (;;) {
        const XmlReader::Kind k = r.next();
        if (k == XmlReader::bad) return false;
        if (k == XmlReader::done) return true;
        const std::string_view name = local_name(r.name);
        if (k == XmlReader::text) {
            // Only text inside <v> or <is> counts, so a formula beside its value is left out.
            if (in_cell && in_phonetic == 0 && (in_value > 0 || in_inline > 0)) value += r.content;
        } else if (k == XmlReader::start && name == "row") {
            const std::string* n = r.attribute("r");
            number = n ? static_cast<int>(count_of(n, MAX_ROWS)) : out.row + 1;
            // Rows must come in rising order: out.row is the last row ended, blank ones included,
            // so a repeated or smaller number is refused as damage.
            if (number <= out.row || number > MAX_ROWS) return false;
            column = 0;
        } else if (k == XmlReader::end && name == "row") {
            out.end_row(number);
        } else if (k == XmlReader::start && name == "c") {
            const std::string* ref = r.attribute("r");
            const int c = ref ? column_of(*ref) : static_cast<int>(column);
            if (c < 0 || c >= MAX_COLUMNS) return false;
            column = static_cast<size_t>(c);
            const std::string* t = r.attribute("t");
            type = t ? *t : "n";
            value.clear();
            in_cell = true;
        } else if (k == XmlReader::end && name == "c") {
            // For type "s" the value is an index into the shared strings, "0" being the first;
            // nine digits at most keep std::stoul from throwing. Types other than "s" and "b" keep
            // the text as the file has it, so numbers are not reformatted.
            if (type == "s") {
                size_t index = 0;
                if (value.empty() || value.size() > 9 ||
                    !std::all_of(value.begin(), value.end(),
                                 [](char c) { return c >= '0' && c <= '9'; }))
                    return false;
                index = std::stoul(value);
                if (index >= strings.size()) return false;
                value = strings[index];
            } else if (type == "b") {
                value = value == "1" ? "TRUE" : "FALSE";
            }
            out.at_column(column);
            out.cell(std::move(value));
            column++;
            in_cell = false;
        } else if (name == "v") {
            in_value += k == XmlReader::start ? 1 : -1;
        } else if (name == "is") {
            in_inline += k == XmlReader::start ? 1 : -1;
        } else if (name == "rPh") {
            in_phonetic += k == XmlReader::start ? 1 : -1;
        }
        // True although the sheet is cut short: the caller looks at too_big next, and false would
        // be reported as damaged XML.
        if (out.too_big) return true;
    }
}

bool read_xlsx(std::string_view bytes, const std::vector<ZipMember>& members,
               std::string_view choice, Workbook& book, std::string& why) {
    std::string xml, rels;
    if (!member(bytes, members, "xl/workbook.xml", xml, why)) return false;
    std::vector<std::string> ids;
    XmlReader r{xml};
    for (XmlReader::Kind k; (k = r.next()) != XmlReader::done;) {
        if (k == XmlReader::bad) return damaged("xl/workbook.xml", why);
        if (k != XmlReader::start || local_name(r.name) != "sheet") continue;
        const std::string *name = r.attribute("name"), *id = r.attribute("id");
        book.sheets.push_back(name ? *name : "");
        // Kept in step with book.sheets, with an empty id where there is none, so that the chosen
        // place also finds its relationship below.
        ids.push_back(id ? *id : "");
    }
    const int chosen = choose(book.sheets, choice, why);
    if (chosen < 0) return false;
    book.chosen = book.sheets[static_cast<size_t>(chosen)];
    // Used when the relationships are absent or give no target: the second sheet is then
    // xl/worksheets/sheet2.xml.
    std::string sheet_path = "xl/worksheets/sheet" + std::to_string(chosen + 1) + ".xml",
                strings_path = "xl/sharedStrings.xml";
    if (zip_find(members, "xl/_rels/workbook.xml.rels")) {
        if (!member(bytes, members, "xl/_rels/workbook.xml.rels", rels, why)) return false;
        XmlReader rr{rels};
        for (XmlReader::Kind k; (k = rr.next()) != XmlReader::done;) {
            if (k == XmlReader::bad) return damaged("xl/_rels/workbook.xml.rels", why);
            if (k != XmlReader::start || local_name(rr.name) != "Relationship") continue;
            const std::string *id = rr.attribute("Id"), *target = rr.attribute("Target"),
                              *type = rr.attribute("Type");
            if (!id || !target) continue;
            if (*id == ids[static_cast<size_t>(chosen)]) sheet_path = xlsx_path(*target);
            if (type && type->ends_with("/sharedStrings")) strings_path = xlsx_path(*target);
        }
    }
    std::vector<std::string> strings;
    // A workbook without shared strings is still read, as long as no cell refers to one;
    // xlsx_sheet refuses any index into an empty list.
    if (zip_find(members, strings_path)) {
        if (!member(bytes, members, strings_path, xml, why)) return false;
        if (!shared_strings(xml, strings)) return damaged(strings_path, why);
    }
    if (!member(bytes, members, sheet_path, xml, why)) return false;
    Rows rows{book.rows};
    if (!xlsx_sheet(xml, strings, rows)) return damaged(sheet_path, why);
    if (rows.too_big) {
        why = trf("sheet '%s' holds more than %s cells",
                  {book.chosen, std::to_string(WORKBOOK_CELL_LIMIT)});
        return false;
    }
    return true;
}

// ---- OpenDocument

// The tables of content.xml, and the chosen one's rows. A cell's text is
// its paragraphs (text:p) joined by line breaks, with text:s, text:tab and
// text:line-break as the spaces, tab and line break they stand for; an
// annotation's paragraphs are none of its text.
bool ods_content(std::string_view xml, std::string_view choice, Workbook& book, std::string& why) {
    // The table names first, so that a name or a place can be chosen.
    {
        // Both passes count table:table starts in the same order, so the place chosen here matches
        // `table` in the second pass.
        XmlReader r{xml};
        for (XmlReader::Kind k; (k = r.next()) != XmlReader::done;) {
            if (k == XmlReader::bad) return damaged("content.xml", why);
            if (k == XmlReader::start && r.name == "table:table") {
                const std::string* name = r.attribute("name");
                book.sheets.push_back(name ? *name : "");
            }
        }
    }
    const int chosen = choose(book.sheets, choice, why);
    if (chosen < 0) return false;
    book.chosen = book.sheets[static_cast<size_t>(chosen)];
    XmlReader r{xml};
    Rows rows{book.rows};
    int table = -1, depth = 0; // tables seen; depth inside the chosen one
    // The depth at which the open cell or paragraph started, or -1 outside one. An end is looked
    // at after depth has gone down, hence the `- 1` in the tests for ends.
    int cell_depth = -1, p_depth = -1;
    size_t row_repeat = 1, cell_repeat = 1;
    std::string text;
    int paragraphs = 0;
    for (XmlReader::Kind k; (k = r.next()) != XmlReader::done;) {
        if (k == XmlReader::bad) return damaged("content.xml", why);
        const bool starts = k == XmlReader::start, ends = k == XmlReader::end;
        if (starts && r.name == "table:table" && ++table == chosen) {
            depth = 0;
            continue;
        }
        if (table != chosen) continue;
        // Must come before depth goes down: the chosen table's own start was not counted, so its
        // end is met at depth 0.
        if (ends && depth == 0 && r.name == "table:table") break;
        if (starts) depth++;
        if (ends) depth--;
        if (starts && r.name == "table:table-row") {
            // LibreOffice writes the sheet's blank rest as one row repeated
            // to the sheet's last; only rows that hold a cell are made.
            row_repeat = count_of(r.attribute("number-rows-repeated"), REPEAT_MOST);
            if (row_repeat > REPEAT_MOST) return damaged("content.xml", why);
        } else if (ends && r.name == "table:table-row") {
            // Rows are numbered by counting here: after row 2, a blank row repeated 3 times leaves
            // rows.row at 5, and the next row is 6.
            rows.end_row(rows.row + 1, row_repeat);
        } else if (starts &&
                   (r.name == "table:table-cell" || r.name == "table:covered-table-cell")) {
            cell_repeat = count_of(r.attribute("number-columns-repeated"), REPEAT_MOST);
            if (cell_repeat > REPEAT_MOST) return damaged("content.xml", why);
            cell_depth = depth;
            text.clear();
            paragraphs = 0;
        } else if (ends && depth == cell_depth - 1 &&
                   (r.name == "table:table-cell" || r.name == "table:covered-table-cell")) {
            rows.cell(std::move(text), cell_repeat);
            text.clear();
            cell_depth = -1;
        } else if (cell_depth >= 0 && starts && depth == cell_depth + 1 && r.name == "text:p") {
            // Counted rather than told by empty text, because the first paragraph may be empty: ""
            // and "b" give a line break and "b". Only direct children of the cell get here, which
            // keeps out an annotation's paragraphs, one level deeper.
            if (paragraphs++ > 0) text += '\n';
            p_depth = depth;
        } else if (ends && depth == p_depth - 1) {
            p_depth = -1;
        } else if (p_depth >= 0 && starts && r.name == "text:s") {
            // Without a count it is one space; c="3" is three.
            const size_t n = count_of(r.attribute("c"), 1024);
            if (n > 1024) return damaged("content.xml", why);
            text.append(n, ' ');
        } else if (p_depth >= 0 && starts && r.name == "text:tab") {
            text += '\t';
        } else if (p_depth >= 0 && starts && r.name == "text:line-break") {
            text += '\n';
        } else if (p_depth >= 0 && k == XmlReader::text) {
            text += r.content;
        }
        // Checked as the text grows, since one short text:s can stand for up to 1024 spaces and
        // the text may outgrow its XML.
        if (text.size() > WORKBOOK_MEMBER_LIMIT) return damaged("content.xml", why);
        if (rows.too_big) {
            why = trf("sheet '%s' holds more than %s cells",
                      {book.chosen, std::to_string(WORKBOOK_CELL_LIMIT)});
            return false;
        }
    }
    return true;
}

} // namespace

// Starts from an empty book, so nothing of an earlier read remains. After false the book may
// already hold sheet names or rows, so use it only after true.
bool read_workbook(std::string_view bytes, std::string_view choice, Workbook& book,
                   std::string& why) {
    book = Workbook{};
    std::vector<ZipMember> members;
    if (!zip_members(bytes, members, why)) return false;
    if (zip_find(members, "xl/workbook.xml")) return read_xlsx(bytes, members, choice, book, why);
    if (zip_find(members, "content.xml")) {
        std::string type, xml;
        // Other OpenDocument files have a content.xml too, so a mimetype that is read must match
        // the spreadsheet one exactly; a file without that member is still tried.
        if (zip_find(members, "mimetype") && member(bytes, members, "mimetype", type, why) &&
            type != "application/vnd.oasis.opendocument.spreadsheet") {
            why = trf("an OpenDocument file, but no spreadsheet (%s)", {type});
            return false;
        }
        if (!member(bytes, members, "content.xml", xml, why)) return false;
        return ods_content(xml, choice, book, why);
    }
    why = tr("a ZIP file, but neither .xlsx nor .ods");
    return false;
}

} // namespace sheet
