// The main window tried as a new user tries it: which tab is open is seen in the tab strip, keys switch
// the tabs, a rating typed into the Song Table is kept by Enter, and the search keys are bound once.
// Pictures go to TEMBROLA_SCREENSHOTS when it names a folder.

#include "app/main_window/main_app.h"
#include "framework/drawing/color.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace x11_main_window_use_test {

namespace {

    using x11_dialog::ScreenImage;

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

    class X11MainWindowUseTest : public X11AppTest { };

    // The tab strip of the main window (the row of tabs above the open page), as the screen shows it.
    ScreenImage tab_strip_read(MainApp& app)
    {
        const Rect first = app.drawer.folder_get(0)->tab.rect;
        const Rect last = app.drawer.folder_get(app.drawer.folder_count() - 1)->tab.rect;
        return x11_dialog::screen_read(x11_dialog::screen_rect_of(
            app.handle_get(), Rect(first.left, first.top, last.right, last.bottom)));
    }

    // The average colour of a part of the screen image.
    Color average_of(const ScreenImage& image, const os::Rect& part)
    {
        int64_t red = 0, green = 0, blue = 0, count = 0;
        for (int32_t y = part.top; y < part.bottom; ++y)
            for (int32_t x = part.left; x < part.right; ++x) {
                const uint32_t p = image.at(x, y);
                red += (p >> 16) & 0xFF;
                green += (p >> 8) & 0xFF;
                blue += p & 0xFF;
                ++count;
            }
        if (count == 0)
            return Color(0u);
        return Color(int32_t(red / count), int32_t(green / count), int32_t(blue / count));
    }

    // The sum of the channels' differences.
    int32_t colour_distance(Color a, Color b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }

    // Each of the seven tabs opened in turn: the strip looks different for each, and the open tab's
    // button stands apart from the others by its colour.
    TEST_F(X11MainWindowUseTest, TheOpenTabIsMarkedInTheStrip)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        std::vector<std::vector<uint32_t>> strips;
        for (int32_t tab = 0; tab < app.drawer.folder_count(); ++tab) {
            SCOPED_TRACE("tab " + std::to_string(tab));
            ASSERT_TRUE(app.drawer.folder_set(tab, 2));
            app.update_now();
            settle(handle, 250);
            const ScreenImage strip = tab_strip_read(app);
            ASSERT_GT(strip.width(), 0);
            strips.push_back(strip.pixels);
            picture_keep(handle, "main-tab-" + std::to_string(tab));
            // The open tab's face against the face of another: the mark reads as a mark.
            auto face = [&](int32_t index) {
                const os::Rect r = x11_dialog::screen_rect_of(handle, app.drawer.folder_get(index)->tab.rect);
                return average_of(strip, { r.left + 2, r.top + 2, r.right - 2, r.bottom - 1 });
            };
            const Color open = face(tab);
            const Color other = face(tab == 0 ? 1 : 0);
            EXPECT_GE(colour_distance(open, other), 40)
                << std::hex << open.value() << " against " << other.value();
        }
        for (size_t i = 0; i < strips.size(); ++i)
            for (size_t j = i + 1; j < strips.size(); ++j)
                EXPECT_NE(strips[i], strips[j]) << "tabs " << i << " and " << j << " look alike";
        main_window_close(app);
    }

    // Ctrl+Tab and Ctrl+Shift+Tab turn the tabs from within a page, round from the last to the first;
    // Ctrl+PageDown and Ctrl+PageUp do so where the focused control does not take them (the Song Table
    // keeps them for its pages).
    TEST_F(X11MainWindowUseTest, KeysTurnTheTabs)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        for (int32_t i = 0; i < 300; ++i)
            app.project.library.songs.add(
                W(u"/m/A/B/" + std::u16string(1, char16_t(u'a' + i % 26)) + u".mp3"), 50);
        app.song_table_fill();
        ASSERT_TRUE(app.drawer.folder_set(TAB_PLAYLIST, 2));
        app.playlist_box.focus_request(true);
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.playlist_box.has_focus(); }));
        struct Step {
            const char* keys;
            int32_t tab;
        };
        const Step steps[] = {
            { "Ctrl+Tab", TAB_SONGS },
            { "Ctrl+Shift+Tab", TAB_PLAYLIST },
            { "Ctrl+Shift+Tab", TAB_COMMERCIALS },
            { "Ctrl+Tab", TAB_PLAYLIST },
            { "Ctrl+Tab", TAB_SONGS },
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.keys);
            ASSERT_TRUE(x11_dialog::type(handle, step.keys));
            EXPECT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == step.tab; }))
                << app.drawer.current_get();
        }
        // In the Song Table (clicked into) Ctrl+PageDown is the table's own key.
        settle(handle, 300);
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, app.song_table)));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.song_table.has_focus(); }));
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+PgDn"));
        settle(handle, 300);
        EXPECT_EQ(app.drawer.current_get(), TAB_SONGS);
        // On the Details page, with a check box focused, the page keys are free again.
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+Tab"));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == TAB_DETAILS; }));
        Control* play_bad = app.option_controls.control_get("PlayBad");
        play_bad->focus_request(true);
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return play_bad->has_focus(); }));
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+PgDn"));
        EXPECT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == TAB_REPETITION; }));
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+PgUp"));
        EXPECT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == TAB_DETAILS; }));
        main_window_close(app);
    }

    // A rating clicked into and typed in the Song Table is kept by Enter, which leaves the focus on the
    // row; Escape in a second edit gives the typed digit up.
    TEST_F(X11MainWindowUseTest, EnterKeepsARatingTypedIntoTheSongTable)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        for (const char16_t* path : { u"/m/A/B/1 One.mp3", u"/m/A/B/2 Two.mp3", u"/m/A/B/3 Three.mp3" })
            app.project.library.songs.add(W(path), 10);
        app.song_table_fill();
        app.command_states_refresh();
        ASSERT_TRUE(app.drawer.folder_set(TAB_SONGS, 2));
        settle(handle, 300);
        TableControl& table = app.song_table;
        const Rect cell = table.cell_rect_get(1, SONG_COLUMN_RATING1);
        ASSERT_GT(cell.width(), 4);
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
            handle, os::Point { (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return table.cell_editing_is(1, SONG_COLUMN_RATING1); }));
        ASSERT_TRUE(x11_dialog::type(handle, "End, Bkspc, Bkspc, 7, 5"));
        settle(handle, 200);
        ASSERT_TRUE(x11_dialog::type(handle, "Enter"));
        EXPECT_TRUE(x11_dialog::await(handle, [&] {
            return table.cell_number_get(1, SONG_COLUMN_RATING1) == 75;
        })) << table.cell_number_get(1, SONG_COLUMN_RATING1);
        EXPECT_FALSE(table.cell_editing_is(1, SONG_COLUMN_RATING1));
        EXPECT_EQ(table.focus_row_get(), 1);
        picture_keep(handle, "song-table-enter");

        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
            handle, os::Point { (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return table.cell_editing_is(1, SONG_COLUMN_RATING1); }));
        ASSERT_TRUE(x11_dialog::type(handle, "End, 3, Esc"));
        EXPECT_TRUE(
            x11_dialog::await(handle, [&] { return !table.cell_editing_is(1, SONG_COLUMN_RATING1); }));
        EXPECT_EQ(table.cell_number_get(1, SONG_COLUMN_RATING1), 75);
        main_window_close(app);
    }

    // Ctrl+F6 is the Song Table search, bound once: typed, it opens the search prompt, and the window
    // menu names no key that the window's own key table gives to another command.
    TEST_F(X11MainWindowUseTest, EachShortcutKeyIsBoundOnce)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        app.project.library.songs.add(W(u"/m/A/B/1 One.mp3"), 10);
        app.song_table_fill();
        app.command_states_refresh();
        Menu menu;
        app.window_menu_build(menu, true);
        int32_t named = 0;
        for (int32_t i = 0; i < menu.count(); ++i) {
            const std::string text
                = menu.option_get(i)->text_get().data() ? menu.option_get(i)->text_get().data() : "";
            const size_t tab = text.find('\t');
            if (tab == std::string::npos)
                continue;
            std::vector<KeyStroke> keys;
            ASSERT_EQ(key_list_parse(keys, String(text.substr(tab + 1).c_str())), 1) << text;
            ++named;
            EXPECT_EQ(app.hotkey_find(keys[0].code, keys[0].modifiers), 0)
                << "the window menu's \"" << text << "\" names a key of another command";
        }
        EXPECT_GT(named, 2);

        // Typed, Ctrl+F6 asks for the text to search the Song Table for; the window stays as it was.
        const os::Rect before = os::window_rect_get(handle);
        static std::string g_prompt;
        g_prompt.clear();
        WindowBase::modal_start_hook_set(
            [](WindowBase& window, void*) {
                g_prompt = window.title_get().data() ? window.title_get().data() : "(untitled)";
                window.close(CLOSE_FORCED);
            },
            nullptr);
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+F6"));
        EXPECT_TRUE(x11_dialog::await(handle, [&] { return !g_prompt.empty(); }));
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        EXPECT_EQ(g_prompt, "Search");
        settle(handle, 300);
        EXPECT_FALSE(os::window_is_minimized(handle));
        EXPECT_FALSE(os::window_is_maximized(handle));
        EXPECT_EQ(os::window_rect_get(handle).width(), before.width());
        main_window_close(app);
    }

} // namespace

} // namespace x11_main_window_use_test
