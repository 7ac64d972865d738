// What a host reads off the play screen, by the game's own layout
// (layout/screen_layout.h): the answer clock's seconds left, and the layout
// itself for a page's own views of the screen.
#pragma once
#include <string>

#include "pc98/console.h"

namespace host {

// The answer clock as the game draws it: ten blocks after the clock's label,
// red for the seconds left, white for those gone. Its text never changes,
// only its colours. -1 when its row holds no clock.
int clock_seconds_left(const pc98::Console& c);

// The layout as JSON, rows and columns counted from 1: the question, the
// choices and their labels, the marker, the clock, the message and the
// results screens' lines.
std::string layout_json();

} // namespace host
