// A dialog the builder made, answered on the X server with real key presses and pointer clicks: text
// typed into the focused editbox, Tab moving the focus, Space ticking the check box, a choice made in the
// drop-down's popup list, a click on OK ending the dialog with the values typed; Escape with the escape
// bit. The dialog opens on the screen at a size that holds its controls.

#include "framework/controls/balloon_help.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/windows/feedback_dialog.h"
#include "framework/window/framework_gui.h"
#include "tests/controls/x11_dialog_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace x11_dialog_input_test {

namespace {

    using x11_dialog::await;

    class X11DialogInputTest : public X11DialogTest { };

    TEST_F(X11DialogInputTest, TypedValuesAndAClickOnOkEndTheDialog)
    {
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        builder.text_add(ROW_NEW, String("Name and options of the new playlist"));
        EditboxControl* edit = builder.editbox_add(ROW_NEW);
        CheckboxControl* check = builder.checkbox_add(ROW_NEW, String("Shuffle"));
        ComboboxControl* combo = builder.combobox_fixed_add(ROW_NEW);
        combo->entry_add(String("Rock"), 10, String(), 0);
        combo->entry_add(String("Jazz"), 20, String(), 0);
        combo->entry_add(String("Folk"), 30, String(), 0);
        combo->entry_select(0);
        ButtonControl* ok = builder.ok_button_add(ROW_NEW);
        builder.cancel_button_add(0);
        builder.focus_control_set(edit);
        const int32_t edit_index = builder.control_index(edit);
        const int32_t check_index = builder.control_index(check);
        const int32_t combo_index = builder.control_index(combo);

        dialog.script = [&] {
            os::WindowHandle const handle = dialog.handle_get();
            x11_dialog::expect_sound_layout(dialog);
            ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }))
                << "the dialog takes the focus";
            ASSERT_EQ(dialog.focus_control_get(), edit);

            ASSERT_TRUE(x11_dialog::type(handle, "Shift+L, a, t, e, Space, 4, 2"));
            EXPECT_TRUE(await(handle, [&] { return edit->text_get() == String("Late 42"); }))
                << edit->text_get().data();

            ASSERT_TRUE(x11_dialog::type(handle, "Tab"));
            EXPECT_TRUE(await(handle, [&] { return dialog.focus_control_get() == check; }));
            ASSERT_TRUE(x11_dialog::type(handle, "Space"));
            EXPECT_TRUE(await(handle, [&] { return check->checked_get(); }));

            // The drop-down opens under a click; a click on an entry of its popup chooses it.
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *combo)));
            ASSERT_TRUE(await(handle, [&] { return combo->list_shown() && combo->list_window_get(); }));
            Window* popup = combo->list_window_get();
            ASSERT_TRUE(await(handle, [&] { return os::window_is_visible(popup->handle_get()); }));
            Rect const third = combo->list_get().entry_rect_get(2);
            os::Point const at = os::window_client_to_screen(popup->handle_get(),
                os::Point { (third.left + third.right) / 2, (third.top + third.bottom) / 2 });
            ASSERT_TRUE(x11_dialog::click_at(at));
            EXPECT_TRUE(
                await(handle, [&] { return !combo->list_shown() && combo->current_index_get() == 2; }))
                << "choice " << combo->current_index_get();

            // The click on OK ends the dialog in the modal loop.
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *ok)));
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("New Playlist")), DIALOG_RESULT_OK);
        EXPECT_FALSE(dialog.gave_up);
        EXPECT_STREQ(builder.value_text_get(edit_index).data(), "Late 42");
        EXPECT_STREQ(builder.value_text_get(check_index).data(), BUILDER_VALUE_TICKED);
        EXPECT_EQ(builder.control_int(combo_index), 30) << "the chosen entry's id";
    }

    // How a person closes a dialog from the keyboard or the caption: with the escape bit Escape ends it with
    // its own result; otherwise Escape, Alt+F4 and the caption's close button press Cancel; a dialog without
    // a Cancel button stays open under Escape.
    TEST_F(X11DialogInputTest, EscapeAltF4AndTheCloseButtonEndTheDialog)
    {
        struct Case {
            const char* name;
            bool escape_bit;
            uint32_t options;
            const char* keys; // null: a click on the caption's close button
            int32_t result; // 0: stays open
        };
        const Case cases[] = {
            { "Escape with the escape bit", true, 0, "Esc", DIALOG_RESULT_ESCAPE },
            { "Escape", false, 0, "Esc", DIALOG_RESULT_CANCEL },
            { "Alt+F4", false, 0, "Alt+F4", DIALOG_RESULT_CANCEL },
            { "the close button", false, 0, nullptr, DIALOG_RESULT_CANCEL },
            { "Escape without Cancel", false, standard_buttons::NO_CANCEL, "Esc", 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ScriptedDialog dialog;
            DialogBuilder& builder = dialog.builder_get();
            EditboxControl* edit = builder.editbox_add(ROW_NEW);
            builder.buttons_standard_add(c.options);
            builder.focus_control_set(edit);
            dialog.escape_closes_set(c.escape_bit);
            dialog.script = [&] {
                os::WindowHandle const handle = dialog.handle_get();
                ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
                if (c.keys) {
                    ASSERT_TRUE(x11_dialog::type(handle, c.keys));
                } else {
                    CaptionLayout const layout = dialog.caption_layout_get();
                    ASSERT_GT(layout.close.right, layout.close.left) << "the caption has a close button";
                    os::Rect const frame = os::window_rect_get(handle);
                    ASSERT_TRUE(
                        x11_dialog::click_at({ frame.left + (layout.close.left + layout.close.right) / 2,
                            frame.top + (layout.close.top + layout.close.bottom) / 2 }));
                }
                if (c.result == 0) {
                    // The dialog is still open: the next key reaches the field; then OK ends it.
                    ASSERT_TRUE(x11_dialog::type(handle, "x"));
                    EXPECT_TRUE(await(handle, [&] { return edit->text_get() == String("x"); }));
                    dialog.command_post(COMMAND_DIALOG_OK, 0);
                }
            };
            EXPECT_EQ(
                dialog.run_modal(&main_window, String("Closing")), c.result ? c.result : DIALOG_RESULT_OK);
            EXPECT_FALSE(dialog.gave_up);
        }
    }

    // Resting the pointer on a control with balloon help brings its balloon up beside it (once the dialog
    // has been in front a moment), without taking the focus; moving off the control takes it away.
    TEST_F(X11DialogInputTest, TheBalloonHelpOfAControlAppearsUnderTheRestingPointer)
    {
        balloon_help_install(); // as the program's start-up does
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        builder.text_add(ROW_NEW, String("Songs of the evening playlist"));
        ButtonControl* preview = builder.button_add(ROW_NEW, String("Preview"));
        preview->balloon_help_set("Preview", "Plays the first ten seconds of each song.", nullptr, 0);
        builder.ok_button_add(ROW_NEW);
        builder.cancel_button_add(0);
        dialog.script = [&] {
            os::WindowHandle const handle = dialog.handle_get();
            ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
            Control* const focus = dialog.focus_control_get();
            ASSERT_TRUE(os::input_mouse_move_send(x11_dialog::control_centre_screen(dialog, *preview)));
            ASSERT_TRUE(await(
                handle, [&] { return balloon_help_is_up() && balloon_help_control_get() == preview; }, 20000))
                << "a balloon over the resting pointer";
            BalloonHelpWindow* balloon = balloon_help_window_get();
            ASSERT_NE(balloon, nullptr);
            EXPECT_TRUE(os::window_is_visible(balloon->handle_get()));
            EXPECT_EQ(
                std::u16string(balloon->text_get().data_wide(), size_t(balloon->text_get().length_wide())),
                u"Plays the first ten seconds of each song.");
            EXPECT_EQ(dialog.focus_control_get(), focus) << "the balloon leaves the focus where it was";
            EXPECT_TRUE(x11_dialog::server_focus_in(handle));
            // Next to the button: the balloon's nearest edge within a line of it.
            os::Rect const button = x11_dialog::screen_rect_of(handle, preview->bounds_get());
            os::Rect const placed = os::window_rect_get(balloon->handle_get());
            int32_t const line = dialog.control_font_height_get();
            EXPECT_LE(std::max({ placed.top - button.bottom, button.top - placed.bottom, 0 }), line);
            // Off the button, on the dialog's empty margin, the balloon goes.
            os::Rect const client = x11_dialog::client_screen_rect(handle);
            ASSERT_TRUE(os::input_mouse_move_send({ client.right - 2, client.top + 2 }));
            EXPECT_TRUE(await(
                handle, [&] { return !balloon_help_is_up(); }, 20000));
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Balloons")), DIALOG_RESULT_CANCEL);
        EXPECT_FALSE(dialog.gave_up);
        balloon_help_destroy();
    }

    // Contact Us opens with its e-mail field's balloon up: a readable block of a few lines beside the field,
    // not a band across the screen.
    TEST_F(X11DialogInputTest, ContactUsExplainsItsEmailFieldInABalloonOfReadableWidth)
    {
        balloon_help_install();
        static std::function<void(FeedbackDialog&)> s_check;
        bool checked = false;
        s_check = [&](FeedbackDialog& dialog) {
            checked = true;
            os::WindowHandle const handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return balloon_help_is_up(); }, 20000))
                << "the e-mail field's balloon";
            EXPECT_EQ(balloon_help_control_get(), static_cast<Control*>(&dialog.address_get()));
            BalloonHelpWindow* balloon = balloon_help_window_get();
            ASSERT_NE(balloon, nullptr);
            os::Rect const placed = os::window_rect_get(balloon->handle_get());
            int32_t const line = dialog.control_font_height_get();
            EXPECT_LE(placed.right - placed.left, 40 * line) << "at most some 90 characters a line";
            EXPECT_GE(placed.bottom - placed.top, 3 * line * 9 / 10) << "the text wraps onto several lines";
            os::Rect const window = os::window_rect_get(handle);
            EXPECT_LT(placed.right - placed.left, (window.right - window.left) * 3 / 4)
                << "well inside the dialog's width";
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        feedback_dialog_hook_set([](FeedbackDialog& dialog) { s_check(dialog); });
        (void)feedback_dialog_run(
            &main_window, String("support@example.com"), String("https://example.com/support"));
        feedback_dialog_hook_set(nullptr);
        s_check = nullptr;
        balloon_help_destroy();
        EXPECT_TRUE(checked);
    }

} // namespace

} // namespace x11_dialog_input_test
