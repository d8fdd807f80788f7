// The screen on the headless backend: a configurable virtual screen and what the screen context
// reports of it, the monitor of a rectangle, system metrics at 96 and 144 dpi, maximising on the
// window's own monitor, placements while maximised or minimised, window regions, the settings notice,
// and the session's end on SIGTERM.

#include "framework/os/drawing/gdi.h"
#include "framework/os/window/screen.h"
#include "framework/os/window/system_metrics.h"
#include "framework/os/window/window_dc.h"
#include "framework/os/window/window_placement.h"
#include "framework/os/window/window_system.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace screen_test {

using namespace os;

namespace {

    // Messages in the order the test windows' procedure got them, with their window. Tests clear
    // it after a pump to drop the messages that creating windows brings.
    std::vector<std::pair<WindowHandle, std::uint32_t>> g_log;
    // Set by a test to answer messages itself. A value it returns is the final result; nullopt
    // passes the message on to the default procedure.
    std::function<std::optional<LResult>(WindowHandle, std::uint32_t, WParam, LParam)> g_handler;

    // Logs before asking the handler, so messages that the handler answers are counted as well.
    LResult procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
    {
        g_log.emplace_back(window, message);
        if (g_handler) {
            if (std::optional<LResult> result = g_handler(window, message, wparam, lparam))
                return *result;
        }
        return default_window_procedure(window, message, wparam, lparam);
    }

    // Two monitors side by side; the second has a 40-pixel panel at its top.
    std::vector<Monitor> two_monitors()
    {
        // No resolution is set on either monitor, and the left one has no name. The tests expect
        // the resolution to come from the start options and the name to read HEADLESS.
        Monitor left;
        left.area = left.work_area = { 0, 0, 1920, 1080 };
        left.primary = true;
        Monitor right;
        right.area = { 1920, 0, 3840, 1080 };
        right.work_area = { 1920, 40, 3840, 1080 };
        right.device_name = u"RIGHT";
        return { left, right };
    }

    // Starting is left to each test instead of a SetUp, because the tests need different screens
    // and some need the start to fail. The window class is registered after each start, and
    // windows can be created only after that.
    class ScreenTest : public ::testing::Test {
    protected:
        // Runs also after tests whose start was refused or that stopped the system themselves, so
        // stopping must be harmless when nothing is running. The log and the handler are globals
        // and would otherwise carry over into the next test.
        void TearDown() override
        {
            window_system_stop();
            g_handler = nullptr;
            g_log.clear();
        }
        // A failed assertion leaves this helper only, and the test goes on without a window system
        // or class.
        void start(const StartOptions& options)
        {
            ASSERT_TRUE(window_system_start(BackendKind::Headless, options));
            WindowClass c;
            c.name = u"Screen Window";
            c.procedure = procedure;
            ASSERT_TRUE(window_class_register(c));
        }
        // Turns edges into position and size: { 2000, 300, 2400, 600 } becomes a window of 400 by
        // 300 at (2000, 300). A popup style keeps the rectangle free of a caption and frame, and
        // the window is visible from the start.
        WindowHandle create(Rect rect)
        {
            WindowCreate create;
            create.class_name = u"Screen Window";
            create.style = WS_POPUP | WS_VISIBLE;
            create.position = { rect.left, rect.top };
            create.size = { rect.width(), rect.height() };
            return window_create(create);
        }
        // Dispatches until the queue is empty and then returns, where message_get would wait for
        // more. The null window and the zero range filter nothing out.
        static void pump()
        {
            Message m;
            while (message_peek(m, {}, 0, 0, PM_REMOVE))
                message_dispatch(m);
        }
        // Counts over all windows, so one message that goes to two windows counts twice.
        static int count(std::uint32_t message)
        {
            return int(std::count_if(
                g_log.begin(), g_log.end(), [&](const auto& l) { return l.second == message; }));
        }
    };

    TEST_F(ScreenTest, TheVirtualScreenIsWhatTheScreenContextReports)
    {
        start({});
        std::vector<Monitor> monitors = monitors_get();
        ASSERT_EQ(monitors.size(), 1u);
        EXPECT_EQ(monitors[0].area, (Rect { 0, 0, 1920, 1080 }));
        EXPECT_EQ(monitors[0].device_name, u"HEADLESS");
        EXPECT_EQ(monitors[0].dpi, (Size { 96, 96 }));
        // The null window stands for the whole screen, and the context is released with the same
        // null window.
        DeviceContextHandle screen = window_dc_get({});
        ASSERT_FALSE(is_null(screen));
        EXPECT_EQ(device_caps_get(screen, HORZRES), 1920);
        EXPECT_EQ(device_caps_get(screen, VERTRES), 1080);
        EXPECT_EQ(device_caps_get(screen, BITSPIXEL), 32);
        EXPECT_EQ(device_caps_get(screen, LOGPIXELSY), 96);
        EXPECT_TRUE(window_dc_release({}, screen));
    }

    TEST_F(ScreenTest, AConfiguredScreenWithTwoMonitors)
    {
        StartOptions options;
        options.monitors = two_monitors();
        options.screen_dpi = 144;
        start(options);
        // The size spans both monitors, 1920 + 1920 columns, whereas the screen context below
        // reports the primary monitor alone.
        EXPECT_EQ(screen_size_get(), (Size { 3840, 1080 }));
        EXPECT_EQ(monitors_get().size(), 2u);
        EXPECT_EQ(monitors_get()[1].device_name, u"RIGHT");
        EXPECT_EQ(monitors_get()[1].dpi, (Size { 144, 144 }));
        EXPECT_EQ(monitor_primary_get().area, (Rect { 0, 0, 1920, 1080 }));
        DeviceContextHandle screen = dc_create_screen();
        EXPECT_EQ(device_caps_get(screen, HORZRES), 1920); // the primary monitor
        EXPECT_EQ(device_caps_get(screen, LOGPIXELSX), 144);
        dc_delete(screen);
        EXPECT_EQ(system_metric_get(SM_CXVIRTUALSCREEN), 3840);
        EXPECT_EQ(system_metric_get(SM_CMONITORS), 2);

        // The monitor sharing most of the rectangle wins. The rows are the same on both sides, so
        // the columns decide: 1800 to 1920 is 120 and 1920 to 2101 is 181. The last two rectangles
        // touch no monitor and go to the nearest one.
        struct Row {
            Rect rect;
            std::u16string monitor;
        } const rows[] = {
            { { 1800, 100, 2101, 200 }, u"RIGHT" }, // 120 columns on the left, 181 on the right
            { { 1700, 100, 2001, 200 }, u"HEADLESS" }, // 220 and 81
            { { 5000, 100, 5100, 200 }, u"RIGHT" }, // meets none: the nearest centre
            { { -500, -500, -400, -400 }, u"HEADLESS" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.rect.left << ".." << row.rect.right);
            EXPECT_EQ(monitor_from_rect(row.rect).device_name, row.monitor);
        }
    }

    TEST_F(ScreenTest, BadScreensAreRefused)
    {
        StartOptions no_dpi;
        no_dpi.screen_dpi = 0;
        EXPECT_FALSE(window_system_start(BackendKind::Headless, no_dpi));
        StartOptions empty_monitor;
        empty_monitor.monitors = { Monitor {} };
        EXPECT_FALSE(window_system_start(BackendKind::Headless, empty_monitor));
        // A refused start must leave nothing half started behind.
        EXPECT_FALSE(window_system_is_running());
    }

    TEST_F(ScreenTest, MetricsScaleWithTheResolution)
    {
        // Sizes at 96 dpi are multiplied by dpi / 96 and rounded to the nearest pixel, halves
        // upwards. At 144 the caption is 23 * 1.5 = 34.5, so 35, and the scroll bar 25.5, so 26.
        // At 120 the scroll bar is 17 * 1.25 = 21.25, so 21.
        struct Row {
            int dpi;
            int frame, dialog_frame, caption, scroll, small_icon, icon;
        } const rows[]
            = { { 96, 4, 3, 23, 17, 16, 32 }, { 144, 6, 5, 35, 26, 24, 48 }, { 120, 5, 4, 29, 21, 20, 40 } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.dpi);
            StartOptions options;
            options.screen_dpi = row.dpi;
            start(options);
            SystemMetrics m = system_metrics_get();
            EXPECT_EQ(m.dpi, row.dpi);
            EXPECT_EQ(m.frame_width, row.frame);
            EXPECT_EQ(system_metric_get(SM_CYFRAME), row.frame);
            EXPECT_EQ(system_metric_get(SM_CXDLGFRAME), row.dialog_frame);
            EXPECT_EQ(system_metric_get(SM_CYCAPTION), row.caption);
            EXPECT_EQ(system_metric_get(SM_CXVSCROLL), row.scroll);
            EXPECT_EQ(system_metric_get(SM_CYHSCROLL), row.scroll);
            EXPECT_EQ(system_metric_get(SM_CXSMICON), row.small_icon);
            EXPECT_EQ(system_metric_get(SM_CXICON), row.icon);
            // The thin border stays at one pixel at each of these resolutions.
            EXPECT_EQ(system_metric_get(SM_CXBORDER), 1);
            // Settings the virtual screen does not change.
            EXPECT_FALSE(m.mouse_buttons_swapped);
            EXPECT_EQ(m.wheel_scroll_lines, 3);
            EXPECT_EQ(m.double_click_time_ms, 500);
            EXPECT_EQ(system_metric_get(SM_CXDOUBLECLK), 4);
            EXPECT_TRUE(m.font_smoothing);
            EXPECT_FALSE(m.drop_shadow);
            // The next row starts the system again with another resolution, so this one has to end
            // first.
            window_system_stop();
        }
    }

    TEST_F(ScreenTest, MaximisingFillsTheWorkAreaOfTheWindowsOwnMonitor)
    {
        StartOptions options;
        options.monitors = two_monitors();
        start(options);
        WindowHandle right = create({ 2000, 300, 2400, 600 });
        window_show(right, SW_SHOWMAXIMIZED);
        // The top edge is 40, below the panel: the work area is filled, not the whole monitor. The
        // left window, on a monitor without a panel, gets all of it.
        EXPECT_EQ(window_rect_get(right), (Rect { 1920, 40, 3840, 1080 }));
        WindowHandle left = create({ 100, 100, 500, 400 });
        window_show(left, SW_SHOWMAXIMIZED);
        EXPECT_EQ(window_rect_get(left), (Rect { 0, 0, 1920, 1080 }));
    }

    TEST_F(ScreenTest, PlacementsRoundTripWhileMaximisedOrMinimised)
    {
        StartOptions options;
        options.monitors = two_monitors();
        start(options);
        WindowHandle w = create({ 2000, 300, 2400, 600 });
        window_show(w, SW_SHOWMAXIMIZED);
        WindowPlacement p;
        ASSERT_TRUE(window_placement_get(w, p));
        EXPECT_EQ(p.show_command, SW_SHOWMAXIMIZED);
        // Workspace coordinates: the second monitor's work area starts 40 pixels down.
        EXPECT_EQ(p.normal_rect, (Rect { 2000, 260, 2400, 560 }));

        // A new restored rectangle leaves the maximised window where it is.
        p.normal_rect = { 2100, 100, 2300, 300 };
        // The show command is still SW_SHOWMAXIMIZED from the placement read above, so only the
        // rectangle to restore changes.
        ASSERT_TRUE(window_placement_set(w, p));
        EXPECT_TRUE(window_is_maximized(w));
        EXPECT_EQ(window_rect_get(w), (Rect { 1920, 40, 3840, 1080 }));
        WindowPlacement again;
        ASSERT_TRUE(window_placement_get(w, again));
        EXPECT_EQ(again.normal_rect, p.normal_rect);
        window_show(w, SW_RESTORE);
        // Back from workspace to screen coordinates on the second monitor: 100 + 40 = 140 and 300
        // + 40 = 340.
        EXPECT_EQ(window_rect_get(w), (Rect { 2100, 140, 2300, 340 }));

        // Minimised from maximised: the placement says so, and it comes back as it was placed.
        window_show(w, SW_SHOWMAXIMIZED);
        window_show(w, SW_MINIMIZE);
        ASSERT_TRUE(window_placement_get(w, p));
        EXPECT_EQ(p.show_command, SW_SHOWMINIMIZED);
        // The flag remembers that the window was maximised before it was minimised, which the show
        // command alone can no longer tell.
        EXPECT_EQ(p.flags & WPF_RESTORETOMAXIMIZED, WPF_RESTORETOMAXIMIZED);
        EXPECT_EQ(p.normal_rect, (Rect { 2100, 100, 2300, 300 }));

        // Setting a normal placement restores a minimised window to the rectangle given.
        p.show_command = SW_SHOWNORMAL;
        p.normal_rect = { 100, 100, 300, 200 };
        // The flags still hold WPF_RESTORETOMAXIMIZED from the read above. The show command
        // decides here, so the window must not come back maximised.
        ASSERT_TRUE(window_placement_set(w, p));
        EXPECT_FALSE(window_is_minimized(w));
        EXPECT_FALSE(window_is_maximized(w));
        // The window moves from the right monitor to the left. The offset belongs to the monitor
        // where the new rectangle lies, and the left one has none, so the numbers stay as given.
        EXPECT_EQ(window_rect_get(w), (Rect { 100, 100, 300, 200 }));

        // A normal window moves at once; a placement asking for maximised keeps the rectangle to restore.
        p.normal_rect = { 50, 60, 250, 160 };
        p.show_command = SW_SHOWMAXIMIZED;
        ASSERT_TRUE(window_placement_set(w, p));
        EXPECT_TRUE(window_is_maximized(w));
        ASSERT_TRUE(window_placement_get(w, again));
        // The window now fills the work area, but the placement still reports the rectangle it
        // will return to.
        EXPECT_EQ(again.normal_rect, (Rect { 50, 60, 250, 160 }));

        // A handle that belongs to no window makes the call fail.
        EXPECT_FALSE(window_placement_get(WindowHandle(12345), p));
        p.normal_rect = { 10, 10, 5, 5 };
        EXPECT_FALSE(window_placement_set(w, p)); // an inverted rectangle
    }

    TEST_F(ScreenTest, AWindowRegionIsKeptAndTakenAway)
    {
        start({});
        WindowHandle w = create({ 10, 10, 110, 110 });
        Region out;
        // Without a region the call returns false, which tells "no region" from an empty one.
        EXPECT_FALSE(window_region_get(w, out));
        Region rounded = Region::round_rect({ 0, 0, 100, 100 }, 20, 20);
        // The region is in the window's own coordinates: its (0,0) is the screen point (10,10).
        ASSERT_TRUE(window_region_set(w, &rounded, true));
        ASSERT_TRUE(window_region_get(w, out));
        EXPECT_EQ(out, rounded);
        // The pointer finds the window inside the region only: the rounded corner is not the window's.
        EXPECT_TRUE(is_null(window_from_point({ 10, 10 })));
        // Screen point (12, 60) is (2, 50) in the window, on the straight part of the left side,
        // where the rounding cuts nothing away.
        EXPECT_EQ(window_from_point({ 12, 60 }), w);
        EXPECT_EQ(window_from_point({ 60, 60 }), w);
        // A null region takes the old one away, and the corner belongs to the window again.
        ASSERT_TRUE(window_region_set(w, nullptr, false));
        EXPECT_FALSE(window_region_get(w, out));
        EXPECT_EQ(window_from_point({ 10, 10 }), w);
        EXPECT_FALSE(window_region_set(WindowHandle(12345), nullptr, false));
    }

    TEST_F(ScreenTest, AnnouncedSettingsReachEveryTopLevelWindow)
    {
        start({});
        WindowHandle a = create({ 0, 0, 10, 10 });
        WindowHandle b = create({ 20, 0, 30, 10 });
        pump();
        // Drops what creating the two windows logged, so the count below is of the announcement
        // alone.
        g_log.clear();
        system_settings_change_announce();
        pump();
        // Two in all, and both windows are found in the log, so each got the notice exactly once.
        EXPECT_EQ(count(WM_SETTINGCHANGE), 2);
        EXPECT_NE(std::find(g_log.begin(), g_log.end(), std::make_pair(a, WM_SETTINGCHANGE)), g_log.end());
        EXPECT_NE(std::find(g_log.begin(), g_log.end(), std::make_pair(b, WM_SETTINGCHANGE)), g_log.end());
    }

    TEST_F(ScreenTest, ANewVirtualScreenIsADisplayChange)
    {
        start({});
        create({ 0, 0, 10, 10 });
        pump();
        std::vector<LParam> sizes;
        // Records the size sent with each display change and returns nullopt, so the default
        // procedure still sees the message. The WPARAM carries the colour depth, 32 bits per
        // pixel.
        g_handler = [&](WindowHandle, std::uint32_t message, WParam wparam,
                        LParam lparam) -> std::optional<LResult> {
            if (message == WM_DISPLAYCHANGE) {
                EXPECT_EQ(wparam, 32u);
                sizes.push_back(lparam);
            }
            return std::nullopt;
        };
        // Monitors that are not there, or a resolution of nothing, change nothing.
        Monitor none;
        EXPECT_FALSE(virtual_screen_set({}, 96));
        EXPECT_FALSE(virtual_screen_set({ none }, 96));
        EXPECT_FALSE(virtual_screen_set(two_monitors(), 0));
        // Still the single default monitor, so the refused calls changed nothing, not even in
        // part.
        EXPECT_EQ(monitors_get().size(), 1u);

        std::vector<Monitor> monitors = two_monitors();
        // Makes the primary monitor differ from the default size. The right one still starts at
        // 1920, so a gap between monitors is accepted.
        monitors[0].area = monitors[0].work_area = { 0, 0, 1280, 1024 };
        g_log.clear();
        ASSERT_TRUE(virtual_screen_set(monitors, 144));
        pump();
        // The width is in the low word and the height in the high word, and they are the primary
        // monitor's, not the 3840 columns of both. The single entry also shows that the refused
        // calls above sent no notice.
        EXPECT_EQ(sizes, (std::vector<LParam> { LParam(1280 | (1024 << 16)) }));
        EXPECT_EQ(count(WM_SETTINGCHANGE), 1); // the resolution changed too
        EXPECT_EQ(screen_dpi_get(), 144);
        EXPECT_EQ(monitors_get().size(), 2u);
        EXPECT_EQ(system_metric_get(SM_CXSCREEN), 1280);

        g_log.clear();
        // Setting the same screen again still announces a display change, but no settings change,
        // because the resolution stays at 144.
        ASSERT_TRUE(virtual_screen_set(monitors, 144));
        pump();
        EXPECT_EQ(count(WM_DISPLAYCHANGE), 1);
        EXPECT_EQ(count(WM_SETTINGCHANGE), 0);
    }

    TEST_F(ScreenTest, SigtermAsksTheWindowsAndQuitsWhenTheyAgree)
    {
        start({});
        WindowHandle w = create({ 0, 0, 10, 10 });
        pump();
        g_log.clear();
        std::vector<WParam> ends;
        // Captured by reference, so changing it later turns the same handler from refusing to
        // agreeing.
        bool refuse = true;
        g_handler
            = [&](WindowHandle, std::uint32_t message, WParam wparam, LParam) -> std::optional<LResult> {
            // Answering 0 to this question refuses the end of the session, and 1 agrees to it.
            if (message == WM_QUERYENDSESSION)
                return refuse ? 0 : 1;
            if (message == WM_ENDSESSION)
                ends.push_back(wparam);
            return std::nullopt;
        };
        // Refused: the windows hear the session goes on, and the loop keeps running.
        ASSERT_EQ(raise(SIGTERM), 0);
        pump();
        EXPECT_EQ(count(WM_QUERYENDSESSION), 1);
        // A WPARAM of 0 tells the window that the session is not ending after all.
        EXPECT_EQ(ends, (std::vector<WParam> { 0 }));
        Message m;
        // Looks for WM_QUIT alone and leaves the queue as it is, so the check cannot disturb the
        // second half of the test.
        EXPECT_FALSE(message_peek(m, {}, WM_QUIT, WM_QUIT, PM_NOREMOVE));

        refuse = false;
        ASSERT_EQ(raise(SIGTERM), 0);
        // message_get returns 0 for WM_QUIT. By then the window has been asked and told, so the
        // second entry, 1, is already recorded.
        EXPECT_EQ(message_get(m), 0); // WM_QUIT
        EXPECT_EQ(ends, (std::vector<WParam> { 0, 1 }));
        // Quitting the loop does not destroy the windows; that is left to the program, here to
        // TearDown.
        EXPECT_TRUE(window_is_valid(w));
    }

} // namespace

} // namespace screen_test
