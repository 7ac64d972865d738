/*
 * Holds the two question counts that start-up, menu and reader share.
 */
#include "questions.h"

int16_t question_total = 0;
int16_t questions_per_game = 0;
