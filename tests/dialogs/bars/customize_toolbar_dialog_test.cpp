// The Customize Toolbar dialog on a headless window system, driven from inside its modal loop: changes
// reach the live toolbar at once, OK keeps them (an unchanged toolbar stays not customized), Cancel puts
// everything back, Reset returns to the defaults, and the rows field keeps to its range.

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/table/table.h"
#include "framework/core/format.h"
#include "framework/dialogs/bars/customize_toolbar_dialog.h"
#include "framework/dialogs/bars/toolbar.h"
#include "tests/window/window_fixture.h"

#include <functional>

namespace customize_toolbar_dialog_test {

namespace {

    // Runs the real dialog against a live toolbar and plays the user's part from within. A test
    // puts its actions into a callback, which runs once the controls exist and before the modal
    // loop starts; a posted command then presses OK or Cancel and ends the loop. Checks inside the
    // callback see the toolbar while the dialog is open, and checks after run see what was kept.
    // The two ids below exist for this test class alone, which catches them before the dialog's
    // own command handling.
    constexpr int32_t COMMAND_TEST_OK = 30001;
    constexpr int32_t COMMAND_TEST_CANCEL = 30002;

    class TestDialog : public CustomizeToolbarDialog {
    public:
        // The test's actions; left empty, the dialog is simply opened and closed.
        std::function<void(TestDialog&)> during;
        bool press_ok = true;
        // What the toolbar looked like while the dialog was open.
        String live_text;
        int32_t live_size = -1;

        void before_modal() override
        {
            // The base class goes first, so that the callback finds the dialog fully prepared.
            CustomizeToolbarDialog::before_modal();
            if (during)
                during(*this);
            // Posted, not called: the modal loop is not running yet, so the message waits in the
            // queue and closes the dialog as soon as the loop picks it up.
            command_post(press_ok ? COMMAND_TEST_OK : COMMAND_TEST_CANCEL, 0);
        }
        bool command(int32_t id, os::LParam argument) override
        {
            if (id == COMMAND_TEST_OK || id == COMMAND_TEST_CANCEL) {
                // OK and Cancel are the last two controls the dialog makes.
                const int32_t count = builder_get().control_count();
                auto* button = dynamic_cast<ButtonControl*>(
                    builder_get().control_at(count - (id == COMMAND_TEST_OK ? 2 : 1)));
                if (button != nullptr)
                    button->fire(0);
                return true;
            }
            // All other commands, Reset among them, take the dialog's normal path.
            return CustomizeToolbarDialog::command(id, argument);
        }
    };

    class CustomizeToolbarDialogTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            ASSERT_TRUE(owner.open());
            // These become items 0 to 3, the numbers used in the customization texts. The label
            // counts too, as item 2; item 1 starts with a gap and item 3 hidden.
            toolbar.button_add_glyph(1, 101, 0, "First tool", "One", 0);
            toolbar.button_add_glyph(2, 102, 0, "Second tool", "Two", ToolItem::GAP_DEFAULT);
            toolbar.text_add("Label", 0);
            toolbar.button_add_glyph(3, 103, 0, "Fourth tool", "Four", ToolItem::HIDDEN);
            toolbar.appearance_selectable = true;
            // Upper limit for the rows field; the test of that field sets its own.
            toolbar.max_rows = 3;
        }
        void TearDown() override
        {
            owner.handle_destroy();
            WindowLayerTest::TearDown();
        }
        bool run(TestDialog& dialog) { return dialog.run(&owner, toolbar); }

        RecordingWindow owner;
        Toolbar toolbar;
    };

    TEST_F(CustomizeToolbarDialogTest, OkWithoutChangesLeavesTheToolbarNotCustomized)
    {
        TestDialog dialog;
        std::vector<String> commands;
        dialog.during = [&](TestDialog& d) {
            // The rows follow the display order. On an untouched toolbar that is the order of
            // adding, so row and item numbers agree.
            for (int32_t row = 0; row < d.table_get()->row_count_get(); ++row)
                commands.push_back(d.table_get()->cell_text_get(row, CustomizeToolbarDialog::COLUMN_COMMAND));
            EXPECT_FALSE(d.table_get()->cell_checked_get(3, CustomizeToolbarDialog::COLUMN_VISIBLE));
            EXPECT_TRUE(d.table_get()->cell_checked_get(1, CustomizeToolbarDialog::COLUMN_GAP));
        };
        EXPECT_TRUE(run(dialog));
        EXPECT_EQ(commands, (std::vector<String> { "One", "Two", "Label", "Four" }));
        EXPECT_FALSE(toolbar.is_customized());
    }

    TEST_F(CustomizeToolbarDialogTest, ChangesShowAtOnceAndCancelPutsEverythingBack)
    {
        // Each entry is an item number and its flags, in display order; flag 1 hides the item and
        // flag 2 puts a gap after it. Here item 1 comes first and item 3 is hidden.
        toolbar.customization_apply("1,0;0,2;2,0;3,1");
        toolbar.size_set(2);
        // Cancel has to return to this customized state, not to the defaults.
        const String before = toolbar.customization_text();
        TestDialog dialog;
        dialog.press_ok = false;
        dialog.during = [&](TestDialog& d) {
            EXPECT_EQ(d.table_get()->cell_text_get(0, CustomizeToolbarDialog::COLUMN_COMMAND), String("Two"));
            // The notifying setters act as a user's click would, so the dialog passes the change
            // on to the toolbar.
            d.table_get()->cell_checked_set_notify(0, CustomizeToolbarDialog::COLUMN_VISIBLE, false);
            d.table_get()->cell_checked_set_notify(2, CustomizeToolbarDialog::COLUMN_GAP, true);
            d.size_get()->entry_select_notify(7, 1);
            d.appearance_get()->entry_select_notify(1, 1);
            // Taken while the dialog is still open, because Cancel will have undone it all by the
            // time run returns.
            d.live_text = toolbar.customization_text();
            d.live_size = toolbar.size();
        };
        EXPECT_FALSE(run(dialog));
        // Hiding row 0 turned "1,0" into "1,1", and the gap on row 2 turned "2,0" into "2,2". The
        // other two entries are unchanged.
        EXPECT_EQ(dialog.live_text, String("1,1;0,2;2,2;3,1"));
        EXPECT_EQ(dialog.live_size, 7);
        EXPECT_EQ(toolbar.customization_text(), before);
        EXPECT_EQ(toolbar.size(), 2);
        EXPECT_EQ(toolbar.appearance(), 0);
    }

    TEST_F(CustomizeToolbarDialogTest, OkKeepsMovedRowsAndHiddenItems)
    {
        TestDialog dialog;
        dialog.during = [&](TestDialog& d) {
            // Once the first row has moved down, another item stands in row 0, and that is the one
            // hidden next.
            ASSERT_TRUE(d.table_get()->rows_move(0, 2));
            d.table_get()->cell_checked_set_notify(0, CustomizeToolbarDialog::COLUMN_VISIBLE, false);
        };
        EXPECT_TRUE(run(dialog));
        EXPECT_TRUE(toolbar.is_customized());
        const std::vector<int32_t> order = toolbar.display_order();
        ASSERT_EQ(order.size(), 4u);
        // The order holds item numbers, so a first entry other than 0 shows that the move was
        // kept.
        EXPECT_NE(order[0], 0);
        EXPECT_TRUE(toolbar.item_flags_get(order[0]) & ToolItem::HIDDEN);
    }

    TEST_F(CustomizeToolbarDialogTest, ResetReturnsToTheDefaults)
    {
        // The reverse of the default order, with item 3 shown, the gap of item 1 gone and item 0
        // hidden with a gap (3 = 1 + 2), so that Reset has something to undo in each respect.
        toolbar.customization_apply("3,0;2,0;1,0;0,3");
        toolbar.rows_set(3);
        TestDialog dialog;
        dialog.during = [&](TestDialog& d) { d.command(CustomizeToolbarDialog::COMMAND_RESET, 0); };
        // OK after Reset keeps the defaults and does not store them as a customization.
        EXPECT_TRUE(run(dialog));
        EXPECT_FALSE(toolbar.is_customized());
        EXPECT_EQ(toolbar.rows(), 1);
        EXPECT_EQ(toolbar.item_flags_get(3) & ToolItem::HIDDEN, ToolItem::HIDDEN);
        // Item 1 was added with GAP_DEFAULT, and after the reset it has its gap again.
        EXPECT_EQ(toolbar.item_flags_get(1) & ToolItem::GAP_AFTER, ToolItem::GAP_AFTER);
    }

    TEST_F(CustomizeToolbarDialogTest, RowsOutsideTheRangeAreNotApplied)
    {
        struct Case {
            int32_t max_rows;
            const char* text;
            int32_t expected;
        };
        // The toolbar starts with one row, so an expected 1 means that the text was ignored. With
        // a limit of 3, "2" is applied while "7" and "0" are not; with a limit of 1 even "2" is
        // too many.
        for (const Case& c :
            { Case { 3, "2", 2 }, Case { 3, "7", 1 }, Case { 3, "0", 1 }, Case { 1, "2", 1 } }) {
            SCOPED_TRACE(c.text);
            toolbar.max_rows = c.max_rows;
            toolbar.rows_set(1);
            TestDialog dialog;
            dialog.during = [&](TestDialog& d) {
                d.rows_get()->text_set(c.text);
                d.apply();
            };
            // A number outside the range does not keep OK from closing the dialog; the rows just
            // stay as they were.
            EXPECT_TRUE(run(dialog));
            EXPECT_EQ(toolbar.rows(), c.expected);
        }
    }

    TEST_F(CustomizeToolbarDialogTest, RefusedWithoutCustomization)
    {
        toolbar.no_customization = true;
        TestDialog dialog;
        // The dialog is set to press OK, so false here cannot come from Cancel: run refused the
        // toolbar.
        EXPECT_FALSE(run(dialog));
    }

} // namespace

} // namespace customize_toolbar_dialog_test
