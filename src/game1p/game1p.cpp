#include "game1p/game1p.h"

void run_one_player_game(const char*) {}
