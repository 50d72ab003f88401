// What the page needs of the program beyond its dialogue: a word each
// time the program shows its image, with that image's pixels as the
// image store holds them and the record of the fill that changed them.
// The displayed text cannot give the pixels: a pixel outside 0 to 9
// takes several characters there, so ":" (10) and "10" read alike.
//
// The page calls none of the module's functions: everything it reads
// comes as the arguments of the two imports below. A WASI command's
// linker wraps every exported function in the program's static
// constructors and destructors, so each call into one would set up the
// C library once more (its list of open folders, on the heap: the
// module's memory grew by a page every few hundred calls) and flush its
// streams in the middle of a display.
//
// The link wraps display_image, so that the program's own displays reach
// the page as they happen; and it wraps fill, push_xy, pop_xy and
// write_pixel, so that the page can replay the program's own fill,
// bound and all: each wrapper notes the call and its outcome
// after doing what the real function does. Wrapping works only on calls
// that cross from one object to another at the link; web/CMakeLists.txt
// says why these do in the page's build.

#include <array>
#include <cstddef>
#include <cstdio>

#include "image.h"
#include "stack.h"

namespace {

// The image's pixels, row after row, as the last display copied them,
// and its size then (none before the first display).
std::array<int, MAXROWS * MAXCOLS> pixels;
int shown_rows = -1;
int shown_columns = -1;

// What the page draws of each display besides the pixels, worked out
// here as they are copied, where a pass over ten thousand pixels costs
// microseconds, not the milliseconds it costs the page's script before
// the browser has compiled it: 1 for each pixel that differs from the
// display before (none on the first); those pixels as runs along a row
// of one new value, each its first pixel and the one after its last;
// and the pixels outside the colours 0 to 9, which the page marks.
std::array<unsigned char, MAXROWS * MAXCOLS> changed;
std::array<int, 2 * MAXROWS * MAXCOLS> runs;
std::size_t run_count = 0;
std::array<int, MAXROWS * MAXCOLS> uncoloured;
std::size_t uncoloured_count = 0;

// Where the page's asyncify runtime keeps the call stack of the program
// while it waits for an answer.
alignas(16) std::array<unsigned char, 1 << 14> waiting_stack;

// What the record notes, one entry a call: its kind, then the row and
// the column it concerns.
enum event : int { pushed = 0, refused = 1, popped = 2, written = 3 };
constexpr std::size_t ENTRY_INTS = 3;

// A fill writes each pixel of the image at most once, and pushes at most
// four neighbours of each pixel it writes, after its start; it pops no
// more than it pushed. So this many entries hold any fill's record.
constexpr std::size_t MOST_PUSHES = 4 * MAXROWS * MAXCOLS + 1;
constexpr std::size_t MOST_ENTRIES = 2 * MOST_PUSHES + MAXROWS * MAXCOLS;

std::array<int, MOST_ENTRIES * ENTRY_INTS> record;
std::size_t record_entries = 0;  // of the last fill since the last display; 0: none
// The last fill's arguments: the start's row and column, the old colour
// and the new one.
std::array<int, 4> record_fill;
bool recording = false;

void note(event kind, int x, int y)
{
    // Never full, by the count above; were it, the rest goes unnoted
    // rather than anywhere else.
    if (!recording || record_entries == MOST_ENTRIES) {
        return;
    }
    int *entry = record.data() + record_entries * ENTRY_INTS;
    entry[0] = kind;
    entry[1] = x;
    entry[2] = y;
    ++record_entries;
}

// The rows of the image; an image of no columns has no pixel to show,
// and shows as none.
int picture_rows()
{
    int rows = 0;
    int columns = 0;
    image_size(&rows, &columns);
    return columns == 0 ? 0 : rows;
}

int picture_columns()
{
    int rows = 0;
    int columns = 0;
    image_size(&rows, &columns);
    return columns;
}

// Copies the image's pixels, rows by columns, row after row, where the
// page reads them in one go; and notes how they differ from those of the
// display before, and which are not colours.
void copy_pixels(int rows, int columns)
{
    const bool again = rows == shown_rows && columns == shown_columns;
    run_count = 0;
    uncoloured_count = 0;
    int at = 0;
    for (int x = 0; x < rows; ++x) {
        for (int y = 0; y < columns; ++y, ++at) {
            const auto i = static_cast<std::size_t>(at);
            const int value = read_pixel(x, y);
            const bool differs = again && pixels[i] != value;
            changed[i] = differs ? 1 : 0;
            if (differs) {
                // A pixel just after the last run, in its row and of its
                // value, lengthens it; any other begins the next.
                const std::size_t next = 2 * run_count;
                if (run_count > 0 && y > 0 && runs[next - 1] == at &&
                    pixels[static_cast<std::size_t>(runs[next - 2])] == value) {
                    runs[next - 1] = at + 1;
                } else {
                    runs[next] = at;
                    runs[next + 1] = at + 1;
                    ++run_count;
                }
            }
            pixels[i] = value;
            if (value < 0 || value > 9) {
                uncoloured[uncoloured_count] = at;
                ++uncoloured_count;
            }
        }
    }
    shown_rows = rows;
    shown_columns = columns;
}

}  // namespace

extern "C" {

// The page redraws its picture: the image of `rows` by `columns` pixels
// (row after row at `pixels`) has just been shown, after the fill of
// `arguments` (its start's row and column, the old colour and the new)
// that left `entries` entries at `record`, three ints each (kind, row,
// column); no entries when no fill ran since the last display. At
// `changed`, a byte a pixel, 1 where it differs from the display before;
// at `runs`, `run_count` runs of those, two ints each; at `uncoloured`,
// the `uncoloured_count` pixels outside 0 to 9.
[[clang::import_module("quarzel_page"), clang::import_name("image_shown")]] void
image_shown(int rows, int columns, const int *pixels, const int *record, std::size_t entries, const int *arguments,
            const unsigned char *changed, const int *runs, std::size_t run_count, const int *uncoloured,
            std::size_t uncoloured_count);

// Where the page's asyncify runtime may keep the call stack while the
// program waits: told once, before main, by the constructor below.
[[clang::import_module("quarzel_page"), clang::import_name("waiting_stack")]] void
waiting_stack_is(unsigned char *start, std::size_t size);

// The names the link's --wrap gives, reserved as they are:
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
void __real__Z13display_imagev();
void __real__Z4filliiii(int x, int y, int old_color, int new_color);
status __real__Z7push_xyP5stackii(stack *pS, int x, int y);
status __real__Z6pop_xyP5stackPiS1_(stack *pS, int *p_x, int *p_y);
int __real__Z11write_pixeliii(int x, int y, int color);

void __wrap__Z13display_imagev()
{
    __real__Z13display_imagev();
    // What the program wrote up to the display, the fill's warnings
    // among it, reaches the page before the picture does. A failed write
    // shows at the dialogue's own next flush, which checks it.
    static_cast<void>(std::fflush(stdout));
    const int rows = picture_rows();
    const int columns = picture_columns();
    copy_pixels(rows, columns);
    image_shown(rows, columns, pixels.data(), record.data(), record_entries, record_fill.data(), changed.data(),
                runs.data(), run_count, uncoloured.data(), uncoloured_count);
    // The page has read the record of the fill before this display.
    record_entries = 0;
}

void __wrap__Z4filliiii(int x, int y, int old_color, int new_color)
{
    record_entries = 0;
    record_fill = {x, y, old_color, new_color};
    recording = true;
    __real__Z4filliiii(x, y, old_color, new_color);
    recording = false;
}

status __wrap__Z7push_xyP5stackii(stack *pS, int x, int y)
{
    const status result = __real__Z7push_xyP5stackii(pS, x, y);
    note(result == OK ? pushed : refused, x, y);
    return result;
}

status __wrap__Z6pop_xyP5stackPiS1_(stack *pS, int *p_x, int *p_y)
{
    const status result = __real__Z6pop_xyP5stackPiS1_(pS, p_x, p_y);
    if (result == OK) {
        note(popped, *p_x, *p_y);
    }
    return result;
}

int __wrap__Z11write_pixeliii(int x, int y, int color)
{
    const int result = __real__Z11write_pixeliii(x, y, color);
    if (result != OUTSIDE) {
        note(written, x, y);
    }
    return result;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

// Run with the program's other static constructors, once, at its start.
[[gnu::constructor]] static void tell_waiting_stack()
{
    waiting_stack_is(waiting_stack.data(), waiting_stack.size());
}
}
