// The screen from a real X server: a private Xvfb of two RandR monitors at 144 dpi (Xft.dpi), read as
// monitors, screen context and metrics; a changed monitor layout and changed resources reach the
// windows as WM_DISPLAYCHANGE and WM_SETTINGCHANGE; a window region becomes the window's X shape.

#include "framework/os/drawing/gdi.h"
#include "framework/os/window/screen.h"
#include "framework/os/window/system_metrics.h"
#include "framework/os/window/window_placement.h"
#include "framework/os/window/window_system.h"
#include "x11_private_server.h"
#include "x11_test_support.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace x11_screen_test {

using namespace os;
using x11_test::PrivateServer;

namespace {

    // Messages in order of arrival since the last clear. A test clears it before a step whose
    // message it waits for, or an earlier one of the same kind would end the wait at once.
    std::vector<std::uint32_t> g_messages;

    // Records each message and still passes it on, so the window behaves as it would with the
    // default procedure.
    LResult procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
    {
        g_messages.push_back(message);
        return default_window_procedure(window, message, wparam, lparam);
    }

    // A monitor of our own; one given the server's output takes the place of the monitor the server made
    // for it.
    void monitor_add(Display* display, const char* name, int x, bool primary, RROutput output = 0)
    {
        XRRMonitorInfo info {};
        // Without an output the monitor is just a named rectangle. The pointer is to the
        // parameter, which lives until the call below has sent it.
        info.outputs = output ? &output : nullptr;
        info.noutput = output ? 1 : 0;
        info.name = XInternAtom(display, name, False);
        info.primary = primary;
        info.automatic = False;
        info.x = x;
        info.y = 0;
        info.width = 1920;
        info.height = 1080;
        info.mwidth = 508; // 96 dots per inch across
        // 1080 * 25.4 / 286 is 95.9, which rounds to 96 down the screen as well.
        info.mheight = 286;
        XRRSetMonitor(display, DefaultRootWindow(display), &info);
    }

    // Replaces the whole resource text, so an entry missing from the new text is gone from the
    // server. The sync makes sure the server has it before another connection asks.
    void resources_set(Display* display, const std::string& text)
    {
        XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
            PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        XSync(display, False);
    }

    class X11Screen : public ::testing::Test {
    protected:
        void SetUp() override
        {
            if (m_server.name().empty())
                GTEST_SKIP() << "no Xvfb to start";
            m_display = XOpenDisplay(m_server.name().c_str());
            ASSERT_NE(m_display, nullptr);
            // Two named monitors side by side in place of the server's own.
            XRRScreenResources* resources = XRRGetScreenResources(m_display, DefaultRootWindow(m_display));
            ASSERT_TRUE(resources && resources->noutput >= 1);
            // Copied out first, since the array it comes from is freed on the next line.
            RROutput output = resources->outputs[0];
            XRRFreeScreenResources(resources);
            monitor_add(m_display, "LEFT-1", 0, true, output);
            monitor_add(m_display, "RIGHT-1", 1920, false);
            // Monitors and resources must be in place before the window system starts, as the
            // first test expects its initial values to come from them.
            resources_set(m_display, "Xft.antialias:\t1\nXft.dpi:\t144\nXft.rgba:\trgb\n");

            StartOptions options;
            // Sends the backend to the private server instead of the one DISPLAY names.
            options.display_name = m_server.name();
            ASSERT_TRUE(window_system_start(BackendKind::X11, options));
            WindowClass c;
            c.name = u"Screen Window";
            c.procedure = procedure;
            ASSERT_TRUE(window_class_register(c));
            WindowCreate create;
            create.class_name = u"Screen Window";
            create.style = WS_POPUP | WS_VISIBLE;
            // An x of 2000 puts the window on the right monitor, which spans 1920 to 3840. The
            // region test also finds the window by this position.
            create.position = { 2000, 100 };
            create.size = { 200, 100 };
            m_window = window_create(create);
            ASSERT_FALSE(is_null(m_window));
            // Drops what creating the window caused, so heard() answers for the test's own steps.
            g_messages.clear();
        }
        void TearDown() override
        {
            window_system_stop();
            // The test framework runs TearDown after a skipped SetUp too, when no connection was
            // opened.
            if (m_display)
                XCloseDisplay(m_display);
            // The dpi and the screen device are state of the process, not of the fixture, so they
            // are put back to plain values for the tests that follow.
            screen_dpi_set(96);
            screen_device_set({ 1920, 1080 }, 32);
        }
        // Looks without removing anything: once a message was heard it stays heard until
        // g_messages is cleared.
        bool heard(std::uint32_t message)
        {
            return std::find(g_messages.begin(), g_messages.end(), message) != g_messages.end();
        }

        // Starts with the fixture object, before SetUp, and ends after TearDown, so the server
        // outlives both connections to it.
        PrivateServer m_server;
        Display* m_display = nullptr;
        WindowHandle m_window {};
    };

    TEST_F(X11Screen, MonitorsResolutionAndDepthComeFromTheServer)
    {
        std::vector<Monitor> monitors = monitors_get();
        ASSERT_EQ(monitors.size(), 2u);
        // Sorted from left to right so that the checks don't depend on the order in which the
        // monitors are reported.
        std::sort(monitors.begin(), monitors.end(),
            [](const Monitor& a, const Monitor& b) { return a.area.left < b.area.left; });
        EXPECT_EQ(monitors[0].area, (Rect { 0, 0, 1920, 1080 }));
        EXPECT_EQ(monitors[0].device_name, u"LEFT-1");
        EXPECT_TRUE(monitors[0].primary);
        EXPECT_EQ(monitors[1].area, (Rect { 1920, 0, 3840, 1080 }));
        EXPECT_EQ(monitors[1].work_area, monitors[1].area);
        EXPECT_EQ(monitors[1].device_name, u"RIGHT-1");
        EXPECT_FALSE(monitors[1].primary);
        // The two differ on purpose: the dpi follows Xft.dpi, while the raw one comes from the
        // monitor's size, 1920 * 25.4 / 508 = 96.
        EXPECT_EQ(monitors[1].dpi, (Size { 144, 144 }));
        EXPECT_EQ(monitors[1].dpi_raw, (Size { 96, 96 }));
        EXPECT_EQ(screen_size_get(), (Size { 3840, 1080 }));

        DeviceContextHandle screen = dc_create_screen();
        // The screen context answers for the primary monitor, 1920 wide, not for the whole screen
        // of 3840.
        EXPECT_EQ(device_caps_get(screen, HORZRES), 1920);
        EXPECT_EQ(device_caps_get(screen, VERTRES), 1080);
        EXPECT_EQ(device_caps_get(screen, BITSPIXEL), 32);
        EXPECT_EQ(device_caps_get(screen, LOGPIXELSX), 144);
        dc_delete(screen);

        SystemMetrics m = system_metrics_get();
        EXPECT_EQ(m.dpi, 144);
        // Sizes scale with the dpi: the caption is 23 at 96 dpi, as the next test expects, and 23
        // * 144 / 96 = 34.5 becomes 35.
        EXPECT_EQ(m.caption_height, 35);
        EXPECT_EQ(m.vscroll_width, 26);
        EXPECT_EQ(m.small_icon_size, 24);
        EXPECT_TRUE(m.font_smoothing);
        EXPECT_TRUE(m.font_smoothing_subpixel);
        EXPECT_FALSE(m.mouse_buttons_swapped);
        EXPECT_FALSE(m.drop_shadow); // no compositing manager runs

        // The window fills the monitor it is on, the right one, while its placement keeps the
        // rectangle from before.
        window_show(m_window, SW_SHOWMAXIMIZED);
        EXPECT_EQ(window_rect_get(m_window), (Rect { 1920, 0, 3840, 1080 }));
        WindowPlacement p;
        ASSERT_TRUE(window_placement_get(m_window, p));
        EXPECT_EQ(p.normal_rect, (Rect { 2000, 100, 2200, 200 }));
    }

    TEST_F(X11Screen, ChangesOfTheDisplayAndTheResourcesReachTheWindows)
    {
        // The right monitor goes, and the output and the screen shrink to the left one, as when a monitor
        // is unplugged.
        Window root = DefaultRootWindow(m_display);
        XRRDeleteMonitor(m_display, root, XInternAtom(m_display, "RIGHT-1", False));
        XRRScreenResources* resources = XRRGetScreenResources(m_display, root);
        ASSERT_TRUE(resources && resources->ncrtc >= 1 && resources->noutput >= 1);
        XRRModeInfo mode {};
        char name[] = "1920x1080-test";
        mode.width = 1920;
        mode.height = 1080;
        // The clock divided by the totals gives the refresh rate: 148500000 / (2200 * 1125) = 60
        // Hz.
        mode.dotClock = 148500000;
        mode.hTotal = 2200;
        mode.vTotal = 1125;
        mode.name = name;
        // The length leaves out the terminating null: the array has 15 bytes, the name 14.
        mode.nameLength = sizeof name - 1;
        RRMode id = XRRCreateMode(m_display, root, &mode);
        // The output must list the mode before the CRTC can be set to drive that output with it.
        XRRAddOutputMode(m_display, resources->outputs[0], id);
        EXPECT_EQ(XRRSetCrtcConfig(m_display, resources, resources->crtcs[0], CurrentTime, 0, 0, id,
                      RR_Rotate_0, resources->outputs, 1),
            Success);
        XRRFreeScreenResources(resources);
        // Comes after the CRTC has shrunk, because the server refuses a screen too small for an
        // active CRTC.
        XRRSetScreenSize(m_display, root, 1920, 1080, 508, 286);
        XSync(m_display, False);
        ASSERT_TRUE(x11_test::pump_until(m_window, [&] { return heard(WM_DISPLAYCHANGE); }));
        EXPECT_EQ(monitors_get().size(), 1u);
        EXPECT_EQ(screen_size_get(), (Size { 1920, 1080 }));

        // This time antialiasing is given as a word, where SetUp wrote a number; both forms must
        // be understood.
        resources_set(m_display, "Xft.dpi:\t96\nXft.antialias:\tfalse\n");
        ASSERT_TRUE(x11_test::pump_until(m_window, [&] { return heard(WM_SETTINGCHANGE); }));
        EXPECT_EQ(screen_dpi_get(), 96);
        EXPECT_EQ(system_metrics_get().caption_height, 23);
        EXPECT_FALSE(system_metrics_get().font_smoothing);

        // Announced by a framework process: every one of them hears it, this one too.
        g_messages.clear();
        // The list was cleared just before, since the message from the resource change would
        // otherwise satisfy this wait.
        system_settings_change_announce();
        EXPECT_TRUE(x11_test::pump_until(m_window, [&] { return heard(WM_SETTINGCHANGE); }));
    }

    // An XSETTINGS property (little-endian) with integer settings.
    std::string xsettings_bytes(const std::vector<std::pair<std::string, std::int32_t>>& settings)
    {
        std::string out;
        // Appends the lowest byte first: 250 becomes FA 00 00 00.
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(char(v >> (8 * i)));
        };
        // The first byte is the byte order, 0 for little-endian, and the other three are padding.
        // The serial and the number of settings follow.
        out.append(4, '\0');
        u32(1);
        u32(std::uint32_t(settings.size()));
        for (const auto& [name, value] : settings) {
            out.push_back(0); // integer
            out.push_back(0);
            out.push_back(char(name.size()));
            out.push_back(char(name.size() >> 8));
            out += name;
            // Pads the name to a multiple of four: the 19 bytes of "Net/DoubleClickTime" get one
            // more. The outer remainder turns a padding of 4 into 0 when the length already fits.
            out.append((4 - name.size() % 4) % 4, '\0');
            // The serial of the setting's last change, which comes before its value.
            u32(1);
            u32(std::uint32_t(value));
        }
        return out;
    }

    TEST_F(X11Screen, DesktopSettingsFollowThePointerMappingAndXsettings)
    {
        // A settings manager of the test's own.
        Window manager = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        std::string bytes
            = xsettings_bytes({ { "Net/DoubleClickTime", 250 }, { "Net/DoubleClickDistance", 6 } });
        // The settings are written before the selection is claimed and announced, so a client that
        // looks as soon as it hears of the manager finds them.
        XChangeProperty(m_display, manager, XInternAtom(m_display, "_XSETTINGS_SETTINGS", False),
            XInternAtom(m_display, "_XSETTINGS_SETTINGS", False), 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
        XSetSelectionOwner(m_display, XInternAtom(m_display, "_XSETTINGS_S0", False), manager, CurrentTime);
        // A manager announces itself to every client.
        XEvent announce {};
        announce.xclient.type = ClientMessage;
        announce.xclient.window = DefaultRootWindow(m_display);
        announce.xclient.message_type = XInternAtom(m_display, "MANAGER", False);
        announce.xclient.format = 32;
        // The announcement carries a time, the selection and the window that owns it, in this
        // order.
        announce.xclient.data.l[0] = CurrentTime;
        announce.xclient.data.l[1] = long(XInternAtom(m_display, "_XSETTINGS_S0", False));
        announce.xclient.data.l[2] = long(manager);
        // Reaches the clients that selected StructureNotifyMask on the root window, which is how
        // they learn of a new manager.
        XSendEvent(m_display, DefaultRootWindow(m_display), False, StructureNotifyMask, &announce);
        XSync(m_display, False);
        ASSERT_TRUE(x11_test::pump_until(m_window, [&] { return heard(WM_SETTINGCHANGE); }));
        EXPECT_EQ(system_metrics_get().double_click_time_ms, 250);
        g_messages.clear();

        unsigned char map[64] = {};
        int buttons = XGetPointerMapping(m_display, map, int(sizeof map));
        // The swap below exchanges the first and third entries, so both must be real buttons.
        ASSERT_GE(buttons, 3);
        // A mapping of 1, 2, 3 becomes 3, 2, 1: the left and right buttons trade places.
        std::swap(map[0], map[2]);
        ASSERT_EQ(XSetPointerMapping(m_display, map, buttons), MappingSuccess);
        XSync(m_display, False);
        ASSERT_TRUE(x11_test::pump_until(m_window, [&] { return heard(WM_SETTINGCHANGE); }));
        SystemMetrics m = system_metrics_get();
        EXPECT_TRUE(m.mouse_buttons_swapped);
        EXPECT_EQ(system_metric_get(SM_SWAPBUTTON), 1);
        // The new pointer mapping must not throw away what the settings manager said.
        EXPECT_EQ(m.double_click_time_ms, 250);
        // The distance counts to both sides of the first click, so 6 makes a width of 12.
        EXPECT_EQ(m.double_click_width, 12);

        // New settings from the manager are heard too.
        g_messages.clear();
        // The serials stay at 1 as in the first settings, so the new value must be taken up
        // without relying on a higher serial.
        bytes = xsettings_bytes({ { "Net/DoubleClickTime", 700 } });
        XChangeProperty(m_display, manager, XInternAtom(m_display, "_XSETTINGS_SETTINGS", False),
            XInternAtom(m_display, "_XSETTINGS_SETTINGS", False), 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
        XSync(m_display, False);
        ASSERT_TRUE(x11_test::pump_until(m_window, [&] { return heard(WM_SETTINGCHANGE); }));
        EXPECT_EQ(system_metrics_get().double_click_time_ms, 700);
        XDestroyWindow(m_display, manager);
    }

    TEST_F(X11Screen, AWindowRegionIsTheWindowsShape)
    {
        os::Region rounded = os::Region::round_rect({ 0, 0, 200, 100 }, 16, 16);
        ASSERT_TRUE(window_region_set(m_window, &rounded, true));
        XSync(m_display, False);
        // The server's copy of the shape, from our own connection to it.
        ::Window native = 0;
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count);
            // Finds the X window among the root's children by the position and width SetUp gave
            // it. This works because no window manager puts a frame window around it.
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(m_display, children[i], &a) && a.x == 2000 && a.y == 100
                    && a.width == 200)
                    native = children[i];
            }
            if (children)
                XFree(children);
        }
        ASSERT_NE(native, 0u);
        int count = 0, ordering = 0;
        XRectangle* rects = XShapeGetRectangles(m_display, native, ShapeBounding, &count, &ordering);
        std::vector<os::Rect> got;
        // The server gives a corner and a size, while Rect wants edges: x 2 with width 196 becomes
        // left 2 and right 198.
        for (int i = 0; i < count; ++i)
            got.push_back(
                { rects[i].x, rects[i].y, rects[i].x + rects[i].width, rects[i].y + rects[i].height });
        if (rects)
            XFree(rects);
        // Compared as regions, not as lists, because the same area can be cut into rectangles in
        // more than one way.
        EXPECT_EQ(os::Region::from_rects(got.data(), got.size()), rounded);

        // A null region takes the shape away, and the server then reports one rectangle, the
        // window's full 200 by 100.
        ASSERT_TRUE(window_region_set(m_window, nullptr, false));
        XSync(m_display, False);
        rects = XShapeGetRectangles(m_display, native, ShapeBounding, &count, &ordering);
        // Must stop the test on failure, as the lines below read the first rectangle.
        ASSERT_EQ(count, 1);
        EXPECT_EQ(rects[0].width, 200);
        EXPECT_EQ(rects[0].height, 100);
        XFree(rects);
    }

} // namespace

} // namespace x11_screen_test
