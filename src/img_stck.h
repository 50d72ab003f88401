// Recolouring the four-connected region of one colour around a pixel.
#pragma once

// The texts the fill writes to standard output.
inline constexpr char STACK_INIT_FAILED[] = "Error iitializing stack. Region not filled.\n";
inline constexpr char STACK_FULL[] = "Error adding to stack.Region may not be totally filed.\n ";

void fill(int x, int y, int old_color, int new_color);
