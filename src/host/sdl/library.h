// SDL2, opened only by the window host.
#pragma once
#include <string>

namespace host {

// Opens SDL2 and finds each function the window calls; false with the
// reason when it cannot. Later calls answer the same.
bool load_sdl(std::string& error);

} // namespace host
