// Rename/Move Folder from the main window on the X server: its command opens the window on the focus song's
// folder, a change of the new-folder field throws away an earlier preview, "Preview Changes" (clicked)
// describes the move, OK (clicked) moves the folder on the drive and the Song Table follows. A picture
// of the window with its preview is kept as a PNG beside TEMBROLA_SCREENSHOT when that names one. The Copy
// Songs window opens over the main window with its songs sorted, at its size; its OK copies the focus song
// and shows the log, whole, in a window of 0.65 of the screen.

#include "app/commands/command_ids.h"
#include "app/main_window/main_app.h"
#include "app/tools/copy_songs_window.h"
#include "app/tools/folder_rename_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/text_view_window.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "tests/app/message_answers.h"
#include "tests/app/wav_fixture.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_server_windows.h"
#include "tests/controls/x11_window_png.h"

#include <filesystem>
#include <fstream>

namespace x11_file_tools_test {

namespace {

    struct Seen {
        bool shown = false;
        std::u16string old_folder;
        bool reset_after_change = false;
        std::u16string preview;
        std::vector<std::string> messages;
        std::string report;
        os::Rect report_rect;
        Rect work_area;
        os::Rect dialog_rect;
        std::u16string
            list_title; // the Edit File List window's caption, as the program and the server have it
        std::u16string list_caption_on_server;
        std::u16string list_prompt;
        std::vector<std::u16string> list_entries;
        bool folder_field = false;
        bool browse_shown = false;
        bool begin_clicked = false;
    };
    Seen g_seen;

    class X11FileToolsTest : public X11AppTest {
    protected:
        void SetUp() override
        {
            X11AppTest::SetUp();
            g_seen = Seen {};
            message_answers::answer_first(g_seen.messages);
        }
        void TearDown() override
        {
            FolderRenameWindow::shown_hook_set(nullptr);
            CopySongsWindow::shown_hook_set(nullptr);
            text_view_shown_hook_set(nullptr);
            WindowBase::modal_start_hook_set(nullptr, nullptr);
            message_answers::stop();
            X11AppTest::TearDown();
        }
    };

    String box_text(EditboxControl* box)
    {
        String text;
        box->text_wide_get(text);
        return text;
    }

    // The steps inside the window; false at the first that does not come about.
    bool window_steps(FolderRenameWindow& window)
    {
        const os::WindowHandle handle = window.handle_get();
        g_seen.old_folder = U(box_text(window.old_field));
        auto new_folder_set = [&](const char16_t* suffix) {
            window.new_field->text_set_wide_notify(W(g_seen.old_folder + suffix), false);
        };
        // A button is there to click once the server shows it painted (its face, border and caption).
        auto shown_on_screen = [&](Control& control) {
            return x11_dialog::await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image
                        = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, control.bounds_get()));
                    return image.width() > 0 && image.colours_in(image.rect) > 2;
                },
                20000);
        };
        auto preview_clicked = [&] {
            return shown_on_screen(*window.preview_button)
                && x11_dialog::click_at(x11_dialog::control_centre_screen(window, *window.preview_button))
                && x11_dialog::await(
                    handle, [&] { return box_text(window.preview_box).length_wide() > 0; }, 20000);
        };
        if (!x11_dialog::await(
                handle, [&] { return os::window_is_visible(handle); }, 20000))
            return false;
        x11_dialog::await(
            handle, [] { return false; }, 500); // the server shows the painted window
        new_folder_set(u"x");
        if (!preview_clicked())
            return false;
        // A change of the new folder voids the preview.
        new_folder_set(u"xy");
        g_seen.reset_after_change
            = box_text(window.preview_box).length_wide() == 0 && window.plan_get().changes.empty();
        if (!preview_clicked())
            return false;
        g_seen.preview = U(box_text(window.preview_box));
        x11_dialog::await(
            handle, [] { return false; }, 500);
        if (const char* shot = getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(handle, std::string(shot) + ".folder-rename.png");
        return shown_on_screen(*window.ok_button)
            && x11_dialog::click_at(x11_dialog::control_centre_screen(window, *window.ok_button));
    }

    void on_window_shown(FolderRenameWindow& window)
    {
        g_seen.shown = true;
        if (!window_steps(window)) {
            ADD_FAILURE() << "a step in the window did not come about";
            window.command_post(COMMAND_CANCEL, 0);
        }
    }

    TEST_F(X11FileToolsTest, RenameMoveFolderMovesTheFocusSongsFolderAndTheTableFollows)
    {
        namespace fs = std::filesystem;
        const std::string music = home.at("Music");
        fs::create_directories(music);
        std::ofstream(music + "/a.mp3") << "song";
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(songs_shown_first_focused(app, { music + "/a.mp3", home.at("Musical/b.mp3") }));
        FolderRenameWindow::shown_hook_set(on_window_shown);
        // The menu command (F7) as the main window receives it: posted, so no other window's keyboard focus
        // can take it.
        app.command_post(1045, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return fs::exists(music + "xy/a.mp3"); }, 20000));
        EXPECT_TRUE(g_seen.shown);
        EXPECT_EQ(g_seen.old_folder, U(wide_from_utf8(music)));
        EXPECT_TRUE(g_seen.reset_after_change);
        EXPECT_EQ(g_seen.preview.find(u"EXTERNAL CHANGES:\nThe folder \"" + U(wide_from_utf8(music))
                      + u"\" will be renamed/moved to \"" + U(wide_from_utf8(music + "xy")) + u"\""),
            0u);
        EXPECT_EQ(g_seen.messages, (std::vector<std::string> { "Success!" }));
        EXPECT_FALSE(fs::exists(music));
        ASSERT_TRUE(x11_dialog::await(
            handle,
            [&] {
                return U(app.song_table.cell_text_get_wide(0, SONG_COLUMN_FILE))
                    == U(wide_from_utf8(music + "xy/a.mp3"));
            },
            20000));
        // "Musical" is another folder, whatever its name begins with.
        EXPECT_EQ(U(app.song_table.cell_text_get_wide(1, SONG_COLUMN_FILE)),
            U(wide_from_utf8(home.at("Musical/b.mp3"))));
        main_window_close(app);
    }

    TEST_F(X11FileToolsTest, CopySongsWindowOpensWithItsSongsSorted)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return app.project.project_open_flag; }, 20000));
        app.activate();
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
        CopySongsWindow window;
        window.paths = { W(u"/m/c.mp3"), W(u"/m/A.mp3"), W(u"/m/b.mp3") };
        window.options_set(CopySongsOptions {}, W(u"/tmp/target"));
        ASSERT_TRUE(window.open(&app));
        std::vector<std::u16string> order;
        for (const String& path : window.paths)
            order.push_back(U(path));
        EXPECT_EQ(order, (std::vector<std::u16string> { u"/m/A.mp3", u"/m/b.mp3", u"/m/c.mp3" }));
        static bool shown_visible = false;
        shown_visible = false;
        CopySongsWindow::shown_hook_set([](CopySongsWindow& shown) {
            shown_visible = x11_dialog::await(
                shown.handle_get(), [&] { return os::window_is_visible(shown.handle_get()); }, 20000);
            shown.command_post(COMMAND_CANCEL, 0);
        });
        EXPECT_EQ(window.run(), DIALOG_RESULT_CANCEL);
        CopySongsWindow::shown_hook_set(nullptr);
        EXPECT_TRUE(shown_visible);
        EXPECT_EQ(U(window.target_get()), u"/tmp/target");
        main_window_close(app);
    }

    TEST_F(X11FileToolsTest, CopySongsCopiesTheFocusSongAndShowsItsLogAtItsSize)
    {
        namespace fs = std::filesystem;
        const std::string music = home.at("Music/Artist/Album");
        const std::string target = home.at("Target");
        fs::create_directories(music);
        fs::create_directories(target);
        std::ofstream(music + "/01 Song.mp3") << "song";
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        app.project.user.cs_target = wide_from_utf8(target);
        ASSERT_TRUE(songs_shown_first_focused(app, { music + "/01 Song.mp3" }));
        // The window a person would fill in: shown on the server at its size before its OK is pressed.
        CopySongsWindow::shown_hook_set([](CopySongsWindow& shown) {
            const os::WindowHandle dialog = shown.handle_get();
            x11_dialog::await(
                dialog, [&] { return os::window_is_visible(dialog); }, 20000);
            g_seen.dialog_rect = os::window_rect_get(dialog);
            shown.command_post(COMMAND_DIALOG_OK, 0);
        });
        text_view_shown_hook_set([](TextViewWindow& window) {
            const os::WindowHandle report = window.handle_get();
            x11_dialog::await(
                report, [&] { return os::window_is_visible(report); }, 20000);
            const String bytes = window.text_bytes_get();
            g_seen.report.assign(bytes.data(), size_t(bytes.length()));
            g_seen.report_rect = os::window_rect_get(report);
            g_seen.work_area = window.work_area_get();
            x11_dialog::await(
                report, [] { return false; }, 500); // the server shows the painted window
            if (const char* shot = getenv("TEMBROLA_SCREENSHOT"))
                x11_dialog::window_png_write(report, std::string(shot) + ".copy-songs-log.png");
            window.command_post(COMMAND_TEXT_EXIT, 0);
        });
        app.command_post(main_command::SONGS_COPY, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return !g_seen.report.empty(); }, 20000));
        EXPECT_GT(g_seen.dialog_rect.right - g_seen.dialog_rect.left, 100);
        EXPECT_GT(g_seen.dialog_rect.bottom - g_seen.dialog_rect.top, 40);
        EXPECT_TRUE(fs::exists(target + "/Artist/Album/01 Song.mp3"));
        EXPECT_NE(g_seen.report.find("Copy Songs Operation"), std::string::npos) << g_seen.report;
        EXPECT_NE(g_seen.report.find(music + "/01 Song.mp3 >>> " + target + "/Artist/Album/01 Song.mp3"),
            std::string::npos)
            << g_seen.report;
        EXPECT_NE(g_seen.report.find("One file was successfully copied."), std::string::npos)
            << g_seen.report;
        // The log window takes 0.65 of the work area each way, its frame included.
        const int32_t work_w = g_seen.work_area.right - g_seen.work_area.left + 1;
        const int32_t work_h = g_seen.work_area.bottom - g_seen.work_area.top + 1;
        EXPECT_NEAR(g_seen.report_rect.right - g_seen.report_rect.left, 0.65 * work_w, 2);
        EXPECT_NEAR(g_seen.report_rect.bottom - g_seen.report_rect.top, 0.65 * work_h, 2);
        main_window_close(app);
    }

    // The Edit File List window over Copy Songs: its caption and prompt are read as the UTF-16 text it
    // shows, on the server too, and it lists the songs to copy; Cancel closes it.
    void file_list_seen(WindowBase& window, void*)
    {
        auto* list = dynamic_cast<CheckListWindow*>(&window);
        if (!list)
            return;
        const os::WindowHandle handle = list->handle_get();
        g_seen.list_title = U(list->title_wide_get());
        const String prompt = list->prompt_get().text_get();
        g_seen.list_prompt
            = list->prompt_get().wide_is() ? U(prompt) : u"(narrow) " + U(wide_from_utf8(prompt.data()));
        for (int32_t i = 0; i < list->list_get().count_get(); ++i)
            g_seen.list_entries.push_back(U(list->list_get().entry_text_wide_get(i)));
        x11_dialog::await(
            handle, [&] { return os::window_is_visible(handle); }, 20000);
        x11_dialog::await(
            handle, [] { return false; }, 500); // the server shows the painted window
        g_seen.list_caption_on_server = x11_dialog::server_caption_of(handle);
        if (const char* shot = getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::window_png_write(handle, std::string(shot) + ".edit-file-list.png");
        list->command_post(COMMAND_CANCEL, 0);
    }

    TEST_F(X11FileToolsTest, CopySongsEditFileListShowsItsSongsUnderItsCaption)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        CopySongsWindow window;
        window.paths = { W(u"/m/Caf\u00e9.mp3"), W(u"/m/b.mp3") };
        window.options_set(CopySongsOptions {}, W(u"/tmp/target"));
        ASSERT_TRUE(window.open(&app));
        static bool clicked = false;
        clicked = false;
        CopySongsWindow::shown_hook_set([](CopySongsWindow& shown) {
            const os::WindowHandle dialog = shown.handle_get();
            Control& button = *shown.edit_list_button;
            clicked = x11_dialog::await(
                          dialog,
                          [&] {
                              const x11_dialog::ScreenImage image = x11_dialog::screen_read(
                                  x11_dialog::screen_rect_of(dialog, button.bounds_get()));
                              return image.width() > 0 && image.colours_in(image.rect) > 2;
                          },
                          20000)
                && x11_dialog::click_at(x11_dialog::control_centre_screen(shown, button))
                && x11_dialog::await(
                    dialog, [] { return !g_seen.list_entries.empty(); }, 20000);
            shown.command_post(COMMAND_CANCEL, 0);
        });
        WindowBase::modal_start_hook_set(file_list_seen, nullptr);
        EXPECT_EQ(window.run(), DIALOG_RESULT_CANCEL);
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        CopySongsWindow::shown_hook_set(nullptr);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(g_seen.list_title, u"Edit File List");
        EXPECT_EQ(g_seen.list_caption_on_server, u"Edit File List");
        EXPECT_EQ(g_seen.list_prompt, u"The following files will be copied.");
        EXPECT_EQ(g_seen.list_entries, (std::vector<std::u16string> { u"/m/b.mp3", u"/m/Caf\u00e9.mp3" }));
        main_window_close(app);
    }

    // Convert To MP3 from the main window: its folder is a folder field with a Browse button beside it
    // inside the dialog, and the folder it holds (a name with a letter outside ASCII) is converted when a
    // person clicks Begin.
    TEST_F(X11FileToolsTest, ConvertToMp3TakesItsFolderFromAFolderFieldWithBrowse)
    {
        namespace fs = std::filesystem;
        const std::string music = home.at("Music/Bj\u00f6rk");
        fs::create_directories(music);
        tone_wav_write(music + "/01 Tone.wav", 200);
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        static std::string folder;
        folder = music;
        WindowBase::modal_start_hook_set(
            [](WindowBase& window, void*) {
                auto* dialog = dynamic_cast<DialogWindow*>(&window);
                if (!dialog || window.title_get() != String("Convert To MP3"))
                    return;
                const os::WindowHandle shown = dialog->handle_get();
                x11_dialog::await(
                    shown, [&] { return os::window_is_visible(shown); }, 20000);
                auto* field = dynamic_cast<FolderField*>(dialog->control_find(String("Folder")));
                g_seen.folder_field = field != nullptr;
                ButtonControl* begin = nullptr;
                for (int32_t i = 0; i < dialog->builder_get().control_count(); ++i)
                    if (auto* button = dynamic_cast<ButtonControl*>(dialog->builder_get().control_at(i));
                        button && std::string(button->text_get().data()) == "Begin")
                        begin = button;
                if (!field || !begin) {
                    g_seen.shown = true; // and closed: nothing more comes
                    dialog->close(CLOSE_FORCED);
                    return;
                }
                // The Browse button stands beside the field's text, inside the dialog.
                if (ButtonControl* browse = field->feature_button_get(0)) {
                    const Rect b = browse->bounds_get();
                    const Size client = dialog->client_size_get();
                    g_seen.browse_shown = std::string(browse->text_get().data()) == "Browse" && b.left > 0
                        && b.right < client.width && b.bottom < client.height && b.right > b.left;
                }
                field->path_set_wide(wide_from_utf8(folder));
                if (const char* shot = getenv("TEMBROLA_SCREENSHOT"))
                    x11_dialog::window_png_write(shown, std::string(shot) + ".convert-to-mp3.png");
                g_seen.begin_clicked
                    = x11_dialog::click_at(x11_dialog::control_centre_screen(*dialog, *begin));
            },
            nullptr);
        text_view_shown_hook_set([](TextViewWindow& window) {
            const String bytes = window.text_bytes_get();
            g_seen.report.assign(bytes.data(), size_t(bytes.length()));
            window.command_post(COMMAND_TEXT_EXIT, 0);
        });
        app.command_post(main_command::CONVERT_TO_MP3, 0);
        x11_dialog::await(
            handle, [&] { return !g_seen.report.empty() || g_seen.shown; }, 30000);
        EXPECT_TRUE(g_seen.folder_field) << "the folder is a plain field";
        EXPECT_TRUE(g_seen.browse_shown) << "no Browse button beside the folder";
        EXPECT_TRUE(fs::exists(music + "/01 Tone.mp3"));
        EXPECT_NE(g_seen.report.find("Successfully converted 1 songs."), std::string::npos) << g_seen.report;
        main_window_close(app);
    }

} // namespace

} // namespace x11_file_tools_test
