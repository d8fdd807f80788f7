// Messages of the main window under a window manager (openbox, or one slow to carry out the requests, on
// an X server of the test's own): opened many times in a row, two through the menus with a click on their
// option and one by a number typed beyond its field's range, each one shows over the main window, never at
// the screen's corner, as the server has them.

#include "app/commands/command_ids.h"
#include "app/library/song_finder.h"
#include "app/main_window/main_app.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/os/utf.h"
#include "framework/os/window/window_system_internal.h"
#include "framework/window/menu.h"
#include "framework/window/menu_window.h"
#include "tests/app/x11_managed_app_fixture.h"
#include "tests/controls/x11_dpi_server.h"
#include "tests/controls/x11_server_windows.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace x11_message_placement_test {

namespace {

    using x11_dpi::settle;

    std::string describe(const os::Rect& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + ","
            + std::to_string(r.bottom);
    }

    // What the server showed of each message: its caption, where it stood and where its owner stood.
    struct Seen {
        std::string caption;
        os::Rect message {};
        os::Rect owner {};
        bool shown = false;
    };
    std::vector<Seen> g_seen;

    // The X window of one of the program's windows.
    uint64_t native_of(os::WindowHandle handle)
    {
        const os::detail::WindowRecord* record = os::detail::record_get(handle);
        return record ? uint64_t(record->native) : 0;
    }

    // Waits until the server shows the message with the keyboard focus (and a moment more, for a window
    // manager that would still move it), notes where it and its owner stand, then answers it.
    os::WindowHandle g_owner {};
    void message_look(MessageWindow& message)
    {
        const os::WindowHandle handle = message.handle_get();
        Seen seen;
        seen.caption = os::utf16_to_utf8(os::window_text_get(handle));
        seen.shown = x11_dialog::await(
            handle,
            [&] {
                return x11_dialog::server_window_rect_get(native_of(handle), seen.message)
                    && x11_dialog::server_focus_in(handle);
            },
            10000);
        settle(handle, 150);
        seen.shown = seen.shown && x11_dialog::server_window_rect_get(native_of(handle), seen.message)
            && x11_dialog::server_window_rect_get(native_of(g_owner), seen.owner);
        // The screen of each message's first showing, for a person to look at (TEMBROLA_SCREENSHOTS).
        if (const char* folder = std::getenv("TEMBROLA_SCREENSHOTS"); folder && g_seen.size() < 3) {
            const os::Size screen = os::screen_size_get();
            (void)x11_dialog::screen_png_write({ 0, 0, screen.width, screen.height },
                std::string(folder) + "/message-" + std::to_string(g_seen.size() + 1) + ".png");
        }
        g_seen.push_back(seen);
        message.answer_close(0);
    }

    // The main window whose menus are answered by a click on an option, as a person chooses it.
    // The main menu bar's Song and Tools menus.
    constexpr int32_t SONG_MENU = 4;
    constexpr int32_t TOOLS_MENU = 7;

    class MenuClickingApp : public MainApp {
    public:
        int32_t wanted = 0; // the command whose option is clicked when its menu shows
        void menu_shown(MenuWindow* window) override
        {
            MainApp::menu_shown(window);
            Menu* menu = window->menu_get();
            const int32_t index = menu && wanted ? menu->index_of(wanted) : -1;
            if (index < 0)
                return;
            wanted = 0;
            const Rect row = window->option_rect_get(index);
            const os::Point centre = os::window_client_to_screen(
                window->handle_get(), os::Point { (row.left + row.right) / 2, (row.top + row.bottom) / 2 });
            settle(window->handle_get(), 150);
            (void)x11_dialog::click_at(centre);
        }
    };

    class X11MessagePlacementTest : public X11ManagedAppTest {
    protected:
        void every_message_opens_over_the_main_window(MenuClickingApp& app);
    };

    // The three messages of a person's day, each opened again and again: the one of a tool that needs
    // two selected songs, the table check's report, and the range of a number typed into an option
    // field. Each one's centre lies over the main window, which stands well away from the corner.
    void X11MessagePlacementTest::every_message_opens_over_the_main_window(MenuClickingApp& app)
    {
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        os::window_position_set(handle, os::HWND_TOP, 400, 260, 900, 600, 0);
        ASSERT_TRUE(songs_shown_first_focused(app, { "/m/A/B/1 One.mp3", "/m/A/B/2 Two.mp3" }));
        settle(handle, 500);
        g_owner = handle;
        Control* unrated = app.option_controls.control_get("UnratedRating");
        ASSERT_NE(unrated, nullptr);
        g_seen.clear();
        message_window_shown_hook_set(message_look);
        constexpr int32_t ROUNDS = 8;
        const std::vector<std::pair<const char*, std::function<void()>>> openers = {
            { "Set Rating For Selected Songs",
                [&] {
                    app.drawer.folder_set(TAB_SONGS);
                    app.wanted = main_command::RATING_SET;
                    app.menu_bar_item_open(SONG_MENU);
                } },
            { "Validate Table",
                [&] {
                    app.wanted = main_command::TABLE_CHECK;
                    app.menu_bar_item_open(TOOLS_MENU);
                } },
            { "Unrated Rating",
                [&] {
                    app.drawer.folder_set(TAB_DETAILS);
                    settle(handle, 100);
                    (void)x11_dialog::click_at(x11_dialog::control_centre_screen(app, *unrated));
                    (void)x11_dialog::await(
                        handle, [&] { return app.focus_control_get() == unrated; }, 3000);
                    (void)x11_dialog::type(handle, "Ctrl+A, 1, 5, 0");
                    settle(handle, 100);
                } },
        };
        for (int32_t round = 0; round < ROUNDS; ++round)
            for (const auto& [caption, open] : openers) {
                const size_t before = g_seen.size();
                open();
                ASSERT_TRUE(x11_dialog::await(
                    handle, [&] { return g_seen.size() == before + 1; }, 15000))
                    << caption << " did not open";
                EXPECT_EQ(g_seen.back().caption, caption);
            }
        message_window_shown_hook_set(nullptr);
        for (size_t i = 0; i < g_seen.size(); ++i) {
            const Seen& seen = g_seen[i];
            SCOPED_TRACE(seen.caption + " #" + std::to_string(i / openers.size() + 1) + " at "
                + describe(seen.message) + ", owner at " + describe(seen.owner));
            ASSERT_TRUE(seen.shown) << "the message did not show";
            EXPECT_FALSE(seen.message.left == 0 && seen.message.top == 0) << "the message is at the corner";
            const int32_t x = (seen.message.left + seen.message.right) / 2;
            const int32_t y = (seen.message.top + seen.message.bottom) / 2;
            EXPECT_TRUE(
                x > seen.owner.left && x < seen.owner.right && y > seen.owner.top && y < seen.owner.bottom)
                << "the message is not over its owner";
        }
        main_window_close(app);
    }

    TEST_F(X11MessagePlacementTest, EveryMessageOpensOverTheMainWindowEveryTime)
    {
        MenuClickingApp app;
        every_message_opens_over_the_main_window(app);
    }

    // The same under a window manager that carries out each request a moment after the one before, as
    // one on a busy machine does: the program reads the notify of a request while later ones still wait.
    class X11SlowManagerMessagePlacementTest : public X11MessagePlacementTest {
    protected:
        bool managed() const override { return false; }
    };

    TEST_F(X11SlowManagerMessagePlacementTest, EveryMessageOpensOverTheMainWindowEveryTime)
    {
        x11_window_manager::SlowManager manager(server_name());
        ASSERT_TRUE(manager.is_running());
        MenuClickingApp app;
        every_message_opens_over_the_main_window(app);
    }

} // namespace

} // namespace x11_message_placement_test
