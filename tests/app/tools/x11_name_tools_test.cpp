// Normalize Filenames from the main window on the X server: OK in its dialog (clicked) opens the rename
// preview, whose columns are sized to their contents while no widths are kept and take the kept widths
// otherwise; a click on a row's "Ignore" box keeps that file's name, OK renames the others, and the
// column widths are kept whether OK or Cancel closed the window.
// A picture of the preview is kept as a PNG beside TEMBROLA_SCREENSHOT when that names one.

#include "app/main_window/main_app.h"
#include "app/tools/library_windows.h"
#include "app/tools/rename_preview_window.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/text_view_window.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <filesystem>
#include <fstream>

namespace x11_name_tools_test {

namespace {

    // The hooks are plain functions without a context argument, so the test and the steps run
    // inside the windows share this struct. The test sets close_command and new_width before it
    // posts a command; the hooks fill in the rest for the test to compare.
    struct Seen {
        int32_t previews = 0;
        std::string widths_shown; // as the preview showed them
        int32_t location_width = 0, location_content = 0;
        bool ignore_clicked = false;
        int32_t close_command = 11021; // OK; 11022 Cancel
        int32_t new_width = 0; // >0: the last column is given this width before closing
        bool logged = false;
        std::string log; // the log as the text view shows it (UTF-8)
        std::vector<std::string> messages;
    };
    Seen g_seen;

    // Picks the button by the command its click sends, so the caption does not matter. Null when
    // no button sends it, which preview_steps treats as a failed step.
    ButtonControl* button_with(Window& window, int32_t command)
    {
        for (Control* control : window.controls_get())
            if (auto* button = dynamic_cast<ButtonControl*>(control))
                if (button->command_get(BUTTON_CLICK) == command)
                    return button;
        return nullptr;
    }

    // The midpoint is taken in the window's own coordinates and then converted, because click_at
    // is given screen points. The halving is in integers: 10 and 31 give 20.
    os::Point centre(os::WindowHandle handle, const Rect& r)
    {
        return os::window_client_to_screen(
            handle, os::Point { (r.left + r.right) / 2, (r.top + r.bottom) / 2 });
    }

    // Runs while the preview is open. The widths are read before anything is changed, the close
    // button is clicked last, and false at the first step that fails lets on_preview cancel the
    // window.
    bool preview_steps(RenamePreviewWindow& window)
    {
        const os::WindowHandle handle = window.handle_get();
        TableControl& table = window.table_get();
        ButtonControl* close_button = button_with(window, g_seen.close_command);
        // Being visible is not enough: the table must also have gained some height, since the cell
        // rectangle used for the click below depends on it.
        if (!close_button
            || !x11_dialog::await(
                handle, [&] { return os::window_is_visible(handle) && table.bounds_get().height() > 40; },
                20000))
            return false;
        const String widths = table.column_widths_text_get();
        g_seen.widths_shown.assign(widths.data(), size_t(widths.length()));
        g_seen.location_width = table.column_width_get(RenamePreviewWindow::LOCATION);
        g_seen.location_content = table.column_content_width_get(RenamePreviewWindow::LOCATION);
        if (g_seen.close_command == 11021) {
            // Row 1 keeps its name: its "Ignore" box, clicked.
            const Rect box = table.cell_rect_get(1, RenamePreviewWindow::IGNORE);
            if (!x11_dialog::click_at(centre(handle, box)))
                return false;
            // click_at reports that the click was sent, not that the window has handled it, so the
            // box's state is awaited before OK may be clicked.
            g_seen.ignore_clicked = x11_dialog::await(
                handle, [&] { return table.cell_checked_get(1, RenamePreviewWindow::IGNORE); }, 20000);
            // The condition cannot hold, so this is a plain pause for the whole limit, which lets
            // the ticked box be painted before the picture is taken.
            x11_dialog::await(
                handle, [] { return false; }, 300);
            if (const char* shot = getenv("TEMBROLA_SCREENSHOT"))
                x11_dialog::window_png_write(handle, std::string(shot) + ".rename-preview.png");
        }
        // Comes after the widths were recorded, so widths_shown still has the old value:
        // "40,300,200,250" is recorded and "40,300,200,260" is what closing should store.
        if (g_seen.new_width > 0)
            table.column_width_set(RenamePreviewWindow::NEW_NAME, g_seen.new_width);
        return x11_dialog::click_at(x11_dialog::control_centre_screen(window, *close_button));
    }

    void on_preview(RenamePreviewWindow& window)
    {
        ++g_seen.previews;
        if (!preview_steps(window)) {
            // ADD_FAILURE notes the failure and carries on, so the Cancel below is still posted
            // and the preview does not stay open.
            ADD_FAILURE() << "a step in the preview did not come about";
            window.command_post(11022, 0);
        }
    }

    // The Normalize Filenames dialog: OK, clicked.
    void on_dialog(DialogWindow& dialog)
    {
        const os::WindowHandle handle = dialog.handle_get();
        ButtonControl* ok = nullptr;
        for (int32_t i = 0; i < dialog.builder_get().control_count() && !ok; ++i)
            if (auto* button = dynamic_cast<ButtonControl*>(dialog.builder_get().control_at(i)))
                if (button->command_get(BUTTON_CLICK) == COMMAND_DIALOG_OK)
                    ok = button;
        // The null test has to come first, because the awaited condition and the click both
        // dereference ok.
        if (!ok
            || !x11_dialog::await(
                handle, [&] { return os::window_is_visible(handle) && ok->bounds_get().width() > 4; }, 20000)
            || !x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *ok))) {
            ADD_FAILURE() << "the dialog's OK was not clicked";
            dialog.command_post(COMMAND_CANCEL, 0);
        }
    }

    class X11NameToolsTest : public X11AppTest {
    protected:
        // The record is cleared before the hooks go in, and the hooks are in place before the test
        // body creates its MainApp.
        void SetUp() override
        {
            X11AppTest::SetUp();
            g_seen = Seen {};
            library_dialog_hook_set(on_dialog);
            rename_preview_shown_hook_set(on_preview);
            // A message is recorded and answered at once, so an unexpected one cannot hold up the
            // test; it shows later in the check that messages is empty.
            message_window_shown_hook_set([](MessageWindow& message) {
                g_seen.messages.push_back(message.message_pane().text_get().data());
                message.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
            });
            text_view_shown_hook_set([](TextViewWindow& window) {
                g_seen.logged = true;
                const String bytes = window.text_bytes_get();
                // Copied by length and not as a C string, so a zero byte inside the log survives
                // to be found by the test.
                g_seen.log.assign(bytes.data(), size_t(bytes.length()));
                window.command_post(COMMAND_CANCEL, 0);
            });
        }
        void TearDown() override
        {
            text_view_shown_hook_set(nullptr);
            message_window_shown_hook_set(nullptr);
            rename_preview_shown_hook_set(nullptr);
            library_dialog_hook_set(nullptr);
            X11AppTest::TearDown();
        }
    };

    TEST_F(X11NameToolsTest, TheRenamePreviewKeepsItsColumnWidthsAndRenamesTheRowsNotIgnored)
    {
        namespace fs = std::filesystem;
        const std::string music = home.at("Music/Some Artist/Some Album");
        fs::create_directories(music);
        // Real files are needed because the renaming is checked on disk. My_Song goes in as row 0
        // and Other_Tune as row 1, the row whose "Ignore" box gets clicked.
        for (const char* name : { "/My_Song.MP3", "/Other_Tune.MP3" })
            std::ofstream(music + name) << "x";
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        app.project.library.songs.add(wide_from_utf8(music + "/My_Song.MP3"), 50);
        app.project.library.songs.add(wide_from_utf8(music + "/Other_Tune.MP3"), 50);
        app.project.library.normalize_underscores = true;
        app.song_table_fill();
        app.command_states_refresh();
        app.project.user.remove_tracks_column_widths = String();

        // No widths kept: the columns fit their contents; OK with row 1 ignored.
        app.command_post(1065, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return g_seen.logged; }, 20000))
            << "previews: " << g_seen.previews << ", messages: " << testing::PrintToString(g_seen.messages);
        EXPECT_TRUE(g_seen.ignore_clicked);
        // The whole log, with no stray zero after its header.
        EXPECT_NE(g_seen.log.find("Normalize Filenames performed on "), std::string::npos) << g_seen.log;
        // The underscore becomes a blank and the extension turns lower case: My_Song.MP3 gives My
        // Song.mp3. The log has the full old path on the left and just the new name on the right.
        EXPECT_NE(g_seen.log.find(" Operation\r\n\r\n" + music + "/My_Song.MP3 >>> My Song.mp3\r\n"),
            std::string::npos)
            << g_seen.log;
        EXPECT_EQ(g_seen.log.find('\0'), std::string::npos) << g_seen.log;
        // The column may be wider than its contents but must not cut them off. The check that
        // follows rules out an empty pass of 0 >= 0.
        EXPECT_GE(g_seen.location_width, g_seen.location_content);
        EXPECT_GT(g_seen.location_content, 0);
        EXPECT_TRUE(fs::exists(music + "/My Song.mp3"));
        EXPECT_TRUE(fs::exists(music + "/Other_Tune.MP3"));
        EXPECT_EQ(
            utf8_from_wide(app.song_table.cell_text_get_wide(0, SONG_COLUMN_FILE)), music + "/My Song.mp3");
        const String& kept = app.project.user.remove_tracks_column_widths;
        EXPECT_EQ(std::string(kept.data(), size_t(kept.length())), g_seen.widths_shown);

        // Kept widths are applied; Cancel stores the widths as the window had them.
        app.project.user.remove_tracks_column_widths = String("40,300,200,250");
        // The first pass left logged true; it is cleared so that the check after Cancel speaks of
        // the second pass alone.
        g_seen.logged = false;
        g_seen.close_command = 11022;
        g_seen.new_width = 260;
        app.command_post(1065, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle,
            [&] {
                // previews counts on from the first pass, so 2 means the second window. It is
                // counted before the steps run, hence the wait for the stored text to change as
                // well.
                return g_seen.previews == 2
                    && std::string(app.project.user.remove_tracks_column_widths.data()) != "40,300,200,250";
            },
            20000))
            << testing::PrintToString(g_seen.messages);
        EXPECT_EQ(g_seen.widths_shown, "40,300,200,250");
        EXPECT_EQ(std::string(app.project.user.remove_tracks_column_widths.data()), "40,300,200,260");
        EXPECT_FALSE(g_seen.logged) << "Cancel renames nothing";
        EXPECT_TRUE(fs::exists(music + "/Other_Tune.MP3"));
        EXPECT_TRUE(g_seen.messages.empty()) << testing::PrintToString(g_seen.messages);
        main_window_close(app);
    }

} // namespace

} // namespace x11_name_tools_test
