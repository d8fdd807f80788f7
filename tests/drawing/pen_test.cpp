/*
 * Exercises pens at three levels: the styles and widths they are created with, the dash tables
 * behind them, and the pixels a dashed line leaves. Dash lengths depend on the control font size,
 * the screen DPI and the pen width, so the tests set these inputs and check the multiplier that
 * results. Marching ants add a phase held outside the pens, which steps by the platform clock; a
 * virtual clock moves it without waiting. The fixture resets that shared state before each test
 * and counts low-resource warnings, because a pen that falls back or is refused must not raise
 * one.
 */
#include "drawing_test_support.h"
#include "framework/drawing/gdi_object.h"
#include "framework/drawing/pen.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/clock.h"
#include "tests/os/gdi_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace pen_test {

namespace {

    using os::test::TestSurface;

    // A virtual platform clock, the settings and a fresh marching-ants clock for each test.
    class Pens : public testing::Test {
    protected:
        // The phase, the warning hook and the warning counter outlive a fixture object, so each
        // test has to start them over. Without the resets a test would depend on which tests ran
        // before it.
        void SetUp() override
        {
            os::clock_install(&clock);
            marching_ants_reset();
            resources_low_warned_reset();
            resources_low_show_install(&Pens::count_warning);
            s_warnings = 0;
        }
        // The platform was given the address of the fixture's own clock, so it must let go before
        // the fixture is destroyed. The DPI goes back to 96 because the multiplier test changes it
        // for the whole process.
        void TearDown() override
        {
            os::clock_install(nullptr);
            resources_low_show_install(nullptr);
            os::screen_dpi_set(96);
        }
        // A static function has no fixture object to write to, which is why the counter it raises
        // is static too.
        static void count_warning(const char* title, const char*)
        {
            EXPECT_STREQ(title, "Potential Problem");
            ++s_warnings;
        }

        // The pixels of row y from 0 to `length` as '#' (the colour) and '.' (anything else).
        static std::string row(const TestSurface& s, int y, int length, os::Color color)
        {
            // Turning a scan line into text lets a failed comparison show the whole dash pattern
            // at once.
            std::string out;
            for (int x = 0; x < length; ++x)
                out += s.at(x, y) == color ? '#' : '.';
            return out;
        }

        // The start value leaves room for the back-dated stamp of a step: 100000 - 75 is 99925,
        // not a time below zero.
        os::VirtualClock clock { 100000 };
        drawing_test::TestSettings settings;
        static inline int s_warnings = 0;
    };

    TEST_F(Pens, CreateChoosesCosmeticOrGeometricByStyleAndWidth)
    {
        Pen pen;
        pen.create(os::PS_DASH, Color(0x0000FFu), 1);
        ASSERT_FALSE(pen.is_empty());
        // The dashed pen of width 1 becomes cosmetic and reports width 0, not the 1 it was asked
        // for.
        EXPECT_EQ(pen.width_get(), 0);
        os::LogPen description;
        ASSERT_TRUE(os::pen_get(pen.handle_get(), description));
        EXPECT_EQ(description.style & os::PS_TYPE_MASK, os::PS_COSMETIC);

        // The same Pen is created again without being emptied first, so create has to replace what
        // it holds.
        pen.create(os::PS_DASH, Color(0x0000FFu), 3);
        EXPECT_EQ(pen.width_get(), 3);
        ASSERT_TRUE(os::pen_get(pen.handle_get(), description));
        EXPECT_EQ(description.style & os::PS_TYPE_MASK, os::PS_GEOMETRIC);
        EXPECT_EQ(description.width, 3);

        pen.create(os::PS_SOLID, Color(0x0000FFu), 5);
        EXPECT_EQ(pen.width_get(), 5);
        // A pen without a colour is an empty pen: the width asked for is dropped and the 5 of the
        // previous pen does not linger.
        pen.create(os::PS_SOLID, COLOR_NONE, 5);
        EXPECT_TRUE(pen.is_empty());
        EXPECT_EQ(pen.width_get(), 0);
        pen.solid_create(Color(0x00FF00u), 2);
        EXPECT_EQ(pen.width_get(), 2);
        EXPECT_EQ(s_warnings, 0);
    }

    TEST_F(Pens, CopyMakesAnEqualPen)
    {
        Pen a, b;
        a.solid_create(Color(0x123456u), 4);
        b.copy_from(a);
        ASSERT_FALSE(b.is_empty());
        // Different handle values show that the copy has a pen object of its own and does not
        // share the source's.
        EXPECT_NE(os::handle_value(a.handle_get()), os::handle_value(b.handle_get()));
        EXPECT_EQ(b.width_get(), 4);
        os::LogPen description;
        ASSERT_TRUE(os::pen_get(b.handle_get(), description));
        EXPECT_EQ(description.color, 0x123456u);
        Pen empty;
        // Copying from an empty pen empties the target, and its width goes from 4 back to 0.
        b.copy_from(empty);
        EXPECT_TRUE(b.is_empty());
        EXPECT_EQ(b.width_get(), 0);
    }

    TEST_F(Pens, DashMultiplierFollowsTheControlFontAndTheWidth)
    {
        // The multiplier is 0.047 x the font height in whole pixels + a quarter of the width, with
        // the fraction cut off. For the last row, 10 x 120 / 72 is 16 pixels, 0.752 + 2 is 2.752,
        // and the result is 2.
        struct Row {
            double font_size;
            int dpi;
            int32_t width;
            int32_t multiplier;
        } const rows[] = {
            { 10, 96, 1, 0 }, // 0.047 x 13 + 0.25
            { 10, 96, 4, 1 }, // 0.611 + 1
            { 20, 96, 1, 1 }, // 0.047 x 26 + 0.25
            { 20, 144, 1, 2 }, // 0.047 x 40 + 0.25
            { 10, 120, 8, 2 }, // 0.047 x 16 + 2
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << r.font_size << " pt at " << r.dpi << " width " << r.width);
            settings.numbers[SETTING_CONTROL_FONT_SIZE] = r.font_size;
            os::screen_dpi_set(r.dpi);
            EXPECT_EQ(dash_multiplier_get(r.width), r.multiplier);
            // The table is fetched anew for each row because its runs are scaled by the multiplier
            // in force. An entry is found at phase x DASH_RUNS + run, so the second check reads
            // the fourth run of phase 3.
            const uint32_t* table = dash_table_get(r.width);
            EXPECT_EQ(table[0], 1u * uint32_t(r.multiplier));
            EXPECT_EQ(table[3 * DASH_RUNS + 3], 4u * uint32_t(r.multiplier));
            EXPECT_EQ(table[7 * DASH_RUNS + 1], 4u * uint32_t(r.multiplier));
        }
    }

    TEST_F(Pens, MarchingAntsStepEvery150Milliseconds)
    {
        Pen pen;
        pen.marching_ants_create(Color(0u), 1); // the first step, stamped 75 ms back
        // The phase is read after the first pen, since creating that pen already made a step.
        const int32_t start = marching_ants_phase_get();
        clock.advance(50);
        // 75 + 50 = 125 ms have passed since the stamp, still short of 150.
        EXPECT_FALSE(marching_ants_step_due());
        // Creating a pen steps the phase only when a step is due, so pens made close together
        // share one phase.
        pen.marching_ants_create(Color(0u), 1);
        EXPECT_EQ(marching_ants_phase_get(), start);
        for (int i = 1; i <= 8; ++i) {
            clock.advance(150);
            EXPECT_TRUE(marching_ants_step_due());
            pen.marching_ants_create(Color(0u), 1);
            EXPECT_EQ(marching_ants_phase_get(), (start + i) % 8);
        }
        // There are eight phases, so eight steps come back to the start.
        EXPECT_EQ(marching_ants_phase_get(), start);
    }

    TEST_F(Pens, MarchingAntsCatchUpWithoutQueueingSteps)
    {
        marching_ants_advance();
        const int32_t start = marching_ants_phase_get();
        clock.advance(1000); // a long pause makes one step, not six
        marching_ants_advance();
        EXPECT_EQ(marching_ants_phase_get(), (start + 1) % 8);
        clock.advance(80); // the step was stamped 75 ms back, so 80 ms later one is due again
        EXPECT_TRUE(marching_ants_step_due());
    }

    TEST_F(Pens, MarchingAntsDrawTheCurrentPhase)
    {
        settings.numbers[SETTING_CONTROL_FONT_SIZE] = 20; // multiplier 1 for width 1
        std::string rows[2];
        // The first pass draws phase 1; advancing the clock at the end of the pass makes the next
        // pen step to phase 2.
        for (std::string& pattern : rows) {
            TestSurface s(40, 5);
            Pen pen;
            pen.marching_ants_create(Color(0u), 1);
            ASSERT_FALSE(pen.is_empty());
            EXPECT_EQ(pen.width_get(), 1);
            os::object_select(s.dc(), os::object_of(pen.handle_get()));
            os::move_to(s.dc(), 0, 2);
            // The end point is not drawn, so the line covers x 0 to 31, which is four full periods
            // of eight pixels.
            os::line_to(s.dc(), 32, 2);
            pattern = row(s, 2, 32, 0);
            // The stock pen takes the place of ours in the context, so ours is no longer selected
            // when it is destroyed at the end of the pass.
            os::object_select(s.dc(), os::object_of(os::stock_object_get(os::BLACK_PEN)));
            clock.advance(150);
        }
        // Four units on and four off; each phase shifts the pattern one unit. The first pen is the first
        // step of the clock: phase 1 (runs 2, 4, 2, 0), then phase 2 (3, 4, 1, 0).
        EXPECT_EQ(rows[0], "##....####....####....####....##");
        EXPECT_EQ(rows[1], "###....####....####....####....#");
    }

    TEST_F(Pens, ZeroDashesFallBackToADottedPenWithoutWarning)
    {
        Pen pen;
        // With multiplier 0 all runs would be zero, which the system refuses as a user style; the
        // pen becomes a plain PS_DOT one of width 0 instead.
        pen.marching_ants_create(Color(0x0000FFu), 1); // multiplier 0 at 10 points
        ASSERT_FALSE(pen.is_empty());
        EXPECT_EQ(pen.width_get(), 0);
        os::LogPen description;
        ASSERT_TRUE(os::pen_get(pen.handle_get(), description));
        EXPECT_EQ(description.style & os::PS_STYLE_MASK, os::PS_DOT);
        pen.dotted_create(Color(0x0000FFu), nullptr);
        ASSERT_TRUE(os::pen_get(pen.handle_get(), description));
        EXPECT_EQ(description.style & os::PS_STYLE_MASK, os::PS_DOT);
        EXPECT_EQ(s_warnings, 0);
    }

    TEST_F(Pens, DottedPenUsesTheInterfaceLineWidth)
    {
        settings.numbers[SETTING_CONTROL_FONT_SIZE]
            = 30; // line width trunc(2.79) = 2, multiplier trunc(2.38)
        // 30 points at 96 DPI are 40 pixels, and 0.047 x 40 + 2 / 4 = 2.38 gives multiplier 2. The
        // runs are not zero, so the user style holds and no fallback is needed.
        Pen pen;
        pen.dotted_create(Color(0u), nullptr);
        ASSERT_FALSE(pen.is_empty());
        EXPECT_EQ(pen.width_get(), 2);
        os::LogPen description;
        ASSERT_TRUE(os::pen_get(pen.handle_get(), description));
        EXPECT_EQ(description.style & os::PS_STYLE_MASK, os::PS_USERSTYLE);
    }

    TEST_F(Pens, UserStyleRefusalIsSilent)
    {
        Pen pen;
        const uint32_t zeros[4] = { 0, 0, 0, 0 };
        // Runs that are all zero are refused, and the caller learns it from the result and the
        // empty pen alone.
        EXPECT_FALSE(pen.user_style_create(Color(0u), zeros, 4, 1, -1));
        EXPECT_TRUE(pen.is_empty());
        const uint32_t runs[2] = { 2, 2 };
        EXPECT_TRUE(pen.user_style_create(Color(0u), runs, 2, 0, -1));
        EXPECT_EQ(pen.width_get(), 0);
        // The same runs that just succeeded fail without a colour.
        EXPECT_FALSE(pen.user_style_create(COLOR_NONE, runs, 2, 0, -1));
        EXPECT_EQ(s_warnings, 0);
    }

} // namespace

} // namespace pen_test
