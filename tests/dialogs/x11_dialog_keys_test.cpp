// Lists, trees and tables inside a dialog driven by real key presses on the X server: the keys arrive
// through the window's key routing, as a person types them. Clicks into edit fields take the keyboard
// with them, and letters typed there stay in the field.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/push_button.h"
#include "framework/controls/table/table.h"
#include "framework/dialogs/dialog_builder.h"
#include "framework/dialogs/dialog_window.h"
#include "framework/window/framework_gui.h"

#include <gtest/gtest.h>

#include "tests/controls/x11_dialog_fixture.h"

namespace {

using x11_dialog::await;

class X11DialogKeysTest : public X11DialogTest {};

// The entry texts in index order, joined by commas, so that one string comparison checks the order
// and the number of rows together. Rows Alpha and Bravo give "Alpha,Bravo", with no comma before
// index 0, and an empty list gives an empty string.
std::string list_texts(ListboxControl& list)
{
    std::string out;
    for (int32_t i = 0; i < list.count_get(); ++i)
        out += std::string(i ? "," : "") + list.entry_get(i)->text.data();
    return out;
}

TEST_F(X11DialogKeysTest, ListKeysMoveDeleteAndReorder)
{
    ScriptedDialog dialog;
    DialogBuilder& builder = dialog.builder_get();
    ListboxControl* list = builder.listbox_add(ROW_NEW);
    // The steps below both remove a row and change the order of rows, so both permissions are
    // switched on before any key is typed.
    list->options_set(listbox_option::USER_DELETES | listbox_option::USER_MOVES, true);
    list->entries_set({ String("Alpha"), String("Bravo"), String("Charlie"), String("Delta"), String("Echo") }, 0);
    list->current_set(0, 0);
    builder.buttons_standard_add(0);
    builder.focus_control_set(list);

    // The script captures the test's locals by reference, which holds because run_modal is called
    // further down in the same scope. A failed ASSERT returns from this lambda alone: it skips the
    // rest of the script, including the cancel command at its end, while the checks after
    // run_modal still follow once that call returns.
    dialog.script = [&] {
        os::WindowHandle const handle = dialog.handle_get();
        // Real key presses go to the window that has the focus on the X server, so typing has to
        // wait until that is this dialog. The focus control inside the dialog is a separate matter
        // and is checked next.
        ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
        ASSERT_EQ(dialog.focus_control_get(), list);
        struct Step {
            char const* keys;
            int32_t current;
            char const* texts;
        };
        // The steps build on each other: each one starts from the row and order the previous one
        // left. Alt+Down carries Alpha from 0 to 1 and the current index goes with it, and Alt+Up
        // undoes that. In the last step Down reaches Bravo at 1 and Del removes it, so Charlie
        // moves up into index 1 and stays current.
        Step const steps[] = {
            { "Down", 1, "Alpha,Bravo,Charlie,Delta,Echo" },
            { "Down, Down", 3, "Alpha,Bravo,Charlie,Delta,Echo" },
            { "Up", 2, "Alpha,Bravo,Charlie,Delta,Echo" },
            { "End", 4, "Alpha,Bravo,Charlie,Delta,Echo" },
            { "Home", 0, "Alpha,Bravo,Charlie,Delta,Echo" },
            { "Alt+Down", 1, "Bravo,Alpha,Charlie,Delta,Echo" },
            { "Alt+Up", 0, "Alpha,Bravo,Charlie,Delta,Echo" },
            { ".", 0, "Alpha,Bravo,Charlie,Delta,Echo" },
            { "Down, Del", 1, "Alpha,Charlie,Delta,Echo" },
        };
        for (Step const& step : steps) {
            SCOPED_TRACE(step.keys);
            ASSERT_TRUE(x11_dialog::type(handle, step.keys));
            // Keys are handled some time after they are sent, so the expected state is awaited
            // rather than read at once. Index and texts are tested in one condition, because they
            // must be right at the same moment.
            EXPECT_TRUE(await(handle, [&] {
                return list->current_index_get() == step.current && list_texts(*list) == step.texts;
            })) << list->current_index_get() << " " << list_texts(*list);
        }
        EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "list_keys"));
        dialog.command_post(COMMAND_CANCEL, 0);
    };
    EXPECT_EQ(dialog.run_modal(&main_window, String("List")), DIALOG_RESULT_CANCEL);
    EXPECT_FALSE(dialog.gave_up);
}

// A null branch gives "-", so a tree without a current branch fails a comparison with a readable
// value. The characters are copied into the returned string within the return statement, so the
// result does not depend on the path's own buffer.
std::string tree_path(TreeControl& tree, TreeControlBranch* branch)
{
    return branch ? tree.branch_path_get_narrow(branch, 0).data() : "-";
}

TEST_F(X11DialogKeysTest, TreeKeysMoveThroughTheBranches)
{
    ScriptedDialog dialog;
    DialogBuilder& builder = dialog.builder_get();
    auto* tree = new TreeControl();
    tree->collapsable_set(true);
    builder.control_add(tree, ROW_NEW);
    // A null parent puts a branch at the top level. The tree is Rock with the children Early and
    // Late, followed by Jazz and Soul.
    TreeControlBranch* rock = tree->branch_add_narrow(String("Rock"), nullptr, 0);
    tree->branch_add_narrow(String("Early"), rock, 0);
    tree->branch_add_narrow(String("Late"), rock, 0);
    tree->branch_add_narrow(String("Jazz"), nullptr, 0);
    tree->branch_add_narrow(String("Soul"), nullptr, 0);
    tree->branch_select(rock, 0, 0);
    builder.buttons_standard_add(0);
    builder.focus_control_set(tree);

    dialog.script = [&] {
        os::WindowHandle const handle = dialog.handle_get();
        ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
        ASSERT_EQ(dialog.focus_control_get(), tree);
        // Early and Late can be reached with Down only while Rock is open, so the steps must not
        // start before the branch has expanded.
        ASSERT_TRUE(x11_dialog::type(handle, "Right"));
        ASSERT_TRUE(await(handle, [&] { return rock->expanded(); })) << "Right opens the branch";
        struct Step {
            char const* keys;
            char const* current;
        };
        // Left on the child Late goes to its parent Rock. Ctrl+Down stays on one level, from Rock
        // past its open children to Jazz, whereas plain Up from Jazz enters the visible row above
        // it, Late. Ctrl+Up then goes to the sibling Early, and the last Left leaves Rock current
        // for the check after the loop.
        Step const steps[] = {
            { "Down", "Rock\\Early" },
            { "Down", "Rock\\Late" },
            { "Left", "Rock" },
            { "Ctrl+End", "Soul" },
            { "Shift+Home", "Rock" },
            { "Ctrl+Down", "Jazz" },
            { "Up", "Rock\\Late" },
            { "Ctrl+Up", "Rock\\Early" },
            { "Left", "Rock" },
        };
        for (Step const& step : steps) {
            SCOPED_TRACE(step.keys);
            ASSERT_TRUE(x11_dialog::type(handle, step.keys));
            EXPECT_TRUE(await(handle, [&] { return tree_path(*tree, tree->current_get()) == step.current; }))
                << tree_path(*tree, tree->current_get());
        }
        // Rock is current and open here, so the same key that led from a child to its parent now
        // collapses the branch.
        ASSERT_TRUE(x11_dialog::type(handle, "Left"));
        EXPECT_TRUE(await(handle, [&] { return !rock->expanded(); })) << "Left closes the open branch";
        EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "tree_keys"));
        dialog.command_post(COMMAND_CANCEL, 0);
    };
    EXPECT_EQ(dialog.run_modal(&main_window, String("Tree")), DIALOG_RESULT_CANCEL);
    EXPECT_FALSE(dialog.gave_up);
}

TEST_F(X11DialogKeysTest, TableKeysMoveTheFocusCell)
{
    ScriptedDialog dialog;
    DialogBuilder& builder = dialog.builder_get();
    TableControl* table = builder.table_add(ROW_NEW);
    table->column_add(String("Title"), 0, 0, 1.0);
    table->column_add(String("Artist"), 0, 0, 1.0);
    // Sixty rows leave room for a page jump from row 1 and put the last row, index 59, far from
    // the start.
    table->row_count_set(60);
    for (int32_t r = 0; r < 60; ++r) {
        table->cell_text_set(r, 0, String(("Song " + std::to_string(r)).c_str()));
        table->cell_text_set(r, 1, String("Band"));
    }
    table->focus_cell_set(0, 0);
    builder.buttons_standard_add(0);
    builder.focus_control_set(table);

    dialog.script = [&] {
        os::WindowHandle const handle = dialog.handle_get();
        ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
        ASSERT_EQ(dialog.focus_control_get(), table);
        ASSERT_TRUE(x11_dialog::type(handle, "Down, Down"));
        EXPECT_TRUE(await(handle, [&] { return table->focus_row_get() == 2; })) << table->focus_row_get();
        ASSERT_TRUE(x11_dialog::type(handle, "Up"));
        EXPECT_TRUE(await(handle, [&] { return table->focus_row_get() == 1; })) << table->focus_row_get();
        ASSERT_TRUE(x11_dialog::type(handle, "Right"));
        EXPECT_TRUE(await(handle, [&] { return table->focus_column_get() == 1; })) << table->focus_column_get();
        ASSERT_TRUE(x11_dialog::type(handle, "PgDn"));
        // The size of a page depends on the table's height, so no exact row is expected. The focus
        // was on row 1, and a single step down would give 2, so a row above 2 shows a jump of more
        // than one row.
        EXPECT_TRUE(await(handle, [&] { return table->focus_row_get() > 2; })) << table->focus_row_get();
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+End"));
        EXPECT_TRUE(await(handle, [&] { return table->focus_row_get() == 59; })) << table->focus_row_get();
        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+Home"));
        EXPECT_TRUE(await(handle, [&] { return table->focus_row_get() == 0; })) << table->focus_row_get();
        dialog.command_post(COMMAND_CANCEL, 0);
    };
    EXPECT_EQ(dialog.run_modal(&main_window, String("Table")), DIALOG_RESULT_CANCEL);
    EXPECT_FALSE(dialog.gave_up);
}

TEST_F(X11DialogKeysTest, AClickIntoAnEditFieldTakesTheKeyboard)
{
    ScriptedDialog dialog;
    DialogBuilder& builder = dialog.builder_get();
    builder.label_add(ROW_NEW, String("File name"));
    EditboxControl* name = builder.editbox_add(0);
    builder.label_add(ROW_NEW, String("Comment"));
    EditboxControl* comment = builder.editbox_add(0);
    // The backtick marks the letter after it as the button's mnemonic, here C.
    builder.button_add(ROW_NEW, String("`Copy"));
    builder.cancel_button_add(0);
    builder.focus_control_set(name);

    dialog.script = [&] {
        os::WindowHandle const handle = dialog.handle_get();
        ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
        ASSERT_EQ(dialog.focus_control_get(), name);
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *comment)));
        // Letters go to whichever control has the focus when they arrive, so the focus change must
        // be complete before typing starts.
        EXPECT_TRUE(await(handle, [&] { return dialog.focus_control_get() == comment; }));
        // The letters of the buttons' mnemonics (C of Copy and Cancel) are text in a focused field.
        ASSERT_TRUE(x11_dialog::type(handle, "., c, o, p, y"));
        EXPECT_TRUE(await(handle, [&] { return comment->text_get() == String(".copy"); })) << comment->text_get().data();
        // The field that had the focus first must have received none of the five characters.
        EXPECT_TRUE(name->text_get().is_empty()) << name->text_get().data();
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *name)));
        EXPECT_TRUE(await(handle, [&] { return dialog.focus_control_get() == name; }));
        ASSERT_TRUE(x11_dialog::type(handle, "x"));
        EXPECT_TRUE(await(handle, [&] { return name->text_get() == String("x"); })) << name->text_get().data();
        EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "click_focus"));
        // Checked again after the x, to show that typing in one field leaves the text of the other
        // as it was.
        EXPECT_EQ(comment->text_get(), String(".copy"));
        dialog.command_post(COMMAND_CANCEL, 0);
    };
    EXPECT_EQ(dialog.run_modal(&main_window, String("Two fields")), DIALOG_RESULT_CANCEL);
    EXPECT_FALSE(dialog.gave_up);
}

} // namespace
