/*
 * Parses the question file in one forward pass, with the stream's position as the only state
 * between calls. Each field reader consumes its field and the terminator, so the next one starts
 * on the following field; the calls must keep the record's order of text, two numbers and three
 * choices. Running out of data shows up as an EOF terminator in the scan, not in the value a field
 * reader returns.
 */
#include <cstring>

#include "questions.h"

using namespace pc;

// Keeps the counts common to every field.
static void note_byte(FieldScan* s, int c, int prev) {
    s->length++;
    if (c == ';') s->semicolons++;
    if (c == '\n') s->line_breaks++;
    // prev starts as EOF in every field, so a ':' that opens a field is not counted.
    if (c == ':' && prev == '@') s->markers++;
    if (c >= '0' && c <= '9') s->digits++;
}

int16_t find_marker(FILE* f, char first) {
    for (;;) {
        int c = fgetc(f);
        if (c == EOF) return 0;
        // fgetc gives 0 to 255 while char may be signed; the cast lets bytes from 80h up compare
        // equal.
        if (c != static_cast<uint8_t>(first)) continue;
        c = fgetc(f);
        if (c == EOF) return 0;
        if (c == ':') return 1;
    }
}

// Bytes that are not digits are passed over, not treated as an end: "1x2," gives 12, "-5," gives 5
// and an empty field gives 0.
int16_t read_number_field(FILE* f, FieldScan* scan) {
    FieldScan local{};
    FieldScan* s = scan ? scan : &local;
    *s = FieldScan{};
    char digits[NUMBER_DIGITS_MAX];
    int16_t count = 0;
    int prev = EOF;
    for (;;) {
        int c = fgetc(f);
        if (c == EOF || c == ',' || c == ';') {
            s->terminator = c;
            break;
        }
        note_byte(s, c, prev);
        prev = c;
        if (c < '0' || c > '9') continue;
        if (count < NUMBER_DIGITS_MAX)
            digits[count++] = static_cast<char>(c);
        else
            s->dropped++;
    }
    s->kept = count;
    // More than 16 bits would not fit the machine's int: hold it at the top.
    int32_t value = 0;
    for (int16_t i = 0; i < count; i++) {
        value = value * 10 + (digits[i] - '0');
        // Clamping at each digit also keeps the next step within 32 bits: at most 32767 * 10 + 9.
        if (value > 32767) value = 32767;
    }
    return static_cast<int16_t>(value);
}

void read_question_text(FILE* f, bool echo, FieldScan* scan) {
    FieldScan local{};
    FieldScan* s = scan ? scan : &local;
    *s = FieldScan{};
    int prev = EOF;
    for (;;) {
        int c = fgetc(f);
        if (c == EOF || c == ',') {
            s->terminator = c;
            return;
        }
        note_byte(s, c, prev);
        prev = c;
        // Sent before the next byte is read, so the text has no length limit.
        if (echo) putchar(c);
    }
}

void read_choice(FILE* f, char terminator, char* out, FieldScan* scan) {
    FieldScan local{};
    FieldScan* s = scan ? scan : &local;
    *s = FieldScan{};
    int16_t n = 0;
    int prev = EOF;
    for (;;) {
        int c = fgetc(f);
        if (c == EOF || c == static_cast<uint8_t>(terminator)) {
            s->terminator = c;
            break;
        }
        note_byte(s, c, prev);
        prev = c;
        // These bytes count in length but in neither kept nor dropped. A choice of 85 plain bytes
        // ends with kept 79 and dropped 6.
        if (c == ',' || c == ';' || c == 0x10) continue;
        if (n < CHOICE_SIZE - 1)
            out[n++] = static_cast<char>(c);
        else
            s->dropped++;
    }
    out[n] = 0;
    s->kept = n;
}

// A ';' inside the question text ends the skip early; the next find_marker then runs over the rest
// of the record to the following "@:".
int16_t skip_record(FILE* f) {
    if (!find_marker(f, '@')) return 0;
    for (;;) {
        int c = fgetc(f);
        if (c == EOF) return 0;
        if (c == ';') return 1;
    }
}

// The limit is tested first, so nothing is read beyond the last record wanted.
int16_t count_records(FILE* f, int16_t limit) {
    int16_t n = 0;
    while (n < limit && skip_record(f)) n++;
    return n;
}

void read_record(FILE* f, RecordScan* r) {
    read_question_text(f, false, &r->text);
    r->correct_choice = read_number_field(f, &r->correct);
    r->second_number = read_number_field(f, &r->second);
    read_choice(f, ',', r->choices[0], &r->choice[0]);
    read_choice(f, ',', r->choices[1], &r->choice[1]);
    read_choice(f, ';', r->choices[2], &r->choice[2]);
    r->complete = r->text.terminator != EOF && r->correct.terminator != EOF &&
                          r->second.terminator != EOF && r->choice[0].terminator != EOF &&
                          r->choice[1].terminator != EOF && r->choice[2].terminator != EOF
                      ? 1
                      : 0;
    if (r->complete) fgetc(f);
}

// A header without digits gives 0, which stays distinct from NO_HEADER.
int16_t count_questions(FILE* f) {
    if (!find_marker(f, 'A')) return NO_HEADER;
    return read_number_field(f);
}
