// The stock text question.

#include "framework/dialogs/windows/text_input_window.h"

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/row_layout.h"
#include "framework/dialogs/builder/dialog_builder.h"

namespace {

// One hook for the whole program: it is called for each TextInputWindow that runs until it is
// replaced or set to null.
TextInputShownHook s_shown_hook = nullptr;

} // namespace

TextInputWindow::TextInputWindow(const String& prompt, int32_t max_length, const String& preset)
{
    DialogBuilder& builder = builder_get();
    builder.text_add(ROW_NEW, prompt);
    // The builder hands back a plain pointer that may be null. The window then has no field to
    // focus, and text_input_ask answers false even after OK.
    m_editbox = builder.editbox_add(ROW_NEW);
    if (m_editbox) {
        m_editbox->limit_set(max_length);
        m_editbox->text_set(preset.data());
        builder.focus_control_set(m_editbox);
    }
    builder.buttons_standard_add(standard_buttons::OK_DEFAULT);
}

void TextInputWindow::before_modal()
{
    if (s_shown_hook)
        s_shown_hook(*this);
}

bool text_input_ask(
    WindowBase* owner, const String& caption, const String& prompt, int32_t max_length, String& text)
{
    // The caller's text is both the preset and the answer. It is overwritten only after OK, so a
    // cancelled question leaves it as it was.
    TextInputWindow window(prompt, max_length, text);
    if (window.run_modal(owner, caption) != DIALOG_RESULT_OK || !window.editbox_get())
        return false;
    // The text is copied out while the window, a local object, still exists.
    text = window.editbox_get()->text_get();
    return true;
}

void text_input_shown_hook_set(TextInputShownHook hook)
{
    s_shown_hook = hook;
}
