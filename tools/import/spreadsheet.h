// Question files and spreadsheets: a sheet of rows (question, choice 1,
// choice 2, choice 3, correct choice) exported as CSV or TSV becomes a
// question file the game reads as meant, and back. Whatever in a text would
// move the game's field or record boundaries is replaced and said.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "import/workbook.h"

namespace sheet {

struct Question {
    std::string text;       // UTF-8
    std::string choices[3]; // UTF-8, in file order
    int correct = 0;        // 1-3: choices[correct - 1] is right
    int row = 0;            // the spreadsheet's row, or the question file's line
};

struct Finding {
    int row; // the spreadsheet's row, or the question file's line; 0: the file
    enum Level { note, warning, error } level;
    std::string text; // quotes the input's characters unescaped
};

struct Sheet {
    std::vector<Question> questions;
    // The sheet's own header row, five cells, when it had one other than
    // write_spreadsheet's: a question file keeps it in a comment line
    // (SHEET_HEADER) so that the sheet comes back with it.
    std::vector<std::string> header;
    int header_row = 0;
    std::vector<Finding> findings; // in row order
    int errors = 0;
};

// What every reader of a sheet's rows shares: a finding; the file's text
// as UTF-8 (UTF-8 or Shift-JIS, said; false, with an error, when neither);
// a question made safe (make_safe's changes said with its row); and the
// checks on the whole once every row is in.
void add(Sheet& s, int row, Finding::Level level, std::string text);
bool decode_text(std::string_view bytes, std::string& text, Sheet& s);
void add_question(Sheet& s, int row, std::string_view text,
                  const std::array<std::string_view, 3>& choices, int correct);
void finish(Sheet& s);

// Which character ends a field: '\t', ',' or 0 to tell by the first row
// (tab when it splits it into five columns or more). `formula_guard`: one
// leading "'" is taken off each cell that has one, as write_spreadsheet
// puts it there.
Sheet read_spreadsheet(std::string_view bytes, char delimiter = 0, bool formula_guard = false);

// The questions of a workbook's sheet (.xlsx or .ods: read_workbook's
// `choice`), by the same rules; an error says why a file is not read.
Sheet read_workbook_sheet(std::string_view bytes, std::string_view choice = "",
                          bool formula_guard = false);

// The question file for the questions: the title line, the count, one
// record a line. UTF-8 with LF line ends, or Shift-JIS with CR LF; when
// those Shift-JIS bytes are also valid UTF-8 (which the game may take them
// for), a comment line after the title (SJIS_NOTE) makes them no UTF-8, and
// a note says so. The title is made safe as the texts are; findings on it
// join the sheet's.
std::string write_question_file(Sheet& s, std::string_view title, bool sjis);
constexpr std::string_view SJIS_NOTE = "※ Shift-JIS";
constexpr std::string_view SHEET_HEADER = "# header: ";

// The records a question file holds that the game asks, read as it reads
// them (its encoding, markers, fields); findings by line.
Sheet read_question_file(std::string_view bytes);

// RFC 4180 as Python's csv module writes its excel and excel-tab dialects:
// a field quoted only when it holds the delimiter, '"' or a line break,
// CR LF after each row, no byte-order mark; a header row when asked (the
// sheet's own when it has one, else the columns' names).
// A text a spreadsheet may run as a formula (one beginning with '=', '+',
// '-', '@', a tab or a CR) is warned of by its question's row; with
// `formula_guard` it gets a leading "'" instead, as does a text that
// already begins with one, so that read_spreadsheet's guard gives back
// every text exactly.
std::string write_spreadsheet(Sheet& s, char delimiter, bool header_row,
                              bool formula_guard = false);

} // namespace sheet
