// The main window in the notification area, under the X server the test command starts: with "Minimize
// to tray" on, minimising docks the program's icon in the freedesktop system tray (a tray manager of
// the test's own, in a second process, owns the tray selection and embeds the icon) and hides the
// window; a click on the icon brings the window back. Without a tray the window minimises as usual.

#include "app/main_window/main_app.h"
#include "framework/os/window/notify_icon.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/app/x11_tray_manager.h"
#include "tests/controls/x11_window_png.h"

namespace x11_main_window_tray_test {

namespace {

    using X11MainWindowTrayTest = X11AppTest;

    TEST_F(X11MainWindowTrayTest, MinimisingDocksTheIconAndAClickOnItBringsTheWindowBack)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_NE(app.tray_image_get(), nullptr) << "the program's icon is the window's tray image";
        app.minimize_to_tray_set(true);
        {
            TrayManager tray;
            ASSERT_TRUE(tray.said("ready", 20000));
            app.minimize(0);
            ASSERT_TRUE(x11_dialog::await(
                handle, [&] { return tray.said("mapped"); }, 20000))
                << "the icon docks";
            EXPECT_TRUE(tray.said("dock 0 1")) << "XEmbed version 0, mapped";
            EXPECT_TRUE(app.is_minimized());
            EXPECT_FALSE(os::window_is_visible(handle)) << "the window waits in the tray, hidden";
            const std::vector<os::NotifyIconData> icons = os::notify_icons_get();
            ASSERT_EQ(icons.size(), 1u);
            EXPECT_EQ(utf8_from_wide(String(icons[0].tip.c_str())), "Tembrola");
            // The icon is painted over the tray's background: the navy disc of the program's picture.
            const os::Rect icon_rect { TrayManager::LEFT, TrayManager::TOP,
                TrayManager::LEFT + TrayManager::ICON_SIZE, TrayManager::TOP + TrayManager::ICON_SIZE };
            ASSERT_TRUE(x11_dialog::await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage shown = x11_dialog::screen_read(icon_rect);
                    return shown.count_other_than(shown.rect, TrayManager::BACKGROUND)
                        > TrayManager::ICON_SIZE * TrayManager::ICON_SIZE / 3;
                },
                20000))
                << "the icon is drawn in the tray";
            if (const char* shot = getenv("TEMBROLA_TRAY_SCREENSHOT"))
                x11_dialog::screen_png_write({ TrayManager::LEFT - 20, TrayManager::TOP - 20,
                                                 TrayManager::LEFT + 120, TrayManager::TOP + 60 },
                    shot);

            // A click on the icon: the window is back and the icon leaves the tray.
            ASSERT_TRUE(x11_dialog::click_at({ TrayManager::LEFT + TrayManager::ICON_SIZE / 2,
                TrayManager::TOP + TrayManager::ICON_SIZE / 2 }));
            ASSERT_TRUE(x11_dialog::await(
                handle, [&] { return !app.is_minimized() && os::window_is_visible(handle); }, 20000));
            EXPECT_TRUE(x11_dialog::await(
                handle, [&] { return tray.said("gone"); }, 20000));
            EXPECT_TRUE(os::notify_icons_get().empty());
        }
        // The tray has gone: minimising falls back to the usual minimised window.
        ASSERT_TRUE(x11_dialog::await(
            handle, [] { return !system_tray_owned(); }, 20000));
        app.minimize(0);
        EXPECT_TRUE(x11_dialog::await(
            handle, [&] { return app.is_minimized() && os::window_is_minimized(handle); }, 20000));
        EXPECT_TRUE(os::notify_icons_get().empty());
        app.minimize_set(false, 0);
        EXPECT_TRUE(x11_dialog::await(
            handle, [&] { return !app.is_minimized() && os::window_is_visible(handle); }, 20000));
        main_window_close(app);
    }

} // namespace

} // namespace x11_main_window_tray_test
