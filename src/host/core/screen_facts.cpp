/*
 * Reads the answer clock back from the console's text cells and writes the screen layout out as
 * JSON. Both work from the constants in layout/screen_layout.h, so a change there reaches the
 * reader and the page together.
 */
#include "host/core/screen_facts.h"

#include <string>

#include "layout/screen_layout.h"

namespace host {

int clock_seconds_left(const pc98::Console& c) {
    using namespace layout;
    constexpr uint16_t BLOCK = 0x81A1; // ■
    constexpr uint8_t COLOUR = 0xE0, RED = 0x40;
    // The layout counts rows and columns from 1, the cell array from 0.
    const auto& row = c.cells[TIMER_ROW - 1];
    int left = 0;
    for (int s = 0; s < TIMER_SECONDS; ++s) {
        const pc98::Cell& cell = row[TIMER_FIRST_BLOCK_COLUMN - 1 + TIMER_BLOCK_CELLS * s];
        // One wrong cell rules the clock out, even after red blocks were counted, so 0 means a
        // clock with no red left.
        if (cell.code != BLOCK || cell.kind != pc98::CellKind::left) return -1;
        // Compares all three colour bits: 0x41 masks to 0x40 and counts, 0xC1 masks to 0xC0 and
        // does not, though its red bit is set.
        left += (cell.attr & COLOUR) == RED;
    }
    return left;
}

namespace {

std::string place(int row, int column) {
    return "{\"row\":" + std::to_string(row) + ",\"column\":" + std::to_string(column) + "}";
}

// Takes the array by reference so that N is deduced from its length.
template <size_t N> std::string places(const layout::Place (&list)[N]) {
    std::string out = "[";
    for (size_t i = 0; i < N; ++i) out += (i ? "," : "") + place(list[i].row, list[i].column);
    return out + "]";
}

} // namespace

std::string layout_json() {
    using namespace layout;
    std::string choices = "[";
    for (int i = 0; i < 3; ++i)
        choices += std::string(i ? "," : "") + "{\"row\":" + std::to_string(CHOICE_ROWS[i]) +
                   ",\"label_column\":" + std::to_string(CHOICE_LABEL_COLUMN) +
                   ",\"column\":" + std::to_string(CHOICE_COLUMN) + "}";
    choices += "]";
    // Only integers are inserted, so nothing needs JSON escaping.
    auto n = [](int v) { return std::to_string(v); };
    return "{\"columns\":" + n(pc98::TEXT_COLS) + ",\"rows\":" + n(pc98::TEXT_ROWS) +
           ",\"question\":" + place(QUESTION_ROW, QUESTION_COLUMN) + ",\"choices\":" + choices +
           ",\"choice_label_cells\":" + n(CHOICE_LABEL_CELLS) +
           ",\"marker_cells\":" + n(MARKER_CELLS) + ",\"clock\":{\"row\":" + n(TIMER_ROW) +
           ",\"column\":" + n(TIMER_COLUMN) + ",\"label_cells\":" + n(TIMER_LABEL_CELLS) +
           ",\"first_block_column\":" + n(TIMER_FIRST_BLOCK_COLUMN) +
           ",\"block_cells\":" + n(TIMER_BLOCK_CELLS) + ",\"seconds\":" + n(TIMER_SECONDS) +
           "},\"message\":" + place(MESSAGE_ROW, MESSAGE_COLUMN) +
           ",\"rating\":" + place(RATING_ROW, RATING_COLUMN) +
           ",\"results_1p\":" + places(RESULTS_1P) + ",\"results_2p\":" + places(RESULTS_2P) + "}";
}

} // namespace host
