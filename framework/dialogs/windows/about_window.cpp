/*
 * Builds and runs the modal About box. The caller adds its content through the builder or text_add
 * and then passes the box to about_box_run, which appends the divider and the buttons, blocks in
 * the modal loop and turns the result into a command for the owner. The content has to be in place
 * before that call, because the button row goes after whatever the builder already holds. The line
 * last added by text_add is shared with the key handler, which copies from it.
 */
#include "framework/dialogs/windows/about_window.h"

#include "framework/controls/divider.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/platform/product_identity.h"
#include "framework/window/message_table.h"

namespace {

// The fixed black entry of the interface colours (no display name, no key).
constexpr int32_t COLOR_FIXED_BLACK = 58;
// Text alignment: centred.
constexpr int32_t ALIGNMENT_CENTERED = 97;
constexpr uint32_t MODIFIERS = 0x7;

} // namespace

AboutWindow::AboutWindow()
{
    size_default_set(93.6, 19);
    // The box has no Cancel button: Escape closes it.
    escape_closes_set(true);
}

StaticEditbox* AboutWindow::text_add(const String& text)
{
    StaticEditbox* line = builder_get().text_add(ROW_NEW, text);
    line->text_box.alignment_set(ALIGNMENT_CENTERED);
    line->color_pair_set(COLOR_PAIR_NORMAL, line->color_id_get(COLOR_PAIR_NORMAL, false), COLOR_FIXED_BLACK);
    line->edit_flags &= ~editbox_flags::NO_SELECTION;
    // A further call replaces the remembered line, so with several text lines the last one added
    // answers Ctrl+C.
    m_copy_text = line;
    return line;
}

bool AboutWindow::key_unhandled(int32_t key, uint32_t modifiers)
{
    // The mask drops modifier bits above the low three before the comparison. Without a selection
    // the key goes on to the base class.
    if ((key == 'C' || key == 'c') && (modifiers & MODIFIERS) == INPUT_CTRL && m_copy_text != nullptr
        && m_copy_text->selection_exists()) {
        m_copy_text->clipboard_copy(0);
        return true;
    }
    return DialogWindow::key_unhandled(key, modifiers);
}

int32_t about_box_run(WindowBase* owner, AboutWindow& box)
{
    DialogBuilder& builder = box.builder_get();
    builder.divider_add(ROW_NEW);
    ButtonControl* ok = builder.ok_button_add(ROW_COLLECT_BUTTONS | ROW_NEW);
    ok->default_set(true);
    builder.focus_control_set(ok);
    const ProductIdentity& identity = product_identity();
    ButtonControl* update = nullptr;
    ButtonControl* contact = nullptr;
    if (product_identity_address_is_set(identity.product_information_file)) {
        update = builder.button_add(0, String("Update"));
        update->balloon_help_set("Update", "Check if a newer version is available.", nullptr, 0);
    }
    if (product_identity_address_is_set(identity.feedback_form)) {
        contact = builder.button_add(0, String("Contact Us"));
        String tip;
        tip.assign_format("Send a message to %s.  Use this to obtain support or provide feedback.",
            identity.maker_name ? identity.maker_name : "");
        contact->balloon_help_set("Contact Us", tip.data(), nullptr, 0);
    }
    const int32_t result = box.run_modal(owner, String("About"));
    int32_t command = 0;
    // A button's result is its control index plus one: index 4 comes back as 5. The null test
    // passes over a button that was not added.
    if (update != nullptr && result == builder.control_index(update) + 1)
        command = ABOUT_COMMAND_UPDATE;
    else if (contact != nullptr && result == builder.control_index(contact) + 1)
        command = ABOUT_COMMAND_CONTACT;
    // The owner may have been destroyed while the modal loop ran, so it is checked before posting.
    // The command is returned either way.
    if (command != 0 && owner != nullptr && WindowBase::is_valid(owner))
        owner->command_post(command, 0);
    return command;
}
