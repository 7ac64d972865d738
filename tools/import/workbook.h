// A spreadsheet program's own file, read as its rows of text: Excel's
// .xlsx (Office Open XML) and LibreOffice's .ods (OpenDocument), both ZIP
// files of XML. Each cell's text, for the same rules as a CSV export's: an
// .ods cell as the sheet shows it, an .xlsx number as its value (its
// format is not applied: a date is Excel's day number).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

struct SheetRow {
    int number; // 1 for the first, as the spreadsheet numbers it
    std::vector<std::string> fields;
};

struct Workbook {
    std::vector<std::string> sheets; // their names, in the file's order
    std::string chosen;              // the name of the sheet read
    std::vector<SheetRow> rows;      // its rows that hold a cell, in order
};

// What a member of the file may unpack to, and how many cells a sheet may
// hold, whatever the file claims.
constexpr size_t WORKBOOK_MEMBER_LIMIT = 64u << 20;
constexpr size_t WORKBOOK_CELL_LIMIT = 1u << 20;

// `choice`: "" for the first sheet, a number from 1 for the sheet in that
// place, else a sheet's name. False with why, in the user's words.
bool read_workbook(std::string_view bytes, std::string_view choice, Workbook& book,
                   std::string& why);

} // namespace sheet
