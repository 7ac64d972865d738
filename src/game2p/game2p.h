// The two-player game: both players' keys polled together, one answer judged
// per question, a verdict at the end.
#pragma once
#include <cstdint>

void run_two_player_game(const char* name);

// The game's own variables.
namespace two_player {
struct PlayerTally {
    int16_t score;
    int16_t correct_count;
    int16_t hp;
};
extern int16_t asked_count;
extern PlayerTally player1, player2;
extern int16_t correct_line; // the screen line of the right choice
extern int16_t answer_code;  // player 1's line 1..3, player 2's 4..6, 7 ESC, 0 none
extern int16_t elapsed;      // seconds the answer clock showed
} // namespace two_player
