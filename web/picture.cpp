// What the page needs of the program beyond its dialogue: a word each
// time the program shows its image, and that image's pixels as the
// image store holds them. The displayed text cannot give them: a pixel
// outside 0 to 9 takes several characters there, so ":" (10) and "10"
// read alike.
//
// The image store keeps its dimensions to itself, and this asks only
// through its own operations. read_pixel answers OUTSIDE (-1) beyond
// the edge, which a "/" pixel holds too; write_pixel refuses a position
// beyond the edge, so a -1 pixel is told from the edge by writing 0
// there and putting its -1 back, which changes no byte the program
// shows (the row is rendered again, alike).
//
// The link wraps display_image (--wrap), so that the program's own
// displays reach the page as they happen.

#include <array>
#include <cstddef>

#include "image.h"

namespace {

bool inside(int x, int y)
{
    if (read_pixel(x, y) != OUTSIDE) {
        return true;
    }
    if (write_pixel(x, y, 0) == OUTSIDE) {
        return false;
    }
    write_pixel(x, y, OUTSIDE);
    return true;
}

// The image's pixels, row after row, as picture_pixels last copied them.
std::array<int, MAXROWS * MAXCOLS> pixels;

// Where the page's asyncify runtime keeps the call stack of the program
// while it waits for an answer.
alignas(16) std::array<unsigned char, 1 << 14> waiting_stack;

}  // namespace

extern "C" {

// The page redraws its picture: the image has just been shown.
[[clang::import_module("quarzel_page"), clang::import_name("image_shown")]] void image_shown();

void __real__Z13display_imagev();  // NOLINT(bugprone-reserved-identifier)

void __wrap__Z13display_imagev()  // NOLINT(bugprone-reserved-identifier)
{
    __real__Z13display_imagev();
    image_shown();
}

// The rows of the image, as far as column 0 reaches; an image of no
// columns has no pixel to show, and shows as none.
[[clang::export_name("picture_rows")]] int picture_rows()
{
    int rows = 0;
    while (rows < MAXROWS && inside(rows, 0)) {
        ++rows;
    }
    return rows;
}

[[clang::export_name("picture_columns")]] int picture_columns()
{
    int columns = 0;
    while (columns < MAXCOLS && inside(0, columns)) {
        ++columns;
    }
    return columns;
}

// Copies the image's pixels, rows by columns, row after row, where the
// page reads them in one go: one call rather than one a pixel. Returns
// where they are.
[[clang::export_name("picture_pixels")]] const int *picture_pixels(int rows, int columns)
{
    for (int x = 0; x < rows; ++x) {
        for (int y = 0; y < columns; ++y) {
            pixels[static_cast<std::size_t>(x * columns + y)] = read_pixel(x, y);
        }
    }
    return pixels.data();
}

[[clang::export_name("waiting_stack_start")]] unsigned char *waiting_stack_start()
{
    return waiting_stack.data();
}

[[clang::export_name("waiting_stack_size")]] std::size_t waiting_stack_size()
{
    return waiting_stack.size();
}
}
