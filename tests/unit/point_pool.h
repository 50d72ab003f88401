// What the tests hold the stack module's point pool to.
#pragma once

#include "stack.h"

// The most points that can be allocated at once: a full stack's, and
// the one whose push it is refusing. The module keeps its pool's size
// to itself; the tests that count points need it, and check it.
inline constexpr long MOST_POINTS = STACKSIZE + 1;
