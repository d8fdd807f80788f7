/*
 * Checks screen sizes, dpi scaling, edit margins, work area offsets and the default window title
 * against the headless window backend. The dpi belongs to the whole process, so the fixture sets
 * it to 96 before and after each test, and each change is followed by screen_metrics_refresh
 * before metrics are read. The margin test looks at what a window procedure receives, kept in
 * g_sides and g_margins.
 */
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/screen_metrics.h"
#include "tests/platform/headless_window.h"

#include <gtest/gtest.h>

namespace screen_metrics_test {

namespace {

    // The headless backend's virtual screen: 1920 x 1080 at 96 dpi unless a test sets another.
    class ScreenMetricsTest : public HeadlessWindowTest {
    protected:
        void SetUp() override
        {
            // The base class goes first here and last in TearDown, so the screen calls run between
            // the two.
            HeadlessWindowTest::SetUp();
            os::screen_dpi_set(96);
            screen_metrics_refresh();
        }
        void TearDown() override
        {
            os::screen_dpi_set(96);
            screen_metrics_refresh();
            HeadlessWindowTest::TearDown();
        }
    };

    TEST_F(ScreenMetricsTest, ScreenRectangleIsInclusive)
    {
        Rect rect;
        screen_rect_get(rect);
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        // The last pixel belongs to the rectangle: a width of 1920 starting at 0 ends at 1919. The
        // size below counts pixels and is one larger.
        EXPECT_EQ(rect.right, 1919);
        EXPECT_EQ(rect.bottom, 1079);
        Size size;
        screen_size_get(size);
        EXPECT_EQ(size.width, 1920);
        EXPECT_EQ(size.height, 1080);
        EXPECT_EQ(screen_width_get(), 1920);
        EXPECT_EQ(screen_height_get(), 1080);
        EXPECT_EQ(screen_bits_per_pixel_get(), 32);
    }

    TEST_F(ScreenMetricsTest, DpiScalingFollowsTheScreen)
    {
        struct Row {
            int dpi;
            double value;
            int32_t scaled;
        };
        // The result is the value times the dpi as a whole number: 1.5 * 120 = 180, while 0.0052 *
        // 96 = 0.4992 gives 0. Negative values keep their sign.
        const Row rows[] = { { 96, 1.5, 144 }, { 120, 1.5, 180 }, { 96, 0.0052, 0 }, { 96, -1.5, -144 },
            { 144, 0.5, 72 } };
        for (const Row& row : rows) {
            os::screen_dpi_set(row.dpi);
            screen_metrics_refresh();
            EXPECT_EQ(dpi_x_scale(row.value), row.scaled) << row.dpi << " " << row.value;
            EXPECT_EQ(dpi_y_scale(row.value), row.scaled);
        }
        // The last row left the screen at 144 dpi, and the checks up to the next change rely on
        // that.
        int32_t x = 0;
        int32_t y = 0;
        screen_dpi_get(x, y);
        EXPECT_EQ(x, 144);
        EXPECT_EQ(y, 144);
        // The window parts grow with the resolution.
        EXPECT_EQ(vscroll_width_get(), 26);
        // At 96 dpi the bar is 17 wide; at 144 it was 17 * 1.5 = 25.5, reported as 26.
        os::screen_dpi_set(96);
        screen_metrics_refresh();
        EXPECT_EQ(vscroll_width_get(), 17);
        EXPECT_EQ(hscroll_height_get(), 17);
        Size icon;
        small_icon_size_get(icon);
        EXPECT_EQ(icon.width, 16);
        EXPECT_GT(caption_height_get(), frame_height_get());
        EXPECT_GT(frame_width_get(), dialog_frame_width_get());
    }

    TEST_F(ScreenMetricsTest, NoWindowsOnlyFeatures)
    {
        EXPECT_FALSE(translucency_available());
        EXPECT_FALSE(drop_shadow_enabled());
        const os::DeviceContextHandle dc = screen_dc_get();
        EXPECT_TRUE(os::dc_is_valid(dc));
        screen_dc_release(dc);
        // Releasing an empty handle has to be harmless.
        screen_dc_release(os::DeviceContextHandle {});
    }

    os::WParam g_sides = 0;
    os::LParam g_margins = 0;

    // Keeps the parameters of message 0x00D3, which edit_margins_set sends, and leaves other
    // messages to the default procedure.
    os::LResult margin_procedure(
        os::WindowHandle window, std::uint32_t message, os::WParam wparam, os::LParam lparam)
    {
        if (message == 0x00D3) {
            g_sides = wparam;
            g_margins = lparam;
            return 0;
        }
        return os::default_window_procedure(window, message, wparam, lparam);
    }

    TEST_F(ScreenMetricsTest, EditMarginsSetOnlyTheGivenSides)
    {
        const os::WindowHandle window = window_make(u"ScreenMetricsEdit", margin_procedure);
        edit_margins_set(window, 4, EDIT_MARGIN_KEEP);
        // Bit 1 marks the first margin, carried in the low 16 bits, and bit 2 the second, carried
        // in the high 16 bits. Both given make 3; a kept margin leaves its bit clear.
        EXPECT_EQ(g_sides, 1u);
        EXPECT_EQ(g_margins & 0xFFFF, 4);
        edit_margins_set(window, EDIT_MARGIN_KEEP, 6);
        EXPECT_EQ(g_sides, 2u);
        EXPECT_EQ(g_margins >> 16, 6);
        edit_margins_set(window, 1, 2);
        EXPECT_EQ(g_sides, 3u);
    }

    TEST_F(ScreenMetricsTest, WorkAreaOffsetsAndTheDefaultTitle)
    {
        Rect rect { 10, 20, 110, 220 };
        const os::Monitor primary = os::monitors_get().at(0);
        rect_work_to_screen(rect);
        // The rectangle moves by the distance between the work area and the monitor's corner. If
        // the work area began 30 lower, a top of 20 would become 50, and rect_screen_to_work takes
        // the 30 off again.
        EXPECT_EQ(rect.left, 10 + primary.work_area.left - primary.area.left);
        EXPECT_EQ(rect.top, 20 + primary.work_area.top - primary.area.top);
        rect_screen_to_work(rect);
        EXPECT_EQ(rect.left, 10);
        EXPECT_EQ(rect.bottom, 220);

        EXPECT_STREQ(default_window_title_get().data(), "");
        default_window_title_set("Tembrola");
        EXPECT_STREQ(default_window_title_get().data(), "Tembrola");
        // Null clears the title to an empty text, so data() can still be compared as a string.
        default_window_title_set(nullptr);
        EXPECT_STREQ(default_window_title_get().data(), "");
    }

} // namespace

} // namespace screen_metrics_test
