// The question of how dropped or pasted files go into an editbox: its choices, the mode they make, the
// stored default, Cancel, and an editbox that asks through it.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/dialogs/windows/editbox_files_dialog.h"
#include "framework/persistence/framework_folders.h"
#include "tests/dialogs/stock_tool_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace editbox_files_dialog_test {

namespace {

    // What the current test does with a dialog when it starts. The installed hook looks it up at
    // each start, so a test can assign a new action between two dialogs without setting the hook
    // again.
    std::function<void(EditboxFilesDialog&)> g_on_start;

    class EditboxFilesDialogTest : public StockToolTest {
    protected:
        void SetUp() override
        {
            StockToolTest::SetUp();
            editbox_files_dialog_start_hook_set([](EditboxFilesDialog& dialog) {
                if (g_on_start)
                    g_on_start(dialog);
            });
        }
        void TearDown() override
        {
            // The hook and the chooser outlive a test unless they are reset. g_on_start is emptied
            // too, because its lambdas hold references to local variables of the test that has
            // ended.
            editbox_files_dialog_start_hook_set(nullptr);
            editbox_files_insert_chooser_set(nullptr);
            g_on_start = nullptr;
            StockToolTest::TearDown();
        }
    };

    TEST_F(EditboxFilesDialogTest, EachChoiceMakesItsModeAndIsOfferedNextTime)
    {
        const struct {
            int32_t what;
            int32_t where;
            // The mode expected for the two choices. Modes do not rise with the what index: what 1
            // with where 0 and 1 gives 6 and 7, while what 2 with where 1 gives 4.
            int32_t mode;
        } rows[] = { { 0, 0, 0 }, { 0, 2, 2 }, { 1, 0, 6 }, { 1, 1, 7 }, { 2, 1, 4 }, { 3, 2, 12 } };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.mode);
            // The action runs while the chooser call below is in progress: it sets both choices
            // and then sends command 11021, which accepts them. Without a closing command the
            // dialog would stay open.
            g_on_start = [&](EditboxFilesDialog& dialog) {
                dialog.what_get(row.what).checked_set(true, 0);
                dialog.where_get(row.where).checked_set(true, 0);
                dialog.command(11021, 0);
            };
            EXPECT_EQ(editbox_files_insert_choose(nullptr, String("Drop Files"), String("m"), false, false),
                row.mode);
            // The default of -1 is none of the expected modes, so a missing entry cannot pass as a
            // stored one.
            EXPECT_EQ(global_ini_read_int("Editbox", "DropMode", -1), row.mode);
            // Opened again, the dialog starts from the stored mode.
            int32_t offered = -1;
            // Reads the mode the dialog offers before anything is changed, then leaves with
            // command 11022, which makes the chooser return -1.
            g_on_start = [&](EditboxFilesDialog& dialog) {
                offered = dialog.mode_get();
                dialog.command(11022, 0);
            };
            EXPECT_EQ(
                editbox_files_insert_choose(nullptr, String("Drop Files"), String("m"), false, false), -1);
            EXPECT_EQ(offered, row.mode);
            EXPECT_EQ(global_ini_read_int("Editbox", "DropMode", -1), row.mode) << "Cancel stores nothing";
        }
    }

    TEST_F(EditboxFilesDialogTest, TheWhereChoicesFollowTheEditbox)
    {
        std::string first_where;
        // Both flags start with the opposite of what the first call must give, so the test fails
        // if the action never runs.
        bool where_enabled = true;
        bool what_enabled = false;
        g_on_start = [&](EditboxFilesDialog& dialog) {
            first_where = dialog.where_get(0).text_get().data();
            // True if at least one of the three is enabled. The first check, which expects false,
            // therefore proves that all three are disabled.
            where_enabled = dialog.where_get(0).enabled_get() || dialog.where_get(1).enabled_get()
                || dialog.where_get(2).enabled_get();
            what_enabled = dialog.what_get(1).enabled_get();
            dialog.command(11022, 0);
        };
        (void)editbox_files_insert_choose(nullptr, String("Drop Files"), String(), false, true);
        EXPECT_EQ(first_where, "Insert at caret");
        EXPECT_FALSE(where_enabled) << "an empty editbox offers only the What choice";
        EXPECT_TRUE(what_enabled);
        (void)editbox_files_insert_choose(nullptr, String("Drop Files"), String(), true, false);
        EXPECT_EQ(first_where, "Overwrite selection");
        EXPECT_TRUE(where_enabled);
    }

    TEST_F(EditboxFilesDialogTest, AnEditboxInModeNineAsksAndInsertsAsChosen)
    {
        std::filesystem::create_directories(folder.at("songs"));
        std::ofstream(folder.at("songs/one.mp3")) << "x";
        // Connects the editbox to the real dialog; through this chooser the box gets its mode when
        // files arrive.
        editbox_files_insert_chooser_set(editbox_files_insert_choose);
        EditboxControl box;
        box.multi_line_set(true);
        // The rest of the test depends on a new editbox being in the mode that asks, so it stops
        // here if that default changes.
        ASSERT_EQ(box.files_insert_mode, 9);
        box.text_set("List:");
        box.caret_move(box.length_get(), true);
        std::string caption;
        g_on_start = [&](EditboxFilesDialog& dialog) {
            caption = dialog.title_get().data();
            dialog.what_get(1).checked_set(true, 0); // Filenames
            dialog.where_get(1).checked_set(true, 0); // at the end
            dialog.command(11021, 0);
        };
        ASSERT_TRUE(box.files_insert({ String(folder.at("songs/one.mp3").c_str()) }, String("Drop Files"),
            String("You have dropped 1 file on an editbox.")));
        EXPECT_EQ(caption, "Drop Files");
        // Only the name goes in, without its folder, and on a line of its own: "List:" gets a line
        // break before "one.mp3".
        EXPECT_EQ(std::string(box.text_get().data()), "List:\r\none.mp3");
        // Cancelled: nothing goes in.
        g_on_start = [](EditboxFilesDialog& dialog) { dialog.command(11022, 0); };
        // Cancel is reported to the caller as false, and the text stays as the first insertion
        // left it.
        EXPECT_FALSE(
            box.files_insert({ String(folder.at("songs/one.mp3").c_str()) }, String("Drop Files"), String()));
        EXPECT_EQ(std::string(box.text_get().data()), "List:\r\none.mp3");
    }

} // namespace

} // namespace editbox_files_dialog_test
