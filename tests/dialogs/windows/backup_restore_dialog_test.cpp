// The Restore Backup dialog on a real backups folder: the rows (newest first, filtered by extension,
// foreign names skipped, the folder pruned to 1,000 files), restoring over the original (which is
// backed up first) or into another file picked with Browse, a failed restore that puts everything
// back, the messages for no selection and a vanished backup, deleting, the hotkeys, the layout kept
// in the global INI file, and the request of the persistence layer.
//
// The dialog is driven from inside its modal loop: its shown hook runs the test's steps, which call
// its commands; the message windows it opens are answered by the message-window hook.

#include "framework/controls/table/table.h"
#include "framework/dialogs/windows/backup_restore_dialog.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/file_backup.h"
#include "framework/persistence/framework_folders.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/shell.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "tests/controls/controls_fixture.h"
#include "tests/platform/platform_test_folder.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace backup_restore_dialog_test {

namespace {

    // What one message window showed, copied while it was open so that a test can check it after
    // the run.
    struct Shown {
        std::string caption;
        std::string text;
    };

    // In order of appearance. The tests compare its size as well, so an unexpected message makes
    // them fail.
    std::vector<Shown> g_shown;
    // How the next message windows are answered (answer index; -1 cancels); none left: the first answer.
    std::vector<int32_t> g_answers;
    // Runs on the restore question before it is answered.
    std::function<void(RestoreTargetWindow&)> g_on_question;
    // Run by dialog_shown each time a dialog opens. The tests' lambdas hold references to their
    // local variables, so TearDown clears this before it could outlive them in use.
    std::function<void(BackupRestoreDialog&)> g_steps;
    int32_t g_dialogs_shown = 0;
    // Whether the dialog is cancelled after the steps (a step that leaves work queued turns it off).
    bool g_cancel_after_steps = true;

    // Keeps the low byte of each UTF-16 unit, which is enough for the ASCII texts compared here. A
    // unit above 0xFF would change: 0x0141 becomes 0x41, the letter A.
    std::string narrow_text(const String& wide)
    {
        std::string out;
        for (int32_t i = 0; i < wide.length_wide(); ++i)
            out.push_back(char(wide.data_wide()[i]));
        return out;
    }

    // Notes each message window and answers it at once, since a modal window left unanswered would
    // hold up the test.
    void message_shown(MessageWindow& window)
    {
        // The title decides for both strings: if the wide one is filled, the message is read as
        // wide too, otherwise both are read narrow.
        const bool wide = !window.title_wide_get().is_empty();
        g_shown.push_back({ wide ? narrow_text(window.title_wide_get())
                                 : std::string(window.title_get().data()),
            wide ? narrow_text(window.message_pane().text_get()) : window.message_pane().text_get().data() });
        // Comes before the answer is sent, so a test can read or change the target while the
        // question is still open.
        if (auto* question = dynamic_cast<RestoreTargetWindow*>(&window); question && g_on_question)
            g_on_question(*question);
        // Answers are taken from the front of the list. With { -1 } the first message is cancelled
        // and the next one gets answer 0, the first button.
        int32_t answer = 0;
        if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.erase(g_answers.begin());
        }
        // A negative answer must not be added to the first command id, as the sum would lie below
        // the range of the answers.
        if (answer < 0)
            window.answer_close(MESSAGE_ANSWER_CANCELLED);
        else
            window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + answer, 0);
    }

    // Called from inside the dialog's run. It performs the test's steps and then queues a Cancel,
    // so that a dialog which the steps left open still ends.
    void dialog_shown(BackupRestoreDialog& dialog)
    {
        ++g_dialogs_shown;
        if (g_steps)
            g_steps(dialog);
        // The steps may have closed the dialog, so its validity is checked before any of its
        // methods is called. A restore queued by the steps stands ahead of this Cancel and is
        // handled first.
        if (g_cancel_after_steps && WindowBase::is_valid(&dialog) && dialog.has_handle()
            && !dialog.is_closing())
            dialog.command_post(COMMAND_CANCEL, 0);
    }

    // The path that chooser_fake hands out; it is read when the chooser is called, so it must be
    // set before Browse is fired.
    std::string g_chosen_file;
    bool chooser_fake(const std::vector<std::string>&, std::string& output, int32_t& exit_code)
    {
        // Replies as a chooser program does that prints the chosen path on a line and ends with
        // exit code 0.
        output = g_chosen_file + "\n";
        exit_code = 0;
        return true;
    }

    // Fails the first move onto the target (the restored copy taking its name); the move back succeeds.
    String g_failing_target;
    // Returning true makes the file step fail. Only the commit of a move onto the exact target
    // path is hit; other steps and paths go through.
    bool fail_first_move_onto(FileStep step, const String& path_wide)
    {
        if (step != FileStep::MoveCommit || g_failing_target.is_empty()
            || !path_wide.equals(g_failing_target))
            return false;
        // Here empty() clears the string. That disarms the hook, because the next call finds no
        // target and returns false.
        g_failing_target.empty();
        return true;
    }

    // The argument lists that runner_fake received. It starts no program and reports success.
    std::vector<std::vector<std::string>> g_runs;
    bool runner_fake(const std::vector<std::string>& arguments, const std::string&)
    {
        g_runs.push_back(arguments);
        return true;
    }

    // Gives each test a home and a backups folder of its own, and installs the hooks through which
    // the dialog and its messages are driven.
    class BackupRestoreDialogTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            // The variables that lead to the user's own folders are taken away before any setup
            // that may look them up. An optional keeps "not set" apart from "set to nothing", so
            // that TearDown can restore either state.
            for (const char* name :
                { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_DIRS" }) {
                const char* value = getenv(name);
                // The value is copied into a string, since the pointer from getenv may not survive
                // the changes to the environment that follow.
                saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
                unsetenv(name);
            }
            std::filesystem::create_directories(folder.at("home"));
            setenv("HOME", folder.at("home").c_str(), 1);
            // Must come after HOME points into the test folder, so that the settings loaded below
            // belong to the test and not to the user.
            WindowLayerTest::SetUp();
            settings_startup();
            global_ini_check();
            // The globals last as long as the process, so each test has to start by resetting what
            // an earlier one left in them.
            g_shown.clear();
            g_answers.clear();
            g_on_question = nullptr;
            g_steps = nullptr;
            g_dialogs_shown = 0;
            g_cancel_after_steps = true;
            message_window_shown_hook_set(message_shown);
            backup_restore_dialog_shown_hook_set(dialog_shown);
        }
        void TearDown() override
        {
            // The hooks go first, so that nothing calls into a finished test while the base class
            // takes its windows down. The environment is restored last.
            backup_restore_dialog_shown_hook_set(nullptr);
            message_window_shown_hook_set(nullptr);
            g_on_question = nullptr;
            g_steps = nullptr;
            WindowLayerTest::TearDown();
            for (auto& [name, value] : saved) {
                if (value)
                    setenv(name, value->c_str(), 1);
                else
                    unsetenv(name);
            }
        }

        // Builds the file name of a backup: the key made from the original's path, then ".bk" and
        // the level, so level 1 ends in ".bk1". The path is widened character by character, which
        // suits ASCII paths.
        String key_name(const std::string& original, int level) const
        {
            String key;
            // EXPECT and not ASSERT, because GoogleTest's fatal assertions can only be used in
            // functions that return void.
            EXPECT_TRUE(
                backup_key_make(String(std::u16string(original.begin(), original.end()).c_str()), key));
            return String((std::string(key.data()) + ".bk" + std::to_string(level)).c_str());
        }
        // A backup of a file (which need not exist) written straight into the folder, hours_old old.
        std::string backup_write(
            const std::string& original, int level, const std::string& content, int hours_old)
        {
            const std::string name = std::string("backups/") + key_name(original, level).data();
            folder.write(name, content);
            // Set after the write, which itself stamps the file with the present time. The tests
            // steer the order of the rows through this age.
            std::filesystem::last_write_time(folder.at(name),
                std::filesystem::file_time_type::clock::now() - std::chrono::hours(hours_old));
            // The name is relative to the test folder, ready for folder.at and folder.exists.
            return name;
        }
        // Blocks until the dialog has closed, so steps and answers must be set before the call.
        // True means that a backup was restored, and restored then holds the path of the file
        // written.
        bool run(String& restored, const char16_t* filter = u"")
        {
            return backup_restore_dialog_run(nullptr, backups, String(filter), restored);
        }
        // The rows in display order: "Filename|Path|Size|tag".
        static std::vector<std::string> rows(BackupRestoreDialog& dialog)
        {
            TableControl& table = *dialog.table_get();
            std::vector<std::string> out;
            for (int32_t p = 0; p < table.row_count_get(); ++p) {
                // p is the place on the screen and r the table's own row number; the cells and
                // tags are addressed by r, so sorting changes only this mapping.
                const int32_t r = table.row_at(p);
                out.push_back(narrow_text(table.cell_text_get_wide(r, BACKUP_COLUMN_FILENAME)) + "|"
                    + narrow_text(table.cell_text_get_wide(r, BACKUP_COLUMN_PATH)) + "|"
                    + table.cell_text_get(r, BACKUP_COLUMN_SIZE).data() + "|"
                    + narrow_text(table.row_tag_get(r)));
            }
            return out;
        }
        // Selects the first row with this file name. It returns void because ASSERT_TRUE and FAIL
        // need that; after a failure the calling steps still go on.
        static void select_row(BackupRestoreDialog& dialog, const std::string& file_name)
        {
            TableControl& table = *dialog.table_get();
            for (int32_t r = 0; r < table.row_count_get(); ++r)
                if (narrow_text(table.cell_text_get_wide(r, BACKUP_COLUMN_FILENAME)) == file_name) {
                    ASSERT_TRUE(table.selected_row_set(r));
                    return;
                }
            FAIL() << "no row for " << file_name;
        }

        // Declared before backups, whose initialiser uses it: members are initialised in the order
        // of their declaration.
        TestFolder folder;
        String backups = folder.wide("backups");
        std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    };

    // Three ways to have nothing to offer: no folder, a folder with foreign names only, and a
    // backup that the filter leaves out. Each gives one message.
    TEST_F(BackupRestoreDialogTest, NoBackupsGivesTheMessageAndNoDialog)
    {
        String restored;
        EXPECT_FALSE(run(restored)); // the folder does not even exist
        std::filesystem::create_directories(folder.at("backups"));
        folder.write("backups/notes.txt", "not a backup");
        folder.write("backups/XYZ.bk0", "no key");
        EXPECT_FALSE(run(restored));
        backup_write("/music/a.dat", 0, "x", 1);
        EXPECT_FALSE(run(restored, u"prj")); // filtered away
        ASSERT_EQ(g_shown.size(), 3u);
        for (const Shown& shown : g_shown) {
            EXPECT_EQ(shown.caption, "Restore Backup");
            EXPECT_EQ(shown.text, "No backups were found.");
        }
        EXPECT_EQ(g_dialogs_shown, 0);
        EXPECT_TRUE(restored.is_empty());
    }

    // The files are 30, 2, 10 and 1 hours old and are written in that order, so the expected rows
    // cannot come from the order of creation.
    TEST_F(BackupRestoreDialogTest, RowsAreNewestFirstFilteredAndForeignNamesSkipped)
    {
        const std::string older = backup_write("/music/lists/evening.prj", 1, std::string(2048, 'e'), 30);
        const std::string newest = backup_write("/music/lists/evening.prj", 0, "newer", 2);
        // The upper-case extension has to pass the lower-case filter "prj", so the comparison
        // ignores case.
        const std::string middle = backup_write("/home/Morning.PRJ", 0, "morning", 10);
        backup_write("/home/notes.txt", 0, "text", 1);
        // Each of the two bad names breaks one rule only: the first has three digits, the second
        // has an even count but a G among them.
        folder.write("backups/ABC.bk0", "odd number of digits");
        folder.write("backups/2G61.bk0", "not hexadecimal");
        // The row's tag is the backup's bare file name, so the folder prefix is cut off for the
        // comparison.
        const auto tag = [&](const std::string& name) { return name.substr(std::string("backups/").size()); };

        std::vector<std::string> seen;
        g_steps = [&](BackupRestoreDialog& dialog) { seen = rows(dialog); };
        String restored;
        EXPECT_FALSE(run(restored, u"prj"));
        // Also pins the size format: 5 bytes are written out as "5 bytes", 2048 bytes as "2.00
        // KB".
        EXPECT_EQ(seen,
            (std::vector<std::string> {
                "evening.prj|/music/lists|5 bytes|" + tag(newest),
                "Morning.PRJ|/home|7 bytes|" + tag(middle),
                "evening.prj|/music/lists|2.00 KB|" + tag(older),
            }));

        // Without a filter the text file joins the three others, and being one hour old it comes
        // first.
        EXPECT_FALSE(run(restored));
        EXPECT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen.front().substr(0, 10), "notes.txt|");
        EXPECT_EQ(g_dialogs_shown, 2);
        EXPECT_TRUE(g_shown.empty());
    }

    // The file is backed up as "old state" and then changed, so its content tells which of the two
    // states ended up where.
    TEST_F(BackupRestoreDialogTest, RestoringOverTheOriginalBacksItUpFirst)
    {
        folder.write("docs/song list.prj", "old state");
        ASSERT_TRUE(file_backup_make(folder.wide("docs/song list.prj"), backups));
        folder.write("docs/song list.prj", "current state");

        std::string target_shown;
        g_on_question
            = [&](RestoreTargetWindow& question) { target_shown = narrow_text(question.target_get()); };
        // The restore is posted, not called: it runs in the dialog's loop once these steps have
        // returned. The question it asks gets the default first answer.
        g_steps = [&](BackupRestoreDialog& dialog) {
            EXPECT_EQ(dialog.hotkey_find(KEY_ENTER, 0), COMMAND_BACKUP_RESTORE);
            EXPECT_EQ(dialog.hotkey_find(KEY_DELETE, 0), COMMAND_BACKUP_DELETE);
            select_row(dialog, "song list.prj");
            dialog.command_post(COMMAND_BACKUP_RESTORE, 0);
        };
        String restored;
        ASSERT_TRUE(run(restored));
        EXPECT_EQ(narrow_text(restored), folder.at("docs/song list.prj"));
        EXPECT_EQ(folder.read("docs/song list.prj"), "old state");
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_EQ(g_shown[0].caption, "Restore");
        // A find result of 0 means that the text begins this way. The date that follows varies and
        // is left out of the comparison.
        EXPECT_EQ(g_shown[0].text.find(
                      "Are you sure the file specified below should be deleted and replaced by the "
                      "backup dated "),
            0u);
        EXPECT_NE(g_shown[0].text.find(" ?  Click 'Browse' to extract the backup to a different file."),
            std::string::npos);
        EXPECT_EQ(target_shown, folder.at("docs/song list.prj"));

        // The replaced state is now the newest backup, the restored one below it: the restore can be undone.
        const std::string key = key_name(folder.at("docs/song list.prj"), 0).data();
        EXPECT_EQ(folder.read("backups/" + key), "current state");
        // The name ends in the level digit, so replacing the last character turns ".bk0" into
        // ".bk1".
        EXPECT_EQ(folder.read("backups/" + key.substr(0, key.size() - 1) + "1"), "old state");
        EXPECT_EQ(folder.count_entries("docs"), 1u); // no temporary file left
    }

    // Both keys are queued at once: Delete removes the selected row, and Enter must then act on
    // the one that remains.
    TEST_F(BackupRestoreDialogTest, TheDeleteAndEnterKeysDeleteAndRestore)
    {
        folder.write("docs/kept.prj", "kept backup");
        ASSERT_TRUE(file_backup_make(folder.wide("docs/kept.prj"), backups));
        folder.write("docs/kept.prj", "kept now");
        const std::string doomed = backup_write("/music/doomed.prj", 0, "x", 0);
        // With the automatic Cancel off, only the restore can end the run, so a result of true
        // shows that the Enter key got through.
        g_cancel_after_steps = false;
        g_steps = [&](BackupRestoreDialog& dialog) {
            select_row(dialog, "doomed.prj");
            os::message_post(dialog.handle_get(), os::WM_KEYDOWN, os::WParam(os::VK_DELETE), 0);
            os::message_post(dialog.handle_get(), os::WM_KEYDOWN, os::WParam(os::VK_RETURN), 0);
        };
        String restored;
        ASSERT_TRUE(run(restored));
        EXPECT_FALSE(folder.exists(doomed));
        EXPECT_EQ(narrow_text(restored), folder.at("docs/kept.prj"));
        EXPECT_EQ(folder.read("docs/kept.prj"), "kept backup");
    }

    // Two runs over the same backup: the first is cancelled at the question, the second sends the
    // backup to a file that does not exist yet.
    TEST_F(BackupRestoreDialogTest, BrowseExtractsIntoAnotherFileAndCancelRestoresNothing)
    {
        folder.write("docs/a.prj", "backed up");
        ASSERT_TRUE(file_backup_make(folder.wide("docs/a.prj"), backups));
        folder.write("docs/a.prj", "current");
        g_chosen_file = folder.at("docs/copy of a.prj");
        const ChooserRunner previous = chooser_runner_set(chooser_fake);

        // Cancelled at the question: nothing changes and the dialog stays open.
        g_answers = { -1 };
        bool still_open = false;
        g_steps = [&](BackupRestoreDialog& dialog) {
            select_row(dialog, "a.prj");
            // Called directly to get its result. The question opens and is answered inside this
            // call.
            EXPECT_FALSE(dialog.restore());
            // Read here because the dialog is closed by the time the run returns.
            still_open = dialog.has_handle() && !dialog.is_closing();
        };
        String restored;
        EXPECT_FALSE(run(restored));
        EXPECT_TRUE(still_open);
        EXPECT_EQ(folder.read("docs/a.prj"), "current");

        // Browse puts the chosen file into the target field; the backup goes there.
        g_on_question = [](RestoreTargetWindow& question) { question.browse_button().fire(0); };
        // The list of answers was used up by the first run, so the question is now accepted, after
        // the hook has already fired Browse.
        g_steps = [&](BackupRestoreDialog& dialog) {
            select_row(dialog, "a.prj");
            dialog.command_post(COMMAND_BACKUP_RESTORE, 0);
        };
        ASSERT_TRUE(run(restored));
        chooser_runner_set(previous);
        EXPECT_EQ(narrow_text(restored), g_chosen_file);
        EXPECT_EQ(folder.read("docs/copy of a.prj"), "backed up");
        EXPECT_EQ(folder.read("docs/a.prj"), "current");
        EXPECT_EQ(folder.count_entries("backups"), 1u); // the new file had nothing to back up
    }

    // The restored copy is refused at the moment it would take the target's name. The target must
    // then hold "new" again, and no temporary file may stay beside it.
    TEST_F(BackupRestoreDialogTest, AFailedRestorePutsTheTargetBackAndKeepsTheBackup)
    {
        folder.write("docs/p.prj", "old");
        ASSERT_TRUE(file_backup_make(folder.wide("docs/p.prj"), backups));
        folder.write("docs/p.prj", "new");
        // The hook is armed before the run and removed straight after it, ahead of the checks, so
        // that an early return from a failed one cannot leave it installed.
        file_failure_hook_set(fail_first_move_onto);
        g_failing_target = folder.wide("docs/p.prj");
        bool result = true;
        g_steps = [&](BackupRestoreDialog& dialog) {
            select_row(dialog, "p.prj");
            result = dialog.restore();
        };
        String restored;
        EXPECT_FALSE(run(restored));
        file_failure_hook_set(nullptr);
        EXPECT_FALSE(result);
        // The restore question comes first, the report of the failure second.
        ASSERT_EQ(g_shown.size(), 2u);
        EXPECT_EQ(g_shown[1].caption, "Failed");
        EXPECT_EQ(g_shown[1].text.find("Failed to restore backup.\r\n\r\n"), 0u);
        // A reason has to follow the fixed beginning; its wording is left open.
        EXPECT_GT(g_shown[1].text.size(), std::string("Failed to restore backup.\r\n\r\n").size());
        EXPECT_EQ(folder.read("docs/p.prj"), "new");
        EXPECT_EQ(folder.count_entries("docs"), 1u);
        const std::string key = key_name(folder.at("docs/p.prj"), 0).data();
        // The current state was backed up before the move failed, which pushed the old backup from
        // level 0 to level 1.
        EXPECT_EQ(folder.read("backups/" + key.substr(0, key.size() - 1) + "1"), "old"); // still there
    }

    // Restore and Delete are tried without a selection first, then Restore on a backup whose file
    // has disappeared since the dialog listed it.
    TEST_F(BackupRestoreDialogTest, MissingSelectionAndVanishedBackupsAreTold)
    {
        const std::string gone = backup_write("/music/gone.prj", 0, "x", 1);
        backup_write("/music/kept.prj", 0, "y", 2);
        std::vector<std::string> before_delete, after_delete;
        g_steps = [&](BackupRestoreDialog& dialog) {
            // The table takes the focus with its first row; without a focus row nothing is selected.
            EXPECT_GE(dialog.table_get()->selected_row_get(), 0);
            // Leaving the focus drops the selection, the only state in which the request to select
            // a backup appears.
            dialog.table_get()->focus_leave();
            ASSERT_EQ(dialog.table_get()->selected_row_get(), -1);
            EXPECT_FALSE(dialog.restore());
            dialog.backup_delete();
            select_row(dialog, "gone.prj");
            std::filesystem::remove(folder.at(gone));
            EXPECT_FALSE(dialog.restore());
            // A failed restore keeps the row of the vanished file; only deleting takes such a row
            // away.
            EXPECT_EQ(dialog.table_get()->row_count_get(), 2);
        };
        String restored;
        EXPECT_FALSE(run(restored));
        ASSERT_EQ(g_shown.size(), 3u);
        EXPECT_EQ(g_shown[0].caption, "Restore");
        EXPECT_EQ(g_shown[0].text, "Please select a backup first.");
        EXPECT_EQ(g_shown[1].caption, "Delete Backup");
        EXPECT_EQ(g_shown[1].text, "Please select a backup first.");
        EXPECT_EQ(g_shown[2].caption, "Restore");
        EXPECT_EQ(g_shown[2].text, "The backup file no longer exists.");
    }

    // The first backup is deleted as a file with its row. The second file is already gone, so only
    // its row is left to remove. Neither case opens a message.
    TEST_F(BackupRestoreDialogTest, DeleteRemovesTheFileAndTheRowOrJustTheRow)
    {
        const std::string first = backup_write("/music/first.prj", 0, "1", 1);
        const std::string second = backup_write("/music/second.prj", 0, "2", 2);
        const std::string third = backup_write("/music/third.prj", 0, "3", 3);
        std::vector<std::string> left;
        g_steps = [&](BackupRestoreDialog& dialog) {
            select_row(dialog, "first.prj");
            // Called directly, so that the result can be checked on the next lines, while the
            // dialog is still open.
            dialog.command(COMMAND_BACKUP_DELETE, 0);
            EXPECT_FALSE(folder.exists(first));
            EXPECT_EQ(dialog.table_get()->row_count_get(), 2);
            select_row(dialog, "second.prj");
            std::filesystem::remove(folder.at(second));
            dialog.backup_delete();
            left = rows(dialog);
        };
        String restored;
        EXPECT_FALSE(run(restored));
        EXPECT_TRUE(g_shown.empty());
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].substr(0, 10), "third.prj|");
        EXPECT_TRUE(folder.exists(third));
    }

    // The pruning goes by age and happens before the rows are read: five files must be gone and
    // the table must show exactly 1,000 rows.
    TEST_F(BackupRestoreDialogTest, AThousandAndFiveBackupsLoseTheFiveOldestOnOpening)
    {
        std::vector<std::string> names;
        // Ages fall by one hour per file, from 2,000 hours for number 0 to 996 for number 1004, so
        // no two are equal. Numbers 0 to 4 are the five oldest, and number 5 at 1,995 hours is the
        // oldest one kept.
        for (int i = 0; i < 1005; ++i)
            names.push_back(backup_write("/music/" + std::to_string(i) + ".prj", 0, "x", 2000 - i));
        int32_t row_count = 0;
        g_steps = [&](BackupRestoreDialog& dialog) { row_count = dialog.table_get()->row_count_get(); };
        String restored;
        EXPECT_FALSE(run(restored));
        EXPECT_EQ(row_count, 1000);
        EXPECT_EQ(folder.count_entries("backups"), 1000u);
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(folder.exists(names[size_t(i)])) << i;
        EXPECT_TRUE(folder.exists(names[5]));
    }

    // The first run changes the layout and ends with Cancel, which must still save it. The second
    // run must open with the same width and sorting.
    TEST_F(BackupRestoreDialogTest, TheTableLayoutIsKeptInTheBackupSection)
    {
        // The ages are chosen against the names: newest first would put b.prj on top, so a.prj in
        // the first row proves that the sorting by name came back.
        backup_write("/music/b.prj", 0, "bb", 1);
        backup_write("/music/a.prj", 0, "a", 2);
        g_steps = [&](BackupRestoreDialog& dialog) {
            TableControl& table = *dialog.table_get();
            table.column_width_set(BACKUP_COLUMN_PATH, 321);
            table.sort_set(BACKUP_COLUMN_FILENAME, true);
        };
        String restored;
        EXPECT_FALSE(run(restored));
        String width;
        ASSERT_TRUE(global_ini_read_string("Backup", "TableWidths", width));
        // The commas on both sides make this a whole entry of the list; a width such as 1321 would
        // not match.
        EXPECT_NE(std::string(width.data()).find(",321,"), std::string::npos) << width.data();

        int32_t path_width = 0, sort_column = -1;
        std::vector<std::string> seen;
        g_steps = [&](BackupRestoreDialog& dialog) {
            path_width = dialog.table_get()->column_width_get(BACKUP_COLUMN_PATH);
            sort_column = dialog.table_get()->sort_column_get();
            seen = rows(dialog);
        };
        EXPECT_FALSE(run(restored));
        EXPECT_EQ(path_width, 321);
        EXPECT_EQ(sort_column, BACKUP_COLUMN_FILENAME);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].substr(0, 6), "a.prj|");
    }

    // Follows the persistence layer's way to the dialog: without a hook the request fails, and
    // once the dialog is installed the same call opens it and restores.
    TEST_F(BackupRestoreDialogTest, ExploringAndTheRequestOfThePersistenceLayer)
    {
        folder.write("docs/x.prj", "first");
        ASSERT_TRUE(file_backup_make(folder.wide("docs/x.prj"), backups));
        folder.write("docs/x.prj", "second");

        // The table's menu offers the folder; the command opens it.
        Menu menu;
        backups_explore_menu_item_add(menu);
        ASSERT_EQ(menu.count(), 1);
        EXPECT_STREQ(menu.option_get(0)->text.data(), "Explore backups folder");
        EXPECT_EQ(menu.option_get(0)->command_id, COMMAND_BACKUPS_EXPLORE);
        // Replaced before the steps run, so that exploring only notes its arguments and opens no
        // file manager.
        const ShellRunner previous = shell_runner_set(runner_fake);
        g_runs.clear();
        g_steps = [&](BackupRestoreDialog& dialog) {
            // Called directly, so the folder is explored before the posted restore closes the
            // dialog.
            dialog.command(COMMAND_BACKUPS_EXPLORE, 0);
            select_row(dialog, "x.prj");
            dialog.command_post(COMMAND_BACKUP_RESTORE, 0);
        };
        // Without the dialog installed the request restores nothing.
        backup_restore_dialog_hook_set(nullptr);
        String restored;
        // The steps are already set but must not run, which the count of dialogs confirms.
        EXPECT_FALSE(
            backup_restore_dialog_request(nullptr, folder.narrow("backups"), String("prj"), restored));
        EXPECT_EQ(g_dialogs_shown, 0);

        backup_restore_dialog_install();
        // The folder is passed as a narrow string, and the request reaches the same dialog, so
        // dialog_shown runs the steps here too.
        ASSERT_TRUE(
            backup_restore_dialog_request(nullptr, folder.narrow("backups"), String("prj"), restored));
        backup_restore_dialog_hook_set(nullptr);
        shell_runner_set(previous);
        // Through this request the path comes back as a narrow string, unlike the wide one from a
        // direct run.
        EXPECT_STREQ(restored.data(), folder.at("docs/x.prj").c_str());
        EXPECT_EQ(folder.read("docs/x.prj"), "first");
        ASSERT_EQ(g_runs.size(), 1u);
        // The folder is the last argument given to the runner and ends in a slash.
        EXPECT_EQ(g_runs[0].back(), folder.at("backups") + "/");
    }

} // namespace

} // namespace backup_restore_dialog_test
