// The machine's whole state as 64 bits: two machines that went the same way
// agree, and one byte of difference anywhere shows. What the hosts keep on
// the machine for themselves (wake-ups, watches, the trace) is not state.
#pragma once
#include <cstdint>

#include "pc98/machine.h"

namespace pc98 {

uint64_t state_digest(const Machine& m);

} // namespace pc98
