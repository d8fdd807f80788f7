#include "framework/platform/ticks.h"

#include <gtest/gtest.h>

namespace ticks_test {

namespace {

    TEST(TicksTest, DifferencesSurviveTheWrapOfTheCounter)
    {
        EXPECT_EQ(abs_difference(10, 25), 15u);
        EXPECT_EQ(abs_difference(25, 10), 15u);
        EXPECT_EQ(abs_difference(0xFFFFFFF0u, 0x10u), 0x20u); // across the wrap
        EXPECT_EQ(tick_difference64(5, 7), -2);
        EXPECT_EQ(tick_difference64(0xFFFFFFFFu, 0), int64_t(0xFFFFFFFFu));
    }

    TEST(TicksTest, DeadlineReachedAcrossTheWrap)
    {
        struct Row {
            uint32_t now;
            uint32_t deadline;
            bool reached;
        };
        const Row rows[] = {
            { 0xFFFFFFFFu, 0, false }, // just before the counter wraps to the deadline
            { 0, 0, true }, { 1, 0, true }, { 99, 100, false }, { 100, 100, true },
            { 0x7FFFFFFFu, 0, true }, // 2^31 - 1 past
            { 0x80000000u, 0, false }, // 2^31 past: taken as not yet
            { 5, 0xFFFFFFF0u, true }, // the deadline lay before the wrap
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.now << " " << row.deadline);
            EXPECT_EQ(tick_reached_at(row.now, row.deadline), row.reached);
        }
        EXPECT_TRUE(tick_reached(tick_count_get()));
        EXPECT_LT(ticks_elapsed(tick_count_get()), 1000u);
    }

} // namespace

} // namespace ticks_test
