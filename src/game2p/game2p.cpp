#include "game2p/game2p.h"

void run_two_player_game(const char*) {}
