#pragma once
// The stock text question: a dialog with a caption, a prompt, one editbox preset with a text and
// limited in length, and OK and Cancel. text_input_ask answers the entered text, or false when the
// question was cancelled.

#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>

class EditboxControl;

class TextInputWindow : public DialogWindow {
public:
    TextInputWindow(const String& prompt, int32_t max_length, const String& preset);
    EditboxControl* editbox_get() const { return m_editbox; }

protected:
    void before_modal() override;

private:
    EditboxControl* m_editbox = nullptr;
};

bool text_input_ask(
    WindowBase* owner, const String& caption, const String& prompt, int32_t max_length, String& text);

// A hook tests use to answer the question: called once the window is shown, before its modal loop
// starts (null: none).
using TextInputShownHook = void (*)(TextInputWindow& window);
void text_input_shown_hook_set(TextInputShownHook hook);
