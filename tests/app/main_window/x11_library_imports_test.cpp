// An import run from the main window's menu on the X server: a pointer click on the title "Import"
// opens the Import menu, a click on "Import songs from iTunes" reads the library in the user's music folder,
// the "Import iTunes" window is confirmed with a click on OK, and the Song Table shows the new rows with
// their ratings. A picture of the "Import iTunes" window is kept as a PNG. "Auto-start project" is filled in
// by clicks and keys, and the autostart entry it writes starts the project as chosen.

#include "app/library_tools/shell_integration.h"
#include "app/main_window/main_app.h"
#include "app/tools/library_windows.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/platform/process.h"
#include "framework/window/framework_gui.h"
#include "framework/window/menu_window.h"
#include "framework/window/window_class.h"
#include "framework/window/window_layer.h"
#include "tests/app/app_test_support.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <filesystem>
#include <fstream>

namespace x11_library_imports_test {

namespace {

    // The main window with the pointer on the menu: when the Import menu opens, its iTunes option is clicked.
    // Its window has a class of its own: a second copy of the program started by another test on this display
    // looks for a running copy by the main window's class, and must not find this one.
    class MenuClickingApp : public MainApp {
    public:
        MenuClickingApp()
        {
            if (!window_class_is_registered(TEST_CLASS))
                window_class_register_wide(
                    window_procedure, TEST_CLASS, os::IconHandle {}, CLASS_STYLE_DEFAULT);
            class_name_set(String(TEST_CLASS));
        }
        static constexpr const char* TEST_CLASS = "Tembrola Import Test Window";
        int32_t wanted = 1024;
        bool clicked = false;
        void menu_shown(MenuWindow* window) override
        {
            MainApp::menu_shown(window);
            Menu* menu = window->menu_get();
            const int32_t index = menu ? menu->index_of(wanted) : -1;
            if (index < 0 || clicked)
                return;
            const Rect row = window->option_rect_get(index);
            const os::Point centre = os::window_client_to_screen(
                window->handle_get(), os::Point { (row.left + row.right) / 2, (row.top + row.bottom) / 2 });
            const os::Rect screen { centre.x - 20, centre.y - 3, centre.x + 20, centre.y + 3 };
            // The option's text is on the screen before the pointer goes to it.
            x11_dialog::await(
                window->handle_get(),
                [&] {
                    const x11_dialog::ScreenImage image = x11_dialog::screen_read(screen);
                    return image.colours_in(image.rect) > 1;
                },
                20000);
            clicked = x11_dialog::click_at(centre);
        }
    };

    std::string g_shot;
    bool g_dialog_seen = false;

    // Confirms the "Import iTunes" window with a click on its OK button, after a picture of it.
    void ok_clicking_hook(DialogWindow& dialog)
    {
        const os::WindowHandle handle = dialog.handle_get();
        if (!x11_dialog::await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000))
            return;
        ButtonControl* ok = nullptr;
        DialogBuilder& builder = dialog.builder_get();
        for (int32_t i = 0; i < builder.control_count() && !ok; ++i)
            ok = dynamic_cast<ButtonControl*>(builder.control_at(i));
        if (!ok)
            return;
        // Painted: the OK button's face holds its caption.
        const os::Rect face = x11_dialog::screen_rect_of(handle, ok->bounds_get());
        x11_dialog::await(
            handle,
            [&] {
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(face);
                return image.colours_in(image.rect) > 2;
            },
            20000);
        g_dialog_seen = true;
        x11_dialog::window_png_write(handle, g_shot);
        x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *ok));
    }

    // The control's painted face is on the screen.
    void await_painted(DialogWindow& dialog, Control& control)
    {
        const os::WindowHandle handle = dialog.handle_get();
        const os::Rect face = x11_dialog::screen_rect_of(handle, control.bounds_get());
        x11_dialog::await(
            handle,
            [&] {
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(face);
                return image.colours_in(image.rect) > 2;
            },
            20000);
    }

    // "Auto-start project": Enable clicked, the action chosen by keys in its list, both boxes clicked, OK.
    void autostart_hook(DialogWindow& dialog)
    {
        const os::WindowHandle handle = dialog.handle_get();
        if (!x11_dialog::await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000))
            return;
        DialogBuilder& builder = dialog.builder_get();
        auto* enable = dynamic_cast<CheckboxControl*>(builder.control_find(String("on")));
        auto* action = dynamic_cast<ComboboxControl*>(builder.control_find(String("action")));
        auto* minimize = dynamic_cast<CheckboxControl*>(builder.control_find(String("minimize")));
        auto* terminate = dynamic_cast<CheckboxControl*>(builder.control_find(String("terminate")));
        ButtonControl* ok = nullptr;
        for (int32_t i = 0; i < builder.control_count() && !ok; ++i)
            if (auto* button = dynamic_cast<ButtonControl*>(builder.control_at(i));
                button && button->text_get().equals_cstr("OK"))
                ok = button;
        if (!enable || !action || !minimize || !terminate || !ok)
            return;
        await_painted(dialog, *ok);
        g_dialog_seen = true;
        x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *enable));
        x11_dialog::await(
            handle, [&] { return enable->checked_get(); }, 20000);
        // The list opened by a click, the action chosen with its keys.
        x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *action));
        x11_dialog::await(
            handle, [&] { return action->list_shown(); }, 20000);
        x11_dialog::type(handle, "Down, Down, Down, Enter");
        x11_dialog::await(
            handle, [&] { return !action->list_shown() && action->current_index_get() == AUTOSTART_PLAY; },
            20000);
        x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *minimize));
        x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *terminate));
        x11_dialog::await(
            handle, [&] { return minimize->checked_get() && terminate->checked_get(); }, 20000);
        x11_dialog::await(
            handle, [] { return false; }, 300); // painted with the choices for the picture
        x11_dialog::window_png_write(handle, g_shot);
        x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *ok));
    }

    // "Shell Integration": the box ticked, the open project taken with the field's "Current" button, OK.
    void shell_integration_hook(DialogWindow& dialog)
    {
        const os::WindowHandle handle = dialog.handle_get();
        if (!x11_dialog::await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000))
            return;
        DialogBuilder& builder = dialog.builder_get();
        auto* on = dynamic_cast<CheckboxControl*>(builder.control_find(String("on")));
        auto* project = dynamic_cast<EditboxControl*>(builder.control_find(String("project")));
        ButtonControl* ok = nullptr;
        for (int32_t i = 0; i < builder.control_count() && !ok; ++i)
            if (auto* button = dynamic_cast<ButtonControl*>(builder.control_at(i));
                button && button->text_get().equals_cstr("OK"))
                ok = button;
        ButtonControl* current = nullptr; // beside the field's own Browse button
        for (int32_t i = 0; project && i < project->feature_button_count() && !current; ++i)
            if (project->feature_button_get(i)->text_get().equals_cstr("Current"))
                current = project->feature_button_get(i);
        if (!on || !project || !ok || !current)
            return;
        await_painted(dialog, *ok);
        g_dialog_seen = true;
        x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *on));
        x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *current));
        x11_dialog::await(
            handle, [&] { return on->checked_get() && project->length_get() > 0; }, 20000);
        x11_dialog::await(
            handle, [] { return false; }, 300); // painted with the choices for the picture
        x11_dialog::window_png_write(handle, g_shot);
        x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *ok));
    }

    class X11LibraryImportsTest : public AppTest {
    protected:
        void SetUp() override
        {
            AppTest::SetUp();
            ASSERT_NE(getenv("DISPLAY"), nullptr);
            FrameworkGuiHooks hooks = framework_gui_hooks_standard();
            window_layer_hooks_fill(hooks);
            framework_gui_hooks_set(hooks);
            framework_gui_init();
            dialogs_install();
            library_dialog_hook_set(ok_clicking_hook);
        }
        // A project file in the music folder given to the open main window as its project, then the command
        // run with the hook answering its window (a picture of it kept where the variable says); the path.
        std::string desktop_command_run(MenuClickingApp& app, int32_t command, LibraryDialogHook hook,
            const char* shot_variable, const char* shot_name)
        {
            library_dialog_hook_set(hook);
            const char* shot = getenv(shot_variable);
            g_shot = shot ? std::string(shot) : home.at(shot_name);
            g_dialog_seen = false;
            const std::string project = home.at("Music/party night.qvp");
            std::filesystem::create_directories(home.at("Music"));
            std::ofstream(project) << "x";
            EXPECT_TRUE(app.main_window_open());
            const os::WindowHandle handle = app.handle_get();
            EXPECT_TRUE(x11_dialog::await(
                handle, [&] { return app.project.project_open_flag; }, 20000));
            app.project.project_path = setting_narrow(W(std::u16string(project.begin(), project.end())));
            os::window_position_set(handle, os::HWND_TOP, 1180, 380, 700, 560, 0);
            app.activate();
            EXPECT_TRUE(x11_dialog::await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            app.command(command, 0);
            EXPECT_TRUE(g_dialog_seen);
            if (!shot)
                std::remove(g_shot.c_str());
            return project;
        }
        static std::string file_text(const std::string& path)
        {
            std::ifstream in(path);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        static void app_close(MainApp& app)
        {
            app.project.project_path = String();
            app.project.globals_save_skipped = true;
            app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
            app.close(0);
        }
        void TearDown() override
        {
            library_dialog_hook_set(nullptr);
            framework_gui_shutdown();
            AppTest::TearDown();
        }
    };

    TEST_F(X11LibraryImportsTest, ITunesImportFromTheMenuFillsTheSongTable)
    {
        // The library of our own in ~/Music/iTunes: a five-star track, an unrated one and one the table has.
        const std::string folder = home.at("Music/iTunes");
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/iTunes Music Library.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
               "version=\"1.0\">\n<dict>\n<key>Tracks</key>\n<dict>\n"
               "<key>1</key><dict><key>Name</key><string>A</string><key>Rating</key><integer>100</integer>"
               "<key>Location</key><string>file:///music/Artist/Album/01%20Caf%C3%A9.mp3</string></dict>\n"
               "<key>2</key><dict><key>Location</key><string>file://localhost/music/Artist/Album/"
               "02%20Two.flac"
               "</string></dict>\n"
               "<key>3</key><dict><key>Rating</key><integer>40</integer><key>Location</key>"
               "<string>file:///music/Known.mp3</string></dict>\n</dict>\n</dict>\n</plist>\n";
        const char* shot = getenv("TEMBROLA_SCREENSHOT");
        g_shot = shot ? std::string(shot) : home.at("import-itunes.png");

        MenuClickingApp app;
        ASSERT_TRUE(app.main_window_open());
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.project.project_open_flag; }, 20000));
        app.project.library.songs.add(W(u"/music/Known.mp3"));
        app.song_table_fill();
        app.command_states_refresh();
        // Away from where the other main-window tests put theirs.
        os::window_position_set(handle, os::HWND_TOP, 1180, 380, 700, 560, 0);
        app.activate();
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));

        // The pointer on the title "Import" of the menu bar (the bar lies in the window's own frame).
        Menu* import_menu = app.menu_bar.menu_get(app.menu_bar.mnemonic_find(u'M'));
        ASSERT_NE(import_menu, nullptr);
        const Rect title = import_menu->bar_rect;
        const os::Rect outer = os::window_rect_get(handle);
        const os::Point title_centre { outer.left + (title.left + title.right) / 2,
            outer.top + (title.top + title.bottom) / 2 };
        ASSERT_TRUE(x11_dialog::click_at(title_centre));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.song_table.row_count_get() == 3; }, 20000))
            << "menu clicked: " << app.clicked << ", dialog seen: " << g_dialog_seen;
        EXPECT_TRUE(g_dialog_seen);
        EXPECT_EQ(app.drawer.current_get(), TAB_SONGS);
        EXPECT_EQ(U(app.song_table.cell_text_get_wide(1, SONG_COLUMN_FILE)),
            u"/music/Artist/Album/01 Caf\u00e9.mp3");
        EXPECT_EQ(app.song_table.cell_number_get(1, SONG_COLUMN_RATING1), 30) << "five stars map to 30";
        EXPECT_EQ(
            U(app.song_table.cell_text_get_wide(2, SONG_COLUMN_FILE)), u"/music/Artist/Album/02 Two.flac");
        EXPECT_EQ(app.song_table.cell_number_get(2, SONG_COLUMN_RATING1), SONG_NUMBER_EMPTY);
        EXPECT_EQ(app.song_table.cell_number_get(0, SONG_COLUMN_RATING1), 5)
            << "an empty rating takes two stars' 5";
        EXPECT_TRUE(app.song_table.row_selected_get(1)) << "the first new row is selected";
        if (!shot)
            std::remove(g_shot.c_str());
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }

    TEST_F(X11LibraryImportsTest, AutoStartWindowWritesTheEntryAsClicked)
    {
        MenuClickingApp app;
        const std::string project = desktop_command_run(
            app, 1143, autostart_hook, "TEMBROLA_AUTOSTART_SCREENSHOT", "auto-start.png");
        const std::string text = file_text(home.at(".config/autostart/Tembrola.desktop"));
        String program;
        program_file_name_get_wide(program);
        EXPECT_NE(text.find("\" \"/p\" \"/c\" \"/m\" \"" + project + "\"\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Exec=\"" + utf8_from_wide(program) + "\""), std::string::npos) << text;
        app_close(app);
    }

    TEST_F(X11LibraryImportsTest, ShellIntegrationWritesThePlayEntryForTheOpenProject)
    {
        MenuClickingApp app;
        const std::string project = desktop_command_run(
            app, 1141, shell_integration_hook, "TEMBROLA_SHELL_SCREENSHOT", "shell-integration.png");
        const std::string entry = home.at(".local/share/applications/tembrola-play.desktop");
        const std::string text = file_text(entry);
        EXPECT_NE(text.find("MimeType=audio/mp2;audio/mpeg;"), std::string::npos) << text;
        EXPECT_NE(text.find(" /ps%f \"" + project + "\"\n"), std::string::npos) << text;
        EXPECT_TRUE(app.project.user.shell_play_song_enabled);
        EXPECT_EQ(U(setting_wide(app.project.user.shell_play_song_project_w)),
            std::u16string(project.begin(), project.end()));
        // Switched off again: the entry goes.
        app.shell_verb_register();
        EXPECT_FALSE(std::filesystem::exists(entry));
        app_close(app);
    }

} // namespace

} // namespace x11_library_imports_test
