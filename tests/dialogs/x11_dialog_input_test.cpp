// A dialog the builder made, answered on the X server with real key presses and pointer clicks: text
// typed into the focused editbox, Tab moving the focus, Space ticking the check box, a choice made in the
// drop-down's popup list, a click on OK ending the dialog with the values typed; Escape with the escape
// bit. The dialog opens on the screen at a size that holds its controls.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/dialogs/dialog_builder.h"
#include "framework/dialogs/dialog_window.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/window/framework_gui.h"

#include <gtest/gtest.h>

#include "tests/controls/x11_dialog_fixture.h"

namespace {

using x11_dialog::await;

class X11DialogInputTest : public X11DialogTest {};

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
    int32_t const edit_index = builder.control_index(edit);
    int32_t const check_index = builder.control_index(check);
    int32_t const combo_index = builder.control_index(combo);

    dialog.script = [&] {
        os::WindowHandle const handle = dialog.handle_get();
        x11_dialog::expect_sound_layout(dialog);
        ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); })) << "the dialog takes the focus";
        ASSERT_EQ(dialog.focus_control_get(), edit);

        ASSERT_TRUE(x11_dialog::type(handle, "Shift+L, a, t, e, Space, 4, 2"));
        EXPECT_TRUE(await(handle, [&] { return edit->text_get() == String("Late 42"); })) << edit->text_get().data();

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
        os::Point const at = os::window_client_to_screen(
            popup->handle_get(), os::Point { (third.left + third.right) / 2, (third.top + third.bottom) / 2 });
        ASSERT_TRUE(x11_dialog::click_at(at));
        EXPECT_TRUE(await(handle, [&] { return !combo->list_shown() && combo->current_index_get() == 2; }))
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

TEST_F(X11DialogInputTest, EscapeEndsTheDialogOnlyWithTheEscapeBit)
{
    for (bool bit : { false, true }) {
        SCOPED_TRACE(bit ? "with the escape bit" : "without it");
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        EditboxControl* edit = builder.editbox_add(ROW_NEW);
        builder.buttons_standard_add(0);
        builder.focus_control_set(edit);
        dialog.escape_closes_set(bit);
        dialog.script = [&] {
            os::WindowHandle const handle = dialog.handle_get();
            ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
            ASSERT_TRUE(x11_dialog::type(handle, bit ? "Esc" : "Esc, x"));
            if (!bit) {
                // The key after Escape still reaches the open dialog; then Cancel ends it.
                EXPECT_TRUE(await(handle, [&] { return edit->text_get() == String("x"); }));
                dialog.command_post(COMMAND_CANCEL, 0);
            }
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Escape")), bit ? DIALOG_RESULT_ESCAPE : DIALOG_RESULT_CANCEL);
        EXPECT_FALSE(dialog.gave_up);
    }
}

} // namespace
