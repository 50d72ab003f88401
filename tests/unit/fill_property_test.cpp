// On many random images, the fill recolours exactly the four-connected
// region of the start colour, found here by a search of its own.

#include <gtest/gtest.h>

#include <queue>
#include <random>
#include <string>
#include <vector>

#include "image.h"
#include "image_files.h"
#include "img_stck.h"

namespace {

using grid = std::vector<std::vector<int>>;

// Pixel characters: '/' loads as -1, the colour of positions outside the
// image, which the fill must still tell apart.
grid random_grid(std::mt19937 &random, int rows, int cols, const std::string &pixels)
{
    std::uniform_int_distribution<std::size_t> pick(0, pixels.size() - 1);
    grid g(static_cast<std::size_t>(rows), std::vector<int>(static_cast<std::size_t>(cols)));
    for (auto &row : g) {
        for (int &pixel : row) {
            pixel = pixels[pick(random)] - '0';
        }
    }
    return g;
}

std::string image_text(const grid &g)
{
    std::string text = std::to_string(g.size()) + " " + std::to_string(g.empty() ? 0 : g[0].size()) + "\n";
    for (const auto &row : g) {
        for (int pixel : row) {
            text += static_cast<char>('0' + pixel);
        }
        text += '\n';
    }
    return text;
}

grid region_of(const grid &g, int x, int y)
{
    const int rows = static_cast<int>(g.size());
    const int cols = static_cast<int>(g[0].size());
    const int color = g[x][y];
    grid in(g.size(), std::vector<int>(g[0].size(), 0));
    std::queue<std::pair<int, int>> next;
    next.emplace(x, y);
    in[x][y] = 1;
    while (!next.empty()) {
        const auto [cx, cy] = next.front();
        next.pop();
        const int around[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
        for (const auto &p : around) {
            if (p[0] >= 0 && p[0] < rows && p[1] >= 0 && p[1] < cols && in[p[0]][p[1]] == 0 && g[p[0]][p[1]] == color) {
                in[p[0]][p[1]] = 1;
                next.emplace(p[0], p[1]);
            }
        }
    }
    return in;
}

void restore(const grid &g)
{
    for (std::size_t x = 0; x < g.size(); ++x) {
        for (std::size_t y = 0; y < g[x].size(); ++y) {
            write_pixel(static_cast<int>(x), static_cast<int>(y), g[x][y]);
        }
    }
}

// Fill from (x, y) on a fresh copy of g and check every pixel: outside
// the region none changes, inside each is old or new, and when no warning
// was printed each is new. incomplete counts the fills that warned.
void check_fill(const grid &g, int x, int y, int new_color, int &incomplete)
{
    restore(g);
    const int old_color = g[x][y];
    const std::string printed = printed_by([&] { fill(x, y, old_color, new_color); });
    const bool complete = printed.empty();
    incomplete += complete ? 0 : 1;
    const grid region = region_of(g, x, y);
    for (std::size_t px = 0; px < g.size(); ++px) {
        for (std::size_t py = 0; py < g[px].size(); ++py) {
            const int now = read_pixel(static_cast<int>(px), static_cast<int>(py));
            const bool changed = now != g[px][py];
            SCOPED_TRACE(testing::Message() << "start " << x << "," << y << ", pixel " << px << "," << py);
            if (region[px][py] == 0) {
                ASSERT_FALSE(changed) << "outside the region";
            } else {
                ASSERT_EQ(now, changed ? new_color : old_color);
                ASSERT_TRUE(changed || !complete) << "missed without a warning";
            }
        }
    }
}

struct property_case {
    unsigned seed;
    int images;
    int min_size;
    int max_size;
    std::string pixels;
    int starts;  // random start points an image, or 0 for every point
    bool overflows;
};

class FillPropertyTest : public testing::TestWithParam<property_case> {};

TEST_P(FillPropertyTest, RecoloursExactlyTheRegionOfTheStartColour)
{
    const property_case &c = GetParam();
    std::mt19937 random(c.seed);
    std::uniform_int_distribution<int> size(c.min_size, c.max_size);
    std::uniform_int_distribution<int> color(0, 9);
    int incomplete = 0;
    for (int image = 0; image < c.images; ++image) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", image " << image);
        const grid g = random_grid(random, size(random), size(random), c.pixels);
        ASSERT_EQ(load_image(image_text(g)).result, 0);
        const int rows = static_cast<int>(g.size());
        const int cols = static_cast<int>(g[0].size());
        std::uniform_int_distribution<int> row(0, rows - 1);
        std::uniform_int_distribution<int> col(0, cols - 1);
        const int count = c.starts > 0 ? c.starts : rows * cols;
        for (int i = 0; i < count; ++i) {
            const int x = c.starts > 0 ? row(random) : i / cols;
            const int y = c.starts > 0 ? col(random) : i % cols;
            int new_color = color(random);
            if (new_color == g[x][y]) {
                new_color = (new_color + 1) % 10;
            }
            check_fill(g, x, y, new_color, incomplete);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
    if (c.overflows) {
        EXPECT_GT(incomplete, 0) << "no fill ran out of room";
    } else {
        EXPECT_EQ(incomplete, 0);
    }
}

// Small images never fill the stack; large ones of mostly one colour
// do, and must still keep to the region.
INSTANTIATE_TEST_SUITE_P(
    RandomImages, FillPropertyTest,
    testing::Values(property_case{1, 60, 1, 9, "0123", 0, false}, property_case{2, 60, 1, 12, "01", 0, false},
                    property_case{3, 60, 1, 8, "01/", 0, false}, property_case{4, 30, 1, 16, "0000001", 0, false},
                    property_case{5, 3, 90, 100, "0000000001", 25, true}),
    [](const testing::TestParamInfo<property_case> &info) { return "Seed" + std::to_string(info.param.seed); });

}  // namespace
