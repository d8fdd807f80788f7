#pragma once
// A test of the main window on the X server: the framework's window layer and dialogs installed, and the
// main window brought up (its project open, placed, active with the server's focus) and taken down.

#include "app/main_window/main_app.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/os/window/message_registry.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/app/app_test_support.h"
#include "tests/controls/x11_dialog_fixture.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

class X11AppTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_NE(getenv("DISPLAY"), nullptr);
        os::message_registry_path_set("");
        FrameworkGuiHooks hooks = framework_gui_hooks_standard();
        window_layer_hooks_fill(hooks);
        framework_gui_hooks_set(hooks);
        framework_gui_init();
        dialogs_install();
    }
    void TearDown() override
    {
        framework_gui_shutdown();
        AppTest::TearDown();
    }
    // Opens the main window with its project, at a place of the screen, active with the server's focus;
    // false at the first step that does not come about.
    static bool main_window_ready(MainApp& app)
    {
        if (!app.main_window_open())
            return false;
        const os::WindowHandle handle = app.handle_get();
        if (!x11_dialog::await(
                handle, [&] { return app.project.project_open_flag; }, 20000))
            return false;
        os::window_position_set(handle, os::HWND_TOP, 20, 20, 900, 600, 0);
        app.activate();
        return x11_dialog::await(
            handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000);
    }
    // Puts the files in the Song Table and shows it on the Songs tab with the focus on its first row; false
    // when that does not come about.
    static bool songs_shown_first_focused(MainApp& app, std::initializer_list<std::string> files)
    {
        for (const std::string& file : files)
            app.project.library.songs.add(wide_from_utf8(file), 50);
        app.song_table_fill();
        app.command_states_refresh();
        app.drawer.folder_set(TAB_SONGS);
        return x11_dialog::await(
            app.handle_get(),
            [&] {
                return app.drawer.current_get() == TAB_SONGS
                    && (app.song_table.focus_row_set(0), app.song_table.focus_row_get() == 0);
            },
            20000);
    }
    // Closes the project without saving the per-user data, then the window.
    static void main_window_close(MainApp& app)
    {
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }
};
