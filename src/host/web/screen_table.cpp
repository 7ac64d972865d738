#include "host/web/screen_table.h"

#include "layout/screen_layout.h"

namespace host {

namespace {
std::string at(int row, int column) {
    return "{\"row\":" + std::to_string(row) + ",\"column\":" + std::to_string(column) + "}";
}
} // namespace

// Rows and columns from 1, as ESC [ row ; col H counts them; text that
// reaches `columns` goes on at column 1 of the next row.
std::string screen_table_json() {
    std::string choices, panels;
    for (int i = 0; i < 3; ++i) {
        choices += (i ? "," : "") + at(layout::CHOICE_ROWS[i], layout::CHOICE_COLUMN);
    }
    for (int i = 0; i < 2; ++i)
        panels += (i ? "," : "") + at(layout::PANEL_ROW, layout::PANEL_COLUMNS[i]);
    return "{\"columns\":" + std::to_string(layout::SCREEN_COLUMNS) +
           ",\"question\":" + at(layout::QUESTION_ROW, layout::QUESTION_COLUMN) + ",\"choices\":[" +
           choices + "],\"panels\":[" + panels + "]}";
}

} // namespace host
