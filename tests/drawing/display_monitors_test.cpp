// The monitor list over the headless window system's virtual screens, and the single fall-back record
// when there is no window system to ask.

#include "framework/drawing/display_monitors.h"
#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>

namespace display_monitors_test {

namespace {

    // Right and bottom lie one past the last pixel, so left 1920 and width 1920 give 1920..3840.
    // The optional work rectangle counts only when its right exceeds its left; the default, all
    // zeros, therefore means the whole area.
    os::Monitor monitor(int left, int width, int height, bool primary, os::Rect work = {})
    {
        os::Monitor m;
        m.area = os::Rect { left, 0, left + width, height };
        m.work_area = work.right > work.left ? work : m.area;
        m.primary = primary;
        m.device_name = primary ? u"DP-1" : u"DP-2";
        return m;
    }

    class DisplayMonitorsTest : public ::testing::Test {
    protected:
        // Starts the headless system with the given screens, then rereads the monitor list, which
        // would otherwise still describe the state before the start. A failed ASSERT_TRUE leaves
        // only this helper, not the test that called it.
        void start(std::vector<os::Monitor> monitors)
        {
            os::StartOptions options;
            options.monitors = std::move(monitors);
            options.screen_dpi = 120;
            ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless, options));
            monitors_refresh();
        }
        void TearDown() override
        {
            // The order matters: the refresh has to find the system already stopped, so that the
            // list doesn't carry this test's screens into the next test.
            os::window_system_stop();
            monitors_refresh();
        }
    };

    TEST_F(DisplayMonitorsTest, RectanglesBelongToTheMonitorTheyOverlapMost)
    {
        start({ monitor(0, 1920, 1080, true, os::Rect { 0, 0, 1920, 1040 }),
            monitor(1920, 1920, 1080, false) });
        ASSERT_EQ(monitor_count(), 2);
        struct Case {
            // These rectangles include their right column, so 1800..2100 has 1800..1919 (120
            // columns) on the first screen and 1920..2100 (181) on the second.
            Rect rect;
            int32_t index;
        } const cases[] = {
            { Rect(1800, 100, 2100, 200), 1 }, // 120 columns on the first, 181 on the second
            { Rect(1700, 100, 2000, 200), 0 }, // 220 and 81
            { Rect(5000, 100, 5100, 200), 1 }, // right of everything: the nearest centre
            { Rect(-900, 100, -800, 200), 0 }, // left of everything
            { Rect(100, 100, 50, 200), 0 }, // inverted
        };
        for (const Case& c : cases)
            EXPECT_EQ(monitor_index_for_rect(c.rect), c.index) << c.rect.left << ".." << c.rect.right;
        // The screens end at 3840 and 1080 exclusive, which the drawing layer reports as the last
        // pixel, 3839 and 1079.
        EXPECT_EQ(virtual_screen_rect_get(), Rect(0, 0, 3839, 1079));
        EXPECT_EQ(primary_monitor_index(), 0);
        EXPECT_EQ(primary_monitor_width(), 1920);
        EXPECT_EQ(monitor_rect_get(1), Rect(1920, 0, 3839, 1079));
        // An index past the end gives the rectangle of monitor 0, here also the primary one,
        // instead of failing.
        EXPECT_EQ(monitor_rect_get(7), Rect(0, 0, 1919, 1079));
    }

    TEST_F(DisplayMonitorsTest, WorkAreasAreMadeInclusive)
    {
        start({ monitor(0, 1920, 1080, true, os::Rect { 0, 0, 1920, 1040 }),
            monitor(1920, 1280, 1024, false, os::Rect { 1920, 30, 3200, 1024 }) });
        EXPECT_EQ(work_area_get(), Rect(0, 0, 1919, 1039));
        EXPECT_EQ(work_area_height_get(), 1040);
        EXPECT_EQ(monitor_work_rect_for(Rect(2000, 10, 2100, 20)), Rect(1920, 30, 3199, 1023));
        // The offset is the work area's corner less the monitor's: 1920 - 1920 and 30 - 0. It is
        // relative to the monitor, not to the virtual screen.
        EXPECT_EQ(work_area_offset_get(Rect(2000, 10, 2100, 20)), (Point { 0, 30 }));
        EXPECT_EQ(work_area_offset_get(Rect(10, 10, 20, 20)), (Point { 0, 0 }));
        DisplayMonitor m;
        ASSERT_TRUE(monitor_for_rect(Rect(2000, 10, 2100, 20), m));
        // The second monitor has handle 2 although its index is 1; handle 0 is what the record
        // without a window system carries.
        EXPECT_EQ(m.handle, 2u);
        EXPECT_EQ(m.flags, 0u);
        EXPECT_STREQ(m.device_name.data(), "DP-2");
        // Unlike monitor_rect_get, this call reports an index equal to the count as a failure.
        EXPECT_FALSE(monitor_get(2, m));
    }

    TEST_F(DisplayMonitorsTest, ResolutionsFallBackToTheScreensLogicalOne)
    {
        os::Monitor a = monitor(0, 1920, 1080, true);
        // With zero for both resolutions of the screen, all three kinds must come from the 120
        // that start() passes as screen_dpi.
        a.dpi = os::Size { 0, 0 };
        a.dpi_raw = os::Size { 0, 0 };
        start({ a });
        DisplayMonitor m;
        ASSERT_TRUE(monitor_get(0, m));
        EXPECT_EQ(m.dpi_effective.width, 120);
        EXPECT_EQ(m.dpi_angular.height, 120);
        EXPECT_EQ(m.dpi_raw.width, 120);
    }

    // A plain TEST without the fixture, since no window system may be running here; the refresh
    // then builds the single record.
    TEST(DisplayMonitorsNoSystem, OneRecordWithoutHandleMarkedPrimary)
    {
        monitors_refresh();
        ASSERT_EQ(monitor_count(), 1);
        DisplayMonitor m;
        ASSERT_TRUE(monitor_get(0, m));
        EXPECT_EQ(m.handle, 0u);
        EXPECT_EQ(m.flags, MONITOR_PRIMARY);
        EXPECT_EQ(m.work_rect, work_area_get());
        EXPECT_EQ(m.dpi_effective.width, m.dpi_raw.width);
        EXPECT_EQ(monitor_index_for_rect(Rect(99999, 0, 100000, 10)), 0);
    }

} // namespace

} // namespace display_monitors_test
