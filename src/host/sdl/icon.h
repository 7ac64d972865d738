// The window's icon, for task bars and window switchers.
#pragma once
#include <SDL.h>

namespace host {

// Player one waiting, as the menu entry's icon shows him (make_art draws
// both); built into the program, so a moved or uninstalled zoq has it too.
void set_window_icon(SDL_Window* window);

} // namespace host
