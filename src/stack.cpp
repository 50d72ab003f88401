// A bounded stack of untyped pointers, and the positions a fill keeps on it.
//
// Points come from a fixed pool instead of the general heap: a fill pushes
// and pops millions of them, and a pool turns each allocation into a couple
// of instructions. The pool holds POINT_POOL_SIZE records, which is all the
// program can ever have at once, so running it dry is a genuine allocation
// failure that push_xy reports like any other.

#include "stack.h"

namespace {

// How many points can be allocated at once: a full stack, plus the one
// point whose push it is refusing.
constexpr int POINT_POOL_SIZE = STACKSIZE + 1;

// A pool record holds a point while it is allocated and the link to the
// next free record while it is not.
union pool_record {
    point p;
    pool_record *next_free;
};

std::array<pool_record, POINT_POOL_SIZE> pool;
pool_record *free_records = nullptr;  // released records, newest first
int pool_used = 0;                    // records of pool handed out at least once

point *new_point()
{
    pool_record *record = free_records;
    if (record != nullptr) {
        free_records = record->next_free;
        return &record->p;
    }
    if (pool_used < POINT_POOL_SIZE) {
        return &pool[pool_used++].p;
    }
    return nullptr;
}

// The point is the first and only member of its record.
void release_point(point *p)
{
    auto *record = reinterpret_cast<pool_record *>(p);
    record->next_free = free_records;
    free_records = record;
}

}  // namespace

// Make the stack empty and return OK. This function can't fail.
status init_stack(stack *pS)
{
    pS->top = pS->base.data();
    return OK;
}

// Return TRUE if the stack holds no entry, FALSE otherwise.
// This function can't fail.
boolean empty_stack(const stack *pS)
{
    return pS->top == pS->base.data() ? TRUE : FALSE;
}

// Add data on top of the stack. The stack only keeps the pointer; what it
// points to stays the caller's. Returns ERROR, changing nothing, when the
// stack already holds STACKSIZE entries, OK otherwise.
status push(stack *pS, generic_ptr data)
{
    generic_ptr *slot = pS->top;
    if (slot == pS->base.data() + STACKSIZE) {
        return ERROR;
    }
    // The entry is stored before the new top: the other way round, the
    // compiler cannot tell that the entry's store leaves top alone, and
    // reads top back from the record after every push.
    *slot = data;
    pS->top = slot + 1;
    return OK;
}

// Remove the newest entry and store it in *p_data. Returns ERROR, leaving
// *p_data untouched, when the stack is empty, OK otherwise.
status pop(stack *pS, generic_ptr *p_data)
{
    if (empty_stack(pS) == TRUE) {
        return ERROR;
    }
    *p_data = *--pS->top;
    return OK;
}

// Store the newest entry in *p_data and leave it on the stack. Returns
// ERROR, leaving *p_data untouched, when the stack is empty, OK otherwise.
status top(stack *pS, generic_ptr *p_data)
{
    if (pop(pS, p_data) == ERROR) {
        return ERROR;
    }
    return push(pS, *p_data);
}

// Push a new point (x, y); the stack owns it until pop_xy. Returns ERROR
// when no point can be allocated or the stack is full (the point is
// released again, nothing is lost), OK otherwise.
status push_xy(stack *pS, int x, int y)
{
    point *p = new_point();
    if (p == nullptr) {
        return ERROR;
    }
    p->x = x;
    p->y = y;
    if (push(pS, p) == ERROR) {
        release_point(p);
        return ERROR;
    }
    return OK;
}

// Pop the newest point into *p_x and *p_y and release it. Returns ERROR,
// leaving both untouched, when the stack is empty, OK otherwise.
status pop_xy(stack *pS, int *p_x, int *p_y)
{
    generic_ptr data = nullptr;
    if (pop(pS, &data) == ERROR) {
        return ERROR;
    }
    auto *p = static_cast<point *>(data);
    *p_x = p->x;
    *p_y = p->y;
    release_point(p);
    return OK;
}
