// Export and import of framework settings on the X server, driven with real keys and clicks: in the
// check list only "Controls Buttons" and "Networking SMTP" stay checked (Space in the list), "Overwrite
// file" is clicked on, OK is clicked; the file chooser (a separate program) is stood in for; the note
// about the left-out mail password shows and Enter closes it. An import of a file that cannot be read
// (a folder)
// shows "Import failed.". Saves pictures when TEMBROLA_SCREENSHOTS names a folder.

#include "framework/controls/check_box.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/interface_editor/settings_transfer.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/file_dialog.h"
#include "tests/interface_editor/x11_editor_home.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace x11_settings_transfer_test {

namespace {

    using x11_dialog::await;

    // Runs settings_export and settings_import from end to end and answers the windows they open.
    // Both calls block, so the acting is done by hooks that the fixture installs: chooser answers
    // for the file dialog with g_chosen, and the two window hooks pass their window to
    // g_list_script or g_message_script. These functions capture nothing, so what they share with
    // a test lives in globals, which the test must fill before it starts the transfer. The scripts
    // copy what the windows show into locals of the test, and those, the returned path and the
    // file are checked after the call returns.
    constexpr int32_t AWAIT_MS = 20000;
    constexpr int32_t SMTP_PASSWORD = 40;
    // Compared with the list's entries letter by letter; a text that matches no entry would leave
    // its group unchecked.
    constexpr const char* KEPT[] = { "Controls Buttons", "Networking SMTP" };

    // Copies by length instead of up to the first zero byte, so the whole text takes part in a
    // comparison.
    std::string text_of(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }

    // Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string,
    // in which a search for an unwanted key also finds nothing; the export test therefore looks
    // for wanted keys as well.
    std::string read_all(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The stand-in for the file chooser: answers the path it was given and keeps the title it was shown.
    std::string g_chosen;
    std::string g_chooser_title;
    // Plays a chooser in which the user picked a file: one line with the path on the output, exit
    // code 0, and true as the result.
    bool chooser(const std::vector<std::string>& arguments, std::string& output, int32_t& exit_code)
    {
        // The title may come as an argument of its own after "--title". The bound i + 1 keeps the
        // look-ahead inside the list when "--title" is last, and skips the loop when the list is
        // empty.
        for (size_t i = 0; i + 1 < arguments.size(); ++i)
            if (arguments[i] == "--title")
                g_chooser_title = arguments[i + 1];
        // Or it is joined to the option: "--title=" has 8 characters, so substr(8) leaves the
        // title alone.
        for (const std::string& argument : arguments)
            if (argument.starts_with("--title="))
                g_chooser_title = argument.substr(8);
        // The path ends with a newline, as a line printed by a program does; the tests expect the
        // returned path without it.
        output = g_chosen + "\n";
        exit_code = 0;
        return true;
    }

    // Both are empty between tests. The hooks test them before calling, because calling an empty
    // std::function throws.
    std::function<void(DialogWindow&)> g_list_script;
    std::function<void(MessageWindow&)> g_message_script;

    class X11SettingsTransferTest : public X11EditorHomeTest {
    protected:
        // A fatal failure in the base SetUp returns from that function alone, so it is asked for
        // here before anything is hooked into a half-prepared fixture.
        void SetUp() override
        {
            X11EditorHomeTest::SetUp();
            if (HasFatalFailure())
                return;
            previous_chooser = chooser_runner_set(chooser);
            choice_window_start_hook_set([](DialogWindow& window) {
                if (g_list_script)
                    g_list_script(window);
            });
            message_window_shown_hook_set([](MessageWindow& window) {
                if (g_message_script)
                    g_message_script(window);
            });
        }
        // The scripts hold references to locals of a test body that has already returned, so
        // neither hooks nor scripts may stay behind for the next test. The password is emptied
        // while the base fixture is still up, and the base goes last.
        void TearDown() override
        {
            choice_window_start_hook_set(nullptr);
            message_window_shown_hook_set(nullptr);
            (void)chooser_runner_set(previous_chooser);
            g_list_script = nullptr;
            g_message_script = nullptr;
            Var empty;
            empty.set_cstr("");
            setting_write(SMTP_PASSWORD, empty, 0);
            X11EditorHomeTest::TearDown();
        }
        // Waits until a window is shown and holds the server's focus.
        static bool shown(os::WindowHandle handle)
        {
            // Being visible is not enough: typed keys go to the window that has the server's
            // focus, so keys sent earlier could be lost.
            return await(
                handle, [&] { return os::window_is_visible(handle) && x11_dialog::server_focus_in(handle); },
                AWAIT_MS);
        }
        ChooserRunner previous_chooser = nullptr;
    };

    TEST_F(X11SettingsTransferTest, ExportByKeysAndClicksWritesTheKeptGroupsAndSaysWhatWasLeftOut)
    {
        Var password;
        password.set_cstr("hunter2-secret");
        // The password must hold something, or there would be nothing to leave out and no note to
        // show. The same text is searched for in the written file.
        setting_write(SMTP_PASSWORD, password, 0);
        g_chosen = home.at("chosen.cvx");
        // The temporary stream closes at the end of this statement, so the old file is complete on
        // disk before the export starts. Its foreign key later tells a new file from an amended
        // one.
        std::ofstream(g_chosen) << "[Corvane]\nSomeOtherKey=1\n";

        bool listed = false;
        std::vector<std::string> entries;
        bool overwrite_checked = false;
        g_list_script = [&](DialogWindow& dialog) {
            auto* window = dynamic_cast<CheckListWindow*>(&dialog);
            ASSERT_NE(window, nullptr);
            listed = true;
            const os::WindowHandle handle = window->handle_get();
            ASSERT_TRUE(shown(handle));
            ListboxControl& list = window->list_get();
            for (int32_t i = 0; i < list.count_get(); ++i)
                entries.push_back(text_of(list.entry_get(i)->text));
            // Space toggles the current entry: walking the list from the top, only the kept ones stay
            // checked. A click in the list focuses it and toggles the entry under the pointer.
            auto checked_count = [&] {
                int32_t count = 0;
                for (int32_t i = 0; i < list.count_get(); ++i)
                    count += list.entry_get(i)->selected() ? 1 : 0;
                return count;
            };
            // The steps below build on this start: the click must then bring the count down by
            // exactly one.
            ASSERT_EQ(checked_count(), list.count_get()) << "every entry starts checked";
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(*window, list)));
            ASSERT_TRUE(await(
                handle, [&] { return list.has_focus() && checked_count() == list.count_get() - 1; },
                AWAIT_MS));
            // The click left the current entry somewhere inside the list, and the walk needs to
            // start at index 0.
            ASSERT_TRUE(x11_dialog::type(handle, "Home"));
            ASSERT_TRUE(await(
                handle, [&] { return list.current_index_get() == 0; }, AWAIT_MS));
            // At the top of each round the current entry is entry i, so Space acts on the entry
            // being compared. Space is sent just where the state differs from the wanted one:
            // "Balloon Help" is checked but not kept, so it is toggled; an entry the click already
            // unchecked is left alone, or checked again if it is one of KEPT.
            for (int32_t i = 0; i < list.count_get(); ++i) {
                const std::string text = text_of(list.entry_get(i)->text);
                const bool kept = text == KEPT[0] || text == KEPT[1];
                if (list.entry_get(i)->selected() != kept) {
                    ASSERT_TRUE(x11_dialog::type(handle, "Space"));
                    // Waits for the toggle before Down is sent, so that a failure names the entry
                    // it belongs to.
                    ASSERT_TRUE(await(
                        handle, [&] { return list.entry_get(i)->selected() == kept; }, AWAIT_MS))
                        << text;
                }
                // No Down after the last entry: the index could not reach i + 1 and the wait would
                // run out.
                if (i + 1 < list.count_get()) {
                    ASSERT_TRUE(x11_dialog::type(handle, "Down"));
                    ASSERT_TRUE(await(
                        handle, [&] { return list.current_index_get() == i + 1; }, AWAIT_MS));
                }
            }
            CheckboxControl& overwrite = window->checkbox_get();
            EXPECT_EQ(text_of(overwrite.text_get()), "Overwrite file");
            EXPECT_FALSE(overwrite.checked_get());
            const os::Rect box = x11_dialog::screen_rect_of(handle, overwrite.bounds_get());
            // The picture before the click, against which the repainted box is compared.
            const std::vector<uint32_t> unchecked = x11_dialog::screen_read(box).pixels;
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(*window, overwrite)));
            EXPECT_TRUE(await(
                handle, [&] { return overwrite.checked_get(); }, AWAIT_MS));
            // A second wait, because the control's state can change before its new picture is on
            // the screen.
            EXPECT_TRUE(await(
                handle, [&] { return x11_dialog::screen_read(box).pixels != unchecked; }, AWAIT_MS))
                << "the check mark shows";
            // Copied to a local of the test, which is read after the dialog has closed.
            overwrite_checked = overwrite.checked_get();
            EXPECT_TRUE(
                x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "settings_export_list"));
            // Clicked last, since OK ends this dialog and lets the export go on to the file
            // chooser.
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(*window, window->ok_get())));
        };
        std::string note;
        g_message_script = [&](MessageWindow& message) {
            const os::WindowHandle handle = message.handle_get();
            ASSERT_TRUE(shown(handle));
            note = text_of(message.message_pane().text_get());
            EXPECT_TRUE(
                x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "settings_export_note"));
            ASSERT_TRUE(x11_dialog::type(handle, "Enter"));
            // The answer ends the window's own loop; when none comes, the window is closed.
            main_window.give_up_arm(15000, [&message] { message.answer_close(MESSAGE_ANSWER_CANCELLED); });
        };

        String export_path;
        // Blocks through the check list, the chooser and the note; both scripts run inside this
        // call.
        settings_export(&main_window, export_path);
        // The armed callback refers to the note's window, so it must not stay armed once the
        // export has returned.
        main_window.give_up_disarm();
        EXPECT_FALSE(main_window.gave_up) << "Enter closed the note";

        EXPECT_TRUE(listed);
        EXPECT_EQ(entries.front(), "Balloon Help");
        EXPECT_NE(std::find(entries.begin(), entries.end(), "Controls Buttons"), entries.end());
        EXPECT_NE(std::find(entries.begin(), entries.end(), "Skin"), entries.end());
        EXPECT_TRUE(overwrite_checked);
        EXPECT_EQ(g_chooser_title, "Export Corvane Settings");
        EXPECT_EQ(text_of(export_path), g_chosen);

        const std::string written = read_all(g_chosen);
        EXPECT_EQ(written.find("SomeOtherKey"), std::string::npos) << "Overwrite file started a new file";
        EXPECT_EQ(written.find("[Colors]"), std::string::npos);
        EXPECT_NE(written.find("BorderlessCheckboxes="), std::string::npos);
        EXPECT_NE(written.find("SMTP_Server="), std::string::npos);
        // The secret and its key are searched for separately: the value would also be found if it
        // were written under another name.
        EXPECT_EQ(written.find("hunter2-secret"), std::string::npos);
        EXPECT_EQ(written.find("SMTP_Password"), std::string::npos);
        EXPECT_EQ(written.find("BalloonHelpEnabled"), std::string::npos)
            << "an unchecked group is not written";
        EXPECT_EQ(written.find("ControlFontFace"), std::string::npos) << "an unchecked group is not written";
        // The note has to name the key that was left out, not merely say that something is
        // missing.
        EXPECT_NE(note.find("SMTP_Password"), std::string::npos) << note;
        EXPECT_NE(note.find("not exported"), std::string::npos) << note;
    }

    TEST_F(X11SettingsTransferTest, AnUnreadableImportSaysImportFailedAndChangesNothing)
    {
        // A folder: the chooser takes it, reading it as a file fails.
        g_chosen = home.at("folder.cvx");
        std::filesystem::create_directories(g_chosen);
        // Setting 1 serves as the sample for "changes nothing": read before the import and
        // compared after it.
        const double size = setting_get_double(1);
        std::string shown_text;
        g_message_script = [&](MessageWindow& message) {
            const os::WindowHandle handle = message.handle_get();
            ASSERT_TRUE(shown(handle));
            shown_text = text_of(message.message_pane().text_get());
            ASSERT_TRUE(x11_dialog::type(handle, "Enter"));
            // The answer ends the window's own loop; when none comes, the window is closed.
            main_window.give_up_arm(15000, [&message] { message.answer_close(MESSAGE_ANSWER_CANCELLED); });
        };
        String export_path;
        // The import reports failure through its result, yet still fills export_path with the
        // chosen path, which is checked below.
        EXPECT_FALSE(settings_import(&main_window, export_path));
        main_window.give_up_disarm();
        EXPECT_FALSE(main_window.gave_up) << "Enter closed the error";
        EXPECT_EQ(g_chooser_title, "Import Corvane Settings");
        EXPECT_NE(shown_text.find("Import failed."), std::string::npos) << shown_text;
        EXPECT_EQ(text_of(export_path), g_chosen) << "the path is remembered";
        EXPECT_DOUBLE_EQ(setting_get_double(1), size);
    }

} // namespace

} // namespace x11_settings_transfer_test
