// The one-player game: questions against the ten-second clock until the
// chosen count, four misses, or ESC.
#pragma once

#include <cstdint>

void run_one_player_game(const char* name);
// The rating that follows "総評 : " on the results screen.
void print_rating(int16_t correct_rate);
