// The four plane windows in the order every graphics record uses.
#pragma once
#include "platform.h"

constexpr uint16_t PLANE_SEGMENTS[4] = {pc98::SEG_PLANE_BLUE, pc98::SEG_PLANE_RED,
                                        pc98::SEG_PLANE_GREEN, pc98::SEG_PLANE_INTENSITY};
