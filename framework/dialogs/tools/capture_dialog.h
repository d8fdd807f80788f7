#pragma once
// The window capture's options dialog ("Capture Window Image"): where the window's image goes (the
// clipboard, the printer or an image file), whether ClearType is left out, the client area only, and a
// resize factor. OK checks the choice (capture_choice_check) and keeps the dialog open with a message
// while it cannot be carried out. capture_dialog_install (called by dialogs_install) puts it
// behind WindowBase::capture_show.

#include "framework/dialogs/builder/dialog_window.h"
#include "framework/window/window_menu.h"

class ButtonControl;
class CheckboxControl;
class EditboxControl;
class RadioControl;

inline constexpr double CAPTURE_FACTOR_MAX = 5.0;

class CaptureDialog : public DialogWindow {
public:
    // The controls start from the choice; OK writes the dialog's answer back into it.
    explicit CaptureDialog(CaptureChoice& choice);
    ~CaptureDialog() override;

    // ---- The controls (for the dialog's owner and for tests) ----
    RadioControl* destination_get(CaptureDestination destination) const;
    EditboxControl* path_field_get() const { return m_path; }
    ButtonControl* browse_button_get() const { return m_browse; }
    CheckboxControl* no_cleartype_get() const { return m_no_cleartype; }
    CheckboxControl* client_only_get() const { return m_client_only; }
    CheckboxControl* resize_get() const { return m_resize; }
    EditboxControl* factor_field_get() const { return m_factor; }

    // The choice the controls show now. The factor text is read as a number; text that is not one
    // gives 0 (refused by the check), and a factor above CAPTURE_FACTOR_MAX is taken as the maximum.
    CaptureChoice choice_read() const;
    // Asks for the image file through the save chooser, starting at the field's path.
    bool path_browse();

    // ---- Operations of DialogWindow ----
    bool ok_pressed() override;
    bool button_pressed(Control* control) override;
    void before_modal() override;

private:
    CaptureChoice& m_choice;
    RadioControl* m_destinations[3] = {};
    EditboxControl* m_path = nullptr;
    ButtonControl* m_browse = nullptr;
    CheckboxControl* m_no_cleartype = nullptr;
    CheckboxControl* m_client_only = nullptr;
    CheckboxControl* m_resize = nullptr;
    EditboxControl* m_factor = nullptr;
};

// Runs the dialog on the window (the capture hook): true with the choice on OK.
bool capture_dialog_run(WindowBase& window, CaptureChoice& choice);
// Installs capture_dialog_run as the window menu's capture dialog (the other hooks are kept).
void capture_dialog_install();

// A hook tests use to drive the dialog: called before its modal loop starts (null: none).
using CaptureDialogShownHook = void (*)(CaptureDialog& dialog);
void capture_dialog_shown_hook_set(CaptureDialogShownHook hook);
