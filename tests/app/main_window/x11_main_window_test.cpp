// The main window on the X server: a project of 10,000 songs painted in the Song Table, the tabs switched
// with the pointer, F9 generating a playlist and F5 handing it to the player (a stand-in for the
// desktop's opener on PATH that writes down its arguments). A picture of the window is kept as a PNG.

#include "app/main_window/main_app.h"
#include "app/main_window/main_toolbar.h"
#include "app/playlist/playing.h"
#include "framework/controls/check_box.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/scrollbar.h"
#include "framework/core/var_list.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/dialogs/windows/table_window.h"
#include "framework/os/window/message_registry.h"
#include "framework/platform/path.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/app/app_test_support.h"
#include "tests/app/x11_key_log_client.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace x11_main_window_test {

namespace {

    class X11MainWindowTest : public AppTest {
    protected:
        void SetUp() override
        {
            AppTest::SetUp();
            ASSERT_NE(getenv("DISPLAY"), nullptr);
            // A second copy of the program must share the registered message numbers: one runtime folder
            // for both, with the table in it.
            const char* runtime = getenv("XDG_RUNTIME_DIR");
            saved_runtime = runtime ? runtime : "";
            const std::string folder = home.at("runtime");
            mkdir(folder.c_str(), 0700);
            setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
            os::private_runtime_folder_set(folder);
            os::message_registry_path_set("");
            FrameworkGuiHooks hooks = framework_gui_hooks_standard();
            window_layer_hooks_fill(hooks);
            framework_gui_hooks_set(hooks);
            framework_gui_init();
            dialogs_install();
            const char* path = getenv("PATH");
            saved_path = path ? path : "";
            bin = home.at("bin");
            mkdir(bin.c_str(), 0700);
            argv_file = home.at("player-argv");
            const std::string opener = bin + "/xdg-open";
            std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << argv_file << ".part'\nmv '"
                                  << argv_file << ".part' '" << argv_file << "'\n";
            chmod(opener.c_str(), 0700);
            setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
        }
        void TearDown() override
        {
            setenv("PATH", saved_path.c_str(), 1);
            framework_gui_shutdown();
            os::private_runtime_folder_set("");
            if (saved_runtime.empty())
                unsetenv("XDG_RUNTIME_DIR");
            else
                setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
            AppTest::TearDown();
        }

        // Opens the main window at 1100 x 700 on a new project, active, with its toolbar laid out.
        static void toolbar_shown(MainApp& app)
        {
            ASSERT_TRUE(app.main_window_open());
            const os::WindowHandle handle = app.handle_get();
            ASSERT_TRUE(x11_dialog::await(
                handle, [&] { return app.project.project_open_flag; }, 20000));
            os::window_position_set(handle, os::HWND_TOP, 20, 20, 1100, 700, 0);
            app.activate();
            ASSERT_TRUE(x11_dialog::await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            Toolbar& bar = app.toolbar_window.toolbar();
            ASSERT_TRUE(app.toolbar_window.has_handle());
            ASSERT_TRUE(x11_dialog::await(
                handle, [&] { return bar.toolbar_height() > 0 && !bar.layout_dirty(); }, 20000));
        }

        // Songs "/music/Artist <i % 17>/Album/<i> Song <i>.flac" in the Song Table, rated 50.
        static void songs_add(MainApp& app, int32_t count)
        {
            for (int32_t i = 0; i < count; ++i) {
                const std::string path = "/music/Artist " + std::to_string(i % 17) + "/Album/"
                    + std::to_string(i) + " Song " + std::to_string(i) + ".flac";
                app.project.library.songs.add(wide_from_utf8(path), 50);
            }
            app.song_table_fill();
            app.command_states_refresh();
        }

        std::string saved_path, saved_runtime, bin, argv_file;
    };

    TEST_F(X11MainWindowTest, TenThousandSongsTabsGenerateAndPlay)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        const os::WindowHandle handle = app.handle_get();
        EXPECT_EQ(app.class_name_get(), String("Tembrola Window Class"));
        // The start-up project step makes a new project.
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.project.project_open_flag; }));
        EXPECT_FALSE(app.song_table.enabled_get() == false);
        for (int32_t i = 0; i < 10000; ++i) {
            const std::string path = "/music/Artist " + std::to_string(i % 97) + "/Album "
                + std::to_string(i % 13) + " (19" + std::to_string(70 + i % 30) + ")/"
                + std::to_string(1 + i % 12) + " Song " + std::to_string(i) + ".flac";
            app.project.library.songs.add(
                wide_from_utf8(path), i % 101, SONG_NUMBER_EMPTY, i % 50 == 0, i % 7);
        }
        app.song_table_fill();
        app.command_states_refresh();
        os::window_position_set(handle, os::HWND_TOP, 20, 20, 1100, 700, 0);
        app.activate();

        // The Songs tab, chosen with the pointer.
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
        x11_dialog::await(
            handle, [] { return false; }, 300);
        const Rect songs_tab = app.drawer.folder_get(TAB_SONGS)->tab.rect;
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(handle,
            os::Point { (songs_tab.left + songs_tab.right) / 2, (songs_tab.top + songs_tab.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == TAB_SONGS; }));
        EXPECT_EQ(app.song_table.row_count_get(), 10000);
        // Give the server time to show the painted rows, then read them back: text makes many colours.
        x11_dialog::await(
            handle, [] { return false; }, 600);
        const Rect table = app.song_table.bounds_get();
        const x11_dialog::ScreenImage shown
            = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, table));
        EXPECT_GT(shown.colours_in(shown.rect), 8u) << "the Song Table's rows are painted";
        // The margin beside the open folder's page keeps its one colour: the Playlist page's list, sliding
        // out to the left, stayed painted over it.
        const Rect page = app.drawer.folder_get(TAB_SONGS)->panel->bounds_get();
        const x11_dialog::ScreenImage margin = x11_dialog::screen_read(x11_dialog::screen_rect_of(
            handle, Rect(app.drawer.bounds_get().left, page.top, page.left - 1, page.bottom)));
        EXPECT_EQ(margin.colours_in(margin.rect), 1u) << "a control left over the margin of the page";
        const char* shot = getenv("TEMBROLA_SCREENSHOT");
        const std::string png = shot ? shot : home.at("main-window.png");
        EXPECT_TRUE(x11_dialog::window_png_write(handle, png));

        // F9 generates the playlist and opens the Playlist tab; F5 hands it to the player.
        const uint32_t before = app.project.library.total_generated;
        ASSERT_TRUE(x11_dialog::type(handle, "F9"));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.playlist_box.length_get() > 0; }));
        EXPECT_EQ(app.drawer.current_get(), TAB_PLAYLIST);
        EXPECT_GT(app.project.library.total_generated, before);
        ASSERT_TRUE(x11_dialog::type(handle, "F5"));
        struct stat status;
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return stat(argv_file.c_str(), &status) == 0; }));
        std::ifstream recorded(argv_file);
        std::string argument;
        std::getline(recorded, argument);
        EXPECT_NE(argument.find("/Ostrevane/Tembrola/playlist.m3u"), std::string::npos) << argument;
        std::ifstream playlist(argument);
        std::stringstream text;
        text << playlist.rdbuf();
        EXPECT_EQ(text.str().rfind("#EXTM3U\r\n", 0), 0u);
        EXPECT_NE(text.str().find("/music/Artist "), std::string::npos);
        if (shot)
            x11_dialog::window_png_write(handle, std::string(shot) + ".playlist.png");
        else
            std::remove(png.c_str());
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }

    // The Details tab opened with the pointer: a click on "Play bad songs" and keys typed into "Playlist
    // length:" reach the project's keys. A picture of the tab is kept as a PNG.
    TEST_F(X11MainWindowTest, OptionsTabControlsChangeTheProjectKeys)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.project.project_open_flag; }, 20000));
        os::window_position_set(handle, os::HWND_TOP, 20, 20, 1000, 760, 0);
        app.activate();
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
        auto stored = [&](const char* key) {
            VarList list;
            list.storing_set(true);
            app.project.project_controls_exchange(list);
            const String* text = list.find_text(String(key));
            return text ? std::string(text->data()) : std::string("(none)");
        };
        EXPECT_EQ(stored("PlayBad"), "0");
        EXPECT_EQ(stored("ListLength"), "100");

        const Rect details = app.drawer.folder_get(TAB_DETAILS)->tab.rect;
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
            handle, os::Point { (details.left + details.right) / 2, (details.top + details.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.drawer.current_get() == TAB_DETAILS; }, 20000));
        Control* play_bad = app.option_controls.control_get("PlayBad");
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return play_bad->visible_get() && play_bad->bounds_get().width() > 0; }, 20000));
        // Let the folder's slide finish before aiming at a control.
        x11_dialog::await(
            handle, [] { return false; }, 600);
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, *play_bad)));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return play_bad->checked_is(); }, 20000))
            << x11_dialog::describe(play_bad->bounds_get()) << " focus "
            << x11_dialog::server_focus_in(handle) << " current " << app.drawer.current_get();
        EXPECT_EQ(stored("PlayBad"), "1");

        Control* length = app.option_controls.control_get("ListLength");
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, *length)));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return length->has_focus(); }, 20000));
        ASSERT_TRUE(x11_dialog::type(handle, "End, Bkspc, Bkspc, Bkspc, 2, 5, 0"));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return length->text_get() == String("250"); }, 20000))
            << length->text_get().data();
        EXPECT_EQ(stored("ListLength"), "250");
        app.options_collect();
        EXPECT_EQ(app.project.options.list_length, 250);
        EXPECT_TRUE(app.project.options.play_bad);

        x11_dialog::await(
            handle, [] { return false; }, 400);
        const x11_dialog::ScreenImage shown = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
        EXPECT_GT(shown.colours_in(shown.rect), 8u) << "the Details tab is painted";
        // Each slider's thumb marks its value on the track: a small part of it, in a colour of its own, with
        // the track bare beside it.
        for (const char* key : { "RatingFactor", "Freshness", "InitialVolume" }) {
            SCOPED_TRACE(key);
            auto* slider = static_cast<ScrollbarControl*>(app.option_controls.control_get(key));
            const Rect track = slider->track_get();
            const Rect thumb = slider->thumb_rect_get();
            ASSERT_GT(track.width(), 20);
            EXPECT_LT(thumb.width() * 4, track.width());
            const bool room_left = thumb.left - track.left > track.right - thumb.right;
            const Rect bare = room_left
                ? Rect(track.left + 1, track.top + 1, thumb.left - 2, track.bottom - 1)
                : Rect(thumb.right + 2, track.top + 1, track.right - 1, track.bottom - 1);
            const Rect grip(thumb.left + 1, thumb.top + 1, thumb.right - 1, thumb.bottom - 1);
            EXPECT_NE(shown.dominant(x11_dialog::screen_rect_of(handle, bare)),
                shown.dominant(x11_dialog::screen_rect_of(handle, grip)));
        }
        const char* shot = getenv("TEMBROLA_OPTIONS_SCREENSHOT");
        const std::string png = shot ? shot : home.at("options-tab.png");
        EXPECT_TRUE(x11_dialog::window_png_write(handle, png));
        if (!shot)
            std::remove(png.c_str());
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }

} // namespace

namespace {

    // A second copy started with "-one" and a project hands its command line to the running window and
    // ends with code 0; the running copy opens the project.
    TEST_F(X11MainWindowTest, SecondCopyHandsOverToTheFirst)
    {
        const std::string project = home.at("other.qvp");
        {
            TembrolaProject other;
            ASSERT_TRUE(other.project_new());
            other.library.songs.add(W(u"/m/Artist/Album/1 Song.mp3"), 40);
            ASSERT_TRUE(other.project_save_to(String(project.c_str()), 0));
        }
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.project.project_open_flag; }));

        // The second copy hands over to the first window of the class on the display: this one only.
        for (const os::WindowHandle other : os::windows_foreign_get({})) {
            if (os::window_class_name_get(other) == u"Tembrola Window Class")
                FAIL() << "another Tembrola window is on the display, of process "
                       << os::window_process_id_get(other);
        }
        // What the second copy says goes to a file, shown when the hand-over fails.
        const std::string child_output = home.at("second-copy.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(
            &actions, 1, child_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = 0;
        std::vector<char*> argv { const_cast<char*>(TEMBROLA_PROGRAM), const_cast<char*>("-one"),
            const_cast<char*>(project.c_str()), nullptr };
        const int spawned = posix_spawn(&child, TEMBROLA_PROGRAM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
        int status = -1;
        bool ended = false;
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return ended || (ended = waitpid(child, &status, WNOHANG) == child); }, 20000));
        auto said = [&] {
            std::ifstream file(child_output);
            std::stringstream text;
            text << file.rdbuf();
            std::string shown = "second copy said: " + text.str() + "\nnotices:";
            for (const std::string& notice : notices_take())
                shown += "\n  " + notice;
            return shown;
        };
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said();
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.project.project_path == String(project.c_str()); }, 20000))
            << said();
        EXPECT_EQ(app.song_table.row_count_get(), 1);
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }

} // namespace

namespace {

    std::vector<std::vector<std::string>> g_handed;
    bool handed_record(const std::vector<std::string>& arguments, ProcessGroup*)
    {
        g_handed.push_back(arguments);
        return true;
    }

    // What "-one" hands over keeps its bytes: a project whose name is not UTF-8 opens by that name in the
    // running copy, and a song given with "-ps" reaches its player as the one file of those bytes, a ';' in
    // its name too.
    TEST_F(X11MainWindowTest, AHandOverKeepsTheBytesOfEveryName)
    {
        const std::string project = home.at("Caf\xe9 \xff.qvp");
        {
            TembrolaProject other;
            ASSERT_TRUE(other.project_new());
            other.library.songs.add(W(u"/m/Artist/Album/1 Song.mp3"), 40);
            ASSERT_TRUE(other.project_save_to(String(home.at("made.qvp").c_str()), 0));
        }
        std::filesystem::rename(home.at("made.qvp"), project);
        const std::string song = home.at("semi; colon \xe9.mp3");
        std::ofstream(song) << "x";
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.project.project_open_flag; }));
        g_handed.clear();
        const PlayerRunner previous = player_runner_set(&handed_record);
        const auto hand_over = [&](const std::vector<std::string>& arguments) {
            std::vector<char*> argv { const_cast<char*>(TEMBROLA_PROGRAM), const_cast<char*>("-one") };
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            pid_t child = 0;
            ASSERT_EQ(posix_spawn(&child, TEMBROLA_PROGRAM, nullptr, nullptr, argv.data(), environ), 0);
            int status = -1;
            bool ended = false;
            ASSERT_TRUE(x11_dialog::await(
                handle, [&] { return ended || (ended = waitpid(child, &status, WNOHANG) == child); }, 20000));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        };
        // One hand-over that opens the project and plays the song in it.
        ASSERT_NO_FATAL_FAILURE(hand_over({ "-ps" + song, project }));
        const auto opened = [&] {
            String wide;
            return path_to_wide(app.project.project_path, wide) && utf8_from_wide(wide) == project;
        };
        const auto said = [&] {
            std::string shown = "notices:";
            for (const std::string& notice : notices_take())
                shown += "\n  " + notice;
            return shown;
        };
        ASSERT_TRUE(x11_dialog::await(handle, opened, 20000)) << app.project.project_path.data() << said();
        EXPECT_EQ(app.song_table.row_count_get(), 1);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return !g_handed.empty(); }, 20000))
            << said();
        EXPECT_EQ(g_handed.front().back(), song);
        player_runner_set(previous);
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }

} // namespace

namespace {

    // The toolbar under the menu bar: its pictures are on the screen, Generate is greyed while the Song Table
    // is empty and a click on it does nothing, then with songs a click generates the playlist. Typing into
    // the quick-search field below the Song Table moves the focus to the matching song, and Enter goes on to
    // the next match.
    TEST_F(X11MainWindowTest, ToolbarClickAndQuickSearch)
    {
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(toolbar_shown(app));
        const os::WindowHandle handle = app.handle_get();
        Toolbar& bar = app.toolbar_window.toolbar();
        const ToolItem* generate = bar.item_at(bar.item_find(1007));
        ASSERT_NE(generate, nullptr);
        ASSERT_TRUE(generate->is_placed());
        // The toolbar sits above the tabs.
        const os::Rect bar_rect = os::window_rect_get(app.toolbar_window.handle_get());
        const Rect first_tab = app.drawer.folder_get(TAB_PLAYLIST)->tab.rect;
        EXPECT_LT(bar_rect.bottom,
            os::window_client_to_screen(handle, os::Point { first_tab.left, first_tab.top }).y + 1);
        auto item_centre = [&](const ToolItem& item) {
            return os::window_client_to_screen(app.toolbar_window.handle_get(),
                os::Point { (item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2 });
        };
        // The pictures are painted: many colours in the toolbar's strip.
        x11_dialog::await(
            handle, [] { return false; }, 400);
        const x11_dialog::ScreenImage strip = x11_dialog::screen_read(bar_rect);
        EXPECT_GT(strip.colours_in(strip.rect), 20u);

        // An empty Song Table: Generate is disabled and a click changes nothing.
        EXPECT_TRUE(generate->flags & ToolItem::DISABLED);
        ASSERT_TRUE(x11_dialog::click_at(item_centre(*generate)));
        x11_dialog::await(
            handle, [] { return false; }, 300);
        EXPECT_EQ(app.playlist_box.length_get(), 0);

        // With songs it is enabled, and a click generates the playlist.
        songs_add(app, 400);
        EXPECT_FALSE(generate->flags & ToolItem::DISABLED);
        ASSERT_TRUE(x11_dialog::click_at(item_centre(*generate)));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.playlist_box.length_get() > 0; }, 20000));
        EXPECT_EQ(app.drawer.current_get(), TAB_PLAYLIST);

        // Quick search on the Songs tab.
        app.drawer.folder_set(TAB_SONGS);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.quick_search.bounds_get().width() > 0; }, 20000));
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, app.quick_search)));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.focus_control_get() == &app.quick_search; }, 20000));
        ASSERT_TRUE(x11_dialog::type(handle, "Shift+S, o, n, g, Space, 2, 3, 7"));
        const bool typed_found = x11_dialog::await(
            handle, [&] { return app.song_table.focus_row_get() == 237; }, 20000);
        String typed;
        app.quick_search.text_wide_get(typed);
        ASSERT_TRUE(typed_found) << utf8_from_wide(typed) << " focus row " << app.song_table.focus_row_get();
        // Enter: the next match after the focus row is the same song again (no other holds the text).
        ASSERT_TRUE(x11_dialog::type(handle, "Enter"));
        x11_dialog::await(
            handle, [] { return false; }, 300);
        EXPECT_EQ(app.song_table.focus_row_get(), 237);
        // A shorter text and Enter go on to the next match.
        ASSERT_TRUE(x11_dialog::type(handle, "Bkspc, Bkspc"));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.song_table.focus_row_get() == 237; }, 20000));
        ASSERT_TRUE(x11_dialog::type(handle, "Enter"));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.song_table.focus_row_get() == 238; }, 20000));
        // The table shows the focus row.
        const Rect table = app.song_table.bounds_get();
        const x11_dialog::ScreenImage shown
            = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, table));
        EXPECT_GT(shown.colours_in(shown.rect), 8u);
        const char* shot = getenv("TEMBROLA_TOOLBAR_SCREENSHOT");
        if (shot)
            x11_dialog::window_png_write(handle, shot);

        // With text labels, "New Project" shows its label on two lines under its picture: the rows of the
        // label's half of the button hold two separate runs of text.
        bar.appearance_set(1);
        app.relayout();
        const ToolItem* create = bar.item_at(bar.item_find(11373));
        ASSERT_NE(create, nullptr);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return !bar.layout_dirty() && create->is_placed(); }, 20000));
        x11_dialog::await(
            handle, [] { return false; }, 400);
        // The toolbar grew to hold its labels, and the option area moved down under it.
        EXPECT_EQ(os::window_rect_get(app.toolbar_window.handle_get()).bottom
                - os::window_rect_get(app.toolbar_window.handle_get()).top,
            bar.toolbar_height());
        EXPECT_LT(os::window_rect_get(app.toolbar_window.handle_get()).bottom,
            os::window_client_to_screen(handle,
                os::Point { app.drawer.folder_get(TAB_PLAYLIST)->tab.rect.left,
                    app.drawer.folder_get(TAB_PLAYLIST)->tab.rect.top })
                    .y
                + 1);
        const os::Rect button = x11_dialog::screen_rect_of(app.toolbar_window.handle_get(),
            Rect(create->rect.left, (create->rect.top + create->rect.bottom) / 2, create->rect.right - 1,
                create->rect.bottom - 1));
        const x11_dialog::ScreenImage labels = x11_dialog::screen_read(button);
        const uint32_t background = labels.dominant(labels.rect);
        int32_t runs = 0;
        bool in_run = false;
        for (int32_t y = labels.rect.top; y < labels.rect.bottom; ++y) {
            bool text_row = false;
            for (int32_t x = labels.rect.left; x < labels.rect.right && !text_row; ++x)
                text_row = labels.at(x, y) != background;
            if (text_row && !in_run)
                ++runs;
            in_run = text_row;
        }
        EXPECT_EQ(runs, 2) << "two lines of label text";
        if (const char* labelled = getenv("TEMBROLA_LABELS_SCREENSHOT"))
            x11_dialog::window_png_write(handle, labelled);
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }

} // namespace

namespace {

    // The Volume slider after Mute is on the screen: its place in the toolbar shows the slider's track and,
    // in another colour, its thumb, neither of them the toolbar's bare background.
    TEST_F(X11MainWindowTest, VolumeSliderIsPaintedAfterMute)
    {
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(toolbar_shown(app));
        const os::WindowHandle handle = app.handle_get();
        Toolbar& bar = app.toolbar_window.toolbar();
        const int32_t mute = bar.item_find(main_toolbar::MUTE);
        ASSERT_GE(mute, 0);
        const ToolItem* volume = bar.item_at(mute + 1);
        ASSERT_NE(volume, nullptr);
        ASSERT_EQ(volume->kind, ToolItem::KIND_SLIDER);
        ASSERT_TRUE(volume->is_placed());
        EXPECT_GT(volume->rect.left, bar.item_at(mute)->rect.right - 1);
        auto* slider = static_cast<ScrollbarControl*>(volume->control.get());
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return slider->painted_get(); }, 20000));
        const os::WindowHandle strip = app.toolbar_window.handle_get();
        // The track beside the thumb (on its longer side) and the thumb, a pixel in from their edges.
        const Rect track = slider->track_get();
        const Rect thumb = slider->thumb_rect_get();
        ASSERT_GT(thumb.width(), 2);
        const bool room_left = thumb.left - track.left > track.right - thumb.right;
        const Rect bare = room_left ? Rect(track.left + 1, track.top + 1, thumb.left - 2, track.bottom - 1)
                                    : Rect(thumb.right + 2, track.top + 1, track.right - 1, track.bottom - 1);
        ASSERT_GT(bare.width(), 2) << "the thumb leaves some of the track bare";
        const Rect grip = Rect(thumb.left + 1, thumb.top + 1, thumb.right - 1, thumb.bottom - 1);
        // The server shows what was painted; the background is read from the toolbar's left border.
        uint32_t track_colour = 0, thumb_colour = 0, background = 0;
        const bool shown = x11_dialog::await(
            handle,
            [&] {
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(os::window_rect_get(strip));
                const os::Point origin = os::window_client_to_screen(strip, os::Point { 0, 0 });
                background = image.at(origin.x, origin.y + 1);
                track_colour = image.dominant(x11_dialog::screen_rect_of(strip, bare));
                thumb_colour = image.dominant(x11_dialog::screen_rect_of(strip, grip));
                return track_colour != background && thumb_colour != background
                    && thumb_colour != track_colour;
            },
            20000);
        EXPECT_TRUE(shown) << std::hex << "background " << background << " track " << track_colour
                           << " thumb " << thumb_colour;
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }

} // namespace

namespace {

    // The welcome window of a first run: the main window is maximised behind it, it greets with the product
    // and version and offers its four buttons; OK (Enter) closes it and nothing is posted. The start-up sound
    // does not play in this run any more.
    TEST_F(X11MainWindowTest, WelcomeWindowGreetsAndClosesWithEnter)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.project.project_open_flag; }, 20000));
        EXPECT_FALSE(app.project.has_run);
        std::vector<std::string> texts, buttons;
        app.welcome_started = [&](DialogWindow& dialog) {
            const DialogBuilder& b = dialog.builder_get();
            for (int32_t i = 0; i < b.control_count(); ++i) {
                Control* control = b.control_at(i);
                if (auto* button = dynamic_cast<ButtonControl*>(control))
                    buttons.push_back(button->text_get().data());
                else if (auto* text = dynamic_cast<StaticEditbox*>(control))
                    texts.push_back(text->text_get().data());
            }
            os::message_post(dialog.handle_get(), os::WM_KEYDOWN, os::WParam(KEY_ENTER), 0);
        };
        app.welcome_show();
        EXPECT_TRUE(app.is_maximized());
        EXPECT_TRUE(app.startup_sound_done);
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(texts[0], "Welcome to Tembrola 24.0");
        EXPECT_EQ(texts[2], "Step 1:  Populate the Song Table");
        EXPECT_EQ(
            buttons, (std::vector<std::string> { "`OK", "`Find All Songs", "`Import From iTunes", "`Help" }));
        // Nothing was posted: the project stays as it was.
        messages_pump(100);
        EXPECT_EQ(app.song_table.row_count_get(), 0);
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }

} // namespace

namespace {

    // A keystroke button clicked with the pointer types its keys into the media player's window, found by its
    // whole caption; the Keystroke tab's "List" puts the chosen window's caption into its field.
    TEST_F(X11MainWindowTest, KeystrokeButtonTypesIntoThePlayer)
    {
        KeyLogClient player;
        ASSERT_TRUE(player.is_valid());
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(toolbar_shown(app));
        const os::WindowHandle handle = app.handle_get();
        auto* caption = static_cast<EditboxControl*>(app.option_controls.control_get("PlayerCaption"));
        // "List Window Captions": the stand-in player's row is chosen.
        int32_t listed = -1;
        app.window_chooser_started = [&](TableWindow& chooser) {
            TableControl& table = chooser.table_get();
            for (int32_t row = 0; row < table.row_count_get(); ++row)
                if (U(table.cell_text_get_wide(row, 1)) == u"Key Log Player")
                    listed = row;
            if (listed >= 0)
                table.row_selected_set(listed, true);
            chooser.command_post(11021, 0); // OK
        };
        app.command(1047, 0);
        EXPECT_GE(listed, 0) << "the player's window is listed";
        String chosen;
        caption->text_wide_get(chosen);
        EXPECT_EQ(U(chosen), u"Key Log Player");

        app.keystroke_table.row_count_set(1);
        app.keystroke_table.cell_text_set_wide(0, 0, W(u"Next"));
        app.keystroke_table.cell_text_set_wide(0, 1, W(u"x,End"));
        app.option_tables_collect();
        app.keystroke_buttons_rebuild();
        ASSERT_EQ(app.keystroke_buttons.size(), 1u);
        ButtonControl& button = *app.keystroke_buttons[0];
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return button.visible_get() && button.bounds_get().width() > 0; }, 20000))
            << x11_dialog::describe(button.bounds_get()) << " shown " << button.visible_get();
        const char* shot = getenv("TEMBROLA_KEYSTROKE_SCREENSHOT");
        if (shot) {
            app.drawer.folder_set(TAB_KEYSTROKE);
            x11_dialog::await(
                handle, [] { return false; }, 600);
            x11_dialog::window_png_write(handle, shot);
        }
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, button)));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return os::window_foreground_get() != handle; }, 20000))
            << app.keystroke_message;
        const std::vector<std::string> expected = { "press x", "release x", "press End", "release End" };
        EXPECT_EQ(player.log_read(expected.size()), expected);
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }

    // The Commercials tab: the table of commercials, a click on a row's Disable box greys the row's file name
    // and frequency, and the commercials' own options become usable with the first commercial. A picture of
    // the tab is kept as a PNG.
    TEST_F(X11MainWindowTest, CommercialsTabGreysADisabledCommercial)
    {
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(toolbar_shown(app));
        const os::WindowHandle handle = app.handle_get();
        CellTable& commercials = app.project.library.commercials;
        for (const char16_t* path : { u"/ads/Radio Jingle.mp3", u"/ads/Station Promo.mp3" }) {
            const int32_t row = commercials.add();
            commercials.text_set_wide(row, COMMERCIAL_COMM, W(path));
            commercials.cell(row, COMMERCIAL_FREQ) = Var(int32_t(50));
        }
        app.option_tables_show();
        app.command_states_refresh();
        EXPECT_TRUE(app.option_controls.control_get("CommFactor")->enabled_get());
        const Rect tab = app.drawer.folder_get(TAB_COMMERCIALS)->tab.rect;
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
            handle, os::Point { (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.drawer.current_get() == TAB_COMMERCIALS; }, 20000));
        TableControl& table = app.commercials_table;
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return table.visible_get() && table.bounds_get().height() > 40; }, 20000));
        x11_dialog::await(
            handle, [] { return false; }, 600);
        const Rect box = table.cell_rect_get(1, COMMERCIAL_DIS);
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
            handle, os::Point { (box.left + box.right) / 2, (box.top + box.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return table.cell_checked_get(1, COMMERCIAL_DIS); }, 20000))
            << x11_dialog::describe(box);
        EXPECT_FALSE(table.cell_enabled_is(1, 0));
        EXPECT_FALSE(table.cell_enabled_is(1, 1));
        EXPECT_TRUE(table.cell_enabled_is(0, 0));
        x11_dialog::await(
            handle, [] { return false; }, 400);
        const char* shot = getenv("TEMBROLA_COMMERCIALS_SCREENSHOT");
        const std::string png = shot ? shot : home.at("commercials-tab.png");
        EXPECT_TRUE(x11_dialog::window_png_write(handle, png));
        if (!shot)
            std::remove(png.c_str());
        app.option_tables_collect();
        EXPECT_TRUE(commercials.checked_get(1, COMMERCIAL_DIS));
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }

    // A project whose commercials have an empty row between two filled ones, opened by the window: the
    // Commercials tab shows the three rows, the empty one between; a click disables the last commercial, and
    // the project saved and opened again keeps the three rows, the click and nothing more. A picture of the
    // tab is kept as a PNG.
    TEST_F(X11MainWindowTest, CommercialsOfAProjectComeBackOnTheirTabWithTheEmptyRowBetween)
    {
        const std::string project = home.at("ads.qvp");
        {
            TembrolaProject other;
            ASSERT_TRUE(other.project_new());
            CellTable& commercials = other.library.commercials;
            const int32_t first = commercials.add();
            commercials.text_set_wide(first, COMMERCIAL_COMM, W(u"/ads/Radio Jingle.mp3"));
            commercials.cell(first, COMMERCIAL_FREQ) = Var(int32_t(50));
            commercials.add(); // left empty
            const int32_t last = commercials.add();
            commercials.text_set_wide(last, COMMERCIAL_COMM, W(u"/ads/Stätion Promo.mp3"));
            commercials.cell(last, COMMERCIAL_FREQ) = Var(int32_t(30));
            ASSERT_TRUE(other.project_save_to(String(project.c_str()), 0));
        }
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(toolbar_shown(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_EQ(app.project.project_open(String(project.c_str()), 0), PROJECT_OPENED);
        const Rect tab = app.drawer.folder_get(TAB_COMMERCIALS)->tab.rect;
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
            handle, os::Point { (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.drawer.current_get() == TAB_COMMERCIALS; }, 20000));
        TableControl& table = app.commercials_table;
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return table.visible_get() && table.bounds_get().height() > 40; }, 20000));
        x11_dialog::await(
            handle, [] { return false; }, 600);
        const auto wide
            = [](const String& text) { return std::u16string(text.data_wide(), size_t(text.length_wide())); };
        ASSERT_EQ(table.row_count_get(), 3);
        EXPECT_EQ(wide(table.cell_text_get_wide(0, COMMERCIAL_COMM)), u"/ads/Radio Jingle.mp3");
        EXPECT_EQ(wide(table.cell_text_get_wide(1, COMMERCIAL_COMM)), u"");
        EXPECT_EQ(wide(table.cell_text_get_wide(2, COMMERCIAL_COMM)), u"/ads/Stätion Promo.mp3");
        EXPECT_EQ(table.cell_number_get(1, COMMERCIAL_FREQ), TABLE_NUMBER_EMPTY);
        EXPECT_EQ(table.cell_number_get(2, COMMERCIAL_FREQ), 30);
        // The rows are painted: the empty row's file cell is bare, the filled ones' hold text.
        const x11_dialog::ScreenImage shown = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
        for (int32_t row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            const Rect cell = table.cell_rect_get(row, COMMERCIAL_COMM);
            const Rect inside(cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2);
            EXPECT_EQ(shown.colours_in(x11_dialog::screen_rect_of(handle, inside)) > 1, row != 1);
        }
        const Rect box = table.cell_rect_get(2, COMMERCIAL_DIS);
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
            handle, os::Point { (box.left + box.right) / 2, (box.top + box.bottom) / 2 })));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return table.cell_checked_get(2, COMMERCIAL_DIS); }, 20000))
            << x11_dialog::describe(box);
        x11_dialog::await(
            handle, [] { return false; }, 400);
        const char* shot = getenv("TEMBROLA_COMMERCIALS_OPENED_SCREENSHOT");
        const std::string png = shot ? shot : home.at("commercials-opened.png");
        EXPECT_TRUE(x11_dialog::window_png_write(handle, png));
        if (!shot)
            std::remove(png.c_str());
        app.option_tables_collect();
        ASSERT_TRUE(app.project.project_save_to(String(project.c_str()), 0));
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);

        TembrolaProject again;
        ASSERT_EQ(again.project_open(String(project.c_str()), 0), PROJECT_OPENED);
        const CellTable& kept = again.library.commercials;
        ASSERT_EQ(kept.count(), 3);
        EXPECT_EQ(wide(kept.text_get_wide(0, COMMERCIAL_COMM)), u"/ads/Radio Jingle.mp3");
        EXPECT_EQ(wide(kept.text_get_wide(2, COMMERCIAL_COMM)), u"/ads/Stätion Promo.mp3");
        EXPECT_TRUE(kept.cell(1, COMMERCIAL_COMM).is_null());
        EXPECT_EQ(kept.number_get(2, COMMERCIAL_FREQ), 30);
        EXPECT_TRUE(kept.checked_get(2, COMMERCIAL_DIS));
        EXPECT_FALSE(kept.checked_get(0, COMMERCIAL_DIS));
        again.project_close(PROJECT_CLOSE_NO_NOTICE);
    }

} // namespace

namespace {

    // The Song Table filter on the screen: a click on "Table filter:" and "237" typed into the filter field
    // leave one row in the table; a quick search for a song the filter hides offers "No Filter", and a click
    // on it brings every row back and finds the song.
    MessageWindow* g_no_filter_box = nullptr;
    std::vector<std::string> g_no_filter_answers;

    void no_filter_click(MessageWindow& box)
    {
        g_no_filter_box = &box;
        g_no_filter_answers.clear();
        for (int32_t i = 0; i < box.answer_count(); ++i) {
            const String label = box.answer_get(i)->text_get_narrow();
            g_no_filter_answers.emplace_back(label.data(), size_t(label.length()));
        }
        const os::WindowHandle handle = box.handle_get();
        ButtonControl* no_filter = box.answer_count() == 3 ? box.answer_get(2) : nullptr;
        const bool shown = no_filter
            && x11_dialog::await(
                handle,
                [&] { return x11_dialog::server_focus_in(handle) && no_filter->bounds_get().width() > 0; },
                20000);
        if (!shown) {
            box.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0); // the test fails instead of waiting for ever
            return;
        }
        box.update_now();
        if (const char* shot = getenv("TEMBROLA_NO_FILTER_SCREENSHOT"))
            x11_dialog::window_png_write(handle, shot);
        if (!x11_dialog::click_at(x11_dialog::control_centre_screen(box, *no_filter)))
            box.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    TEST_F(X11MainWindowTest, TableFilterShowsTheMatchingRowsAndNoFilterShowsThemAll)
    {
        MainApp app;
        ASSERT_NO_FATAL_FAILURE(toolbar_shown(app));
        const os::WindowHandle handle = app.handle_get();
        songs_add(app, 400);
        app.drawer.folder_set(TAB_SONGS);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.filter_box.bounds_get().width() > 0; }, 20000));
        // The k-th row place of the table from the top, on the screen.
        auto row_place = [&](int32_t k) {
            const Rect area = app.song_table.rows_area_get();
            const int32_t height = app.song_table.row_height_get();
            return x11_dialog::screen_rect_of(handle,
                Rect(area.left, area.top + k * height, area.right - 1, area.top + (k + 1) * height - 1));
        };
        auto row_place_has_text = [&](int32_t k) {
            const x11_dialog::ScreenImage place = x11_dialog::screen_read(row_place(k));
            return place.colours_in(place.rect) > 2;
        };
        x11_dialog::await(
            handle, [] { return false; }, 300);
        EXPECT_TRUE(row_place_has_text(1));

        // A click on the check box, then the text typed into the field: one row is left.
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, app.filter_check)));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.song_table_filter_on(); }, 20000));
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, app.filter_box)));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.focus_control_get() == &app.filter_box; }, 20000));
        ASSERT_TRUE(x11_dialog::type(handle, "2, 3, 7"));
        auto visible_rows = [&] {
            int32_t count = 0;
            for (int32_t row = 0; row < app.song_table.row_count_get(); ++row)
                count += app.song_table.row_hidden_get(row) ? 0 : 1;
            return count;
        };
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return visible_rows() == 1; }, 20000))
            << visible_rows() << " rows";
        EXPECT_FALSE(app.song_table.row_hidden_get(237));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return row_place_has_text(0) && !row_place_has_text(1); }, 20000))
            << "the table shows one row";
        if (const char* shot = getenv("TEMBROLA_FILTER_SCREENSHOT"))
            x11_dialog::window_png_write(handle, shot);
        // The field's picture stands at the left of the typed text, on the field's own background.
        String filter_text;
        app.filter_box.text_wide_get(filter_text);
        EXPECT_EQ(utf8_from_wide(filter_text), "237");
        ASSERT_NE(app.filter_box.icon_image_get(), nullptr);
        const Rect icon = app.filter_box.icon_rect_get();
        EXPECT_GE(icon.width(), 8);
        EXPECT_EQ(icon.width(), icon.height());
        EXPECT_GT(app.filter_box.text_rect_get().left, icon.right);
        EXPECT_GE(icon.left, app.filter_box.bounds_get().left);
        const x11_dialog::ScreenImage picture
            = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, icon));
        const x11_dialog::ScreenImage field
            = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, app.filter_box.bounds_get()));
        const uint32_t background = field.dominant(field.rect);
        int32_t drawn = 0;
        for (int32_t y = picture.rect.top; y < picture.rect.bottom; ++y)
            for (int32_t x = picture.rect.left; x < picture.rect.right; ++x)
                drawn += picture.at(x, y) != background ? 1 : 0;
        EXPECT_GT(drawn, icon.width() * icon.height() / 8) << "the picture is painted";
        EXPECT_EQ(picture.at(picture.rect.left, picture.rect.top), background)
            << "round the picture the field shows";
        if (const char* shot = getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(handle, std::string(shot) + ".filter-field.png");

        // Quick search for song 99, which the filter hides: "No Filter" clicked in the answer.
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, app.quick_search)));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.focus_control_get() == &app.quick_search; }, 20000));
        ASSERT_TRUE(x11_dialog::type(handle, "Shift+S, o, n, g, Space, 9, 9"));
        String typed;
        ASSERT_TRUE(x11_dialog::await(
            handle,
            [&] {
                app.quick_search.text_wide_get(typed);
                return utf8_from_wide(typed) == "Song 99";
            },
            20000));
        g_no_filter_box = nullptr;
        message_window_shown_hook_set(no_filter_click);
        ASSERT_TRUE(x11_dialog::type(handle, "Enter"));
        const bool found = x11_dialog::await(
            handle, [&] { return !app.song_table_filter_on() && app.song_table.focus_row_get() == 99; },
            20000);
        message_window_shown_hook_set(nullptr);
        ASSERT_NE(g_no_filter_box, nullptr) << "no message";
        EXPECT_EQ(g_no_filter_answers, (std::vector<std::string> { "OK", "Revise", "No Filter" }));
        EXPECT_TRUE(found) << "focus row " << app.song_table.focus_row_get();
        EXPECT_EQ(visible_rows(), 400);
        EXPECT_FALSE(app.filter_check.checked_get());
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return row_place_has_text(1); }, 20000))
            << "every row is back";
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }

} // namespace

namespace {

    // Waits, without a window of this process, until the condition holds or the time is up.
    bool eventually(const std::function<bool()>& done, int timeout_ms = 20000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    }

    // The viewable window of that title on the display, as the X server has it.
    std::optional<x11_dialog::ServerWindow> viewable_titled(const std::string& title)
    {
        for (const x11_dialog::ServerWindow& window : x11_dialog::server_windows_viewable())
            if (window.title == title)
                return window;
        return std::nullopt;
    }

    void key_press(uint32_t key)
    {
        os::input_key_send(key, false);
        os::input_key_send(key, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    // The skin the framework remembers as applied last (globals.ini [ConfigEditor] SkinName).
    std::string skin_applied(const std::string& globals)
    {
        std::ifstream file(globals);
        for (std::string line; std::getline(file, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind("SkinName=", 0) == 0)
                return line.substr(9);
        }
        return std::string();
    }

    // The program as it runs from the build tree, where its folder holds the stock skins in share/Corvane
    // as an installed program's prefix does. Its first run offers the skins to choose from; the Interface
    // menu's Skins submenu lists the three stock skins in name order (choosing each applies it); Skin
    // browser opens its window.
    TEST_F(X11MainWindowTest, ProgramInTheBuildTreeListsItsStockSkins)
    {
        // A home of its own, which this process's framework has not touched: the program's first run.
        const std::string program_home = home.at("program-home");
        mkdir(program_home.c_str(), 0700);
        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable)
            if (std::string(*variable).rfind("HOME=", 0) != 0)
                variables.emplace_back(*variable);
        variables.push_back("HOME=" + program_home);
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        const std::string output = home.at("program-output.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = 0;
        std::vector<char*> argv { const_cast<char*>(TEMBROLA_PROGRAM), nullptr };
        ASSERT_EQ(posix_spawn(&child, TEMBROLA_PROGRAM, &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        struct Ended {
            pid_t child;
            ~Ended()
            {
                kill(child, SIGTERM);
                int status = 0;
                waitpid(child, &status, 0);
            }
        } ended { child };
        const char* shot = getenv("TEMBROLA_SCREENSHOT");
        auto png = [&](const os::Rect& rect, const char* name) {
            x11_dialog::screen_png_write(
                rect, shot ? std::string(shot) + "." + name + ".png" : home.at(name));
        };
        // The first run offers the skins (only when it finds some); Escape keeps the current one. The
        // welcome window follows; Enter closes it.
        ASSERT_TRUE(eventually([] { return viewable_titled("First-Run").has_value(); }))
            << "no skin to choose on the first run";
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // painted
        png(viewable_titled("First-Run")->rect, "first-run");
        ASSERT_TRUE(eventually([&] {
            (void)x11_dialog::type(os::window_find(nullptr, u"First-Run"), "Esc");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return !viewable_titled("First-Run");
        }));
        ASSERT_TRUE(eventually([] { return viewable_titled("Welcome").has_value(); }));
        // (Keys typed before its modal run starts are lost: Enter until it has gone.)
        ASSERT_TRUE(eventually([&] {
            (void)x11_dialog::type(os::window_find(nullptr, u"Welcome"), "Enter");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return !viewable_titled("Welcome");
        }));
        // The main window's title names the program, and the new project once it has one.
        std::string main_title;
        auto windows_listed = [] {
            std::string list;
            for (const x11_dialog::ServerWindow& window : x11_dialog::server_windows_viewable())
                list += "\n  \"" + window.title + "\" (" + window.class_name + ")";
            return list;
        };
        ASSERT_TRUE(eventually([&] {
            main_title.clear();
            for (const x11_dialog::ServerWindow& window : x11_dialog::server_windows_viewable())
                if (window.class_name == "Tembrola Window Class" && window.title.rfind("Tembrola", 0) == 0)
                    main_title = window.title;
            return !viewable_titled("Welcome") && !main_title.empty();
        })) << windows_listed();
        // The menu bar lies in the window's frame, under the caption: the first band of another colour
        // below the caption, down the window's middle (where neither has text).
        const os::Rect main_rect = [&] {
            for (const x11_dialog::ServerWindow& window : x11_dialog::server_windows_viewable())
                if (window.title == main_title)
                    return window.rect;
            return os::Rect {};
        }();
        const int32_t middle = (main_rect.left + main_rect.right) / 2;
        // (A maximised window's frame may stand off the screen.)
        const int32_t scan_top = std::max(0, main_rect.top);
        const x11_dialog::ScreenImage top
            = x11_dialog::screen_read({ middle, scan_top, middle + 1, scan_top + 120 });
        ASSERT_GT(top.height(), 0);
        int32_t bar_top = -1, bar_bottom = -1;
        for (int32_t y = scan_top + 1; y < scan_top + 120 && bar_bottom < 0; ++y) {
            if (bar_top < 0 && top.at(middle, y) != top.at(middle, scan_top + 2))
                bar_top = y;
            else if (bar_top >= 0 && top.at(middle, y) != top.at(middle, bar_top + 1) && y > bar_top + 4)
                bar_bottom = y;
        }
        ASSERT_GT(bar_bottom, bar_top);
        // A click on the bar's first title ("File") opens its menu; Right steps along the bar to
        // "Interface", the ninth.
        auto interface_menu_open = [&] {
            const size_t before = x11_dialog::server_windows_viewable().size();
            if (!x11_dialog::click_at({ std::max(0, main_rect.left) + 16, (bar_top + bar_bottom) / 2 })
                || !eventually([&] { return x11_dialog::server_windows_viewable().size() > before; }, 8000))
                return false;
            for (int i = 0; i < 8; ++i)
                key_press(os::VK_RIGHT);
            return true;
        };
        // Interface, down to Skins (Interface editor, Skin browser, Enlarge, Shrink, Skins) and into its
        // submenu; the skin chosen with Enter is the one the framework then remembers.
        const std::string globals = program_home + "/.config/Corvane/globals.ini";
        const std::vector<std::string> skins = { "Hyperborean.skin", "Linen.skin", "Nocturne.skin" };
        for (size_t chosen = 0; chosen < skins.size(); ++chosen) {
            SCOPED_TRACE(skins[chosen]);
            ASSERT_TRUE(interface_menu_open()) << windows_listed();
            const size_t before = x11_dialog::server_windows_viewable().size();
            for (int i = 0; i < 4; ++i)
                key_press(os::VK_DOWN);
            key_press(os::VK_RIGHT);
            ASSERT_TRUE(
                eventually([&] { return x11_dialog::server_windows_viewable().size() > before; }, 8000))
                << "the Skins submenu opens";
            if (chosen == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500)); // painted
                png(x11_dialog::server_windows_viewable().front().rect, "skins");
            }
            for (size_t i = 0; i < chosen; ++i)
                key_press(os::VK_DOWN);
            key_press(os::VK_RETURN);
            EXPECT_TRUE(eventually([&] { return skin_applied(globals) == skins[chosen]; }, 8000))
                << "applied: " << skin_applied(globals);
        }
        // Interface, Skin browser: its window opens.
        ASSERT_TRUE(interface_menu_open());
        key_press(os::VK_DOWN);
        key_press(os::VK_RETURN);
        EXPECT_TRUE(eventually([] { return viewable_titled("Skin Browser").has_value(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // painted
        if (const auto browser = viewable_titled("Skin Browser"))
            png(browser->rect, "skin-browser");
    }

} // namespace

} // namespace x11_main_window_test
