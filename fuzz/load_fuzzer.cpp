// Arbitrary bytes as an image file: the loader must refuse or load them,
// and the display and fills that follow must stay inside the grid.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "image.h"
#include "img_stck.h"
#include "scratch_folder.h"

namespace {

// A new colour the fill accepts for a pixel of this colour, as the
// dialogue would ask for it.
int other_color(int color)
{
    return color >= 0 && color <= 9 ? (color + 1) % 10 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The displays would drown the fuzzer's own report.
    return std::freopen("/dev/null", "w", stdout) == nullptr ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::string path = scratch::file("image.txt");
    if (!scratch::write_file(path, data, size)) {
        return 0;
    }
    if (init_image(path.c_str()) == 0) {
        display_image();
        constexpr int starts[][2] = {{0, 0}, {0, 1}, {1, 0}, {2, 3}, {50, 50}, {99, 99}, {-1, 0}, {0, 100}};
        for (const auto &start : starts) {
            const int old_color = read_pixel(start[0], start[1]);
            fill(start[0], start[1], old_color, other_color(old_color));
        }
        display_image();
    }
    std::fflush(stdout);
    return 0;
}
