// The shell's own steps, shared between its files.
#pragma once
#include <cstdint>

// Start-up banner and usage line; exit status 255.
[[noreturn]] void usage_exit();
// Menu until a game is chosen; runs the game; never returns (ESC or the end
// line end the program through shut_down).
[[noreturn]] void run_title_menu(const char* name);
extern int16_t menu_cursor; // 0..3: the line the cursor stands on
extern int16_t menu_choice; // 0 while the menu runs, then 1 or 2: the game chosen
[[noreturn]] void shut_down();
