// The one-player game: questions against the ten-second clock until the
// chosen count, four misses, or ESC.
#pragma once

void run_one_player_game(const char* name);
