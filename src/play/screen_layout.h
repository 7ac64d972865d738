// Where a question and its choices stand on the text screen, in cells,
// rows and columns counted from 1 as ESC [ row ; col H counts them. The
// print calls pass their format through placed(), which holds the format's
// own cursor position (and the width of a choice's label) to these numbers
// at compile time; zoq-check reads the same numbers to say what will not fit.
#pragma once

namespace layout {

// Text that reaches the last column goes on at column 1 of the next row; a
// double-byte character that would only half fit moves there whole.
constexpr int SCREEN_COLUMNS = 80;

constexpr int QUESTION_ROW = 7;
constexpr int QUESTION_COLUMN = 11;

// Each choice line: the label "ﾛ１ﾛ" and two spaces at CHOICE_LABEL_COLUMN,
// then the choice's text.
constexpr int CHOICE_ROWS[3] = {14, 16, 18};
constexpr int CHOICE_LABEL_COLUMN = 21;
constexpr int CHOICE_LABEL_CELLS = 6;
constexpr int CHOICE_COLUMN = CHOICE_LABEL_COLUMN + CHOICE_LABEL_CELLS;

// The cells a text has on its row before it wraps.
constexpr int cells_from(int column) {
    return SCREEN_COLUMNS - column + 1;
}

namespace detail {
// Not constexpr: reaching it in placed() stops the compile.
void format_does_not_match_layout();

constexpr int number_at(const char* s, int& i) {
    int n = 0;
    while (s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
    return n;
}

// Screen cells of UTF-8 source text up to "%s", escape sequences skipped:
// ASCII and half-width katakana (U+FF61-U+FF9F) take one, the rest two.
constexpr int label_cells(const char* s, int i) {
    int cells = 0;
    while (s[i] != 0 && !(s[i] == '%' && s[i + 1] == 's')) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0x1b) {
            for (i += 2; s[i] != 0 && (s[i] < 0x40 || s[i] > 0x7e); i++) {
            }
            i++;
            continue;
        }
        if (b < 0x80) {
            cells++;
            i++;
            continue;
        }
        int length = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : 2;
        unsigned code = b & (0x3fu >> (length - 1));
        for (int k = 1; k < length; k++)
            code = code << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3fu);
        cells += code >= 0xff61 && code <= 0xff9f ? 1 : 2;
        i += length;
    }
    return cells;
}
} // namespace detail

// `format` unchanged, once it is known to start with ESC [ row ; column H
// and, when label_cells is given, to print that many cells before its "%s".
// The compilers check the literal as printf's format (format_arg).
[[gnu::format_arg(1)]] consteval const char* placed(const char* format, int row, int column,
                                                    int label_cells = -1) {
    int i = 2;
    bool ok = format[0] == 0x1b && format[1] == '[';
    ok = ok && detail::number_at(format, i) == row && format[i++] == ';';
    ok = ok && detail::number_at(format, i) == column && format[i++] == 'H';
    ok = ok && (label_cells < 0 || detail::label_cells(format, i) == label_cells);
    if (!ok) detail::format_does_not_match_layout();
    return format;
}

} // namespace layout
