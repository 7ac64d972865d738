// The question file: header, records, and the one reader both games share.
#pragma once
#include <cstdint>

#include "pc98/platform.h"

constexpr int16_t MAX_QUESTIONS = 200;
constexpr int16_t CHOICE_SIZE = 80;
constexpr int16_t NUMBER_DIGITS_MAX = 19;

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

// Header reading, on a stream at the file's first byte.
int16_t find_marker(pc::FILE* f, char first); // 1 when found, 0 at the end of the data
int16_t read_number_field(pc::FILE* f);
int16_t count_questions(pc::FILE* f);

int16_t open_questions(const char* name); // 0 when the file does not open
int16_t count_used();
int16_t pick_question();
void seek_question(int16_t k);
int16_t present_question();
void close_questions();
