// The fill run against a recording image in place of the image store, so
// that the order of its visits and the depth of its stack can be seen.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "image.h"
#include "image_files.h"
#include "img_stck.h"
#include "point_pool.h"
#include "stack.h"

namespace {

using position = std::pair<int, int>;

struct recording_image {
    int rows = 0;
    int cols = 0;
    std::vector<int> pixels;
    std::vector<position> writes;  // in the order they were made
    long reads = 0;                // one per position the fill pops
    bool measure_depth = false;    // whether each read measures the fill's stack
    long most_pending = 0;         // the stack's deepest point, when measured

    bool inside(int x, int y) const { return x >= 0 && x < rows && y >= 0 && y < cols; }
};

recording_image image;

void start_image(int rows, int cols, int color, bool measure_depth = false)
{
    image = recording_image{rows,          cols, std::vector<int>(static_cast<std::size_t>(rows * cols), color), {}, 0,
                            measure_depth, 0};
}

// How many points are allocated now, told by the stack module itself:
// every point that can still be pushed onto the probe stacks is one that
// is not pending. The probes are given back at once.
long points_allocated()
{
    static stack probes[2];
    long free = 0;
    for (stack &probe : probes) {
        init_stack(&probe);
        while (push_xy(&probe, 0, 0) == OK) {
            ++free;
        }
    }
    for (stack &probe : probes) {
        int x = 0;
        int y = 0;
        while (pop_xy(&probe, &x, &y) == OK) {
        }
    }
    return MOST_POINTS - free;
}

}  // namespace

// The fill reads each position right after popping it, so the positions
// pending just before that pop are the points allocated now and the one
// it has just released.
int read_pixel(int x, int y)
{
    if (image.measure_depth) {
        image.most_pending = std::max(image.most_pending, points_allocated() + 1);
    }
    ++image.reads;
    return image.inside(x, y) ? image.pixels[static_cast<std::size_t>(x * image.cols + y)] : -1;
}

int write_pixel(int x, int y, int color)
{
    if (!image.inside(x, y)) {
        return -1;
    }
    image.pixels[static_cast<std::size_t>(x * image.cols + y)] = color;
    image.writes.emplace_back(x, y);
    return color;
}

namespace {

TEST(FillOrderTest, AUniformRectangleIsFilledColumnByColumnInASerpentine)
{
    start_image(6, 6, 0);
    fill(0, 0, 0, 5);
    std::vector<position> serpentine;
    for (int y = 0; y < 6; ++y) {
        for (int i = 0; i < 6; ++i) {
            serpentine.emplace_back(y % 2 == 0 ? i : 5 - i, y);
        }
    }
    EXPECT_EQ(image.writes, serpentine);
    EXPECT_EQ(image.writes[5], position(5, 0));
    EXPECT_EQ(image.writes[6], position(5, 1));
    EXPECT_EQ(image.writes[11], position(0, 1));
    EXPECT_EQ(image.writes.back(), position(0, 5));
}

TEST(FillOrderTest, TheStartIsWrittenFirstAndTheNeighbourBelowIsVisitedNext)
{
    start_image(3, 3, 0);
    fill(1, 1, 0, 5);
    ASSERT_GE(image.writes.size(), 2U);
    EXPECT_EQ(image.writes[0], position(1, 1));
    EXPECT_EQ(image.writes[1], position(2, 1));
}

struct depth_case {
    int size;
    long pops;
    long most_pending;
};

class FillDepthTest : public testing::TestWithParam<depth_case> {};

TEST_P(FillDepthTest, PopsEveryPushedPositionAndKeepsTheStackWithinItsBound)
{
    const depth_case c = GetParam();
    start_image(c.size, c.size, 0, true);
    fill(0, 0, 0, 5);
    EXPECT_EQ(image.writes.size(), static_cast<std::size_t>(c.size * c.size));
    EXPECT_EQ(image.reads, c.pops);
    EXPECT_EQ(image.most_pending, c.most_pending);
}

INSTANTIATE_TEST_SUITE_P(UniformSquares, FillDepthTest,
                         testing::Values(depth_case{1, 5, 4}, depth_case{10, 401, 238},
                                         depth_case{63, 1 + 4 * 63 * 63, 9862}),
                         [](const testing::TestParamInfo<depth_case> &info) {
                             return "Size" + std::to_string(info.param.size);
                         });

}  // namespace

namespace {

struct overflow_case {
    int x;
    int y;
    long pops;
    std::size_t writes;
};

class OverflowTraceTest : public testing::TestWithParam<overflow_case> {};

// The pop counts pin the visiting order of the overflowing fills, which
// the benchmarks also rely on.
TEST_P(OverflowTraceTest, TheOverflowingFillsOf100By100KeepTheirCourse)
{
    const overflow_case c = GetParam();
    start_image(100, 100, 0);
    printed_by([&] { fill(c.x, c.y, 0, 5); });  // its warnings are not what this test checks
    EXPECT_EQ(image.reads, c.pops);
    EXPECT_EQ(image.writes.size(), c.writes);
}

INSTANTIATE_TEST_SUITE_P(Corners, OverflowTraceTest,
                         testing::Values(overflow_case{0, 0, 18486, 4800}, overflow_case{99, 99, 33244, 10000}),
                         [](const testing::TestParamInfo<overflow_case> &info) {
                             return "FromRow" + std::to_string(info.param.x) + "Column" + std::to_string(info.param.y);
                         });

}  // namespace
