// Recolouring the four-connected region of one colour around a pixel.
#pragma once

#include <string_view>

// The texts the fill writes to standard output. The second ends with a
// blank after its newline, so the line after it starts with that blank.
inline constexpr std::string_view STACK_INIT_FAILED = "Error iitializing stack. Region not filled.\n";
inline constexpr std::string_view STACK_FULL = "Error adding to stack.Region may not be totally filed.\n ";

void fill(int x, int y, int old_color, int new_color);
