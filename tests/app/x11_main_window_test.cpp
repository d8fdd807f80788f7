// The main window on the X server: a project of 10,000 songs painted in the Song Table, the tabs switched
// with the pointer, F9 generating a playlist and F5 handing it to the player (a stand-in for the
// desktop's opener on PATH that writes down its arguments). A picture of the window is kept as a PNG.

#include "app/main_app.h"
#include "framework/controls/check_box.h"
#include "framework/core/var_list.h"
#include "framework/dialogs/dialogs_install.h"
#include "framework/os/window/message_registry.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/app/app_test_support.h"
#include "tests/controls/x11_dialog_fixture.h"

#include <cairo.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>

// Handed to posix_spawn so that the second copy inherits this process's environment, including the
// display and the runtime folder set in SetUp.
extern char** environ;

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
        // An unset variable is kept as an empty string, which TearDown takes as the sign to unset
        // it again.
        saved_runtime = runtime ? runtime : "";
        const std::string folder = home.at("runtime");
        mkdir(folder.c_str(), 0700);
        // The variable is for a spawned copy, which inherits it; the call after it sets the folder
        // within this process. Both must name the same folder for the two copies to meet.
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
        // The script writes its arguments one per line to a ".part" file and then renames it. The
        // test waits for the final name to exist, so it cannot read a half-written list.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << argv_file << ".part'\nmv '" << argv_file
                              << ".part' '" << argv_file << "'\n";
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

    // Writes the window's part of the screen as a PNG.
    static bool window_png_write(os::WindowHandle window, const std::string& path)
    {
        // The rectangle is in screen coordinates and the picture starts at zero, hence the offsets
        // in the loop: for a window at 20, 20 the picture's pixel 0, 0 is read from the screen at
        // 20, 20.
        const os::Rect rect = os::window_rect_get(window);
        const x11_dialog::ScreenImage image = x11_dialog::screen_read(rect);
        if (image.width() <= 0)
            return false;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width(), image.height());
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // The RGB24 format holds a pixel in 32 bits, with the top eight unused. The stride counts
        // bytes and may exceed the width, so it is applied to the byte pointer before the cast to
        // 32-bit pixels.
        for (int32_t y = 0; y < image.height(); ++y)
            for (int32_t x = 0; x < image.width(); ++x)
                reinterpret_cast<uint32_t*>(data + y * stride)[x] = image.at(rect.left + x, rect.top + y);
        // Cairo has to be told that the pixels were changed directly, not through its drawing
        // calls.
        cairo_surface_mark_dirty(surface);
        const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        return written;
    }

    std::string saved_path, saved_runtime, bin, argv_file;
};

// Follows one session from start to end: fill the library, choose the Songs tab, generate with F9,
// play with F5, then read the file that the player was given. Later steps depend on earlier ones,
// so the waits are mostly ASSERTs that end the test at the first step that fails.
TEST_F(X11MainWindowTest, TenThousandSongsTabsGenerateAndPlay) {
    MainApp app;
    ASSERT_TRUE(app.main_window_open());
    const os::WindowHandle handle = app.handle_get();
    EXPECT_EQ(app.class_name_get(), String("Tembrola Window Class"));
    // The start-up project step makes a new project.
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.project.project_open_flag; }));
    EXPECT_FALSE(app.song_table.enabled_get() == false);
    // The different divisors vary the parts of the path independently. For i = 100 it is
    // "/music/Artist 3/Album 9 (1980)/5 Song 100.flac"; the years stay between 1970 and 1999.
    for (int32_t i = 0; i < 10000; ++i) {
        const std::string path = "/music/Artist " + std::to_string(i % 97) + "/Album " + std::to_string(i % 13)
            + " (19" + std::to_string(70 + i % 30) + ")/" + std::to_string(1 + i % 12) + " Song " + std::to_string(i)
            + ".flac";
        app.project.library.songs.add(wide_from_utf8(path), i % 101, SONG_NUMBER_EMPTY, i % 50 == 0, i % 7);
    }
    // The songs went straight into the library, so the table is filled from it here, before its
    // rows are counted.
    app.song_table_fill();
    app.command_states_refresh();
    os::window_position_set(handle, os::HWND_TOP, 20, 20, 1100, 700, 0);
    app.activate();

    // The Songs tab, chosen with the pointer.
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
    // A condition that is never true turns await into a pause as long as its limit; the false
    // result is expected and ignored.
    x11_dialog::await(handle, [] { return false; }, 300);
    // The tab's rectangle is in client coordinates, so its centre is converted to a screen
    // position for the pointer.
    const Rect songs_tab = app.drawer.folder_get(TAB_SONGS)->tab.rect;
    ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
        handle, os::Point {(songs_tab.left + songs_tab.right) / 2, (songs_tab.top + songs_tab.bottom) / 2})));
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == TAB_SONGS; }));
    EXPECT_EQ(app.song_table.row_count_get(), 10000);
    // Give the server time to show the painted rows, then read them back: text makes many colours.
    x11_dialog::await(handle, [] { return false; }, 600);
    const Rect table = app.song_table.bounds_get();
    const x11_dialog::ScreenImage shown = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, table));
    EXPECT_GT(shown.colours_in(shown.rect), 8u) << "the Song Table's rows are painted";
    // When the variable is set, the picture is written to that path and kept; otherwise it goes to
    // the test's home folder and is removed at the end.
    const char* shot = getenv("TEMBROLA_SCREENSHOT");
    const std::string png = shot ? shot : home.at("main-window.png");
    EXPECT_TRUE(window_png_write(handle, png));

    // F9 generates the playlist and opens the Playlist tab; F5 hands it to the player.
    const uint32_t before = app.project.library.total_generated;
    // The total was read just before this key, so the later comparison shows that this run raised
    // it.
    ASSERT_TRUE(x11_dialog::type(handle, "F9"));
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.playlist_box.length_get() > 0; }));
    EXPECT_EQ(app.drawer.current_get(), TAB_PLAYLIST);
    EXPECT_GT(app.project.library.total_generated, before);
    ASSERT_TRUE(x11_dialog::type(handle, "F5"));
    struct stat status;
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return stat(argv_file.c_str(), &status) == 0; }));
    std::ifstream recorded(argv_file);
    std::string argument;
    // The first recorded line is the opener's first argument, the playlist's path, which is then
    // opened as a file.
    std::getline(recorded, argument);
    EXPECT_NE(argument.find("/Ostrevane/Tembrola/playlist.m3u"), std::string::npos) << argument;
    std::ifstream playlist(argument);
    std::stringstream text;
    text << playlist.rdbuf();
    // Searching backwards from position 0 can match just at the start, so this is a prefix test:
    // the file must begin with the header and a CR LF line end.
    EXPECT_EQ(text.str().rfind("#EXTM3U\r\n", 0), 0u);
    EXPECT_NE(text.str().find("/music/Artist "), std::string::npos);
    if (shot)
        window_png_write(handle, std::string(shot) + ".playlist.png");
    else
        std::remove(png.c_str());
    // Set before the close, so that closing the project does not save the per-user data.
    app.project.globals_save_skipped = true;
    app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
    app.close(0);
}

// The Details tab opened with the pointer: a click on "Play bad songs" and keys typed into "Playlist
// length:" reach the project's keys. A picture of the tab is kept as a PNG.
TEST_F(X11MainWindowTest, OptionsTabControlsChangeTheProjectKeys) {
    MainApp app;
    ASSERT_TRUE(app.main_window_open());
    const os::WindowHandle handle = app.handle_get();
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.project.project_open_flag; }, 20000));
    os::window_position_set(handle, os::HWND_TOP, 20, 20, 1000, 760, 0);
    app.activate();
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
    // Reads one key as the project would store it now. A fresh list in storing mode is filled on
    // every call, so no earlier value lingers, and a missing key gives "(none)", which differs
    // from an empty text.
    auto stored = [&](const char* key) {
        VarList list;
        list.storing_set(true);
        app.project.project_controls_exchange(list);
        const String* text = list.find_text(String(key));
        return text ? std::string(text->data()) : std::string("(none)");
    };
    // The starting values are checked first, so the "1" and "250" found later must come from the
    // click and the typing.
    EXPECT_EQ(stored("PlayBad"), "0");
    EXPECT_EQ(stored("ListLength"), "100");

    const Rect details = app.drawer.folder_get(TAB_DETAILS)->tab.rect;
    ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
        handle, os::Point {(details.left + details.right) / 2, (details.top + details.bottom) / 2})));
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.drawer.current_get() == TAB_DETAILS; }, 20000));
    Control* play_bad = app.option_controls.control_get("PlayBad");
    // Showing the tab does not yet mean the control is laid out; without a width it has no useful
    // centre to click.
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return play_bad->visible_get() && play_bad->bounds_get().width() > 0; },
                                  20000));
    // Let the folder's slide finish before aiming at a control.
    x11_dialog::await(handle, [] { return false; }, 600);
    ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, *play_bad)));
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return play_bad->checked_is(); }, 20000))
        << x11_dialog::describe(play_bad->bounds_get()) << " focus " << x11_dialog::server_focus_in(handle)
        << " current " << app.drawer.current_get();
    EXPECT_EQ(stored("PlayBad"), "1");

    Control* length = app.option_controls.control_get("ListLength");
    ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, *length)));
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return length->has_focus(); }, 20000));
    // End puts the caret after "100", three backspaces empty the field, and the digits then make
    // "250". A longer starting value would need more backspaces.
    ASSERT_TRUE(x11_dialog::type(handle, "End, Bkspc, Bkspc, Bkspc, 2, 5, 0"));
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return length->text_get() == String("250"); }, 20000))
        << length->text_get().data();
    EXPECT_EQ(stored("ListLength"), "250");
    // Brings the controls' values into the options structure, which is checked here as well as the
    // stored keys.
    app.options_collect();
    EXPECT_EQ(app.project.options.list_length, 250);
    EXPECT_TRUE(app.project.options.play_bad);

    x11_dialog::await(handle, [] { return false; }, 400);
    const x11_dialog::ScreenImage shown = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
    EXPECT_GT(shown.colours_in(shown.rect), 8u) << "the Details tab is painted";
    const char* shot = getenv("TEMBROLA_OPTIONS_SCREENSHOT");
    const std::string png = shot ? shot : home.at("options-tab.png");
    EXPECT_TRUE(window_png_write(handle, png));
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
TEST_F(X11MainWindowTest, SecondCopyHandsOverToTheFirst) {
    const std::string project = home.at("other.qvp");
    {
        // The inner block ends this project's life before the main window opens, leaving the saved
        // file. Its single song is what the row count at the end of the test looks for.
        TembrolaProject other;
        ASSERT_TRUE(other.project_new());
        other.library.songs.add(W(u"/m/Artist/Album/1 Song.mp3"), 40);
        ASSERT_TRUE(other.project_save_to(String(project.c_str()), 0));
    }
    MainApp app;
    ASSERT_TRUE(app.main_window_open());
    const os::WindowHandle handle = app.handle_get();
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.project.project_open_flag; }));

    pid_t child = 0;
    // The list must end with a null pointer and start with the program's own path. The casts are
    // there because posix_spawn takes pointers to non-const characters.
    std::vector<char*> argv {const_cast<char*>(TEMBROLA_PROGRAM), const_cast<char*>("-one"),
                             const_cast<char*>(project.c_str()), nullptr};
    // posix_spawn returns an error number instead of setting errno, so 0 means the copy was
    // started.
    ASSERT_EQ(posix_spawn(&child, TEMBROLA_PROGRAM, nullptr, nullptr, argv.data(), environ), 0);
    int status = -1;
    bool ended = false;
    // WNOHANG keeps the wait from blocking this thread, which owns the window that the second copy
    // hands its command line to. Once the child has been reaped, the ended flag prevents another
    // waitpid, which would fail.
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return ended || (ended = waitpid(child, &status, WNOHANG) == child); },
                                  20000));
    // The exit code has meaning just for a normal exit, so WIFEXITED is tested first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child's end and the opening of the project are separate events, so the new path is
    // awaited, not checked at once.
    ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.project.project_path == String(project.c_str()); }, 20000));
    EXPECT_EQ(app.song_table.row_count_get(), 1);
    app.project.globals_save_skipped = true;
    app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
    app.close(0);
}

} // namespace
