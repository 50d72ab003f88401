/*
 * Exercises the stack at its boundaries, empty, full and out of points, through the generic push,
 * pop and top and through push_xy and pop_xy. The pointer tests store addresses of ints that the
 * fixture owns, while the point tests draw on one pool shared by both of their stacks. That pool
 * outlives each test, so the point fixture empties its stacks at the end. Tests of exhaustion rely
 * on the pool being whole when they start: they fill one stack, then use the other to see what is
 * left.
 */
#include "stack.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

namespace {

// Stacks are large records, so the tests keep them on the heap, and they
// drain them afterwards so that every point goes back to the pool.
class StackTest : public testing::Test {
protected:
    void SetUp() override
    {
        init_stack(a.get());
        init_stack(b.get());
    }

    // Runs even after a failed assertion has ended the test early, so points still on either stack
    // do not go missing from the tests that follow in the same process.
    void TearDown() override
    {
        drain(a.get());
        drain(b.get());
    }

    static void drain(stack *pS)
    {
        // The popping is done in the condition; the first ERROR, from an empty stack, ends the
        // loop.
        while (popped(pS).has_value()) {
        }
    }

    // Entry i is the point (i, -i), so the newest is (STACKSIZE - 1, -(STACKSIZE - 1)). A failed
    // ASSERT_EQ leaves this helper but not the test that called it.
    static void fill_with_points(stack *pS)
    {
        for (int i = 0; i < STACKSIZE; ++i) {
            ASSERT_EQ(push_xy(pS, i, -i), OK);
        }
    }

    // top points one past the newest entry, so its distance from the base is the number of
    // entries: 0 when empty, STACKSIZE when full.
    static std::ptrdiff_t count(const stack *pS) { return pS->top - pS->base.data(); }

    // The point pop_xy gives, or nothing when it fails.
    static std::optional<std::pair<int, int>> popped(stack *pS)
    {
        int x = 0;
        int y = 0;
        if (pop_xy(pS, &x, &y) == ERROR) {
            return std::nullopt;
        }
        return std::pair{x, y};
    }

    std::unique_ptr<stack> a = std::make_unique<stack>();
    std::unique_ptr<stack> b = std::make_unique<stack>();
};

// Plain pointers pushed with push: nothing in this fixture needs draining
// by pop_xy, so these use their own stack.
class PointerStackTest : public testing::Test {
protected:
    void SetUp() override { init_stack(s.get()); }

    std::unique_ptr<stack> s = std::make_unique<stack>();
    // The extra element gives the refused push an address of its own, distinct from every entry on
    // the full stack.
    std::array<int, STACKSIZE + 1> values{};
};

TEST_F(PointerStackTest, InitStackMakesAnyStackEmpty)
{
    push(s.get(), &values[0]);
    EXPECT_EQ(init_stack(s.get()), OK);
    EXPECT_EQ(empty_stack(s.get()), TRUE);
    EXPECT_EQ(s->top, s->base.data());
}

TEST_F(PointerStackTest, PopGivesTheEntriesNewestFirst)
{
    ASSERT_EQ(push(s.get(), &values[1]), OK);
    ASSERT_EQ(push(s.get(), &values[2]), OK);
    EXPECT_EQ(empty_stack(s.get()), FALSE);
    generic_ptr data = nullptr;
    ASSERT_EQ(pop(s.get(), &data), OK);
    EXPECT_EQ(data, &values[2]);
    ASSERT_EQ(pop(s.get(), &data), OK);
    EXPECT_EQ(data, &values[1]);
    EXPECT_EQ(empty_stack(s.get()), TRUE);
}

TEST_F(PointerStackTest, PushOnAFullStackFailsAndChangesNothing)
{
    for (int i = 0; i < STACKSIZE; ++i) {
        ASSERT_EQ(push(s.get(), &values[i]), OK) << "entry " << i;
    }
    EXPECT_EQ(push(s.get(), &values[STACKSIZE]), ERROR);
    EXPECT_EQ(s->top, s->base.data() + STACKSIZE);
    generic_ptr data = nullptr;
    ASSERT_EQ(pop(s.get(), &data), OK);
    EXPECT_EQ(data, &values[STACKSIZE - 1]);
}

TEST_F(PointerStackTest, PopOnAnEmptyStackFailsAndLeavesTheOutputAlone)
{
    // A real address rather than null, so that a failed pop that cleared the output would be
    // noticed.
    generic_ptr data = &values[0];
    EXPECT_EQ(pop(s.get(), &data), ERROR);
    EXPECT_EQ(data, &values[0]);
    EXPECT_EQ(empty_stack(s.get()), TRUE);
}

TEST_F(PointerStackTest, TopOnAnEmptyStackFailsAndLeavesTheOutputAlone)
{
    generic_ptr data = &values[0];
    EXPECT_EQ(top(s.get(), &data), ERROR);
    EXPECT_EQ(data, &values[0]);
    EXPECT_EQ(empty_stack(s.get()), TRUE);
}

TEST_F(PointerStackTest, TopDeliversTheNewestEntryAndKeepsIt)
{
    ASSERT_EQ(push(s.get(), &values[3]), OK);
    generic_ptr data = nullptr;
    EXPECT_EQ(top(s.get(), &data), OK);
    EXPECT_EQ(data, &values[3]);
    EXPECT_EQ(s->top, s->base.data() + 1);
}

TEST_F(PointerStackTest, TopOnAFullStackGivesTheEntryAndKeepsTheCount)
{
    for (int i = 0; i < STACKSIZE; ++i) {
        ASSERT_EQ(push(s.get(), &values[i]), OK);
    }
    generic_ptr data = nullptr;
    EXPECT_EQ(top(s.get(), &data), OK);
    EXPECT_EQ(data, &values[STACKSIZE - 1]);
    EXPECT_EQ(s->top, s->base.data() + STACKSIZE);
}

TEST_F(StackTest, PopXyGivesBackThePointsNewestFirst)
{
    ASSERT_EQ(push_xy(a.get(), 1, 2), OK);
    ASSERT_EQ(push_xy(a.get(), -3, 40), OK);
    EXPECT_EQ(popped(a.get()), std::pair(-3, 40));
    EXPECT_EQ(popped(a.get()), std::pair(1, 2));
    EXPECT_EQ(empty_stack(a.get()), TRUE);
}

TEST_F(StackTest, PopXyOnAnEmptyStackFailsAndLeavesTheOutputsAlone)
{
    int x = 7;
    int y = 8;
    EXPECT_EQ(pop_xy(a.get(), &x, &y), ERROR);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

TEST_F(StackTest, PushXyOnAFullStackFailsAndKeepsItsEntries)
{
    fill_with_points(a.get());
    EXPECT_EQ(push_xy(a.get(), 99, 99), ERROR);
    EXPECT_EQ(count(a.get()), STACKSIZE);
    EXPECT_EQ(popped(a.get()), std::pair(STACKSIZE - 1, -(STACKSIZE - 1)));
}

// A full stack and one more point use up every point there is. Were the
// points of refused pushes lost, b could not get its point afterwards.
TEST_F(StackTest, RefusedPushesLoseNoPoint)
{
    fill_with_points(a.get());
    for (int i = 0; i < 100; ++i) {
        // These refusals alone cannot reveal a leak, since a push that finds no point returns
        // ERROR too; the push on b tells the two apart.
        ASSERT_EQ(push_xy(a.get(), 0, 0), ERROR);
    }
    EXPECT_EQ(push_xy(b.get(), 5, 6), OK);
}

TEST_F(StackTest, PushXyFailsWhenNoPointCanBeAllocated)
{
    fill_with_points(a.get());
    ASSERT_EQ(push_xy(b.get(), 5, 6), OK);

    // b holds a single entry here, so the refusal comes from the empty pool and not from a full
    // stack: a has STACKSIZE points and b the last one.
    EXPECT_EQ(push_xy(b.get(), 7, 8), ERROR);
    EXPECT_EQ(count(b.get()), 1);
    EXPECT_EQ(popped(b.get()), std::pair(5, 6));
}

TEST_F(StackTest, APoppedPointCanBeAllocatedAgain)
{
    fill_with_points(a.get());
    ASSERT_EQ(push_xy(b.get(), 5, 6), OK);
    ASSERT_EQ(push_xy(b.get(), 7, 8), ERROR);

    ASSERT_TRUE(popped(a.get()).has_value());
    EXPECT_EQ(push_xy(b.get(), 7, 8), OK);
    // One pop gave back one point, which the push before this has taken, so the pool is empty
    // again.
    EXPECT_EQ(push_xy(b.get(), 9, 9), ERROR);
}

}  // namespace
