/*
 * Loads small images as text, runs fill on them, and compares both what it prints and the pixels
 * it leaves with expected values. The image and the pool of points are shared by the whole
 * process, so each test loads its image before it fills, and tests that hold points hand them
 * back. One group checks which pixels change, a second what happens when the region outgrows the
 * 10000 entries of the stack, and a third what happens when the pool itself runs dry.
 */
#include "img_stck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image.h"
#include "image_files.h"
#include "point_pool.h"
#include "stack.h"

namespace {

using position = std::pair<int, int>;

// Counts matches that do not overlap, as each search resumes just past the last match. what must
// not be empty, or the search would never move on.
int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// The result is ordered by row, then column, so a list compared with it must be written in that
// order. read_pixel answers -1 outside the image too, so rows and cols must not exceed the image
// when looking for -1.
std::vector<position> pixels_with(int color, int rows, int cols)
{
    std::vector<position> found;
    for (int x = 0; x < rows; ++x) {
        for (int y = 0; y < cols; ++y) {
            if (read_pixel(x, y) == color) {
                found.emplace_back(x, y);
            }
        }
    }
    return found;
}

// One fill on a small image: nothing is printed, and the image shows
// exactly the pixels that changed.
struct region_case {
    const char *name;
    std::string image;
    position start;
    // Passed to fill as it stands, not read from the start pixel, so a case can name a colour the
    // start does not have.
    int old_color;
    int new_color;
    // Each row starts with its index in three characters: "  1151" is row 1 with the pixels 1, 5
    // and 1.
    std::string shown;  // the display after the fill
};

// gtest uses this to name the case in failure messages, and finds it because it shares the
// namespace of region_case.
std::ostream &operator<<(std::ostream &out, const region_case &c)
{
    return out << c.name;
}

class FillRegionTest : public testing::TestWithParam<region_case> {};

TEST_P(FillRegionTest, RecoloursTheRegionSilently)
{
    const region_case &c = GetParam();
    ASSERT_EQ(load_image(c.image).result, 0);
    EXPECT_EQ(printed_by([&] { fill(c.start.first, c.start.second, c.old_color, c.new_color); }), "");
    EXPECT_EQ(shown_image(), c.shown);
}

// The rows of this table are laid out by hand, one case a row.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    SmallImages, FillRegionTest,
    testing::Values(
        region_case{"SinglePixel", "1 1\n0\n", {0, 0}, 0, 5, "Dimensions: 1 x 1\n  05\n"},
        region_case{"DiagonalNeighboursAreNotJoined", "3 3\n010\n101\n010\n", {1, 1}, 0, 5,
                    "Dimensions: 3 x 3\n  0010\n  1151\n  2010\n"},
        region_case{"OnlyTheConnectedRegionChanges", "4 5\n11022\n10022\n11100\n33301\n", {0, 2}, 0, 7,
                    "Dimensions: 4 x 5\n  011722\n  117722\n  211100\n  333301\n"},
        region_case{"StartOfAnotherColour", "2 2\n01\n10\n", {0, 1}, 0, 5, "Dimensions: 2 x 2\n  001\n  110\n"},
        region_case{"StartAboveTheImage", "2 2\n00\n00\n", {-1, 0}, 0, 5, "Dimensions: 2 x 2\n  000\n  100\n"},
        region_case{"StartBelowTheImage", "2 2\n00\n00\n", {2, 0}, 0, 5, "Dimensions: 2 x 2\n  000\n  100\n"},
        region_case{"StartLeftOfTheImage", "2 2\n00\n00\n", {0, -1}, 0, 5, "Dimensions: 2 x 2\n  000\n  100\n"},
        region_case{"StartRightOfTheImage", "2 2\n00\n00\n", {0, 2}, 0, 5, "Dimensions: 2 x 2\n  000\n  100\n"},
        region_case{"SameOldAndNewColourEndsAtOnce", "3 3\n333\n333\n333\n", {1, 1}, 3, 3,
                    "Dimensions: 3 x 3\n  0333\n  1333\n  2333\n"},
        region_case{"MinusOneRegionStopsAtTheImageEdge", "3 4\n//0/\n/00/\n0000\n", {0, 0}, -1, 5,
                    "Dimensions: 3 x 4\n  0550-1\n  1500-1\n  20000\n"},
        region_case{"MinusOneStartOutsideTheImage", "2 2\n//\n//\n", {-1, 3}, -1, 5,
                    "Dimensions: 2 x 2\n  0-1-1\n  1-1-1\n"}),
    [](const testing::TestParamInfo<region_case> &info) { return std::string(info.param.name); });
// clang-format on

TEST(FillTest, ARegionBelowTheStackBoundIsFilledWholeAndSilently)
{
    // The newest entry is the pixel below, so a fill from the top left runs down one column and up
    // the next, leaving about 3 entries a pixel going down and 2 going up. Size 63 therefore peaks
    // a little under 32 * 63 * 3 + 31 * 63 * 2 = 9954 entries, just within the 10000.
    for (int size : {10, 63}) {
        ASSERT_EQ(load_image(uniform_image(size, size, '0')).result, 0);
        EXPECT_EQ(printed_by([] { fill(0, 0, 0, 5); }), "") << size;
        EXPECT_TRUE(pixels_with(0, size, size).empty()) << size;
    }
}

struct overflow_case {
    const char *name;
    int size;
    position start;
    // Counts pixels, not refused pushes: after the first refusal fill does not try that pixel's
    // remaining neighbours.
    int warnings;
    std::vector<position> left_over;  // pixels still 0 afterwards
};

std::ostream &operator<<(std::ostream &out, const overflow_case &c)
{
    return out << c.name;
}

class StackFullTest : public testing::TestWithParam<overflow_case> {};

TEST_P(StackFullTest, WarnsOncePerPixelWhoseNeighboursDidNotFit)
{
    const overflow_case &c = GetParam();
    ASSERT_EQ(load_image(uniform_image(c.size, c.size, '0')).result, 0);
    const std::string printed = printed_by([&] { fill(c.start.first, c.start.second, 0, 5); });
    // The count and the total length together prove that the output is the warning repeated and
    // nothing more.
    EXPECT_EQ(count_of(printed, std::string(STACK_FULL)), c.warnings);
    EXPECT_EQ(printed.size(), c.warnings * STACK_FULL.size()) << "nothing else is printed";
    EXPECT_EQ(pixels_with(0, c.size, c.size), c.left_over);
}

// A warning does not mean a gap: a refused neighbour may still be reached from another side, as in
// the last case, with 3373 warnings and no pixel left over.
INSTANTIATE_TEST_SUITE_P(
    UniformSquares, StackFullTest,
    testing::Values(overflow_case{"Size64FromTopLeft", 64, {0, 0}, 7, {}},
                    overflow_case{"Size65FromTopLeft", 65, {0, 0}, 42, {{12, 64}, {32, 64}, {57, 64}}},
                    overflow_case{"Size100FromBottomRight", 100, {99, 99}, 3373, {}}),
    [](const testing::TestParamInfo<overflow_case> &info) { return std::string(info.param.name); });

// Two columns of 100 leave about 500 entries behind, so the stack is full after some 40 columns
// and later neighbours are dropped. The fill ends with 4800 pixels recoloured and 5200 untouched.
TEST(StackFullTest, A100By100FillFromTheTopLeftLeavesMostOfTheImage)
{
    ASSERT_EQ(load_image(uniform_image(100, 100, '0')).result, 0);
    const std::string printed = printed_by([] { fill(0, 0, 0, 5); });
    EXPECT_EQ(count_of(printed, std::string(STACK_FULL)), 331);
    EXPECT_EQ(pixels_with(5, 100, 100).size(), 4800U);
    int row0 = 0;
    for (int y = 0; y < 100; ++y) {
        row0 += read_pixel(0, y) == 5 ? 1 : 0;
    }
    EXPECT_EQ(row0, 50);
}

TEST(StackFullTest, The64By64RegionOverflowsFromEveryCornerAndIsFilledAllTheSame)
{
    // Figures pinned from the program: how often each corner's fill finds
    // the stack full depends on the order it visits the pixels in.
    struct corner_case {
        position corner;
        int warnings;
    };
    for (const corner_case &c :
         {corner_case{{0, 0}, 7}, corner_case{{0, 63}, 1}, corner_case{{63, 0}, 2}, corner_case{{63, 63}, 1}}) {
        SCOPED_TRACE(testing::Message() << "from " << c.corner.first << "," << c.corner.second);
        ASSERT_EQ(load_image(uniform_image(64, 64, '0')).result, 0);
        const std::string printed = printed_by([&] { fill(c.corner.first, c.corner.second, 0, 5); });
        EXPECT_EQ(count_of(printed, std::string(STACK_FULL)), c.warnings);
        EXPECT_EQ(printed.size(), c.warnings * STACK_FULL.size()) << "nothing else is printed";
        EXPECT_EQ(pixels_with(5, 64, 64).size(), 64U * 64U) << "every pixel is filled";
    }
}

// Points held on other stacks make the fill run out of points to
// allocate, as if the heap were exhausted.
class FillAllocationTest : public testing::Test {
protected:
    // The pool has STACKSIZE + 1 records, so filling held leaves exactly one point for the test
    // and its fill to share.
    void SetUp() override
    {
        // make_unique leaves top null, so init_stack has to come before the first push.
        init_stack(held.get());
        init_stack(spare.get());
        for (int i = 0; i < STACKSIZE; ++i) {
            ASSERT_EQ(push_xy(held.get(), 0, 0), OK);
        }
    }

    // Destroying the stacks would not return their points, which belong to the process-wide pool;
    // without these loops later tests would find it empty.
    void TearDown() override
    {
        int x = 0;
        int y = 0;
        while (pop_xy(held.get(), &x, &y) == OK) {
        }
        while (pop_xy(spare.get(), &x, &y) == OK) {
        }
    }

    // Whether exactly `expected` more points can be allocated, which
    // shows that the fill gave back every point it took. They go on held
    // while it has room, so that spare never runs full.
    void expect_points_left(int expected)
    {
        for (int i = 0; i < expected; ++i) {
            stack *into = held->top - held->base.data() < STACKSIZE ? held.get() : spare.get();
            ASSERT_EQ(push_xy(into, 0, 0), OK) << "point " << i;
        }
        // spare still has room here, so ERROR can only mean that the pool is empty.
        EXPECT_EQ(push_xy(spare.get(), 0, 0), ERROR);
    }

    std::unique_ptr<stack> held = std::make_unique<stack>();
    std::unique_ptr<stack> spare = std::make_unique<stack>();
};

// fill ignores the result of its first push; its loop then finds an empty stack and ends without a
// warning.
TEST_F(FillAllocationTest, WhenTheStartCannotBePushedTheFillEndsSilently)
{
    ASSERT_EQ(load_image(uniform_image(3, 3, '0')).result, 0);
    ASSERT_EQ(push_xy(spare.get(), 0, 0), OK);  // the last point there is
    const std::string before = shown_image();
    EXPECT_EQ(printed_by([] { fill(1, 1, 0, 5); }), "");
    EXPECT_EQ(shown_image(), before);
    expect_points_left(0);
}

TEST_F(FillAllocationTest, ANeighbourThatCannotBeAllocatedIsReportedOnceAndNothingLeaks)
{
    ASSERT_EQ(load_image("1 3\n000\n").result, 0);
    // One point is left: the start takes it and gives it back, the left
    // neighbour takes it again, and the right one finds none.
    EXPECT_EQ(printed_by([] { fill(0, 0, 0, 5); }), std::string(STACK_FULL));
    // The left neighbour lies outside the image, so popping it changes nothing and only the start
    // is recoloured.
    EXPECT_EQ(shown_image(), "Dimensions: 1 x 3\n  0500\n");
    expect_points_left(1);
}

TEST_F(FillAllocationTest, AFillLeavesNoPointAllocated)
{
    int x = 0;
    int y = 0;
    // Empties held first, so that the fills have the whole pool and the stack's own bound is what
    // stops a push.
    while (pop_xy(held.get(), &x, &y) == OK) {
    }
    ASSERT_EQ(load_image(uniform_image(100, 100, '0')).result, 0);
    // This fill overflows its stack, so it also covers points that were allocated and then refused
    // by a full stack, which push_xy must release.
    printed_by([] { fill(0, 0, 0, 5); });
    printed_by([] { fill(99, 99, 5, 6); });
    expect_points_left(MOST_POINTS);
}

}  // namespace
