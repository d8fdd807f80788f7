#pragma once
// The "Contact Us" dialog: the user writes to technical support. Send Message posts the message to the
// form-mail page and falls back to direct mail (feedback_send); the dialog also opens a new e-mail in the
// user's mail program, runs the update check and opens the support web site. Its values (the address
// with its history, the message) and its position live in the settings section "Feedback"
// (feedback_settings_path), so an unsent message survives closing the dialog.

#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/windows/net_windows.h" // feedback_dialog_run

#include <cstdint>

class ButtonControl;
class EditboxControl;
class HistoryCombobox;

inline constexpr uint32_t TIMER_FEEDBACK_BALLOON = 17101;
inline constexpr uint32_t FEEDBACK_BALLOON_DELAY_MS = 200;
// Presses one of the dialog's buttons (argument: FeedbackDialog::Button), as a click would.
inline constexpr int32_t COMMAND_FEEDBACK_PRESS = 17102;

class FeedbackDialog : public DialogWindow {
public:
    // The buttons, in their row's order.
    enum Button : int32_t { SEND, MAIL_CLIENT, UPDATE_CHECK, SUPPORT_SITE, CANCEL, BUTTON_COUNT };

    // Blank arguments take the product's support mailbox and support page.
    FeedbackDialog(const String& support_mailbox, const String& support_web_address);
    ~FeedbackDialog() override;

    HistoryCombobox& address_get() { return *m_address; }
    EditboxControl& body_get() { return *m_body; }
    ButtonControl& button_get(Button button) { return *m_buttons[button]; }
    // The button that ended a run (BUTTON_COUNT for a close without one).
    Button button_of_result(int32_t result) const;
    const String& support_mailbox_get() const { return m_mailbox; }
    const String& support_web_address_get() const { return m_web_address; }
    // The field that takes the focus when the dialog opens next (null: the usual rule).
    void mend_field_set(Control* field) { m_mend = field; }

    bool command(int32_t id, os::LParam argument) override;
    bool data_exchange(bool to_controls, int32_t flags) override;
    void before_modal() override;
    void timer(uint32_t id) override;

private:
    String m_mailbox;
    String m_web_address;
    HistoryCombobox* m_address = nullptr;
    EditboxControl* m_body = nullptr;
    ButtonControl* m_buttons[BUTTON_COUNT] = {};
    Control* m_mend = nullptr;
};

// The "mailto:" link of the feedback message: the mailbox and the URL-encoded subject.
String feedback_mailto_make(const String& mailbox);

// The settings section of the dialog: "Feedback" under the framework's key of the maker in the settings
// store ("WindowPosition", "From" with its remembered list, "Body").
String feedback_settings_path();

// Called at the end of before_modal each time the dialog opens (tests post their inputs); null: none.
using FeedbackDialogHook = void (*)(FeedbackDialog& dialog);
void feedback_dialog_hook_set(FeedbackDialogHook hook);
