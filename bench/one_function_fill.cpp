// The fill written as one function: the program's structure with nothing
// between its parts, a record from a fixed pool for each pending
// position, a stack of pointers to them, the same order of visits and the
// same messages written the same way (counted, then written when the fill
// ends), all with its state in locals. The session benchmark runs the
// program built with it beside the real one, on the same input, to tell
// how far the real fill, spread over the stack module and the image
// store, is from another loop shape of the same design. Nothing else
// uses it.

#include "img_stck.h"

#include <array>
#include <cstdio>

#include "image.h"

namespace {

constexpr int CAPACITY = 10000;

struct position {
    int x;
    int y;
};

union record {
    position p;
    record *next_free;
};

std::array<record, CAPACITY + 1> pool;

}  // namespace

void fill(int x, int y, int old_color, int new_color)
{
    if (new_color == old_color) {
        return;
    }
    std::array<record *, CAPACITY> stack;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    record **top = stack.data();
    record **const full = stack.data() + CAPACITY;
    record *free_records = nullptr;
    int used = 0;  // every record is free again when a fill ends
    // As the program does, the warnings are counted and written when the
    // fill ends, so that nothing is written while it runs.
    int warnings = 0;
    auto push = [&](int px, int py) {
        if (top == full) {
            return false;
        }
        record *r = free_records;
        if (r != nullptr) {
            free_records = r->next_free;
        } else {
            r = &pool[used++];
        }
        r->p = {px, py};
        *top = r;
        ++top;
        return true;
    };
    push(x, y);
    while (top != stack.data()) {
        record *r = *--top;
        x = r->p.x;
        y = r->p.y;
        r->next_free = free_records;
        free_records = r;
        if (read_pixel(x, y) != old_color || write_pixel(x, y, new_color) != new_color) {
            continue;
        }
        if (!push(x, y - 1) || !push(x, y + 1) || !push(x - 1, y) || !push(x + 1, y)) {
            ++warnings;
        }
    }
    for (; warnings > 0; --warnings) {
        std::fwrite(STACK_FULL.data(), 1, STACK_FULL.size(), stdout);
    }
}
