// Where a maximised window goes in each mode on a given work area, how a rectangle is fitted inside
// one, and the transparency along a fade.

#include "framework/window/window_arithmetic.h"
#include "framework/window/window_base.h"

#include <gtest/gtest.h>
#include <string>

namespace window_arithmetic_test {

namespace {

    TEST(MaximizeRect, EachModeOnGivenMonitors)
    {
        os::Rect const work { 100, 0, 1101, 740 }; // odd width: the right half takes the odd pixel
        os::Rect const window { 300, 200, 700, 500 };
        os::Size const frame { 4, 5 };
        struct Row {
            const char* name;
            uint32_t mode;
            os::Rect expected;
        } const rows[] = {
            { "whole work area with the frame outside", 0, { 96, -5, 1105, 745 } },
            { "left half", SHOW_FLAG_LEFT_HALF, { 100, 0, 600, 740 } },
            { "right half", SHOW_FLAG_RIGHT_HALF, { 600, 0, 1101, 740 } },
            { "full height", SHOW_FLAG_FULL_HEIGHT, { 300, 0, 700, 740 } },
            { "full width", SHOW_FLAG_FULL_WIDTH, { 100, 200, 1101, 500 } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(maximize_rect_get(work, window, row.mode, frame), row.expected);
        }
        // Fitting inside a work area moves first and shrinks only what does not fit.
        EXPECT_EQ(rect_fit_inside({ 1000, 600, 1300, 900 }, work), (os::Rect { 801, 440, 1101, 740 }));
        EXPECT_EQ(rect_fit_inside({ -50, -50, 2000, 100 }, work), (os::Rect { 100, 0, 1101, 150 }));
    }

    TEST(FadeArithmetic, TheFractionFollowsTheSquareOfTheTime)
    {
        struct Row {
            uint32_t elapsed, duration;
            double target;
            bool in;
            double expected;
        } const rows[] = {
            { 0, 400, 0.2, true, 1.0 }, // starts invisible
            { 200, 400, 0.2, true, 0.8 }, // 1 + (0.2 - 1) * 0.25
            { 0, 400, 0.2, false, 0.2 }, // starts at the window's own transparency
            { 200, 400, 0.2, false, 0.4 }, // 1 + (0.2 - 1) * 0.75
            { 400, 400, 0.2, true, -1 }, // over
            { 10, 0, 0.2, true, -1 }, // no duration
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(row.elapsed) + (row.in ? " in" : " out"));
            EXPECT_NEAR(fade_fraction_get(row.elapsed, row.duration, row.target, row.in), row.expected, 1e-9);
        }
        EXPECT_EQ(transparency_alpha_get(0), 255);
        EXPECT_EQ(transparency_alpha_get(1), 0);
        EXPECT_EQ(transparency_alpha_get(0.5), 128);
        EXPECT_EQ(transparency_alpha_get(-3), 255);
        EXPECT_EQ(transparency_alpha_get(7), 0);
    }

} // namespace

} // namespace window_arithmetic_test
