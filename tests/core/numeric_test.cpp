/*
 * Checks the integer and floating-point helpers at the places where implementations tend to
 * differ: halves, negative values, zero divisors and the ends of the 32-bit range. Tables give
 * each input with the results expected from one or several functions, and SCOPED_TRACE identifies
 * the failing row. EvenDivider is the one stateful helper here: start sets it up, and each call of
 * next then returns one share. Its fatal case runs in a child process, because it ends the
 * program.
 */
#include "framework/core/numeric.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vector>

namespace numeric_test {

using testing::ExitedWithCode;
using testing::HasSubstr;

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Values that do not fit in 32
// bits, such as 1e12, and NaN all give INT32_MIN, so callers cannot tell those cases from a
// genuine minimum.
TEST(NumericTest, RoundingToIntegers)
{
    struct Row {
        double x;
        int32_t round;
        int32_t floor;
        int32_t ceil;
    };
    const Row rows[] = {
        { 2.5, 3, 2, 3 },
        { -2.5, -3, -3, -2 },
        { -0.5, -1, -1, 0 },
        { 0.1, 0, 0, 1 },
        { 2.49, 2, 2, 3 },
        { -2.49, -2, -3, -2 },
        { 0, 0, 0, 0 },
        { 1e12, INT32_MIN, INT32_MIN, INT32_MIN },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(round_to_int(row.x), row.round);
        EXPECT_EQ(floor_to_int(row.x), row.floor);
        EXPECT_EQ(ceil_to_int(row.x), row.ceil);
    }
    EXPECT_EQ(round_float_to_int(2.5f), 3);
    EXPECT_EQ(round_float_to_int(-2.5f), -3);
    EXPECT_EQ(round_to_int(std::nan("")), INT32_MIN);
}

// A positive step rounds to its multiples, with a tie going up: 7.5 by 5 gives 10. A negative step
// counts decimal places, so -2 turns 1.234 into 1.23. A step of 0 returns the value unchanged.
TEST(NumericTest, RoundingToSteps)
{
    struct Row {
        double x;
        double step;
        double expected;
    };
    const Row rows[] = { { 1.234, -2, 1.23 }, { 7, 5, 5 }, { 8, 5, 10 }, { 7.5, 5, 10 }, { 3.3, 0, 3.3 },
        { 1.26, -1, 1.3 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << " step " << row.step);
        EXPECT_DOUBLE_EQ(round_to_step(row.x, row.step), row.expected);
    }
}

TEST(NumericTest, MultiplesAndDivision)
{
    struct Row {
        int32_t a;
        int32_t b;
        int32_t down;
        int32_t up;
        int32_t divided;
    };
    const Row rows[] = {
        { 10, 4, 8, 12, 3 },
        { 12, 4, 12, 12, 3 },
        { 10, 1, 10, 10, 10 },
        { 10, 0, 10, 10, 0x7fffffff },
        { 7, 2, 6, 8, 4 },
        { 7, -2, 7, 7, -3 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.a << ", " << row.b);
        EXPECT_EQ(round_down_to_multiple(row.a, row.b), row.down);
        EXPECT_EQ(round_up_to_multiple(row.a, row.b), row.up);
        EXPECT_EQ(divide_round_up(row.a, row.b), row.divided);
    }
}

// int_step_up adds whole steps until the limit is reached or passed: 3 goes through 7 to 11 for a
// limit of 10, and a value already at or above the limit stays. From INT32_MIN with a step of
// INT32_MAX, the first step lands on -1 and the second on INT32_MAX - 1.
TEST(NumericTest, StepUpAndClamp)
{
    struct Row {
        int32_t value;
        int32_t limit;
        int32_t step;
        int32_t expected;
    };
    // Near the top of the range the next step would pass INT32_MAX: the value stops there, which
    // still reaches the limit.
    const Row rows[] = { { 3, 10, 4, 11 }, { 3, 11, 4, 11 }, { 12, 10, 4, 12 }, { 10, 10, 3, 10 },
        { -5, 0, 2, 1 }, { 0, INT32_MAX, 2, INT32_MAX }, { INT32_MAX - 5, INT32_MAX - 1, 100, INT32_MAX },
        { INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX }, { INT32_MIN, 1, INT32_MAX, INT32_MAX - 1 },
        { INT32_MIN, 0, INT32_MAX, INT32_MAX - 1 }, { 3, INT32_MAX, 4, INT32_MAX } };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.value << " to " << row.limit << " by " << row.step);
        int32_t value = row.value;
        int_step_up(&value, row.limit, row.step);
        EXPECT_EQ(value, row.expected);
    }
    // int_clamp takes all its arguments by pointer, so the bounds have to be variables.
    const int32_t low = 0;
    const int32_t high = 10;
    for (auto [value, expected] :
        std::vector<std::pair<int32_t, int32_t>> { { -3, 0 }, { 5, 5 }, { 12, 10 } }) {
        SCOPED_TRACE(value);
        EXPECT_EQ(int_clamp(&value, &low, &high), expected);
    }
}

// Zero still takes one digit. The rows around 1000 and 256 sit on both sides of a change in
// length.
TEST(NumericTest, DigitsInBase)
{
    struct Row {
        uint32_t value;
        uint32_t base;
        int32_t expected;
    };
    const Row rows[] = { { 0, 10, 1 }, { 999, 10, 3 }, { 1000, 10, 4 }, { 255, 16, 2 }, { 256, 16, 3 },
        { 0xFFFFFFFF, 10, 10 }, { 0xFFFFFFFF, 2, 32 }, { 0xFFFFFFFF, 16, 8 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.value << " base " << row.base);
        EXPECT_EQ(digits_in_base(row.value, row.base), row.expected);
    }
}

TEST(NumericTest, SmallFormulas)
{
    EXPECT_EQ(interpolate_int(0.5, 10, 20), 15);
    EXPECT_EQ(interpolate_int(0.33, 0, 10), 3);
    // The exact result is -2.5 and comes out as -2, unlike round_to_int, which gives -3 for the
    // same number.
    EXPECT_EQ(interpolate_int(0.5, 0, -5), -2);
    EXPECT_DOUBLE_EQ(interpolate(0.25, 4, 8), 5);
    EXPECT_DOUBLE_EQ(percent_smaller(200, 150), 25);
    // A first value of 0 would mean dividing by zero, so the result is fixed at 0.
    EXPECT_DOUBLE_EQ(percent_smaller(0, 10), 0);
    EXPECT_EQ(factorial64(0), 1);
    EXPECT_EQ(factorial64(1), 1);
    EXPECT_EQ(factorial64(20), 2432902008176640000LL);
    // 21! is 51090942171709440000, and taking away 3 * 2^64 leaves this negative number.
    EXPECT_EQ(factorial64(21), -4249290049419214848LL) << "wraps at 64 bits";
    EXPECT_EQ(byte_swap16(0x1234), 0x3412);
    EXPECT_EQ(byte_swap32(0x12345678u), 0x78563412u);
    uint16_t in_place16 = 0xABCD;
    byte_swap16_in_place(&in_place16);
    EXPECT_EQ(in_place16, 0xCDAB);
    uint32_t in_place32 = 0x01020304;
    byte_swap32_in_place(&in_place32);
    EXPECT_EQ(in_place32, 0x04030201u);
    // Bits set in the mask come from the second value and the others from the first: FF00 stays on
    // top and 5678 comes in below.
    EXPECT_EQ(bits_merge(0xFF00FF00u, 0x12345678u, 0x0000FFFFu), 0xFF005678u);
    EXPECT_DOUBLE_EQ(contrast_curve(0.5, 1), 0.5);
    EXPECT_DOUBLE_EQ(contrast_curve(1, 1), 1);
    EXPECT_DOUBLE_EQ(contrast_curve(0, 0), 0) << "c is 0";
    // The curve does not quite reach 0 or 1 at its ends. The two end values match 1 / (1 + e^6)
    // and its complement.
    EXPECT_NEAR(logistic_curve(0), 0.00247, 1e-5);
    EXPECT_DOUBLE_EQ(logistic_curve(0.5), 0.5);
    EXPECT_NEAR(logistic_curve(1), 0.99753, 1e-5);
}

// The conversion factors are rounded decimals, so 180 degrees differs from pi by a few billionths.
// The first two checks therefore use the same constants, and the trigonometric ones allow a
// tolerance.
TEST(NumericTest, AnglesUseTheProgramsConstants)
{
    EXPECT_DOUBLE_EQ(degrees_to_radians(180), 180 * 0.0174532925);
    EXPECT_DOUBLE_EQ(radians_to_degrees(1), 57.2957795786);
    EXPECT_NEAR(cos_degrees(60), 0.5, 1e-8);
    EXPECT_NEAR(sin_degrees(30), 0.5, 1e-8);
    EXPECT_NEAR(atan_degrees(1), 45, 1e-7);
}

// Each share is the difference between successive running totals, cut toward zero, so the shares
// add up to the total exactly. For 2 in 5 the running totals 0.4, 0.8, 1.2, 1.6 and 2 are cut to
// 0, 0, 1, 1 and 2, which gives the steps 0, 0, 1, 0, 1.
TEST(NumericTest, EvenDividerStepsAddUpExactly)
{
    struct Row {
        int32_t total;
        int32_t n;
        std::vector<int32_t> steps;
    };
    const std::vector<Row> rows = {
        { 10, 3, { 3, 3, 4 } },
        { -10, 3, { -3, -3, -4 } },
        { 10, -3, { -3, -3, -4 } },
        { -10, -3, { 3, 3, 4 } },
        { 9, 3, { 3, 3, 3 } },
        { 2, 5, { 0, 0, 1, 0, 1 } },
        { 0, 4, { 0, 0, 0, 0 } },
        { 7, 1, { 7 } },
        { 11, 4, { 2, 3, 3, 3 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.total << " in " << row.n);
        EvenDivider divider;
        divider.start(row.total, row.n);
        std::vector<int32_t> steps;
        for (size_t i = 0; i < row.steps.size(); ++i)
            steps.push_back(divider.next());
        EXPECT_EQ(steps, row.steps);
    }
}

TEST(NumericTest, EvenDividerByZeroIsFatal)
{
    // EXPECT_EXIT runs the block in a child process, so the exit in start does not end the test
    // run. The message is matched against the child's error output.
    EXPECT_EXIT(
        {
            EvenDivider divider;
            divider.start(10, 0);
        },
        ExitedWithCode(1), HasSubstr("Internal Fatal Error\r\nModule: cv_core\r\nLine: 33526\n"));
}

} // namespace numeric_test
