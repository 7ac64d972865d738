// The two-player game: both players' keys polled together, one answer judged
// per question, a verdict at the end.
#pragma once

void run_two_player_game(const char* name);
