// The main window under a window manager (openbox, on an X server of the test's own): minimised with its
// caption's button and given back as a task bar gives a window back (_NET_ACTIVE_WINDOW), its caption
// offers minimise, maximise and close again and its menu bar shows as before; maximised by the window
// manager, it is painted whole.
// Pictures go to TEMBROLA_SCREENSHOTS when it names a folder.

#include "app/main_window/main_app.h"
#include "framework/window/window_frame.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/app/x11_window_manager.h"
#include "tests/controls/x11_window_png.h"
#include "tests/os/x11_private_server.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace x11_main_window_manager_test {

namespace {

    void settle(os::WindowHandle handle, int32_t ms)
    {
        x11_dialog::await(
            handle, [] { return false; }, ms);
    }

    void picture_keep(os::WindowHandle handle, const std::string& name)
    {
        if (const char* folder = std::getenv("TEMBROLA_SCREENSHOTS"))
            (void)x11_dialog::window_png_write(handle, std::string(folder) + "/" + name + ".png");
    }

    class X11MainWindowManagerTest : public X11AppTest {
    protected:
        void SetUp() override
        {
            if (m_server.name().empty())
                GTEST_SKIP() << "no Xvfb to start";
            if (const char* display_name = std::getenv("DISPLAY"))
                m_display_before = display_name;
            setenv("DISPLAY", m_server.name().c_str(), 1);
            m_manager = x11_window_manager::start(m_server.name());
            ASSERT_GT(m_manager, 0) << "openbox did not start (tools/packages.txt installs it)";
            X11AppTest::SetUp();
        }
        void TearDown() override
        {
            if (m_server.name().empty())
                return;
            if (m_manager > 0) {
                X11AppTest::TearDown();
                x11_window_manager::stop(m_manager);
            }
            if (m_display_before)
                setenv("DISPLAY", m_display_before->c_str(), 1);
        }
        x11_test::PrivateServer m_server { "1920x1080x24" };
        std::optional<std::string> m_display_before;
        pid_t m_manager = -1;
    };

    TEST_F(X11MainWindowManagerTest, MinimisedAndGivenBackItKeepsItsCaptionButtonsAndPaintsWholeWhenMaximised)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        settle(handle, 500);
        const os::Rect frame = os::window_rect_get(handle);
        const uint64_t native
            = x11_window_manager::window_at((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        ASSERT_NE(native, 0u);
        const CaptionLayout before = app.caption_layout_get();
        ASSERT_GT(before.minimize.width(), 0);
        ASSERT_GT(before.maximize.width(), 0);
        picture_keep(handle, "wm-before");
        const os::Rect menu_bar { frame.left + before.menu_bar.left, frame.top + before.menu_bar.top,
            frame.left + before.menu_bar.right, frame.top + before.menu_bar.bottom };
        const std::vector<uint32_t> menu_bar_before = x11_dialog::screen_read(menu_bar).pixels;

        // Minimised with the caption's button.
        ASSERT_TRUE(
            x11_dialog::click_at(os::Point { frame.left + (before.minimize.left + before.minimize.right) / 2,
                frame.top + (before.minimize.top + before.minimize.bottom) / 2 }));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return os::window_is_minimized(handle); }, 20000));
        settle(handle, 300);

        // Given back as a task bar does it.
        ASSERT_TRUE(x11_window_manager::activate_ask(native));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return !os::window_is_minimized(handle) && os::window_is_visible(handle); },
            20000));
        settle(handle, 500);
        picture_keep(handle, "wm-restored");
        const CaptionLayout after = app.caption_layout_get();
        EXPECT_GT(after.close.width(), 0);
        EXPECT_GT(after.minimize.width(), 0) << "the minimise button is gone";
        EXPECT_GT(after.maximize.width(), 0) << "the maximise button is gone";
        EXPECT_FALSE(app.is_minimized());
        // The menu bar shows as before: the toolbar stays under it.
        EXPECT_EQ(x11_dialog::screen_read(menu_bar).pixels, menu_bar_before) << "the menu bar is covered";

        // Maximised by the window manager: the whole window is painted, also where it was not before.
        ASSERT_TRUE(x11_window_manager::maximize_ask(native));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return os::window_rect_get(handle).width() > 1800; }, 20000))
            << os::window_rect_get(handle).width();
        settle(handle, 800);
        picture_keep(handle, "wm-maximised");
        const os::Rect whole = os::window_rect_get(handle);
        const x11_dialog::ScreenImage shown = x11_dialog::screen_read(whole);
        ASSERT_GT(shown.width(), 0);
        // Where the window was not before: its lower right part, with the bottom of the open page and
        // the window's own border in it.
        const os::Rect grown { whole.left + whole.width() / 2, whole.top + whole.height() / 2, whole.right,
            whole.bottom };
        const int32_t area = (grown.right - grown.left) * (grown.bottom - grown.top);
        const int32_t black = area - shown.count_other_than(grown, 0x000000);
        EXPECT_LT(black, area / 20) << "the part the window grew into is not painted";
        EXPECT_GT(shown.colours_in(grown), 1u);
        main_window_close(app);
    }

} // namespace

} // namespace x11_main_window_manager_test
