// The Search and Replace window on the X server, driven by real key presses and clicks: Ctrl+R in an
// editbox opens it, a typed pattern with Replace All rewrites the editbox's text, the open flags of a
// read-only target hide the direction and lock the replacement, and Begin refuses what cannot run.

#include "framework/controls/check_box.h"
#include "framework/controls/dialog_hooks.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/table/table.h"
#include "framework/controls/text_view_window.h"
#include "framework/core/code_page.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/dialogs/text/search_replace_window.h"
#include "framework/dialogs/text/search_spec.h"
#include "framework/dialogs/tools/regex_tester.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/dialogs/windows/copy_files.h"
#include "framework/dialogs/windows/copy_files_dialog.h"
#include "framework/dialogs/windows/csv_export_window.h"
#include "framework/dialogs/windows/csv_import_window.h"
#include "framework/dialogs/windows/table_file_commands.h"
#include "framework/persistence/framework_folders.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/platform/platform_test_folder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace x11_search_windows_test {

namespace {

    using x11_dialog::await;

    // The script a test gives for a window of one kind, run by that window's shown hook.
    template <typename W> struct Script {
        // The slot is static per window kind, so a script for SearchReplaceWindow and one for
        // CsvImportWindow can be set side by side. Scripts capture locals of the test body by
        // reference, so a slot must not stay filled after the test that set it.
        static inline std::function<void(W&)> run;
        // The hooks take a plain function and carry no state of their own, so the test's lambda
        // travels through run. With run empty the window opens and nothing drives it.
        static void shown(W& window)
        {
            if (run)
                run(window);
        }
    };

    // Texts of the message windows in the order they appeared. Tests that check several stages
    // clear it between them, because the waits look for a vector that is no longer empty.
    std::vector<std::string> g_messages;

    // Reads through the UTF-8 getter, so the result can be compared with plain literals even for a
    // box that holds wide text. The length is passed on, so the copy does not depend on a
    // terminating zero.
    std::string utf8_of(EditboxControl& box)
    {
        String text;
        box.text_utf8_get(text);
        return std::string(text.data(), size_t(text.length()));
    }

    // Binary mode keeps carriage returns and byte-order marks as they are on disk, which the
    // export checks compare exactly. A file that cannot be opened reads as an empty string.
    std::string file_bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Every message is noted and answered with its first answer.
    void on_message(MessageWindow& window)
    {
        // The text is copied before the answer goes out, because the window may be gone once the
        // answer is handled.
        g_messages.push_back(utf8_of(window.message_pane()));
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    // Presses at the centre of the control on the screen, so the click takes the way of a user's
    // click through the server. The result says nothing about the control's reaction; callers wait
    // for that with await.
    bool click(Window& window, Control& control)
    {
        return x11_dialog::click_at(x11_dialog::control_centre_screen(window, control));
    }

    // Copies the bytes without any conversion, so it suits text held as single bytes. Wide boxes
    // are read with utf8_of and wide cells with cell.
    std::string narrow(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }

    // Gives each test a settings folder of its own, a clean shared search request and hooks that
    // hand opened windows to the test's script. A test fills Script<W>::run, starts the window
    // from main_window, and checks the results once the modal call has returned.
    class X11SearchWindowsTest : public X11DialogTest {
    protected:
        void SetUp() override
        {
            X11DialogTest::SetUp();
            // The window's settings go to a globals.ini of this test's own.
            setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
            // Must follow the setenv above, so that the settings start out with the folder of this
            // test and not with the user's own.
            settings_startup();
            std::filesystem::create_directories(config.path() + "/Corvane");
            // One test reads this file back by its path, so an empty path would make its checks
            // meaningless.
            ASSERT_FALSE(global_ini_path().is_empty());
            dialog_hooks_install();
            search_replace_shown_hook_set(Script<SearchReplaceWindow>::shown);
            message_window_shown_hook_set(on_message);
            g_messages.clear();
            // The editbox request is shared by the whole process, so what an earlier test typed
            // would show up here. It is emptied in memory first and then written with
            // settings_exchange(1), so the stored copy starts empty as well.
            SearchSpec& spec = editbox_search_spec();
            spec.options_reset();
            spec.search_text_set_cstr("");
            spec.replacement_set_cstr("");
            spec.settings_exchange(1);
        }
        // Runs also when a test body ended early on an ASSERT, so the clean-up that later tests
        // rely on belongs here. The scripts go first, since the locals they refer to are already
        // gone, then the hooks, and the base fixture last.
        void TearDown() override
        {
            Script<SearchReplaceWindow>::run = nullptr;
            Script<RegexTesterWindow>::run = nullptr;
            Script<CsvImportWindow>::run = nullptr;
            Script<CopyFilesDialog>::run = nullptr;
            Script<DialogWindow>::run = nullptr;
            // This hook and the modal start hook are set by a few tests only, but clearing them
            // here covers those tests when they stop halfway.
            choice_window_start_hook_set(nullptr);
            WindowBase::modal_start_hook_set(nullptr, nullptr);
            search_replace_shown_hook_set(nullptr);
            regex_tester_shown_hook_set(nullptr);
            csv_import_shown_hook_set(nullptr);
            copy_files_shown_hook_set(nullptr);
            text_view_shown_hook_set(nullptr);
            message_window_shown_hook_set(nullptr);
            X11DialogTest::TearDown();
        }
        // Holds globals.ini by way of XDG_CONFIG_HOME, and also the files that the import, export
        // and copy tests create.
        TestFolder config;
    };

    // Each question mark in the replacement stands for the character its counterpart matched. With
    // c?t and d?g, "cat cut cot" becomes "dag dug dog": a, u and o are carried over.
    TEST_F(X11SearchWindowsTest, CtrlRTypedQuestionMarkPatternReplacesAllInTheEditbox)
    {
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        EditboxControl* box = builder.editbox_add(ROW_NEW);
        box->text_set("cat cut cot");
        builder.buttons_standard_add(0);
        builder.focus_control_set(box);
        // The checks inside the script count for nothing if the window never opens, so the test
        // asks for this flag at the end.
        bool window_seen = false;

        // Runs from the window's shown hook, while the editbox's dialog waits underneath. An
        // ASSERT in here leaves only the lambda; the test body goes on after the modal call.
        Script<SearchReplaceWindow>::run = [&](SearchReplaceWindow& window) {
            window_seen = true;
            os::WindowHandle const handle = window.handle_get();
            // Keys go to whichever window has the focus on the server, so typing has to wait until
            // the server reports this one. The window being shown is not enough.
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            EXPECT_TRUE(window.replace_box()->checked_get()) << "Ctrl+R opens the replace form";
            EXPECT_FALSE(window.begin_button()->enabled_get()) << "nothing to search for yet";
            // Shift+/ gives the question mark. The text goes to the search field without a click,
            // which also checks that the field has the focus at the start.
            ASSERT_TRUE(x11_dialog::type(handle, "c, Shift+/, t"));
            ASSERT_TRUE(await(
                handle, [&] { return narrow(window.search_field()->text_get()) == "c?t"; }, 20000))
                << narrow(window.search_field()->text_get());
            // Begin was disabled while the search field was empty; typing alone has to enable it.
            EXPECT_TRUE(await(
                handle, [&] { return window.begin_button()->enabled_get(); }, 20000));
            ASSERT_TRUE(click(window, *window.replacement_field()));
            ASSERT_TRUE(x11_dialog::type(handle, "d, Shift+/, g"));
            ASSERT_TRUE(await(
                handle, [&] { return narrow(window.replacement_field()->text_get()) == "d?g"; }, 20000));
            // Only the box is ticked and the list beside it is left alone. The request still ends
            // up as SEARCH_QUESTION, so this also checks the list's starting choice.
            ASSERT_TRUE(click(window, *window.advanced_box()));
            ASSERT_TRUE(await(
                handle, [&] { return window.advanced_box()->checked_get(); }, 20000));
            EXPECT_TRUE(window.advanced_list()->enabled_get());
            // After options_reset the prompt box is ticked and the replace-all box is not, so one
            // click on each turns both round. The wait below looks for the two results together.
            ASSERT_TRUE(click(window, *window.prompt_box()));
            ASSERT_TRUE(click(window, *window.replace_all_box()));
            ASSERT_TRUE(await(
                handle,
                [&] {
                    return !window.prompt_box()->checked_get() && window.replace_all_box()->checked_get();
                },
                20000));
            // Updates the window before the picture is taken, so that it shows the boxes as they
            // were just clicked.
            os::window_update(handle);
            EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "search_replace_typed"));
            // Has to be the last step: an accepted Begin closes the window, and the controls must
            // not be touched after that.
            ASSERT_TRUE(click(window, *window.begin_button()));
        };

        // Drives the outer dialog. The search window opens on top of it with its own script, and
        // the wait below is met once that window has rewritten the editbox.
        dialog.script = [&] {
            os::WindowHandle const handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            // The shortcut belongs to the editbox, which is why the box was made the dialog's
            // focus control before it opened.
            ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+R"));
            EXPECT_TRUE(await(
                handle, [&] { return narrow(box->text_get()) == "dag dug dog"; }, 20000))
                << narrow(box->text_get());
            // Ends run_modal, whose result is compared with DIALOG_RESULT_CANCEL below. Without it
            // the dialog would stay open after the checks.
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Editor")), DIALOG_RESULT_CANCEL);
        EXPECT_FALSE(dialog.gave_up);
        EXPECT_TRUE(window_seen);
        // A single summary and no question before it, because the prompt box was unticked.
        EXPECT_EQ(g_messages, std::vector<std::string> { "3 replacements were made." });
        SearchSpec& spec = editbox_search_spec();
        EXPECT_EQ(spec.advanced_mode, SEARCH_QUESTION);
        EXPECT_TRUE(spec.replace_all);
        EXPECT_FALSE(spec.prompt_on_replace);
        // The request was stored: a fresh SearchSpec reads it back.
        SearchSpec stored;
        // The argument 0 reads the stored settings, where 1 writes them. The object is new, so the
        // values below can come only from what Begin stored.
        stored.settings_exchange(0);

        EXPECT_EQ(narrow(stored.search_text), "c?t");
        EXPECT_EQ(narrow(stored.replacement), "d?g");
        EXPECT_EQ(stored.advanced_mode, SEARCH_QUESTION);
        EXPECT_TRUE(stored.replace_all);
    }

    // The same wildcard rule applied cell by cell: with c?t and b?g, "cat" becomes "bag" and "cut"
    // becomes "bug", while "dog" does not match and stays.
    TEST_F(X11SearchWindowsTest, ColumnSearchTypedWildcardReplacesInEachCellAfterAsking)
    {
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        TableControl* table = builder.table_add(ROW_NEW);
        table->column_text_add(String("Name"), 0, 0, 1.0);
        table->rows_append(3);
        const char* texts[] = { "cat", "dog", "cut" };
        for (int32_t r = 0; r < 3; ++r)
            table->cell_text_set(r, 0, texts[r]);
        builder.buttons_standard_add(0);
        builder.focus_control_set(table);
        // Noted inside the script, because the search window is created by column_search and is
        // out of the test's reach once that call returns.
        uint32_t open_flags = 0;

        Script<SearchReplaceWindow>::run = [&](SearchReplaceWindow& window) {
            os::WindowHandle const handle = window.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            // Read while the window is open and compared after the run with NO_DIRECTION alone, so
            // an extra flag such as READ_ONLY would fail the test.
            open_flags = window.open_flags_get();
            EXPECT_EQ(window.direction_list(), nullptr) << "a column is searched from the focus row on";
            ASSERT_TRUE(x11_dialog::type(handle, "c, Shift+/, t"));
            ASSERT_TRUE(await(
                handle, [&] { return narrow(window.search_field()->text_get()) == "c?t"; }, 20000));
            // Unlike the Ctrl+R case, the replace box has to be ticked by hand here. The wait that
            // follows needs the replacement field enabled, because a click on a disabled field
            // would not let the replacement be typed.
            ASSERT_TRUE(click(window, *window.advanced_box()));
            ASSERT_TRUE(click(window, *window.replace_box()));
            ASSERT_TRUE(await(
                handle,
                [&] {
                    return window.advanced_box()->checked_get() && window.replacement_field()->enabled_get();
                },
                20000));
            ASSERT_TRUE(click(window, *window.replacement_field()));
            ASSERT_TRUE(x11_dialog::type(handle, "b, Shift+/, g"));
            ASSERT_TRUE(await(
                handle, [&] { return narrow(window.replacement_field()->text_get()) == "b?g"; }, 20000));
            // Replace All is combined with a prompt box that is still ticked, so all matches are
            // visited but each is confirmed first.
            ASSERT_TRUE(click(window, *window.replace_all_box()));
            ASSERT_TRUE(await(
                handle, [&] { return window.replace_all_box()->checked_get(); }, 20000));
            EXPECT_TRUE(window.prompt_box()->checked_get()) << "each replacement is asked about";
            os::window_update(handle);
            EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "search_column_typed"));
            ASSERT_TRUE(click(window, *window.begin_button()));
        };

        // A start value that no check expects, so a script that never reached the search fails the
        // comparison with 2.
        int32_t changes = -9;
        dialog.script = [&] {
            os::WindowHandle const handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            // Returns once the search window and its messages are finished, so the cancel after it
            // meets a dialog that is on top again.
            changes = table->column_search(0, false);
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Songs")), DIALOG_RESULT_CANCEL);
        EXPECT_FALSE(dialog.gave_up);
        EXPECT_EQ(open_flags, search_open::NO_DIRECTION);
        EXPECT_EQ(changes, 2);
        EXPECT_EQ(narrow(table->cell_text_get(0, 0)), "bag");
        EXPECT_EQ(narrow(table->cell_text_get(1, 0)), "dog");
        EXPECT_EQ(narrow(table->cell_text_get(2, 0)), "bug");
        // The hook gives the first answer to both questions, which accepts the replacement. "dog"
        // raises no question, and the summary comes last.
        EXPECT_EQ(g_messages,
            (std::vector<std::string> {
                "Replace this occurrence?", "Replace this occurrence?", "2 changes in 2 cells were made." }));
        EXPECT_EQ(editbox_search_spec().advanced_mode, SEARCH_QUESTION) << "the shared request";
    }

    // The stored request asks for unprompted replacement from the end, which the open flags must
    // overrule. Replacement is switched off, while the direction is hidden but kept.
    TEST_F(X11SearchWindowsTest, ReadOnlyWithoutDirectionLocksTheReplacement)
    {
        // A stored request that replaces everything without asking.
        SearchSpec spec;
        spec.replace_all = true;
        spec.prompt_on_replace = false;
        spec.direction = SEARCH_FROM_END;
        spec.search_text_set_cstr("tune");
        // Stores the request before the window opens, so the locked state is tested against
        // settings that would otherwise replace.
        spec.settings_exchange(1);

        SearchReplaceWindow window;
        bool ran = false;
        Script<SearchReplaceWindow>::run = [&](SearchReplaceWindow& shown) {
            ran = true;
            os::WindowHandle const handle = shown.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            EXPECT_EQ(shown.direction_list(), nullptr);
            // The box is both unticked and disabled. Unticking alone would let the user turn
            // replacement on again, and disabling alone could leave a stored choice in force.
            EXPECT_FALSE(shown.replace_box()->checked_get());
            EXPECT_FALSE(shown.replace_box()->enabled_get());
            EXPECT_FALSE(shown.replacement_field()->enabled_get());
            EXPECT_FALSE(shown.prompt_box()->enabled_get());
            EXPECT_FALSE(shown.replace_all_box()->enabled_get());
            EXPECT_EQ(narrow(shown.search_field()->text_get()), "tune");
            os::window_update(handle);
            EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "search_read_only"));
            // Clicking the locked box changes nothing; Begin then searches only.
            ASSERT_TRUE(click(shown, *shown.replace_box()));
            ASSERT_TRUE(click(shown, *shown.begin_button()));
        };
        // Returns true because Begin was accepted, even though the replacement part was locked.
        EXPECT_TRUE(window.run(&main_window, spec, search_open::READ_ONLY | search_open::NO_DIRECTION,
            "Search Column", String()));
        EXPECT_TRUE(ran);
        // The click on the locked box had no effect, so the request that comes back is a plain
        // search.
        EXPECT_FALSE(spec.replace);
        EXPECT_EQ(spec.direction, SEARCH_FROM_END) << "the direction stays as stored";
    }

    // Two rules in one run: a stored mode that the window does not offer falls back to a plain
    // search, and a request opened with WIDE is stored under keys apart from the narrow one.
    TEST_F(X11SearchWindowsTest, Utf16RequestKeepsItsOwnKeysAndNoRegexFallsBack)
    {
        SearchSpec spec;
        spec.advanced_mode = SEARCH_REGEX;
        spec.settings_exchange(1);

        SearchReplaceWindow window;
        // Set before run, since the list is already checked for its three entries when the window
        // is shown.
        window.no_regex = true;
        Script<SearchReplaceWindow>::run = [&](SearchReplaceWindow& shown) {
            os::WindowHandle const handle = shown.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            // The stored regular expression mode has no entry in the list, so the advanced box
            // starts unticked and the list stands at its first entry instead of at a missing one.
            EXPECT_FALSE(shown.advanced_box()->checked_get()) << "the stored mode is not offered";
            EXPECT_EQ(shown.advanced_list()->current_index_get(), 0) << "Question Mark";
            EXPECT_EQ(shown.advanced_list()->list_get().count_get(), 3);
            ASSERT_TRUE(x11_dialog::type(handle, "z, e, d"));
            // The field holds wide text here, so it is read with utf8_of and not with narrow.
            ASSERT_TRUE(await(
                handle, [&] { return utf8_of(*shown.search_field()) == "zed"; }, 20000));
            ASSERT_TRUE(click(shown, *shown.begin_button()));
        };
        EXPECT_TRUE(window.run(&main_window, spec, search_open::WIDE, nullptr, String()));
        EXPECT_TRUE(spec.wide);
        EXPECT_EQ(spec.advanced_mode, SEARCH_PLAIN);
        // Read after run has returned, when Begin has written the request to the file.
        const std::string ini = file_bytes(std::string(global_ini_path().data()));
        EXPECT_NE(ini.find("SearchString2=zed"), std::string::npos) << ini;
        EXPECT_NE(ini.find("Search2List="), std::string::npos) << ini;
        // The search for "SearchString=zed" cannot be met by "SearchString2=zed", because the 2
        // stands before the equals sign. It therefore proves that the narrow key was left alone.
        EXPECT_EQ(ini.find("SearchString=zed"), std::string::npos) << ini;
    }

    // One request is opened twice. The first window shows a shortened text and is cancelled; the
    // second must still find both lines, which proves that the shortened view did not replace the
    // request.
    TEST_F(X11SearchWindowsTest, MultiLineFieldsKeepARequestOfSeveralLinesWhole)
    {
        SearchSpec spec;
        spec.search_text_set_cstr("one\r\ntwo");
        // A plain window shows the first line only, and a multi-line one the whole text.
        SearchReplaceWindow plain;
        Script<SearchReplaceWindow>::run = [&](SearchReplaceWindow& shown) {
            os::WindowHandle const handle = shown.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            EXPECT_FALSE(shown.search_field()->multi_line_is());
            EXPECT_EQ(utf8_of(*shown.search_field()), "one");
            shown.command_post(COMMAND_CANCEL, 0);
        };
        // With NO_SPEC_SETTINGS the text set on this object is what the window shows, although
        // SetUp stored an empty search text. Cancelling makes run return false.
        EXPECT_FALSE(plain.run(&main_window, spec, search_open::NO_SPEC_SETTINGS, nullptr, String()));

        SearchReplaceWindow window;
        // Called before run, because the two fields are expected to be multi-line as soon as the
        // window is shown.
        window.multiline_set(false);
        Script<SearchReplaceWindow>::run = [&](SearchReplaceWindow& shown) {
            os::WindowHandle const handle = shown.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            EXPECT_TRUE(shown.search_field()->multi_line_is());
            EXPECT_TRUE(shown.replacement_field()->multi_line_is());
            EXPECT_EQ(utf8_of(*shown.search_field()), "one\r\ntwo");
            ASSERT_TRUE(click(shown, *shown.begin_button()));
        };
        EXPECT_TRUE(window.run(&main_window, spec, search_open::NO_SPEC_SETTINGS, nullptr, String()));
        // The choice goes into the request together with the text, whose line break comes back as
        // the same two characters, carriage return and line feed.
        EXPECT_TRUE(spec.multiline);
        EXPECT_EQ(narrow(spec.search_text), "one\r\ntwo");
    }

    // One row of the refusal table. The keys are in the notation of x11_dialog::type, the mode is
    // an entry id of the advanced list, and the message need only occur somewhere in the text
    // shown.
    struct Refusal {
        const char* keys; // typed into the search field
        int32_t mode; // the advanced list's choice
        const char* message; // the refusal
    };

    // Begin checks the request against the chosen mode before it closes the window. For each row
    // the test expects a message, a window that is still open afterwards and a request left
    // untouched.
    TEST_F(X11SearchWindowsTest, BeginRefusesWhatCannotRunAndStaysOpen)
    {
        // On the keyboard, Shift+8 gives the asterisk and Shift+9 the opening parenthesis, so the
        // patterns typed are "*abc" and "(a". The first starts with a wildcard, the second has a
        // group that is never closed.
        const Refusal refusals[] = {
            { "Shift+8, a, b, c", SEARCH_ASTERISK,
                "The search string cannot begin or end with an asterisk wildcard." },
            { "Shift+9, a", SEARCH_REGEX, "Code 114: missing closing parenthesis" },
        };
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(refusal.keys);
            // Needed for each row: the wait further down would otherwise be met by the previous
            // row's message, and front() would return that one.
            g_messages.clear();
            SearchSpec spec;
            SearchReplaceWindow window;
            bool refused = false;
            Script<SearchReplaceWindow>::run = [&](SearchReplaceWindow& shown) {
                os::WindowHandle const handle = shown.handle_get();
                ASSERT_TRUE(await(
                    handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
                ASSERT_TRUE(x11_dialog::type(handle, refusal.keys));
                ASSERT_TRUE(click(shown, *shown.advanced_box()));
                ASSERT_TRUE(await(
                    handle, [&] { return shown.advanced_box()->checked_get(); }, 20000));
                // Chosen by id through the control and not with the mouse, so the row does not
                // depend on where the entry stands in the list.
                ASSERT_TRUE(shown.advanced_list()->entry_select_by_id(refusal.mode));
                ASSERT_TRUE(click(shown, *shown.begin_button()));
                // The message window opens on top and the hook answers it, so waiting for its text
                // also lets the refusal run its course before the window is examined.
                refused = await(
                    handle, [&] { return !g_messages.empty(); }, 20000);
                EXPECT_TRUE(os::window_is_valid(handle)) << "the window stays open";
                // The refused window would stay open for ever, so the script closes it. That is
                // why run returns false below.
                shown.command_post(COMMAND_CANCEL, 0);
            };
            EXPECT_FALSE(window.run(&main_window, spec, search_open::NO_SPEC_SETTINGS, nullptr, String()));
            // Stops the test before front() is called on a vector that could be empty.
            ASSERT_TRUE(refused);
            EXPECT_NE(g_messages.front().find(refusal.message), std::string::npos) << g_messages.front();
            // A bad expression gives a longer text: a fixed heading, which rfind with position 0
            // tests as a prefix, then the code and message, and the pattern with a mark at the
            // place where reading it stopped.
            if (refusal.mode == SEARCH_REGEX) {
                EXPECT_EQ(g_messages.front().rfind("The regular expression is not legal syntax.", 0), 0u);
                EXPECT_NE(g_messages.front().find("(a <HERE>"), std::string::npos);
            }
            EXPECT_TRUE(spec.search_text.is_empty()) << "nothing was stored";
        }
    }

    // Goes from real input to direct calls: the first evaluations use keys and clicks, the table
    // of cases sets the boxes and calls evaluate, and a second opening checks what the window
    // remembers.
    TEST_F(X11SearchWindowsTest, RegexTesterTypedPatternListsEveryMatch)
    {
        // Set here and not in SetUp, as no other test opens this window. TearDown takes it away
        // again.
        regex_tester_shown_hook_set(Script<RegexTesterWindow>::shown);
        bool ran = false;
        Script<RegexTesterWindow>::run = [&](RegexTesterWindow& window) {
            ran = true;
            os::WindowHandle const handle = window.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            // The caption before anything has been evaluated; later it carries the number of
            // matches or the failure.
            EXPECT_EQ(utf8_of(*window.banner()), "Result");
            ASSERT_TRUE(x11_dialog::type(handle, "a"));
            ASSERT_TRUE(await(
                handle, [&] { return utf8_of(*window.regex_box()) == "a"; }, 20000));
            ASSERT_TRUE(click(window, *window.subject_box()));
            ASSERT_TRUE(x11_dialog::type(handle, "b, a, n, a, n, Shift+A"));
            ASSERT_TRUE(await(
                handle, [&] { return utf8_of(*window.subject_box()) == "bananA"; }, 20000))
                << utf8_of(*window.subject_box());
            // Evaluates from the keyboard while the focus is in the subject box. A plain Enter
            // would not do as a test here, since subjects can have several lines.
            ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+Enter"));
            ASSERT_TRUE(await(
                handle, [&] { return utf8_of(*window.banner()) == "3 Matches"; }, 20000))
                << utf8_of(*window.banner());
            // Offsets count from 0: in "bananA" the letters stand at b0, a1, n2, a3, n4 and A5.
            // The capital is listed because case is ignored until the box is ticked.
            EXPECT_EQ(utf8_of(*window.results_box()),
                "Match at offset 1: \"a\"\r\nMatch at offset 3: \"a\"\r\nMatch at offset 5: \"A\"\r\n");
            os::window_update(handle);
            EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "regex_tester_matches"));
            // Case sensitive: the capital A no longer matches.
            ASSERT_TRUE(click(window, *window.case_box()));
            ASSERT_TRUE(await(
                handle, [&] { return window.case_box()->checked_get(); }, 20000));
            // Ticking the case box is followed by a new evaluation, and the count drops from 3 to
            // 2 because offset 5 falls away.
            ASSERT_TRUE(click(window, *window.evaluate_button()));
            ASSERT_TRUE(await(
                handle, [&] { return utf8_of(*window.banner()) == "2 Matches"; }, 20000));

            // Patterns and subjects are wide literals because they are put straight into the boxes
            // with text_set_wide, while banner and results are compared as UTF-8.
            struct Case {
                const char16_t* pattern;
                const char16_t* subject;
                const char* banner;
                const char* results;
            };
            // The pattern x* matches the empty string at 0, 1 and also 2, the end of "ab". An
            // optional group that took no part, as in (x)?a, gets no subpattern line. ^b matches
            // after a line break, at offset 3 because "a" and the two line-end characters come
            // first. A bad pattern puts the error text in the results and raises no message
            // window.
            const Case cases[] = {
                { u"x*", u"ab", "3 Matches",
                    "Match at offset 0: \"\"\r\nMatch at offset 1: \"\"\r\nMatch at offset 2: \"\"\r\n" },
                { u"(?=b)", u"ab", "2 Matches", "Match at offset 1: \"\"\r\nMatch at offset 1: \"\"\r\n" },
                { u"(x)?a", u"a", "1 Matches", "Match at offset 0: \"a\"\r\n" },
                { u"(a)(b)", u"ab", "1 Matches",
                    "Match at offset 0: \"ab\"\r\n   Subpattern 1: \"a\"\r\n   Subpattern 2: \"b\"\r\n" },
                { u"^b", u"a\r\nb\r\nc", "1 Matches", "Match at offset 3: \"b\"\r\n" },
                { u"q", u"ab", "No Matches", "" },
                { u"(a", u"ab", "Invalid Regular Expression",
                    "Code 114: missing closing parenthesis\r\n\r\n(a <HERE> " },
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.banner);
                window.regex_box()->text_set_wide(c.pattern);
                window.subject_box()->text_set_wide(c.subject);
                // Called directly, so the banner and results can be compared at once without
                // waiting. The case box is still ticked from the step above.
                window.evaluate();
                EXPECT_EQ(utf8_of(*window.banner()), c.banner);
                EXPECT_EQ(utf8_of(*window.results_box()), c.results);
            }
            os::window_update(handle);
            EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "regex_tester_invalid"));
            // An empty expression is refused on its box.
            window.regex_box()->text_set_wide(u"");
            // Cleared just before the call, so the message found afterwards belongs to the empty
            // expression.
            g_messages.clear();
            window.evaluate();
            EXPECT_TRUE(await(
                handle, [&] { return !g_messages.empty(); }, 20000));
            EXPECT_EQ(g_messages, std::vector<std::string> { "You must specify the Regular Expression." });
            // Replaces the empty expression with one that the second opening can recognise. The
            // window is then cancelled, so the check below also shows that cancelling does not
            // discard the contents.
            window.regex_box()->text_set_wide(u"(a");
            window.command_post(COMMAND_CANCEL, 0);
        };
        regex_tester_run(&main_window);
        EXPECT_TRUE(ran);

        // The expression and the case choice come back with the next opening.
        Script<RegexTesterWindow>::run = [&](RegexTesterWindow& window) {
            EXPECT_EQ(utf8_of(*window.regex_box()), "(a");
            EXPECT_TRUE(window.case_box()->checked_get());
            // The subject of the last row in the table, which was still in the box when the window
            // closed.
            EXPECT_EQ(utf8_of(*window.subject_box()), "ab");
            window.command_post(COMMAND_CANCEL, 0);
        };
        regex_tester_run(&main_window);
    }

    // Reads the cell as wide text and converts it to UTF-8, so that wide columns can be compared
    // with plain literals.
    std::string cell(TableControl& table, int32_t row, int32_t column)
    {
        String text;
        string_wide_to_multibyte(table.cell_text_get_wide(row, column), text, CODE_PAGE_UTF8, "?", 0);
        return std::string(text.data(), size_t(text.length()));
    }

    // The mapping window opens twice for one import. The first try maps two file columns to Title
    // and is refused; the second drops one of them, ticks the reset box and goes through.
    TEST_F(X11SearchWindowsTest, CsvImportMappingRefusesADuplicateAndImportsTheChoice)
    {
        const std::string path = config.path() + "/songs.csv";
        // A byte-order mark: the file's character set is not asked.
        std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF"
                                                 "Artist;Title;Rating\r\nNina;Sinnerman;5\r\nOtis;Dock;4\r\n";
        String path_wide;
        string_multibyte_to_wide(String(path.c_str()), path_wide, CODE_PAGE_UTF8);

        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        TableControl* table = builder.table_add(ROW_NEW);
        table->column_text_add(String("Title"), table_column_flag::WIDE, 0, 1.0);
        table->column_text_add(String("Secret"), table_column_flag::WIDE, 0, 1.0);
        table->column_text_add(String("Artist"), table_column_flag::WIDE, 0, 1.0);
        // Hiding the middle column leaves a gap in the offered indexes. Title is 0 and Artist is
        // 2, so a mapping by position in the list would give the wrong column.
        table->column_hidden_set(1, true);
        table->rows_append(1);
        // The old row has two uses: the reset box is enabled only because the table has rows, and
        // the row's absence at the end proves that the reset was carried out.
        table->cell_text_set_wide(0, 0, String(u"Old"));
        builder.buttons_standard_add(0);

        // Counts the openings and tells the script which of the two tries it is in.
        int32_t shown = 0;
        Script<CsvImportWindow>::run = [&](CsvImportWindow& window) {
            ++shown;
            os::WindowHandle const handle = window.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            TableControl& mapping = window.table_get();
            // The mapping table has a row per column of the file: Artist, Title and Rating. The
            // header line itself is not counted among the imported rows.
            ASSERT_EQ(mapping.row_count_get(), 3);
            if (shown == 1) {
                // Equal names start mapped; the hidden column is not offered, and ids stay table indexes.
                EXPECT_EQ(cell(mapping, 0, 0), "Artist");
                EXPECT_EQ(cell(mapping, 0, 1), "Artist");
                EXPECT_EQ(cell(mapping, 1, 1), "Title");
                EXPECT_EQ(cell(mapping, 2, 1), "");
                ListboxControl& list = window.choices_get()->list_get();
                ASSERT_EQ(list.count_get(), 2);
                EXPECT_EQ(list.entry_get(0)->id, 0);
                EXPECT_EQ(list.entry_get(1)->id, 2);
                EXPECT_TRUE(window.checkbox_get()->enabled_get()) << "the table has rows";
                // Read as table index per file column: Artist goes to 2, Title to 0, and Rating
                // has no column of that name, so it gets -1 and is left out.
                EXPECT_EQ(window.mapping_get(), (std::vector<int32_t> { 2, 0, -1 }));
                // Maps Rating to Title as well, which makes the mapping 2, 0, 0 and provokes the
                // refusal.
                mapping.cell_text_set_wide(2, 1, String(u"Title"));
                // For the picture: until the window's first exposure is painted, the screen still shows
                // the dialog under it (its caption where the description goes) or an unpainted black.
                (void)await(
                    handle,
                    [&] {
                        const os::Rect c = x11_dialog::client_screen_rect(handle);
                        const x11_dialog::ScreenImage image = x11_dialog::screen_read(c);
                        // The window counts as painted when a strip near its top and one near its
                        // bottom share the same main colour and that colour is not 0. The result
                        // of the wait is ignored, because only the picture depends on it.
                        const uint32_t top = image.dominant({ c.left, c.top + 2, c.right, c.top + 22 });
                        return image.width() > 0 && top != 0
                            && top == image.dominant({ c.left, c.bottom - 10, c.right, c.bottom - 2 });
                    },
                    20000);
                EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "csv_import_mapping"));
                // The refusal arrives as a message, after which the mapping window comes up again
                // and the script continues in the other branch.
                ASSERT_TRUE(click(window, *window.import_button_get()));
            } else {
                EXPECT_EQ(g_messages,
                    std::vector<std::string> { "Two Import Columns cannot map to the same Table Column." });
                EXPECT_EQ(cell(mapping, 2, 1), "Title") << "the choices are kept";
                // Empty text takes the column out of the mapping again, so Rating is not imported
                // and Title has one source.
                mapping.cell_text_set_wide(2, 1, String(u""));
                // Asks for the table to be emptied before the import. The box is waited for,
                // because Import must not be clicked while it is still unticked.
                ASSERT_TRUE(click(window, *window.checkbox_get()));
                ASSERT_TRUE(await(
                    handle, [&] { return window.checkbox_get()->checked_get(); }, 20000));
                ASSERT_TRUE(click(window, *window.import_button_get()));
            }
        };
        int32_t added = -9;
        dialog.script = [&] {
            os::WindowHandle const handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            // Gives the number of rows added, 2 here, and not the row count of the table, which
            // happens to be the same only because the old row was dropped.
            added = table_import_path(*table, path_wide);
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        csv_import_shown_hook_set(Script<CsvImportWindow>::shown);
        EXPECT_EQ(dialog.run_modal(&main_window, String("Songs")), DIALOG_RESULT_CANCEL);
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(added, 2);
        ASSERT_EQ(table->row_count_get(), 2) << "Reset table contents dropped the old row";
        EXPECT_EQ(cell(*table, 0, 0), "Sinnerman");
        EXPECT_EQ(cell(*table, 0, 2), "Nina");
        EXPECT_EQ(cell(*table, 1, 0), "Dock");
        // The hidden column has no source in the file, so its cells stay empty in the new rows.
        EXPECT_EQ(cell(*table, 1, 1), "");
    }

    // One table is written as CSV and as HTML, then to a folder that does not exist. All three
    // attempts end in a message, and the password column stays out of both files.
    TEST_F(X11SearchWindowsTest, TableExportsWriteTheFileAndReportIt)
    {
        TableControl table;
        // The table stands in no dialog, so it is tied to main_window by hand for the windows that
        // the exports open. The tie is undone at the end of the test.
        table.window_set(&main_window);
        table.column_text_add(String("Name"), table_column_flag::WIDE, 0, 1.0);
        table.column_text_add(
            String("Secret"), table_column_flag::WIDE | table_column_flag::PASSWORD, 0, 1.0);
        table.rows_append(1);
        // The comma inside the value forces quotes in the CSV file, while the HTML cell shows it
        // unquoted.
        table.cell_text_set_wide(0, 0, String(u"a,b"));
        table.cell_text_set_wide(0, 1, String(u"hunter2"));
        const std::string csv = config.path() + "/out.csv";
        const std::string html = config.path() + "/out.htm";
        String csv_wide, html_wide, missing_wide;
        string_multibyte_to_wide(String(csv.c_str()), csv_wide, CODE_PAGE_UTF8);
        string_multibyte_to_wide(String(html.c_str()), html_wide, CODE_PAGE_UTF8);
        // The folder "none" is not created, so opening the file for writing has to fail.
        string_multibyte_to_wide(
            String((config.path() + "/none/out.csv").c_str()), missing_wide, CODE_PAGE_UTF8);

        // The CSV export asks its choices first: OK keeps them all.
        int32_t asked = 0;
        choice_window_start_hook_set(Script<DialogWindow>::shown);
        Script<DialogWindow>::run = [&](DialogWindow& window) {
            ++asked;
            // The hook is shared by the choice windows and passes the base type, so the cast is
            // what proves that the CSV window was opened.
            EXPECT_NE(dynamic_cast<CsvExportWindow*>(&window), nullptr);
            window.command_post(COMMAND_DIALOG_OK, 0);
        };
        EXPECT_TRUE(table_export_path(table, csv_wide, false));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(file_bytes(csv), "Name\r\n\"a,b\"\r\n") << "the password column is never written";
        // The last argument selects HTML instead of CSV. This export asks nothing: the count of
        // questions is 1 before it and 2 after the next CSV export.
        EXPECT_TRUE(table_export_path(table, html_wide, true));
        EXPECT_NE(file_bytes(html).find("<td>a,b</td>"), std::string::npos);
        EXPECT_EQ(file_bytes(html).find("hunter2"), std::string::npos);
        ASSERT_EQ(g_messages.size(), 2u);
        EXPECT_EQ(g_messages[0].rfind("The file was created successfully.", 0), 0u) << g_messages[0];

        // The choices are asked before the file is opened, so the count goes up even though the
        // export then fails.
        EXPECT_FALSE(table_export_path(table, missing_wide, false));
        EXPECT_EQ(asked, 2);
        ASSERT_EQ(g_messages.size(), 3u);
        EXPECT_EQ(g_messages[2].rfind("Failed to create export file \"", 0), 0u) << g_messages[2];
        table.window_set(nullptr);
    }

    // Contents of the last log window, taken while it was open so that the test can examine them
    // after files_copy has returned.
    std::string g_log;

    void on_log_shown(TextViewWindow& window)
    {
        // The copy comes before the posted exit, because the pane goes away with the window.
        g_log = utf8_of(window.pane());
        window.command_post(COMMAND_TEXT_EXIT, 0);
    }

    // Finds the button by the command its click sends, not by its caption or place, for dialogs
    // where the tests use no accessor for it. Gives nullptr when there is none, so callers check
    // the result before they click.
    ButtonControl* ok_button_of(DialogWindow& dialog)
    {
        for (int32_t i = 0; i < dialog.builder_get().control_count(); ++i)
            if (auto* button = dynamic_cast<ButtonControl*>(dialog.builder_get().control_at(i));
                button && button->command_get(BUTTON_CLICK) == COMMAND_DIALOG_OK)
                return button;
        return nullptr;
    }

    // Copies two files that share a root, copies them again with replacing turned off, and finally
    // calls with nothing to copy. The return value is the number of files copied, or -1 when the
    // operation did not start.
    TEST_F(X11SearchWindowsTest, CopyFilesCreatesTheDestinationAndLogsEveryFile)
    {
        const std::string source = config.path() + "/music";
        std::filesystem::create_directories(source + "/rock");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is copied. The two contents differ, so a mix-up of the files would show.
        std::ofstream(source + "/one.mp3") << "1";
        std::ofstream(source + "/rock/two.mp3") << "22";
        const std::string destination = config.path() + "/copies";
        auto wide_of = [](const std::string& text) {
            String out;
            string_multibyte_to_wide(String(text.c_str()), out, CODE_PAGE_UTF8);
            return out;
        };
        // The file in the subfolder comes first, so the common root has to be worked out from both
        // paths and cannot simply be the first file's folder.
        std::vector<String> files { wide_of(source + "/rock/two.mp3"), wide_of(source + "/one.mp3") };

        int32_t shown = 0;
        Script<CopyFilesDialog>::run = [&](CopyFilesDialog& dialog) {
            ++shown;
            os::WindowHandle const handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            EXPECT_TRUE(dialog.keep_structure->enabled_get()) << "the files share a root";
            EXPECT_TRUE(dialog.keep_structure->checked_get());
            EXPECT_EQ(dialog.mode_get(), COPY_REPLACE_IF_NEWER);
            String path = dialog.destination->path_get_wide();
            EXPECT_EQ(path, wide_of(destination));
            (void)await(
                handle,
                [&] {
                    const os::Rect c = x11_dialog::client_screen_rect(handle);
                    const x11_dialog::ScreenImage image = x11_dialog::screen_read(c);
                    const uint32_t top = image.dominant({ c.left, c.top + 2, c.right, c.top + 12 });
                    // As with the mapping window, equal main colours near the top and bottom mean
                    // the dialog has been painted. Only the picture needs this.
                    return image.width() > 0 && top != 0
                        && top == image.dominant({ c.left, c.bottom - 6, c.right, c.bottom - 2 });
                },
                20000);
            EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "copy_files"));
            ButtonControl* ok = ok_button_of(dialog);
            ASSERT_NE(ok, nullptr);
            ASSERT_TRUE(click(dialog, *ok));
        };
        copy_files_shown_hook_set(Script<CopyFilesDialog>::shown);
        text_view_shown_hook_set(on_log_shown);
        // The destination does not exist yet. The one message is the question whether to create
        // it, and the hook's first answer agrees.
        EXPECT_EQ(
            files_copy(&main_window, files, String(), nullptr, wide_of(destination), String(), String()), 2);
        EXPECT_EQ(shown, 1);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_NE(g_messages[0].find("does not exist.  Would you like to create it?"), std::string::npos)
            << g_messages[0];
        EXPECT_EQ(file_bytes(destination + "/rock/two.mp3"), "22")
            << "the structure below the common root is kept";
        EXPECT_EQ(file_bytes(destination + "/one.mp3"), "1");
        EXPECT_NE(g_log.find("File Copy Operation"), std::string::npos) << g_log;
        // The two lines are searched for as one text, so the test also fixes their order and that
        // nothing stands between them.
        EXPECT_NE(g_log.find("Destination: " + destination + "\r\nCommon Root: " + source + "\r\n"),
            std::string::npos)
            << g_log;
        EXPECT_NE(g_log.find("Folder: " + source + "/rock"), std::string::npos) << g_log;
        EXPECT_NE(g_log.find("two.mp3: ok\r\n"), std::string::npos) << g_log;
        EXPECT_NE(g_log.find("Files copied: 2\r\n"), std::string::npos) << g_log;
        EXPECT_NE(g_log.find("Operation completed: "), std::string::npos) << g_log;

        // The choices were stored: the next run starts at the same destination; Never leaves the copies.
        g_log.clear();
        g_messages.clear();
        // No focus wait here, because this script sends no keys or clicks and works through the
        // controls and a posted command.
        Script<CopyFilesDialog>::run = [&](CopyFilesDialog& dialog) {
            EXPECT_EQ(dialog.destination->path_get_wide(), wide_of(destination));
            dialog.replacement_mode->entry_select_by_id(COPY_REPLACE_NEVER);
            dialog.command_post(COMMAND_DIALOG_OK, 0);
        };
        // The destination argument is empty, so the one in the dialog can come only from the
        // stored choices. Both files exist there already and may not be replaced, which gives 0
        // copied files, a result distinct from -1.
        EXPECT_EQ(files_copy(&main_window, files, String(), nullptr, String(), String(), String()), 0);
        EXPECT_NE(g_log.find("one.mp3: already exists\r\n"), std::string::npos) << g_log;

        // An empty list ends at once; problems with an empty list offer OK alone.
        std::vector<String> none;
        g_messages.clear();
        EXPECT_EQ(files_copy(&main_window, none, String(), nullptr, String(), String(), String()), -1);
        EXPECT_EQ(g_messages, std::vector<std::string> { "No files have been specified." });
        g_messages.clear();
        // The list is empty and the file specification is faulty. The message about the
        // specification takes the place of the one about missing files; the two do not follow each
        // other.
        EXPECT_EQ(
            files_copy(&main_window, none, String(u"bad*spec"), nullptr, String(), String(), String()), -1);
        ASSERT_EQ(g_messages.size(), 1u) << "no second message";
        EXPECT_EQ(g_messages[0].rfind("The following problems occurred in the file specification.", 0), 0u);
    }

    // Follows three choices from the window into the file: which columns, which rows and which
    // encoding. The expected file is built byte by byte, so a wrong separator, quote or byte order
    // fails the test.
    TEST_F(X11SearchWindowsTest, CsvExportWindowWritesTheTickedColumnsOfTheSelectedRowsInTheChosenEncoding)
    {
        const std::string path = config.path() + "/chosen.csv";
        String path_wide;
        string_multibyte_to_wide(String(path.c_str()), path_wide, CODE_PAGE_UTF8);
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        TableControl* table = builder.table_add(ROW_NEW);
        for (const char* name : { "Title", "Artist", "Rating" })
            table->column_text_add(String(name), table_column_flag::WIDE, 0, 1.0);
        table->column_text_add(
            String("Secret"), table_column_flag::WIDE | table_column_flag::PASSWORD, 0, 1.0);
        table->selection_mode_rows_set();
        // A value that differs from the one chosen later, so the test can see both that the window
        // starts from it and that the new choice replaces it.
        table->text_encoding_set(1);
        // The last title holds a letter outside ASCII and a comma, so that one cell tests both the
        // encoding and the quoting.
        const char16_t* const rows[][4] = {
            { u"Sinnerman", u"Nina", u"5", u"pw1" },
            { u"Dock", u"Otis", u"4", u"pw2" },
            { u"Caf\u00e9, night", u"Edith", u"3", u"pw3" },
        };
        table->rows_append(3);
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 4; ++c)
                table->cell_text_set_wide(r, c, String(rows[r][c]));
        // Rows 0 and 2 are selected with an unselected one between them, so the export has to go
        // by the selection and not by a range.
        table->row_selected_set(0, true);
        table->row_selected_set(2, true);
        builder.buttons_standard_add(0);

        int32_t shown = 0;
        choice_window_start_hook_set(Script<DialogWindow>::shown);
        Script<DialogWindow>::run = [&](DialogWindow& dialog_window) {
            auto* window = dynamic_cast<CsvExportWindow*>(&dialog_window);
            ASSERT_NE(window, nullptr);
            ++shown;
            os::WindowHandle const handle = window->handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            ListboxControl& list = window->list_get();
            ASSERT_EQ(list.count_get(), 3) << "the password column is not offered";
            // All offered columns start ticked, so the file leaves out just what the user unticks.
            for (int32_t i = 0; i < 3; ++i)
                EXPECT_TRUE(list.entry_get(i)->selected()) << i;
            EXPECT_EQ(narrow(window->checkbox_get().text_get()), "Export column names on first line");
            EXPECT_TRUE(window->checkbox_get().checked_get());
            ASSERT_TRUE(window->selected_rows_offered());
            EXPECT_FALSE(window->selected_rows_get().checked_get());
            ASSERT_TRUE(window->encoding_offered());
            EXPECT_EQ(window->encoding_get().list_get().current_id_get(), 1)
                << "starts at the remembered encoding";
            // A click on Artist (the second entry) unticks it; Space on Rating unticks and ticks it again.
            const Rect artist = list.entry_rect_get(1);
            // The entry's rectangle is relative to the window, so its centre is turned into screen
            // coordinates before the click. The helper click works on whole controls and cannot
            // aim at one entry.
            ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
                handle, os::Point { (artist.left + artist.right) / 2, (artist.top + artist.bottom) / 2 })));
            ASSERT_TRUE(await(
                handle, [&] { return list.has_focus() && !list.entry_get(1)->selected(); }, 20000));
            EXPECT_TRUE(list.entry_get(0)->selected());
            // The click left the list at Artist, index 1, so one step down reaches Rating at index
            // 2.
            ASSERT_TRUE(x11_dialog::type(handle, "Down"));
            ASSERT_TRUE(await(
                handle, [&] { return list.current_index_get() == 2; }, 20000));
            // Space is pressed twice with a wait after each press. Without the wait between them,
            // a list that ignored both presses would pass.
            ASSERT_TRUE(x11_dialog::type(handle, "Space"));
            ASSERT_TRUE(await(
                handle, [&] { return !list.entry_get(2)->selected(); }, 20000));
            ASSERT_TRUE(x11_dialog::type(handle, "Space"));
            ASSERT_TRUE(await(
                handle, [&] { return list.entry_get(2)->selected(); }, 20000));
            // The rows' choice and the encoding by clicks and keys.
            ASSERT_TRUE(click(*window, window->selected_rows_get()));
            ASSERT_TRUE(await(
                handle, [&] { return window->selected_rows_get().checked_get(); }, 20000));
            ComboboxControl& encoding = window->encoding_get();
            // The click opens the drop-down, End moves to its last entry and Enter takes it. The
            // wait for the focus keeps the keys from going to the control that had it before.
            ASSERT_TRUE(click(*window, encoding));
            ASSERT_TRUE(await(
                handle, [&] { return encoding.has_focus(); }, 20000));
            ASSERT_TRUE(x11_dialog::type(handle, "End"));
            ASSERT_TRUE(x11_dialog::type(handle, "Enter"));
            ASSERT_TRUE(await(
                handle, [&] { return encoding.list_get().current_id_get() == 3; }, 20000));
            // Closing the drop-down hands the focus back, which may take a moment. The clicks that
            // follow are meant for the window itself.
            EXPECT_TRUE(await(
                handle, [&] { return window->has_focus() || x11_dialog::server_focus_in(handle); }, 20000));
            // The rows: prompt, list, the two check boxes side by side, then the encoding row.
            const Rect header = window->checkbox_get().bounds_get();
            const Rect selected = window->selected_rows_get().bounds_get();
            EXPECT_EQ(header.top, selected.top) << "one row";
            EXPECT_LT(header.right, selected.left);
            EXPECT_GT(encoding.bounds_get().top, selected.bottom);
            EXPECT_GT(window->encoding_help_get().bounds_get().left, encoding.bounds_get().right);
            // For the picture: the closed drop-down's place is painted again and the unticked entry shows.
            const os::Rect below = x11_dialog::screen_rect_of(handle,
                Rect(encoding.bounds_get().left, encoding.bounds_get().bottom + 2,
                    encoding.bounds_get().right, encoding.bounds_get().bottom + 8));
            // Reads the square at the left end of an entry, as wide as the entry is high, which is
            // where its tick is drawn.
            const auto box_of = [&](int32_t entry) {
                const Rect r = list.entry_rect_get(entry);
                return x11_dialog::screen_read(
                    x11_dialog::screen_rect_of(handle, Rect(r.left, r.top, r.left + r.height(), r.bottom)))
                    .pixels;
            };
            // Artist is unticked and Title is ticked, so their squares must differ on the screen.
            // The strip just under the encoding box must also be painted again, where the open
            // drop-down had covered it.
            EXPECT_TRUE(await(
                handle,
                [&] { return x11_dialog::screen_read(below).dominant(below) != 0 && box_of(1) != box_of(0); },
                20000))
                << "the screen shows the choices";
            EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "csv_export_window"));
            ASSERT_TRUE(click(*window, window->ok_get()));
        };
        bool exported = false;
        dialog.script = [&] {
            os::WindowHandle const handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            // Returns after the export window has closed and the file has been written. The result
            // is kept for the checks that follow the dialog.
            exported = table_csv_export_path(*table, path_wide, 0x20);
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Songs")), DIALOG_RESULT_CANCEL);
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(exported);
        EXPECT_EQ(table->text_encoding_get(), 3) << "the chosen encoding is remembered";
        std::string expected = "\xFE\xFF";
        for (char16_t c : std::u16string(u"Title,Rating\r\nSinnerman,5\r\n\"Caf\u00e9, night\",3\r\n")) {
            expected += char(c >> 8);
            expected += char(c & 0xFF);
        }
        EXPECT_EQ(file_bytes(path), expected);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0].rfind("The file was created successfully.", 0), 0u) << g_messages[0];
    }

    // Handed to the modal start hook through its data pointer. It is a local of the test, so it
    // needs no static slot as Script does, but the hook must be removed before it goes out of
    // scope.
    struct CharsetScript {
        std::function<void(CsvCharsetWindow&)> run;
    };

    // The hook sees other modal windows as well, such as the outer dialog and the mapping window.
    // The cast lets those pass untouched and runs the script for the character set window alone.
    void on_modal_start(WindowBase& window, void* data)
    {
        auto* charset = dynamic_cast<CsvCharsetWindow*>(&window);
        auto* script = static_cast<CharsetScript*>(data);
        if (charset && script->run)
            script->run(*charset);
    }

    // The same file is imported twice in one dialog. The first question is cancelled with Escape,
    // which must end that import before the mapping window; the second is answered with code page
    // 1251.
    TEST_F(X11SearchWindowsTest, CsvImportAsksTheCharacterSetOfAFileWithoutMark)
    {
        const std::string path = config.path() + "/cyrillic.csv";
        std::ofstream(path, std::ios::binary) << "Name\r\n\xC6uk\r\n"; // Windows-1251
        String path_wide;
        string_multibyte_to_wide(String(path.c_str()), path_wide, CODE_PAGE_UTF8);
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        TableControl* table = builder.table_add(ROW_NEW);
        table->column_text_add(String("Name"), table_column_flag::WIDE, 0, 1.0);
        builder.buttons_standard_add(0);

        int32_t asked = 0;
        CharsetScript charset;
        charset.run = [&](CsvCharsetWindow& window) {
            ++asked;
            os::WindowHandle const handle = window.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            EXPECT_EQ(narrow(window.default_get()->text_get())
                          .rfind("The file is in the default character set:  ", 0),
                0u);
            EXPECT_TRUE(window.default_get()->checked_get());
            EXPECT_FALSE(window.alternate_get()->checked_get());
            // The first opening stops here, after it has checked that the default choice is the
            // one ticked at the start.
            if (asked == 1) {
                ASSERT_TRUE(x11_dialog::type(handle, "Escape"));
                return;
            }
            const os::Rect radio = x11_dialog::screen_rect_of(handle, window.alternate_get()->bounds_get());
            const os::Rect pages = x11_dialog::screen_rect_of(handle, window.pages_get()->bounds_get());
            // Pixels of the radio button and of the code page list are kept before the click, so
            // that the later wait can tell when both have been drawn anew.
            const std::vector<uint32_t> radio_before = x11_dialog::screen_read(radio).pixels;
            const std::vector<uint32_t> pages_before = x11_dialog::screen_read(pages).pixels;
            ASSERT_TRUE(click(window, *window.alternate_get()));
            ASSERT_TRUE(await(
                handle, [&] { return window.alternate_get()->checked_get(); }, 20000));
            EXPECT_FALSE(window.default_get()->checked_get());
            // Possible only after the alternate choice is ticked and waited for. The number is the
            // entry's id and comes back unchanged from code_page_chosen.
            ASSERT_TRUE(window.pages_get()->entry_select_by_id(1251));
            EXPECT_EQ(window.code_page_chosen(), 1251);
            EXPECT_TRUE(await(
                handle,
                [&] {
                    return x11_dialog::screen_read(radio).pixels != radio_before
                        && x11_dialog::screen_read(pages).pixels != pages_before;
                },
                20000))
                << "the screen shows the choice";
            EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "csv_import_charset"));
            ButtonControl* ok = ok_button_of(window);
            ASSERT_NE(ok, nullptr);
            ASSERT_TRUE(click(window, *ok));
        };
        int32_t mapped = 0;
        Script<CsvImportWindow>::run = [&](CsvImportWindow& window) {
            ++mapped;
            os::WindowHandle const handle = window.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            // The file's one column carries the same name as the table's, so it starts mapped to
            // index 0 and Import can be clicked at once.
            EXPECT_EQ(window.mapping_get(), (std::vector<int32_t> { 0 }));
            ASSERT_TRUE(click(window, *window.import_button_get()));
        };
        csv_import_shown_hook_set(Script<CsvImportWindow>::shown);
        WindowBase::modal_start_hook_set(on_modal_start, &charset);
        int32_t cancelled = -9;
        int32_t added = -9;
        dialog.script = [&] {
            os::WindowHandle const handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
            // Both calls run inside the same dialog, one after the other, so the second also shows
            // that a cancelled import leaves nothing behind that hinders a new one.
            cancelled = table_import_path(*table, path_wide);
            added = table_import_path(*table, path_wide);
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Songs")), DIALOG_RESULT_CANCEL);
        // Removed here already, since the hook's data points to a local of this test.
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(cancelled, -1) << "cancelling the question ends the import";
        // One mapping window for two imports: the cancelled one did not get that far.
        EXPECT_EQ(mapped, 1);
        EXPECT_EQ(added, 1);
        ASSERT_EQ(table->row_count_get(), 1);
        EXPECT_EQ(table->cell_text_get_wide(0, 0), String(u"\u0416uk"));
    }

    // Needs no fixture, because mapping_check is a static function and opens no window. It returns
    // the text of the refusal, or nullptr when the mapping can be used.
    TEST(CsvImportMappingTest, EveryRefusal)
    {
        EXPECT_STREQ(
            CsvImportWindow::mapping_check({ -1, -1 }), "You must choose at least one column to import.");
        EXPECT_STREQ(CsvImportWindow::mapping_check({}), "You must choose at least one column to import.");
        // The two entries with 1 are found although another stands between them. Repeated -1 does
        // not count as a duplicate, since it means that the column is not imported.
        EXPECT_STREQ(CsvImportWindow::mapping_check({ 1, -1, 1 }),
            "Two Import Columns cannot map to the same Table Column.");
        // A column left out is accepted as long as another one is mapped, and the table indexes
        // need not be in order.
        EXPECT_EQ(CsvImportWindow::mapping_check({ 2, -1, 0 }), nullptr);
    }

} // namespace

} // namespace x11_search_windows_test
