// The dialog window: the result of a run for each way it ends (OK, Cancel, other buttons, Escape, the
// caption's Close, list double clicks, command results, quit mode), an OK handler that refuses, the
// values collected when it closes and the close commands the standard button row takes away.
//
// The dialog is driven from inside its modal loop: before the loop starts, the test posts the inputs
// (keys, system commands, and a test command that presses a builder control by its index).

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/table/table.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"
#include "tests/window/window_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace dialog_window_test {

namespace {

    // Test commands: press the builder's button at the index (argument), or double-click its list.
    constexpr int32_t COMMAND_TEST_PRESS = 30001;
    constexpr int32_t COMMAND_TEST_DOUBLE_CLICK = 30002;

    // One input posted before the loop runs.
    struct Input {
        enum Kind { Press, DoubleClick, Key, CaptionClose } kind;
        int32_t value = 0;
    };

    Input press(int32_t index)
    {
        return { Input::Press, index };
    }
    Input double_click(int32_t index)
    {
        return { Input::DoubleClick, index };
    }
    Input key(int32_t code)
    {
        return { Input::Key, code };
    }
    Input caption_close()
    {
        return { Input::CaptionClose, 0 };
    }

    class TestDialog : public DialogWindow {
    public:
        std::vector<Input> inputs;
        int32_t ok_refusals = 0;
        int32_t ok_asked = 0;
        int32_t loop_code = -100;
        std::function<void()> on_ok;
        std::function<void()> on_start;
        std::vector<std::string> exchanges;

        bool ok_pressed() override
        {
            ++ok_asked;
            if (on_ok)
                on_ok();
            if (ok_refusals > 0) {
                --ok_refusals;
                return true;
            }
            return false;
        }
        void before_modal() override
        {
            if (on_start)
                on_start();
            for (const Input& input : inputs) {
                switch (input.kind) {
                case Input::Press:
                    command_post(COMMAND_TEST_PRESS, input.value);
                    break;
                case Input::DoubleClick:
                    command_post(COMMAND_TEST_DOUBLE_CLICK, input.value);
                    break;
                case Input::Key:
                    os::message_post(handle_get(), os::WM_KEYDOWN, os::WParam(input.value), 0);
                    break;
                case Input::CaptionClose:
                    os::message_post(handle_get(), os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
                    break;
                }
            }
            inputs.clear();
        }
        bool data_exchange(bool to_controls, int32_t flags) override
        {
            exchanges.push_back(to_controls ? "to controls" : "from controls");
            return DialogWindow::data_exchange(to_controls, flags);
        }
        int32_t modal_loop_run() override
        {
            loop_code = DialogWindow::modal_loop_run();
            return loop_code;
        }
        bool command(int32_t id, os::LParam argument) override
        {
            if (id == COMMAND_TEST_PRESS) {
                if (auto* button = dynamic_cast<ButtonControl*>(builder_get().control_at(int32_t(argument))))
                    button->fire(0);
                return true;
            }
            if (id == COMMAND_TEST_DOUBLE_CLICK) {
                if (auto* list = dynamic_cast<ListboxControl*>(builder_get().control_at(int32_t(argument))))
                    list->notify(LIST_REASON_DOUBLE_CLICK);
                return true;
            }
            return DialogWindow::command(id, argument);
        }
    };

    class DialogWindowTest : public WindowLayerTest { };

    // Controls in creation order: 0 OK, 1 Cancel, 2 a text, 3 a third button (command 1050), 4 a button
    // without a command of its own, 5 a list that chooses on a double click, 6 a list that does not.
    void build_common(TestDialog& dialog)
    {
        DialogBuilder& builder = dialog.builder_get();
        builder.ok_button_add(ROW_NEW);
        builder.cancel_button_add(0);
        builder.text_add(ROW_NEW, String("Some text"));
        builder.button_add(ROW_NEW, String("Third"))->command_set(BUTTON_CLICK, 1050);
        builder.button_add(0, String("Fourth"));
        builder.listbox_add(ROW_NEW)->double_click_chooses_set(true);
        builder.listbox_add(0);
    }

    TEST_F(DialogWindowTest, EachWayOfEndingGivesItsResult)
    {
        struct Case {
            const char* name;
            std::vector<Input> inputs;
            int32_t result;
            bool escape_bit = false;
            bool command_results = false;
        };
        const std::vector<Case> cases = {
            { "OK", { press(0) }, DIALOG_RESULT_OK },
            { "Cancel", { press(1) }, DIALOG_RESULT_CANCEL },
            { "a third button: its index + 1", { press(3) }, 4 },
            { "a button without a command", { press(4) }, 5 },
            { "command results: the button's command", { press(3) }, 1050, false, true },
            { "command results: no command gives index + 1", { press(4) }, 5, false, true },
            { "command results leave OK alone", { press(0) }, DIALOG_RESULT_OK, false, true },
            { "Escape without the bit does nothing", { key(os::VK_ESCAPE), press(1) }, DIALOG_RESULT_CANCEL },
            { "Escape with the bit", { key(os::VK_ESCAPE), press(0) }, DIALOG_RESULT_ESCAPE, true },
            { "the caption's Close presses Cancel", { caption_close() }, DIALOG_RESULT_CANCEL },
            { "double click in a choosing list", { double_click(5) }, 6 },
            { "double click in another list does not end", { double_click(6), press(1) },
                DIALOG_RESULT_CANCEL },
            { "the OK command from a menu or key", {}, DIALOG_RESULT_OK },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            TestDialog dialog;
            build_common(dialog);
            dialog.escape_closes_set(c.escape_bit);
            dialog.command_results_set(c.command_results);
            dialog.inputs = c.inputs;
            if (c.inputs.empty()) {
                ASSERT_TRUE(dialog.open(nullptr, String("Dialog")));
                dialog.command_post(COMMAND_DIALOG_OK, 0);
            }
            EXPECT_EQ(dialog.run_modal(nullptr, String("Dialog")), c.result);
            EXPECT_FALSE(dialog.has_handle());
        }
    }

    TEST_F(DialogWindowTest, RefusedOkKeepsTheDialogAndItsValues)
    {
        TestDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        EditboxControl* edit = builder.editbox_add(ROW_NEW);
        builder.buttons_standard_add(standard_buttons::KEEP_CLOSE);
        edit->text_set("12 px");
        dialog.ok_refusals = 1;
        // OK is the builder's second control after the divider: edit 0, divider 1, OK 2, Cancel 3.
        std::vector<std::string> seen;
        dialog.on_ok = [&] { seen.push_back(edit->text_get().data()); };
        dialog.inputs = { press(2), press(2) };
        EXPECT_EQ(dialog.run_modal(nullptr, String("Dialog")), DIALOG_RESULT_OK);
        EXPECT_EQ(dialog.ok_asked, 2);
        EXPECT_EQ(seen, (std::vector<std::string> { "12 px", "12 px" }));
        EXPECT_EQ(builder.value_text_get(0), String("12 px"));
        EXPECT_EQ(builder.control_int(0), 12);
    }

    TEST_F(DialogWindowTest, ValuesAreCollectedWithThePressedButtonMarked)
    {
        TestDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        builder.checkbox_add(ROW_NEW, String("Ticked"))->checked_set(true, 0);
        builder.checkbox_add(ROW_NEW, String("Unticked"));
        builder.button_add(ROW_NEW, String("Proceed"));
        builder.value_text_set(1, "stale");
        dialog.inputs = { press(2) };
        EXPECT_EQ(dialog.run_modal(nullptr, String()), 3);
        EXPECT_EQ(builder.value_text_get(0), String("X"));
        EXPECT_EQ(builder.value_text_get(1), String());
        EXPECT_EQ(builder.value_text_get(2), String("X"));

        EXPECT_EQ(dialog.exchanges, (std::vector<std::string> { "to controls", "from controls" }));

        // The dialog runs again after closing (keeping its values to itself now), and its controls can be
        // cleared.
        dialog.exchanges.clear();
        dialog.keep_values_set(true);
        dialog.inputs = { press(2) };
        EXPECT_EQ(dialog.run_modal(nullptr, String()), 3);
        EXPECT_TRUE(dialog.exchanges.empty());
        dialog.controls_clear();
        EXPECT_EQ(builder.control_count(), 0);
        EXPECT_EQ(dialog.first_control_get(), nullptr);
    }

    TEST_F(DialogWindowTest, QuitModeEndsTheLoopWithTheIndex)
    {
        TestDialog dialog;
        build_common(dialog);
        dialog.quit_mode_set(true);
        dialog.inputs = { press(4) };
        EXPECT_EQ(dialog.run_modal(nullptr, String("Dialog")), 5);
        EXPECT_EQ(dialog.loop_code, 4);
        // The window stays open; its value marks the button.
        EXPECT_TRUE(dialog.has_handle());
        EXPECT_EQ(dialog.builder_get().value_text_get(4), String("X"));
        dialog.inputs = { press(1) };
        EXPECT_EQ(dialog.run(), DIALOG_RESULT_CANCEL);
        EXPECT_FALSE(dialog.has_handle());
    }

    TEST_F(DialogWindowTest, StandardRowTakesTheCloseCommandsUnlessKept)
    {
        {
            // With a Cancel button the close commands stay and press Cancel.
            TestDialog dialog;
            dialog.buttons_standard_add(0);
            EXPECT_TRUE(dialog.window_close_enabled_get());
            dialog.inputs = { caption_close() };
            EXPECT_EQ(dialog.run_modal(nullptr, String()), DIALOG_RESULT_CANCEL);
        }
        {
            // Without one, close from the caption is ignored: the dialog ends only with its OK.
            TestDialog dialog;
            dialog.buttons_standard_add(standard_buttons::NO_CANCEL);
            dialog.inputs = { caption_close(), press(1) };
            EXPECT_EQ(dialog.run_modal(nullptr, String()), DIALOG_RESULT_OK);
            EXPECT_FALSE(dialog.window_close_enabled_get());
        }
        {
            TestDialog dialog;
            ButtonControl* ok = dialog.buttons_standard_add(
                standard_buttons::KEEP_CLOSE | standard_buttons::OK_DEFAULT_CONTROL);
            EXPECT_TRUE(ok->is_default_button());
            EXPECT_TRUE(dialog.window_close_enabled_get());
            dialog.inputs = { caption_close() };
            EXPECT_EQ(dialog.run_modal(nullptr, String()), DIALOG_RESULT_CLOSED);
        }
    }

    TEST_F(DialogWindowTest, DefaultsAndLayout)
    {
        TestDialog dialog;
        EXPECT_EQ(dialog.open_style_get(), DIALOG_OPEN_STYLE);
        EXPECT_EQ(dialog.arrange_flags_get(), ARRANGE_FIT_WINDOW);
        EXPECT_EQ(dialog.show_mode_get(), DIALOG_SHOW_OPEN);
        EXPECT_TRUE(dialog.first_layout_get());
        EXPECT_FALSE(dialog.escape_closes_get());
        DialogBuilder& builder = dialog.builder_get();
        builder.group_begin(ROW_NEW, String("Group"));
        CheckboxControl* grouped = builder.checkbox_group_begin(0, String("In the group"));
        builder.editbox_add(ROW_INDENT);
        builder.container_end();
        builder.container_end();
        EditboxControl* edit = builder.editbox_add(ROW_NEW);
        TableControl* table = builder.table_add(ROW_NEW);
        table->column_text_add(String("Name"), 0, 0, 1.0);
        table->cell_text_set(
            table->rows_append(1), 0, String("A rather long entry of the table's only column"));
        builder.buttons_standard_add(standard_buttons::GROUPED);
        builder.focus_control_set(edit);
        // By the time the loop starts the window has arranged the builder's controls, attached them and
        // handed the focus to the builder's focus control.
        bool checked = false;
        dialog.on_start = [&] {
            checked = true;
            EXPECT_TRUE(edit->visible_get());
            EXPECT_GT(edit->bounds_get().width(), 1);
            EXPECT_EQ(edit->window_get(), &dialog);
            EXPECT_EQ(grouped->window_get(), &dialog);
            EXPECT_TRUE(grouped->visible_get());
            EXPECT_EQ(dialog.focus_control_get(), edit);
            // The first layout attached the table and fitted its column to its title and text.
            EXPECT_EQ(table->window_get(), &dialog);
            EXPECT_EQ(table->type_get(), CONTROL_TYPE_TABLE);
            EXPECT_EQ(table->widths_origin_get(), TABLE_WIDTHS_FITTED);
            EXPECT_GE(table->column_width_get(0), table->column_width_to_fit_get(0));
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(dialog.run_modal(nullptr, String("Layout")), DIALOG_RESULT_CANCEL);
        EXPECT_TRUE(checked);
        EXPECT_FALSE(dialog.has_handle());
    }

} // namespace

} // namespace dialog_window_test
