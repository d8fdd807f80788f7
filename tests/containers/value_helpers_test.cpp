/*
 * Checks helpers that clamp, compare and swap values through pointers. Clamping and the assigning
 * forms write their result through the first pointer, while plain minimum and maximum return it.
 */
#include "framework/containers/value_helpers.h"
#include "framework/core/string.h"

#include <cmath>
#include <gtest/gtest.h>

namespace value_helpers_test {

namespace {

    TEST(ValueHelpers, DoubleClampTestsTheLowerBoundFirst)
    {
        struct Row {
            double v, lo, hi, expected;
        };
        // The last two rows have crossed bounds. 2 is below the lower bound 3 and becomes 3,
        // without then being cut to 1; 5 is not below 3 but above 1, so it becomes 1.
        const Row rows[] = { { 5, 1, 3, 3 }, { 0, 1, 3, 1 }, { 2, 1, 3, 2 }, { 2, 3, 1, 3 }, { 5, 3, 1, 1 } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.v);
            double v = row.v;
            double_clamp(&v, &row.lo, &row.hi);
            EXPECT_EQ(v, row.expected);
        }
        // NaN compares false with both bounds and so passes through unchanged.
        double nan = std::nan("");
        double lo = 0, hi = 1;
        double_clamp(&nan, &lo, &hi);
        EXPECT_TRUE(std::isnan(nan));
    }

    TEST(ValueHelpers, MinMaxAndSwap)
    {
        int32_t a = 5, b = 3;
        EXPECT_EQ(int_min(&a, &b), 3);
        EXPECT_EQ(int_max(&a, &b), 5);
        int_min_assign(&a, &b);
        EXPECT_EQ(a, 3);
        b = 9;
        int_max_assign(&a, &b);
        EXPECT_EQ(a, 9);
        // As a signed number this would be negative, and a signed comparison would keep the 1.
        uint32_t u = 1, big = 0x80000000u;
        uint_max_assign(&u, &big);
        EXPECT_EQ(u, 0x80000000u);
        a = 1;
        b = 2;
        int_swap(&a, &b);
        EXPECT_EQ(a, 2);
        EXPECT_EQ(b, 1);
        String x("x"), y("y");
        swap_values(&x, &y);
        EXPECT_STREQ(x.data(), "y");
        EXPECT_STREQ(y.data(), "x");
    }

} // namespace

} // namespace value_helpers_test
