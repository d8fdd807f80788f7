#pragma once
// The question asked when files are dropped on or pasted into an editbox whose insert mode says to
// ask: what goes in (contents, names, paths or links) and where (at the caret or over the selection,
// at the end, or in place of everything). The last choice is kept under "DropMode" in the "Editbox"
// section of the framework's global settings and offered the next time.

#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>

class ButtonControl;
class RadioControl;

class EditboxFilesDialog : public DialogWindow {
public:
    // With a selection the first place reads "Overwrite selection"; an empty editbox offers no place.
    EditboxFilesDialog(const String& message, bool has_selection, bool empty);

    // The insert mode of the checked buttons: what (0 contents, 3 paths, 6 names, 10 links) plus where
    // (0 caret, 1 end, 2 replace all).
    int32_t mode_get() const;
    // Checks the buttons of a mode (9 or one out of range: contents at the caret).
    void mode_set(int32_t mode);
    RadioControl& what_get(int32_t index) { return *m_what[index]; }
    RadioControl& where_get(int32_t index) { return *m_where[index]; }
    ButtonControl* ok_button_get() const { return m_ok; }

    void before_modal() override;

private:
    RadioControl* m_what[4] = {};
    RadioControl* m_where[3] = {};
    ButtonControl* m_ok = nullptr;
};

// Called with each dialog as its modal loop is about to start (tests drive it from there).
using EditboxFilesDialogStartHook = void (*)(EditboxFilesDialog& dialog);
void editbox_files_dialog_start_hook_set(EditboxFilesDialogStartHook hook);

// Asks over the owner with the caption and message; the chosen mode (stored as the next default), or
// -1 when cancelled.
int32_t editbox_files_insert_choose(
    Window* owner, const String& caption, const String& message, bool has_selection, bool empty);
