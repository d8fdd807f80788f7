// Painting through window contexts on the X server: what a paint context draws reaches the screen,
// read back with XGetImage, and only the invalid area goes out.

#include "framework/os/drawing/gdi.h"
#include "framework/os/window/window_dc.h"
#include "framework/os/window/window_system.h"
#include "x11_test_support.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11_present_test {

using namespace os;

namespace {

    std::function<bool(WindowHandle, PaintInfo&)> g_paint;

    LResult procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
    {
        if (message == WM_PAINT && g_paint) {
            PaintInfo info;
            window_paint_begin(window, info);
            g_paint(window, info);
            window_paint_end(window, info);
            return 0;
        }
        return default_window_procedure(window, message, wparam, lparam);
    }

    // The window's size: a small one goes out through the connection, a larger one through shared memory
    // where the server offers it.
    class X11Present : public ::testing::TestWithParam<Size> {
    protected:
        void SetUp() override
        {
            m_display = XOpenDisplay(nullptr);
            if (!m_display)
                GTEST_SKIP() << "no X display";
            ASSERT_TRUE(window_system_start(BackendKind::X11));
            WindowClass c;
            c.name = u"Present Window";
            c.procedure = procedure;
            ASSERT_TRUE(window_class_register(c));
            WindowCreate create;
            create.class_name = u"Present Window";
            create.style = WS_POPUP | WS_VISIBLE;
            create.position = { 40, 30 };
            create.size = GetParam();
            m_right = 40 + GetParam().width - 1;
            m_bottom = 30 + GetParam().height - 1;
            g_paint = [](WindowHandle, PaintInfo& info) {
                fill(info.dc, { 0, 0, 1000, 1000 }, 0x000000);
                fill(info.dc,
                    { GetParam().width - 1, GetParam().height - 1, GetParam().width, GetParam().height },
                    0x563412);
                return true;
            };
            m_window = window_create(create);
            ASSERT_FALSE(is_null(m_window));
            // Mapped and painted once.
            Rect invalid;
            ASSERT_TRUE(x11_test::pump_until(m_window, [&] {
                return screen_pixel(m_right, m_bottom) == 0x123456
                    && !window_update_rect_get(m_window, invalid);
            }));
        }
        void TearDown() override
        {
            g_paint = nullptr;
            if (m_display) {
                window_system_stop();
                XCloseDisplay(m_display);
            }
        }

        static void fill(DeviceContextHandle dc, Rect rect, Color color)
        {
            BrushHandle brush = brush_solid_create(color);
            fill_rect(dc, rect, brush);
            object_delete(object_of(brush));
        }

        // A pixel of the screen as 0x00RRGGBB, read from the server.
        std::uint32_t screen_pixel(int x, int y)
        {
            XImage* image
                = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
            if (!image)
                return 0xFFFFFFFF;
            std::uint32_t value = std::uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
            XDestroyImage(image);
            return value;
        }

        // The window system draws through a connection of its own, so what it sent may reach the server
        // after this connection's next request: wait until the pixel shows what was drawn.
        bool screen_pixel_becomes(int x, int y, std::uint32_t value)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
            while (screen_pixel(x, y) != value) {
                if (std::chrono::steady_clock::now() > deadline)
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return true;
        }

        Display* m_display = nullptr;
        WindowHandle m_window {};
        int m_right = 0; // the window's last column and row on the screen
        int m_bottom = 0;
    };

    TEST_P(X11Present, APaintContextsPixelsReachTheScreen)
    {
        g_paint = [](WindowHandle, PaintInfo& info) {
            fill(info.dc, { 0, 0, 1000, 1000 }, 0x0000FF); // red
            fill(info.dc, { 10, 10, 20, 20 }, 0x00FF00); // green
            return true;
        };
        window_invalidate(m_window, nullptr);
        ASSERT_TRUE(x11_test::pump_until(m_window, [&] { return screen_pixel(40, 30) == 0xFF0000; }));
        EXPECT_EQ(screen_pixel(m_right, m_bottom), 0xFF0000u);
        EXPECT_EQ(screen_pixel(55, 45), 0x00FF00u);
        EXPECT_NE(screen_pixel(m_right + 1, m_bottom + 1), 0xFF0000u); // outside the window
    }

    TEST_P(X11Present, OnlyTheInvalidAreaGoesOut)
    {
        // The painter writes the whole store behind the context's back; only what was invalid is shown.
        g_paint = [](WindowHandle window, PaintInfo&) {
            WindowSurface s = window_surface_get(window);
            for (int y = 0; y < s.height; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(s.pixels + std::ptrdiff_t(y) * s.stride);
                std::fill(row, row + s.width, 0x0000FFu); // blue
            }
            return true;
        };
        Size size = GetParam();
        Rect a { 0, 0, 10, 10 }, b { size.width - 20, size.height - 20, size.width, size.height };
        window_invalidate(m_window, &a);
        window_invalidate(m_window, &b);
        ASSERT_TRUE(x11_test::pump_until(m_window, [&] { return screen_pixel(40, 30) == 0x0000FF; }));
        EXPECT_EQ(screen_pixel(m_right, m_bottom), 0x0000FFu);
        EXPECT_EQ(screen_pixel(100, 70), 0u);
        EXPECT_EQ(screen_pixel(50, 60), 0u);
    }

    TEST_P(X11Present, GivingBackAContextShowsWhatItsDrawingChanged)
    {
        // The whole store turns blue behind the context's back; only the cell it drew goes out.
        WindowSurface s = window_surface_get(m_window);
        for (int y = 0; y < s.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(s.pixels + std::ptrdiff_t(y) * s.stride);
            std::fill(row, row + s.width, 0x0000FFu);
        }
        DeviceContextHandle dc = window_dc_get(m_window);
        fill(dc, { 10, 10, 20, 20 }, 0x00FF00); // green
        window_dc_release(m_window, dc);
        ASSERT_TRUE(screen_pixel_becomes(50, 40, 0x00FF00u));
        EXPECT_EQ(screen_pixel(59, 49), 0x00FF00u);
        EXPECT_EQ(screen_pixel(60, 50), 0u);
        EXPECT_EQ(screen_pixel(45, 35), 0u);
        // A context that drew nothing shows nothing.
        dc = window_frame_dc_get(m_window);
        window_dc_release(m_window, dc);
        XSync(m_display, False);
        EXPECT_EQ(screen_pixel(45, 35), 0u);
    }

    TEST_P(X11Present, AContextShowsNothingBeyondItsRegion)
    {
        WindowSurface s = window_surface_get(m_window);
        for (int y = 0; y < s.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(s.pixels + std::ptrdiff_t(y) * s.stride);
            std::fill(row, row + s.width, 0xFFFFFFu); // white, behind the context's back
        }
        os::Region corner(Rect { 0, 0, 5, 5 });
        DeviceContextHandle limited = window_dc_ex_get(m_window, &corner, DCX_WINDOW | DCX_INTERSECTRGN);
        fill(limited, { 0, 0, 1000, 1000 }, 0x0000FF); // red, where the region lets it
        window_dc_release(m_window, limited);
        ASSERT_TRUE(screen_pixel_becomes(44, 34, 0xFF0000u));
        EXPECT_EQ(screen_pixel(45, 35), 0u);
        EXPECT_EQ(screen_pixel(m_right - 1, m_bottom - 1), 0u);
    }

    INSTANTIATE_TEST_SUITE_P(Sizes, X11Present, ::testing::Values(Size { 120, 80 }, Size { 400, 300 }),
        [](const auto& info) { return info.param.width < 200 ? "Small" : "Large"; });

} // namespace

} // namespace x11_present_test
