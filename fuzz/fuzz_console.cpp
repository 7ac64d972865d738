// The console fed arbitrary bytes: the cursor stays on the screen, double-width
// characters keep both halves, and the text copies stay readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pc98/console.h"

using namespace pc98;

static void check(const Console& c) {
    if (c.row < 0 || c.row >= TEXT_ROWS || c.col < 0 || c.col >= TEXT_COLS) std::abort();
    if (c.pending.size() > 64) std::abort();
    for (int r = 0; r < TEXT_ROWS; ++r) {
        for (int col = 0; col < TEXT_COLS; ++col) {
            CellKind k = c.cells[r][col].kind;
            if (k == CellKind::left &&
                (col + 1 >= TEXT_COLS || c.cells[r][col + 1].kind != CellKind::right))
                std::abort();
            if (k == CellKind::right && (col == 0 || c.cells[r][col - 1].kind != CellKind::left))
                std::abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Console c;
    console_reset(c);
    for (size_t i = 0; i < size; ++i) {
        console_write(c, data[i]);
        if (c.row < 0 || c.row >= TEXT_ROWS || c.col < 0 || c.col >= TEXT_COLS) std::abort();
    }
    check(c);
    for (int r = 0; r < TEXT_ROWS; ++r) {
        std::string row = console_row_utf8(c, r);
        // The terminal copy is of characters: no control byte may reach it.
        for (unsigned char ch : row)
            if (ch < 0x20 || ch == 0x7F) std::abort();
    }
    std::string all = console_text_utf8(c);
    for (unsigned char ch : all)
        if ((ch < 0x20 && ch != '\n') || ch == 0x7F) std::abort();
    if (!all.empty()) (void)console_contains(c, all.substr(0, all.find('\n')));
    return 0;
}
