// A bounded stack of untyped pointers, and the positions a fill keeps on it.
#pragma once

#include <array>

using generic_ptr = void *;
using status = int;
using boolean = int;

inline constexpr status OK = 1;
inline constexpr status ERROR = 0;
inline constexpr boolean TRUE = 1;
inline constexpr boolean FALSE = 0;

// The most entries a stack holds.
inline constexpr int STACKSIZE = 10000;

struct stack {
    std::array<generic_ptr, STACKSIZE> base;  // held in the record itself
    generic_ptr *top;                         // first free slot of base
};

// A pending position: x is the row, y the column.
struct point {
    int x;
    int y;
};

status init_stack(stack *pS);
boolean empty_stack(const stack *pS);
status push(stack *pS, generic_ptr data);
status pop(stack *pS, generic_ptr *p_data);
status top(stack *pS, generic_ptr *p_data);

status push_xy(stack *pS, int x, int y);
status pop_xy(stack *pS, int *p_x, int *p_y);
