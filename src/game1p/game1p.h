// The one-player game: questions against the ten-second clock until the
// chosen count, four misses, or ESC.
#pragma once

#include <cstdint>

void run_one_player_game(const char* name);
// The rating that follows "総評 : " on the results screen.
void print_rating(int16_t correct_rate);

// The game's own variables.
namespace one_player {
extern int16_t asked_count;
extern int16_t correct_count;
extern int16_t score;
extern int16_t hp;
extern int16_t correct_line;  // the screen line of the right choice
extern int16_t answer_code;   // the line answered 1..3, 4 ESC, 0 none
extern int16_t elapsed;       // seconds the answer clock showed (tenths of a longer one)
extern int16_t clock_seconds; // the answer clock's length; CLOCK_OFF: none
} // namespace one_player
