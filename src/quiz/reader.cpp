/*
 * Draws questions at random, at most once each per opening, and puts them on the screen. All steps
 * share the global reader: opening notes the stream's start and clears the used flags, picking
 * only chooses an index, seeking walks to that record and marks it, and presenting reads on from
 * there. Presenting therefore needs a seek that has just succeeded.
 */
#include <cstring>

#include "questions.h"
#include "screen_layout.h"

using namespace pc;

QuestionReader reader;

int16_t open_questions(const char* name) {
    reader.stream = fopen(name, "r");
    for (int16_t i = 0; i < MAX_QUESTIONS; i++) reader.used_questions[i] = 0;
    if (!reader.stream) return 0;
    fgetpos(reader.stream, &reader.question_start);
    return 1;
}

// The indexes a game can draw: the header's count, never past the table.
static int16_t index_limit() {
    return question_total < MAX_QUESTIONS ? question_total : MAX_QUESTIONS;
}

int16_t count_used() {
    int16_t n = 0;
    for (int16_t i = 0; i < index_limit(); i++)
        if (reader.used_questions[i] == 1) n++;
    return n;
}

int16_t pick_question() {
    // The draw below only ends on a free index; make sure there is one.
    if (index_limit() <= 0 || count_used() >= index_limit()) return -1;
    for (;;) {
        // The check above also rules out a zero divisor. Nothing is marked here, so a second pick
        // before seek_question can return the same k.
        int16_t k = static_cast<int16_t>(rand() % question_total);
        if (k < index_limit() && reader.used_questions[k] == 0) return k;
    }
}

int16_t seek_question(int16_t k) {
    if (!reader.stream || k < 0 || k >= index_limit()) return 0;
    // Records vary in length, so each seek starts over: for k = 2 it skips two records and stops
    // after the third "@:".
    fsetpos(reader.stream, &reader.question_start);
    for (int16_t i = 0; i < k; i++)
        if (!skip_record(reader.stream)) return 0;
    if (!find_marker(reader.stream, '@')) return 0;
    // Marked only once the record is found, so a failed seek leaves k free.
    reader.used_questions[k] = 1;
    return 1;
}

// Screen line of each choice for the six orders, drawn as rand() % 60 / 10.
static const int16_t ORDER_LINE[6][3] = {
    {1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {3, 1, 2}, {2, 3, 1}, {3, 2, 1},
};

int16_t present_question() {
    FILE* f = reader.stream;
    if (!f) return QUESTION_UNREADABLE;
    FieldScan scan[6];
    printf(layout::placed("\x1b[7;11H\x1b[40m", layout::QUESTION_ROW, layout::QUESTION_COLUMN));
    read_question_text(f, true, &scan[0]);
    printf("\n");
    reader.correct_choice = read_number_field(f, &scan[1]);
    // The second number is read only to get past it.
    read_number_field(f, &scan[2]);
    printf("\x1b[37m");
    read_choice(f, ',', reader.choices[0], &scan[3]);
    read_choice(f, ',', reader.choices[1], &scan[4]);
    read_choice(f, ';', reader.choices[2], &scan[5]);
    for (const FieldScan& s : scan)
        if (s.terminator == EOF) return QUESTION_UNREADABLE;
    fgetc(f);

    int16_t order = static_cast<int16_t>(rand() % 60 / 10);
    const char* on_line[3];
    for (int16_t c = 0; c < 3; c++) on_line[ORDER_LINE[order][c] - 1] = reader.choices[c];
    printf(layout::placed("\x1b[14;21H\x1b[41mﾛ１ﾛ \x1b[37m \x1b[40m%s\x1b[37m",
                          layout::CHOICE_ROWS[0], layout::CHOICE_LABEL_COLUMN,
                          layout::CHOICE_LABEL_CELLS),
           on_line[0]);
    printf(layout::placed("\x1b[16;21H\x1b[41mﾛ２ﾛ \x1b[37m \x1b[40m%s\x1b[37m",
                          layout::CHOICE_ROWS[1], layout::CHOICE_LABEL_COLUMN,
                          layout::CHOICE_LABEL_CELLS),
           on_line[1]);
    printf(layout::placed("\x1b[18;21H\x1b[41mﾛ３ﾛ \x1b[37m \x1b[40m%s\x1b[37m",
                          layout::CHOICE_ROWS[2], layout::CHOICE_LABEL_COLUMN,
                          layout::CHOICE_LABEL_CELLS),
           on_line[2]);

    int16_t correct = reader.correct_choice;
    // Any other number is returned as it stands. It cannot be taken for QUESTION_UNREADABLE,
    // because read_number_field yields 0 to 32767.
    if (correct >= 1 && correct <= 3) return ORDER_LINE[order][correct - 1];
    return correct;
}

void close_questions() {
    if (reader.stream) fclose(reader.stream);
    reader.stream = nullptr;
}
