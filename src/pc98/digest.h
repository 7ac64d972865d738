// The machine's whole state as 64 bits: two machines that agree on it agree
// on memory, both graphics pages, the palette and display modes, the text
// screen and its modes, keyboard, beeper, open files, the clock and the
// random generator. Peers of a network game compare it to find that they
// have drifted apart; a replay compares it with the run it replays.
#pragma once
#include <cstdint>

namespace pc98 {

struct Machine;

// What it leaves out is the host's: the wake-ups, the trace, counters of
// changes kept for the hosts, messages already said, caches, the paths of
// the data folders and of open files.
uint64_t state_digest(const Machine& m);

} // namespace pc98
