// The busy swirl's frames: one pass of the figure eight in two seconds, the dots trailing the leader with
// shrinking sizes in their colours, the square it takes in a window, and the window's decoration timer
// running its frames.

#include "framework/dialogs/bars/busy_swirl.h"
#include "framework/drawing/canvas.h"
#include "framework/window/window_base.h"
#include "tests/window/window_fixture.h"

#include <gtest/gtest.h>

namespace busy_swirl_test {

namespace {

    TEST(BusySwirl, TheLeaderIsBackAtItsStartAfterTwoSeconds)
    {
        BusySwirl swirl;
        BusySwirl::Dot start[BusySwirl::DOT_COUNT], later[BusySwirl::DOT_COUNT];
        swirl.frame_dots(0, 0, 159, 159, 0, start);
        // The curve starts at its right end, on the centre line.
        EXPECT_EQ(start[0].centre.x, 79 + 72 / 1);
        EXPECT_EQ(start[0].centre.y, 79);
        for (int i = 0; i < 40; ++i)
            swirl.frame_dots(0, 0, 159, 159, 50, later);
        EXPECT_DOUBLE_EQ(swirl.phase, 1.0);
        EXPECT_EQ(later[0].centre.x, start[0].centre.x);
        EXPECT_EQ(later[0].centre.y, start[0].centre.y);
        // Half a turn later the leader is at the left end.
        swirl.frame_dots(0, 0, 159, 159, 1000, later);
        EXPECT_EQ(later[0].centre.x, 79 - 72);
        EXPECT_EQ(later[0].centre.y, 79);
        // Sizes shrink by 0.9 a dot, from 9 % of the side; the colours are the table's.
        EXPECT_DOUBLE_EQ(later[0].diameter, 160 * 0.09);
        for (int k = 1; k < BusySwirl::DOT_COUNT; ++k)
            EXPECT_NEAR(later[k].diameter, later[k - 1].diameter * 0.9, 1e-9);
        EXPECT_EQ(later[0].color, Color(248, 8, 8));
        EXPECT_EQ(later[9].color, Color(248, 8, 177));
    }

    TEST(BusySwirl, CurvePoints)
    {
        const Point centre { 100, 50 };
        struct Case {
            double u;
            Point expected;
        };
        // x = h cos t / (1 + sin^2 t), y = h sin t cos t / (1 + sin^2 t), truncated towards zero.
        for (const Case& c : { Case { 0, { 140, 50 } }, Case { 0.25, { 100, 50 } }, Case { 0.5, { 60, 50 } },
                 Case { 0.125, { 118, 63 } }, Case { 0.375, { 82, 37 } } }) {
            SCOPED_TRACE(c.u);
            const Point p = BusySwirl::curve_point(c.u, centre, 40);
            EXPECT_EQ(p.x, c.expected.x);
            EXPECT_EQ(p.y, c.expected.y);
        }
    }

    class BusySwirlWindowTest : public WindowLayerTest { };

    TEST_F(BusySwirlWindowTest, TakesASquareOfEightFontSizesAndPaints)
    {
        RecordingWindow window;
        ASSERT_TRUE(window.open());
        BusySwirl swirl;
        swirl.start(window);
        const int32_t side = 8 * window.control_font_height_get();
        const Rect r = swirl.rect_get();
        EXPECT_EQ(r.right - r.left + 1, side);
        EXPECT_EQ(r.bottom - r.top + 1, side);
        const Size client = window.client_size_get();
        EXPECT_EQ(r.left, (client.width - side) / 2)
            << "centred, even where it reaches beyond the client area";
        swirl.redraw();
        swirl.stop();
        window.handle_destroy();
    }

    TEST_F(BusySwirlWindowTest, TheWindowsDecorationTimerDrivesTheFrames)
    {
        RecordingWindow window;
        ASSERT_TRUE(window.open());
        BusySwirl swirl;
        swirl.start(window);
        EXPECT_EQ(swirl.window_get(), &window);
        EXPECT_EQ(swirl.duration_get(), uint32_t(BusySwirl::FRAME_INTERVAL_MS));
        EXPECT_EQ(window.timed_decorations_count(), 1);
        // Two seconds of frames on the virtual clock: the window's timer asks for each, its paints draw
        // them, and the swirl has gone once round the figure eight.
        for (int i = 0; i < 40; ++i) {
            clock().advance(BusySwirl::FRAME_INTERVAL_MS);
            messages_pump();
        }
        EXPECT_DOUBLE_EQ(swirl.phase, 1.0);
        // Stopped, it leaves the window and the frames stop.
        swirl.stop();
        EXPECT_EQ(window.timed_decorations_count(), 0);
        EXPECT_EQ(swirl.window_get(), nullptr);
        for (int i = 0; i < 4; ++i) {
            clock().advance(BusySwirl::FRAME_INTERVAL_MS);
            messages_pump();
        }
        EXPECT_DOUBLE_EQ(swirl.phase, 1.0);
        window.handle_destroy();
    }

} // namespace

} // namespace busy_swirl_test
