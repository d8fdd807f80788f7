// The monitor list from a real X server: a private Xvfb given two RandR monitors side by side, read
// through the drawing layer's monitor list with their work areas.

#include "framework/drawing/display_monitors.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/os/window/window_system.h"
#include "tests/os/x11_private_server.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace display_monitors_x11_test {

namespace {

    void monitor_add(Display* display, const char* name, int x, bool primary, RROutput output)
    {
        XRRMonitorInfo info {};
        info.outputs = output ? &output : nullptr;
        info.noutput = output ? 1 : 0;
        info.name = XInternAtom(display, name, False);
        info.primary = primary;
        info.x = x;
        info.width = 1920;
        info.height = 1080;
        info.mwidth = 508;
        info.mheight = 286;
        XRRSetMonitor(display, DefaultRootWindow(display), &info);
    }

    TEST(DisplayMonitorsX11, TwoRandrMonitorsWithTheirWorkAreas)
    {
        x11_test::PrivateServer server;
        if (server.name().empty())
            GTEST_SKIP() << "no Xvfb to start";
        Display* display = XOpenDisplay(server.name().c_str());
        ASSERT_NE(display, nullptr);
        XRRScreenResources* resources = XRRGetScreenResources(display, DefaultRootWindow(display));
        ASSERT_TRUE(resources && resources->noutput >= 1);
        const RROutput output = resources->outputs[0];
        XRRFreeScreenResources(resources);
        monitor_add(display, "LEFT-1", 0, true, output);
        monitor_add(display, "RIGHT-1", 1920, false, 0);
        XSync(display, False);

        os::StartOptions options;
        options.display_name = server.name();
        ASSERT_TRUE(os::window_system_start(os::BackendKind::X11, options));
        monitors_refresh();
        ASSERT_EQ(monitor_count(), 2);
        EXPECT_EQ(virtual_screen_rect_get(), Rect(0, 0, 3839, 1079));
        const int32_t right = monitor_index_for_rect(Rect(1800, 100, 2100, 200));
        DisplayMonitor m;
        ASSERT_TRUE(monitor_get(right, m));
        EXPECT_STREQ(m.device_name.data(), "RIGHT-1");
        EXPECT_EQ(m.monitor_rect, Rect(1920, 0, 3839, 1079));
        EXPECT_EQ(m.work_rect, m.monitor_rect); // no panels on a bare server
        EXPECT_EQ(m.dpi_raw.width, 96);
        ASSERT_TRUE(monitor_get(primary_monitor_index(), m));
        EXPECT_STREQ(m.device_name.data(), "LEFT-1");
        EXPECT_EQ(work_area_get(), Rect(0, 0, 1919, 1079));
        EXPECT_EQ(monitor_index_for_rect(Rect(1700, 100, 2000, 200)), primary_monitor_index());
        EXPECT_FALSE(wnd::dwm_composition_enabled()); // no compositing manager runs

        os::window_system_stop();
        monitors_refresh();
        XCloseDisplay(display);
    }

} // namespace

} // namespace display_monitors_x11_test
