// Lists, trees and tables inside a dialog driven by real key presses on the X server: the keys arrive
// through the window's key routing, as a person types them. Clicks into edit fields take the keyboard
// with them, and letters typed there stay in the field.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/push_button.h"
#include "framework/controls/table/table.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/pickers/file_picker.h"
#include "framework/window/framework_gui.h"
#include "framework/window/menu.h"
#include "framework/window/menu_window.h"
#include "tests/controls/x11_dialog_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace x11_dialog_keys_test {

namespace {

    using x11_dialog::await;

    // Five of these tests follow one path: build the controls, store a script, call run_modal,
    // then check its result and gave_up. The script runs while the dialog is open; it sends input,
    // polls with await until the state matches, and finally posts COMMAND_CANCEL, which is why
    // run_modal is expected to return DIALOG_RESULT_CANCEL. A failed ASSERT inside a script leaves
    // only that lambda, so the checks after run_modal still run. The file picker test has no such
    // dialog to script and reaches its window through a start hook instead.
    class X11DialogKeysTest : public X11DialogTest { };

    // Joins the entries' texts in list order with commas, so one string comparison covers order,
    // count and content. An empty list gives an empty string.
    std::string list_texts(ListboxControl& list)
    {
        std::string out;
        for (int32_t i = 0; i < list.count_get(); ++i)
            out += std::string(i ? "," : "") + list.entry_get(i)->text.data();
        return out;
    }

    // The steps share one list and are cumulative: each expected value assumes every earlier step
    // has already taken effect.
    TEST_F(X11DialogKeysTest, ListKeysMoveDeleteAndReorder)
    {
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        ListboxControl* list = builder.listbox_add(ROW_NEW);
        // Both options go on before the script runs, because its later steps expect Del to remove
        // an entry and Alt+Up and Alt+Down to move one.
        list->options_set(listbox_option::USER_DELETES | listbox_option::USER_MOVES, true);
        list->entries_set(
            { String("Alpha"), String("Bravo"), String("Charlie"), String("Delta"), String("Echo") }, 0);
        // The first step's Down is expected to land on index 1, which holds only when the
        // selection starts at 0.
        list->current_set(0, 0);
        builder.buttons_standard_add(0);
        builder.focus_control_set(list);

        dialog.script = [&] {
            os::WindowHandle const handle = dialog.handle_get();
            // Real key presses go where the server's focus is, so nothing is typed until the
            // server reports it inside this dialog.
            ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
            ASSERT_EQ(dialog.focus_control_get(), list);
            struct Step {
                char const* keys;
                int32_t current;
                char const* texts;
            };
            // "Down, Down" goes from 1 to 3. Alt+Down swaps Alpha with Bravo and the selection
            // follows Alpha to 1; Alt+Up undoes both. The full stop must change nothing. In the
            // last step Down reaches Bravo at 1, Del removes it, and Charlie moves up into index
            // 1, so the index stays 1 while the texts change.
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
                // Key presses arrive asynchronously, hence the polling instead of a single check.
                // The streamed message is evaluated only after the wait has failed, so it shows
                // the state at that moment.
                EXPECT_TRUE(await(handle,
                    [&] {
                        return list->current_index_get() == step.current && list_texts(*list) == step.texts;
                    }))
                    << list->current_index_get() << " " << list_texts(*list);
            }
            // The picture has to be taken before the cancel command is posted, while the dialog is
            // still on the screen.
            EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "list_keys"));
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("List")), DIALOG_RESULT_CANCEL);
        EXPECT_FALSE(dialog.gave_up);
    }

    // Gives the branch's path with its levels separated by a backslash, such as Rock\Early, or "-"
    // for a null branch, so that having no current branch fails a comparison instead of
    // dereferencing null. The std::string is built inside the return statement and does not depend
    // on the path's own buffer afterwards.
    std::string tree_path(TreeControl& tree, TreeControlBranch* branch)
    {
        return branch ? tree.branch_path_get_narrow(branch, 0).data() : "-";
    }

    TEST_F(X11DialogKeysTest, TreeKeysMoveThroughTheBranches)
    {
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        // The tree is created here and handed over through control_add; the test keeps the pointer
        // for its checks and does not delete it.
        auto* tree = new TreeControl();
        tree->collapsable_set(true);
        builder.control_add(tree, ROW_NEW);
        // A null parent makes a top-level branch. The tree is Rock with Early and Late below it,
        // then Jazz and Soul, which gives the steps both children and siblings to move between.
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
            // Rock has to be open before the table of steps starts, since its first Down is
            // expected to enter Rock's children.
            ASSERT_TRUE(x11_dialog::type(handle, "Right"));
            ASSERT_TRUE(await(handle, [&] { return rock->expanded(); })) << "Right opens the branch";
            struct Step {
                char const* keys;
                char const* current;
            };
            // Left on a child goes to its parent, and Ctrl+End and Shift+Home go to the last and
            // first branch. Ctrl+Down from Rock passes over its children to the sibling Jazz,
            // while a plain Up from Jazz goes to the line above, Rock\Late. Ctrl+Up then reaches
            // the sibling Early, and Left returns to Rock.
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
                EXPECT_TRUE(await(handle, [&] {
                    return tree_path(*tree, tree->current_get()) == step.current;
                })) << tree_path(*tree, tree->current_get());
            }
            // The last step left the selection on Rock, which is still open, so this Left is
            // expected to close it instead of moving to a parent.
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
        // The rows are numbered 0 to 59, which is why Ctrl+End is expected to stop at 59. The
        // count is set before the loop fills cells by row index.
        table->row_count_set(60);
        for (int32_t r = 0; r < 60; ++r) {
            table->cell_text_set(r, 0, String(("Song " + std::to_string(r)).c_str()));
            table->cell_text_set(r, 1, String("Band"));
        }
        // Starting from row 0, column 0 gives the fixed counts below: two Downs to row 2, Up to
        // row 1, Right to column 1.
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
            EXPECT_TRUE(await(handle, [&] { return table->focus_column_get() == 1; }))
                << table->focus_column_get();
            ASSERT_TRUE(x11_dialog::type(handle, "PgDn"));
            // How far a page reaches depends on the table's height, so only a lower bound is
            // checked. From row 1 a single line down would give 2; anything above 2 shows a larger
            // jump.
            EXPECT_TRUE(await(handle, [&] { return table->focus_row_get() > 2; })) << table->focus_row_get();
            ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+End"));
            EXPECT_TRUE(await(handle, [&] { return table->focus_row_get() == 59; }))
                << table->focus_row_get();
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
        // The backquote marks the C as the button's mnemonic, so the letters typed later could
        // press a button if the field did not keep them.
        builder.button_add(ROW_NEW, String("`Copy"));
        builder.cancel_button_add(0);
        builder.focus_control_set(name);

        dialog.script = [&] {
            os::WindowHandle const handle = dialog.handle_get();
            ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
            ASSERT_EQ(dialog.focus_control_get(), name);
            // The focus starts in the other field, so its arrival here can be put down to the
            // click.
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *comment)));
            EXPECT_TRUE(await(handle, [&] { return dialog.focus_control_get() == comment; }));
            // The letters of the buttons' mnemonics (C of Copy and Cancel) are text in a focused field.
            ASSERT_TRUE(x11_dialog::type(handle, "., c, o, p, y"));
            EXPECT_TRUE(await(handle, [&] { return comment->text_get() == String(".copy"); }))
                << comment->text_get().data();
            // Text that had gone to the previously focused field would show up here.
            EXPECT_TRUE(name->text_get().is_empty()) << name->text_get().data();
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *name)));
            EXPECT_TRUE(await(handle, [&] { return dialog.focus_control_get() == name; }));
            ASSERT_TRUE(x11_dialog::type(handle, "x"));
            EXPECT_TRUE(await(handle, [&] { return name->text_get() == String("x"); }))
                << name->text_get().data();
            EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "click_focus"));
            // Checked again after typing into the first field: the second must not have received
            // the x.
            EXPECT_EQ(comment->text_get(), String(".copy"));
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Two fields")), DIALOG_RESULT_CANCEL);
        EXPECT_FALSE(dialog.gave_up);
    }

    // Records each popup menu as it opens (its options, whose it is), then closes it with Escape once it
    // is on the screen, as a person would.
    class MenuProbeDialog : public ScriptedDialog {
    public:
        // Timer id for closing menus; timer() handles this one itself and passes other ids to
        // ScriptedDialog.
        static constexpr uint32_t TIMER_MENU_CLOSE = 4261;
        // What was known about one popup when it opened. The owner stays null when no control of
        // the dialog was in the MENU_OPEN state.
        struct Shown {
            std::string options;
            Control* owner = nullptr;
            bool window_menu = false;
        };
        // One entry per popup in the order they opened, so the script can address the first menu
        // as shown[0].
        std::vector<Shown> shown;
        // File name for a picture of the next menu; while it is empty no picture is taken.
        std::string screenshot_name;

        // Only records the popup and starts the timer; the closing happens later in timer(), after
        // the menu has had time to appear.
        void menu_shown(MenuWindow* popup) override
        {
            Shown entry;
            Menu* menu = popup->menu_get();
            // Each option's text is followed by a bar, so options A and B give "A|B|". A popup
            // without a menu leaves the string empty.
            for (int32_t i = 0; menu && i < menu->count(); ++i)
                entry.options += std::string(menu->option_get(i)->text_get().data()) + "|";
            for (Control* c : controls_get())
                if (c->state_has(control_state::MENU_OPEN))
                    entry.owner = c;
            entry.window_menu = state_has(WINDOW_STATE_WINDOW_MENU);
            shown.push_back(entry);
            // The count restarts for each popup. Escape is sent only on tick 2, so a count carried
            // over from an earlier menu would leave the next one without its Escape.
            m_close_ticks = 0;
            timer_set(30, TIMER_MENU_CLOSE);
        }
        // Tick 1 only waits, tick 2 inspects the menu and sends Escape, and the ticks up to 70
        // wait for it to close. At 30 ms a tick, the direct close comes after about 2.1 seconds.
        void timer(uint32_t id) override
        {
            if (id != TIMER_MENU_CLOSE) {
                ScriptedDialog::timer(id);
                return;
            }
            MenuWindow* open = menu_window_open_get();
            // Once no menu is open the timer has done its work; menu_shown starts it again for the
            // next popup.
            if (!open) {
                timer_kill(TIMER_MENU_CLOSE);
                return;
            }
            // The menu is shown and painted before it is closed; after about two seconds of Escape
            // going unheard it is closed directly, and the test fails on the count of Escapes.
            if (++m_close_ticks == 1 || !open->has_handle() || !os::window_is_visible(open->handle_get()))
                return;
            if (m_close_ticks == 2) {
                // Pending painting is finished first, because the pixels are read back from the
                // screen right after.
                open->update_now();
                // The menu has an edge that stands out from its background.
                x11_dialog::ScreenImage const look
                    = x11_dialog::screen_read(os::window_rect_get(open->handle_get()));
                // An empty read has no pixels to compare, so the edge check is skipped then.
                if (look.width() > 0) {
                    // The most frequent colour stands for the background; the edge is one pixel on
                    // the left border at half the menu's height.
                    const uint32_t inside = look.dominant(look.rect);
                    const uint32_t edge = look.at(look.rect.left, (look.rect.top + look.rect.bottom) / 2);
                    // Sums the differences of the three colour channels. An edge of 0x808080 on
                    // 0xF0F0F0 gives 3 * 112 = 336 and passes; 0xE0E0E0 on the same background
                    // gives 3 * 16 = 48 and falls short of 60.
                    const int32_t apart = std::abs(int(edge & 0xFF) - int(inside & 0xFF))
                        + std::abs(int((edge >> 8) & 0xFF) - int((inside >> 8) & 0xFF))
                        + std::abs(int(edge >> 16) - int(inside >> 16));
                    EXPECT_GE(apart, 60) << std::hex << "edge " << edge << ", inside " << inside;
                }
                if (!screenshot_name.empty()) {
                    EXPECT_TRUE(x11_dialog::screenshot_save(
                        os::window_rect_get(open->handle_get()), screenshot_name.c_str()));
                }
                // Counts the Escapes sent from here, one for a menu at its second tick; the test
                // compares the total with the number of menus it opened.
                escapes++;
                EXPECT_TRUE(x11_dialog::type(handle_get(), "Esc"));
            } else if (m_close_ticks > 70) {
                (void)menu_window_open_close();
            }
        }
        int32_t escapes = 0;

    private:
        // Timer ticks since the latest popup opened.
        int32_t m_close_ticks = 0;
    };

    // Opens four menus one after another, and each check relies on its position in dialog.shown,
    // so a menu added in between shifts the indices and the escape count.
    TEST_F(X11DialogKeysTest, RightClickShiftF10AndTheMenuKeyOpenTheControlsMenu)
    {
        MenuProbeDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        builder.label_add(ROW_NEW, String("Name"));
        EditboxControl* name = builder.editbox_add(0);
        name->text_set("Evening");
        TableControl* table = builder.table_add(ROW_NEW);
        table->column_add(String("Title"), 0, 0, 1.0);
        table->row_count_set(5);
        for (int32_t r = 0; r < 5; ++r)
            table->cell_text_set(r, 0, String("Song"));
        builder.cancel_button_add(ROW_NEW);
        builder.focus_control_set(name);

        dialog.script = [&] {
            os::WindowHandle const handle = dialog.handle_get();
            ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
            // Waits until at least count popups have been recorded since the dialog opened and
            // none is open any more. The count is cumulative, and once this succeeds shown[count -
            // 1] exists. The closing itself comes from the dialog's timer.
            auto menu_closed = [&](size_t count) {
                return await(handle, [&] { return dialog.shown.size() >= count && !menu_window_open_get(); });
            };
            // A right click on the table: its menu, and the table takes the focus.
            dialog.screenshot_name = "context_menu_table";
            os::Point const at = x11_dialog::control_centre_screen(dialog, *table);
            // Move, press and release are chained with &&, so they go out in this order and a
            // failed one stops the rest.
            ASSERT_TRUE(os::input_mouse_move_send(at) && os::input_mouse_button_send(1, false)
                && os::input_mouse_button_send(1, true));
            ASSERT_TRUE(menu_closed(1));
            EXPECT_EQ(dialog.shown[0].owner, table) << dialog.shown[0].options;
            EXPECT_NE(dialog.shown[0].options.find("Capture control image"), std::string::npos)
                << dialog.shown[0].options;
            EXPECT_EQ(dialog.focus_control_get(), table);
            // A right click into the edit field: the field's own menu.
            dialog.screenshot_name = "context_menu_edit";
            os::Point const field = x11_dialog::control_centre_screen(dialog, *name);
            ASSERT_TRUE(os::input_mouse_move_send(field) && os::input_mouse_button_send(1, false)
                && os::input_mouse_button_send(1, true));
            ASSERT_TRUE(menu_closed(2));
            EXPECT_EQ(dialog.shown[1].owner, name) << dialog.shown[1].options;
            EXPECT_NE(dialog.shown[1].options.find("Copy"), std::string::npos) << dialog.shown[1].options;
            EXPECT_EQ(dialog.focus_control_get(), name);
            // Shift+F10 opens the field's menu, and only that: no window menu follows on the release.
            dialog.screenshot_name.clear();
            ASSERT_TRUE(x11_dialog::type(handle, "Shift+F10"));
            ASSERT_TRUE(menu_closed(3));
            // With the menu gone the keys must reach the field again: End puts the caret behind
            // "Evening" and x makes it "Eveningx". The wait also gives a further menu time to be
            // recorded before the count is checked.
            ASSERT_TRUE(x11_dialog::type(handle, "End, x"));
            EXPECT_TRUE(await(handle, [&] { return name->text_get() == String("Eveningx"); }))
                << name->text_get().data();
            // menu_closed accepts more popups than asked for, so the exact number is checked
            // separately here.
            ASSERT_EQ(dialog.shown.size(), 3u);
            EXPECT_EQ(dialog.shown[2].owner, name);
            EXPECT_FALSE(dialog.shown[2].window_menu);
            // The context-menu key on the table.
            ASSERT_TRUE(x11_dialog::type(handle, "Tab"));
            ASSERT_TRUE(await(handle, [&] { return dialog.focus_control_get() == table; }));
            // A press followed by its release, sent as raw key events.
            std::vector<os::KeyInput> const menu_key { { os::VK_APPS, false }, { os::VK_APPS, true } };
            ASSERT_TRUE(os::keystrokes_send(handle, menu_key));
            ASSERT_TRUE(menu_closed(4));
            EXPECT_EQ(dialog.shown[3].owner, table);
            EXPECT_EQ(dialog.escapes, 4) << "each menu closed on Escape";
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Menus")), DIALOG_RESULT_CANCEL);
        EXPECT_FALSE(dialog.gave_up);
    }

    // Enter on a file of the file picker's table accepts that file, as a double click does.
    TEST_F(X11DialogKeysTest, EnterInTheFilePickersTableAcceptsTheFile)
    {
        namespace fs = std::filesystem;
        // The process id keeps test runs going on at the same time out of each other's files. The
        // picker is shown the inner folder, and the clean-up removes the outer one.
        fs::path const folder
            = fs::temp_directory_path() / ("enter-files-" + std::to_string(getpid())) / "Evening Songs";
        fs::create_directories(folder);
        for (const char* name : { "01 Intro.flac", "02 Walk.flac", "cover.jpg" })
            std::ofstream(folder / name) << "sound";
        // Being static, it can be called from the hook's lambda, which captures nothing.
        static std::function<void(FilePicker&)> s_script;
        // Shows that the hook really ran; otherwise the script's own checks could be skipped
        // unnoticed.
        bool ran = false;
        s_script = [&](FilePicker& picker) {
            ran = true;
            // Cancels the picker if the script stops early or Enter does nothing, so that
            // file_picker_run still returns. The callback holds a reference to the picker and is
            // disarmed as soon as that call is over.
            main_window.give_up_arm(20000, [&picker] { picker.command_post(COMMAND_CANCEL, 0); });
            os::WindowHandle const handle = picker.handle_get();
            ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
            FilePickerTable& table = picker.table_get();
            // All three files must be listed before a row is looked up.
            ASSERT_TRUE(await(handle, [&] { return table.row_count_get() == 3; }));
            int32_t row = -1;
            // The row is found by name, so the test does not depend on how the picker sorts. If
            // the name is missing, row stays -1 and the next assertion stops the script.
            for (int32_t r = 0; r < table.row_count_get(); ++r)
                if (std::string(table.cell_text_get(r, 0).data()) == "01 Intro.flac")
                    row = r;
            ASSERT_GE(row, 0);
            Rect const cell = table.cell_rect_get(row, 0);
            // The cell's rectangle is converted with the picker's own window handle. The click
            // goes to the middle: edges at 10 and 110 give 60.
            os::Point const at = os::window_client_to_screen(
                handle, os::Point { (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 });
            ASSERT_TRUE(x11_dialog::click_at(at));
            // Enter acts on the focused row, so both the focus and the row must have followed the
            // click before it is typed.
            ASSERT_TRUE(await(handle,
                [&] { return picker.focus_control_get() == &table && table.focus_row_get() == row; }));
            // No command is posted after this: Enter alone has to end the picker with the file
            // accepted.
            ASSERT_TRUE(x11_dialog::type(handle, "Enter"));
        };
        file_picker_start_hook_set([](FilePicker& picker) { s_script(picker); });
        // The path goes in naming a different file, so finding "01 Intro.flac" in it afterwards
        // proves that the choice was written back.
        String path((folder / "cover.jpg").string().c_str());
        const bool accepted = file_picker_run(&main_window, path, String("Open Songs"), false, nullptr);
        main_window.give_up_disarm();
        file_picker_start_hook_set(nullptr);
        // The stored script refers to the local variable ran, so it is cleared before that goes
        // out of scope.
        s_script = nullptr;
        std::error_code ignored;
        // With an error_code argument a failed removal neither throws nor fails the test.
        fs::remove_all(folder.parent_path(), ignored);
        EXPECT_TRUE(ran);
        EXPECT_TRUE(accepted);
        EXPECT_EQ(std::string(path.data()), (folder / "01 Intro.flac").string());
    }

} // namespace

} // namespace x11_dialog_keys_test
