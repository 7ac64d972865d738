// Host keys to PC-98 key positions, by SDL scancode so the host's keyboard
// layout does not matter: a key lands where it stands on the PC-98 board.
#pragma once
#include <SDL_scancode.h>

#include <array>
#include <cstdint>

namespace host {

struct KeyTargets {
    std::array<uint8_t, 2> scan{};
    int count = 0; // 0: no PC-98 key there
};

// The PC-98 keys a host key presses. Some letters press a keypad key too, so
// the second player can answer and steer the menu without a keypad:
// M , . are keypad 1 2 3 and I J K L keypad 8 4 2 6.
KeyTargets pc98_keys_for(SDL_Scancode sc);

} // namespace host
