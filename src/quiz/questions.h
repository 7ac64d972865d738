// The question file: header, records, and the one reader both games share.
//
// A game calls, in this order:
//   if (!open_questions(name)) -> end the game at once (close_questions is harmless)
//   per question: count_used() against questions_per_game, k = pick_question(),
//     if (!seek_question(k)) -> end the game; draw the panel;
//     line = present_question(); if (line == QUESTION_UNREADABLE) -> end the game
//   close_questions() on every way out.
// The file is checked at start-up (header present, count 1..200, that many
// records by the skip rule), so the failures only come from a file changed
// or removed while the program runs, or a last record cut short.
#pragma once
#include <cstdint>

#include "platform.h"

constexpr int16_t MAX_QUESTIONS = 200;
constexpr int16_t CHOICE_SIZE = 80;
constexpr int16_t NUMBER_DIGITS_MAX = 19;

// count_questions: the file holds no "A:" pair.
constexpr int16_t NO_HEADER = -1;
// present_question: the data ended inside the record.
constexpr int16_t QUESTION_UNREADABLE = -1;

// Owned by the title menu; the reader only reads them.
extern int16_t question_total;
extern int16_t questions_per_game;

struct QuestionReader {
    pc::FILE* stream;
    pc::fpos_t question_start;
    int16_t used_questions[MAX_QUESTIONS];
    int16_t correct_choice;
    char choices[3][CHOICE_SIZE];
};
extern QuestionReader reader;

// The scan primitives, shared with zoq-check, read the stream a byte at a
// time with fgetc: the checker learns from the stream how far each read.
//
// What one field scan saw. `terminator` is the byte that ended the field,
// or pc::EOF when the data ended first.
struct FieldScan {
    int32_t length;      // bytes read, terminator excluded
    int32_t kept;        // choices: bytes stored; numbers: digits kept
    int32_t dropped;     // choices: text bytes past CHOICE_SIZE - 1; numbers: digits past 19
    int32_t digits;      // digit bytes seen
    int32_t semicolons;  // ';' bytes inside the field
    int32_t markers;     // '@' directly followed by ':' inside the field
    int32_t line_breaks; // LF bytes inside the field
    int terminator;
};

// Reads until `first` and a ':' directly after it have been consumed; 1 when
// found, 0 at the end of the data.
// kept: the byte after a non-matching `first` is consumed unseen, so "@@:"
// is no marker.
int16_t find_marker(pc::FILE* f, char first);
// Digits up to the next ',' or ';' (or the end of the data): the first 19
// count, the value saturates at 32767.
int16_t read_number_field(pc::FILE* f, FieldScan* scan = nullptr);
// Question text up to the next ','; with echo, each byte goes to the console
// as it is read.
void read_question_text(pc::FILE* f, bool echo, FieldScan* scan = nullptr);
// A choice up to `terminator` (',' for choices 1 and 2, ';' for choice 3):
// bytes other than ',', ';' and 10h are stored, 79 at most, zero-terminated
// in out[CHOICE_SIZE]; the rest is read and dropped.
void read_choice(pc::FILE* f, char terminator, char* out, FieldScan* scan = nullptr);
// How a skipped record is passed: its "@:" and then the first ';' after it.
// 1 when both were found, 0 at the end of the data.
int16_t skip_record(pc::FILE* f);
// Complete records (by the skip rule) from the stream's position, at most `limit`.
int16_t count_records(pc::FILE* f, int16_t limit);

// What one record holds after its "@:", read the way present_question reads it.
struct RecordScan {
    FieldScan text, correct, second, choice[3];
    int16_t correct_choice;
    int16_t second_number;
    char choices[3][CHOICE_SIZE];
    int16_t complete; // 1 when every field found its terminator
};
void read_record(pc::FILE* f, RecordScan* out);

// Header reading, on a stream at the file's first byte: the count, or
// NO_HEADER.
int16_t count_questions(pc::FILE* f);

int16_t open_questions(const char* name); // 1 opened, 0 when the file does not open
int16_t count_used();
int16_t pick_question();          // -1 when no index is free (never within a game's bounds)
int16_t seek_question(int16_t k); // 1 on record k's text; 0 when the data ended first
int16_t present_question();       // correct_line, or QUESTION_UNREADABLE
void close_questions();
