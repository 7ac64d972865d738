// Where the play screens' parts stand on the text screen: the question, its
// choices, the answer clock, the players' panels, the judgement and the
// results. Rows and
// columns count from 1, as ESC [ row ; col H counts them, everywhere these
// numbers go. The print calls pass their format through placed(), which
// holds the format's own cursor position (and the width of a label) to these
// numbers at compile time; zoq-check, the catalogue compiler, the page host
// and the tests read the same numbers.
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
// The marker of a chosen line ("<Ａ> ", "<1P> ") covers the label's first
// cells; row CHOICE_ROWS[line - 1], which the games print as 12 + 2 x line.
constexpr int MARKER_CELLS = 5;
constexpr int marker_row(int line) {
    return 12 + 2 * line;
}

// The answer clock: a label of TIMER_LABEL_CELLS at TIMER_COLUMN, then a
// block of two cells for each second, those left first.
constexpr int TIMER_ROW = 20;
constexpr int TIMER_COLUMN = 21;
constexpr int TIMER_LABEL_CELLS = 6;
constexpr int TIMER_SECONDS = 10;
constexpr int TIMER_BLOCK_CELLS = 2;
constexpr int TIMER_FIRST_BLOCK_COLUMN = TIMER_COLUMN + TIMER_LABEL_CELLS;

// The judgement ("正解だす！んがぁ！") and the game-over message.
constexpr int MESSAGE_ROW = 22;
constexpr int MESSAGE_COLUMN = 21;

// Each player's panel beside the question: its heading at PANEL_ROW, then
// the score, rate and life lines a column in, two rows apart.
constexpr int PANEL_ROW = 11;
constexpr int PANEL_COLUMNS[2] = {2, 62}; // player 1, player 2
constexpr int PANEL_LINE_INDENT = 1;

// The results screens: the rating or verdict line, then the result lines.
constexpr int RATING_ROW = 7;
constexpr int RATING_COLUMN = 11;
struct Place {
    int row, column;
};
// Heading, questions, right answers, score, rate, life points.
constexpr Place RESULTS_1P[6] = {{11, 32}, {13, 33}, {15, 26}, {17, 33}, {19, 33}, {21, 32}};
// Heading, questions, then each player's right answers, scores, rates and
// life points, player 1 first.
constexpr Place RESULTS_2P[10] = {{11, 32}, {13, 33}, {14, 23}, {15, 23}, {17, 30},
                                  {18, 30}, {20, 30}, {21, 30}, {23, 29}, {24, 29}};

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

// Screen cells of UTF-8 source text from byte i up to "%s" or its end,
// escape sequences skipped: ASCII and half-width katakana (U+FF61-U+FF9F)
// take one, the rest two.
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

// Where a format's ESC [ row ; column H ends (the byte after the H), with its
// row and column; 0 when it does not start so. A "%d" row reads as -1.
constexpr int position(const char* s, int& row, int& column) {
    int i = 2;
    if (s[0] != 0x1b || s[1] != '[') return 0;
    if (s[i] == '%' && s[i + 1] == 'd') {
        row = -1;
        i += 2;
    } else {
        row = number_at(s, i);
    }
    if (s[i++] != ';') return 0;
    column = number_at(s, i);
    return s[i] == 'H' ? i + 1 : 0;
}
} // namespace detail

// `format` unchanged, once it is known to start with ESC [ row ; column H
// (row -1: "%d") and, when label_cells is given, to print that many cells
// before its "%s" (or in all, when it has none).
// The compilers check the literal as printf's format (format_arg).
[[gnu::format_arg(1)]] consteval const char* placed(const char* format, int row, int column,
                                                    int label_cells = -1) {
    int at_row = 0, at_column = 0;
    const int i = detail::position(format, at_row, at_column);
    bool ok = i > 0 && at_row == row && at_column == column;
    ok = ok && (label_cells < 0 || detail::label_cells(format, i) == label_cells);
    if (!ok) detail::format_does_not_match_layout();
    return format;
}

} // namespace layout
