// Recolouring the four-connected region of one colour around a pixel.
//
// The pending positions sit on a bounded stack, a local record of fill,
// and not in recursion: the call's frame is the same 80 KB whatever the
// region, and the points come from a fixed pool, so even a region that
// overflows the stack costs a fixed amount of memory; what did not fit
// is reported and left alone.

#include "img_stck.h"

#include <cstdio>

#include "image.h"
#include "stack.h"

namespace {

void say(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

// Recolour the pixel at row x, column y and every pixel joined to it
// through edge-sharing neighbours of old_color with new_color. When a
// neighbour cannot be kept for lack of room, STACK_FULL is written and
// the region may stay partly unfilled. Asking for the colour a pixel
// already has changes nothing.
void fill(int x, int y, int old_color, int new_color)
{
    // Recoloured pixels would still match, and the fill would never end.
    if (new_color == old_color) {
        return;
    }
    // init_stack sets top, and no slot is read before it is written, so
    // the 10000 slots are left as they are.
    stack S;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    // init_stack only sets the top, and can't fail; the check is kept for
    // a stack that one day could.
    // GCOVR_EXCL_START
    if (init_stack(&S) == ERROR) {
        say(STACK_INIT_FAILED);
        return;
    }
    // GCOVR_EXCL_STOP
    // STACK_FULL is written once for each pixel whose neighbours did not
    // all fit, but only when the fill ends: nothing else is written while
    // it runs, so the output is the same, and a loop with no call in it
    // lets the compiler keep the stack's state in registers.
    int warnings = 0;
    push_xy(&S, x, y);
    while (empty_stack(&S) == FALSE) {
        pop_xy(&S, &x, &y);
        if (read_pixel(x, y) != old_color) {
            continue;
        }
        // Outside the image read_pixel answers -1 too, so a region of -1
        // pixels would spread without end; it is write_pixel's refusal
        // that marks the edge of the image.
        if (write_pixel(x, y, new_color) != new_color) {
            continue;
        }
        // The pop just freed a slot of the stack and a point of the pool,
        // so the first neighbour always has room; only the others can
        // find the stack full.
        push_xy(&S, x, y - 1);
        if (push_xy(&S, x, y + 1) == ERROR || push_xy(&S, x - 1, y) == ERROR || push_xy(&S, x + 1, y) == ERROR) {
            ++warnings;
        }
    }
    for (; warnings > 0; --warnings) {
        say(STACK_FULL);
    }
}
