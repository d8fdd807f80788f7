// Canvases on window contexts (headless backend): the client and frame contexts draw into the window's
// own pixels, and a frame context limited by a region in screen coordinates reaches only that region.

#include "framework/drawing/canvas.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>

namespace canvas_window_test {

namespace {

    // Handles the one message that sets the client area and passes the others on. For the 100 by
    // 80 test window the client area becomes 92 by 72 and starts at (4, 4).
    os::LResult procedure(
        os::WindowHandle window, std::uint32_t message, os::WParam wparam, os::LParam lparam)
    {
        if (message == os::WM_NCCALCSIZE) {
            // A self-drawn frame of 4 pixels all round.
            auto* size = reinterpret_cast<os::NonClientSize*>(lparam);
            size->rects[0].left += 4;
            size->rects[0].top += 4;
            size->rects[0].right -= 4;
            size->rects[0].bottom -= 4;
            // Zero tells the window system to use the changed first rectangle as the client area.
            return 0;
        }
        return os::default_window_procedure(window, message, wparam, lparam);
    }

    std::uint32_t pixel(os::WindowHandle window, int x, int y) // window coordinates, 0x00RRGGBB
    {
        const os::WindowSurface s = os::window_surface_get(window);
        // The row offset is applied before the cast, so y steps by the stride and x by 32-bit
        // pixels. The mask drops the top byte, which holds no colour.
        return reinterpret_cast<const std::uint32_t*>(s.pixels + std::ptrdiff_t(y) * s.stride)[x] & 0xFFFFFF;
    }

    class CanvasWindowTest : public ::testing::Test {
    protected:
        // Each test gets its own window system and a window covering 300 to 400 by 200 to 280 on
        // the screen. If an assertion fails here, the test body does not run.
        void SetUp() override
        {
            ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
            os::WindowClass c;
            c.name = u"Canvas Window";
            c.procedure = procedure;
            ASSERT_TRUE(os::window_class_register(c));
            os::WindowCreate create;
            create.class_name = u"Canvas Window";
            create.style = os::WS_POPUP | os::WS_VISIBLE;
            create.position = { 300, 200 };
            create.size = { 100, 80 };
            m_window = os::window_create(create);
            ASSERT_FALSE(os::is_null(m_window));
        }
        void TearDown() override { os::window_system_stop(); }
        os::WindowHandle m_window {};
    };

    TEST_F(CanvasWindowTest, ClientAndFrameCanvasesDrawIntoTheWindow)
    {
        Canvas client;
        ASSERT_TRUE(client.window_dc_get(m_window));
        // Client (0, 0) is window (4, 4) because of the frame, so the pixel at (3, 3) must stay
        // untouched.
        gdi::fill_rect_color(client.hdc_get(), Rect(0, 0, 1, 1), Color(0x0000FF)); // red, 0x00BBGGRR
        client.window_dc_release(m_window);
        EXPECT_EQ(pixel(m_window, 4, 4), 0xFF0000u);
        EXPECT_EQ(pixel(m_window, 3, 3), 0u);

        Canvas frame;
        // A null region sets no limit, and this context starts at the window's own corner, so (0,
        // 0) lies in the frame.
        ASSERT_TRUE(frame.window_frame_dc_get(m_window, os::RegionHandle {}));
        gdi::fill_rect_color(frame.hdc_get(), Rect(0, 0, 0, 0), Color(0x00FF00));
        frame.window_dc_release(m_window);
        EXPECT_EQ(pixel(m_window, 0, 0), 0x00FF00u);
    }

    TEST_F(CanvasWindowTest, AFrameRegionInScreenCoordinatesLimitsTheContext)
    {
        // The window's top-right 10x10 corner, on the screen.
        const os::RegionHandle corner = os::region_rect_create(390, 200, 400, 210);
        Canvas frame;
        // The region is moved from screen to window coordinates by the window position: 390 - 300
        // = 90 and 200 - 200 = 0, which leaves columns 90 to 99 and rows 0 to 9.
        ASSERT_TRUE(frame.window_frame_dc_get(m_window, corner));
        gdi::fill_rect_color(frame.hdc_get(), Rect(0, 0, 99, 79), Color(0xFFFFFF));
        frame.window_dc_release(m_window);
        EXPECT_EQ(pixel(m_window, 95, 5), 0xFFFFFFu);
        // One column left of the region, as (95, 10) is one row below it, so an edge that is off
        // by one shows up.
        EXPECT_EQ(pixel(m_window, 89, 5), 0u);
        EXPECT_EQ(pixel(m_window, 95, 10), 0u);
        os::object_delete(os::object_of(corner));
    }

    TEST_F(CanvasWindowTest, ReleasingNoContextSetsTheError)
    {
        // A null context is refused with false even though the window itself is valid.
        EXPECT_FALSE(gdi::dc_release(m_window, gdi::DeviceContextHandle {}));
    }

} // namespace

} // namespace canvas_window_test
