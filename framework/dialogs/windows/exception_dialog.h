#pragma once
// The exception dialog: shows a crash report after the program met a fault it could not handle, with
// an apology, the report in a read-only fixed-pitch box, a field for the user's e-mail address and one
// for comments, and the buttons "Inform Us", "Copy Report" and "Exit". It runs in the crash report's
// helper process (crash_report_helper.h); only its "Inform Us" lets the report be sent.

#include "framework/core/string.h"
#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>

class ButtonControl;
class EditboxControl;
class StaticEditbox;

// The dialog's results and the ids of its controls.
inline constexpr int32_t EXCEPTION_DIALOG_INFORM = 2700; // "Inform Us": the report may be sent
inline constexpr int32_t EXCEPTION_DIALOG_EXIT = 2701; // "Exit", or the window closed any other way
inline constexpr int32_t EXCEPTION_DIALOG_APOLOGY = 2702;
inline constexpr int32_t EXCEPTION_DIALOG_REPORT = 2703;
inline constexpr int32_t EXCEPTION_DIALOG_COPY = 2704;
inline constexpr int32_t EXCEPTION_DIALOG_EMAIL = 2705;
inline constexpr int32_t EXCEPTION_DIALOG_EMAIL_PROMPT = 2706;
inline constexpr int32_t EXCEPTION_DIALOG_COMMENTS = 2707;
inline constexpr int32_t EXCEPTION_DIALOG_COMMENTS_PROMPT = 2708;
inline constexpr int32_t EXCEPTION_DIALOG_DIVIDER = 66;

inline constexpr const char* EXCEPTION_DIALOG_TITLE = "Illegal Operation";
inline constexpr const char* EXCEPTION_DIALOG_REPORT_FONT = "Courier New";
inline constexpr double EXCEPTION_DIALOG_REPORT_POINTS = 10;

class ExceptionDialog : public DialogWindow {
public:
    // The report text (CR LF lines). "Inform Us" is disabled when the product has no technical-support
    // mail address.
    explicit ExceptionDialog(const String& report);

    // Shows the dialog (centred on the screen) and runs it: EXCEPTION_DIALOG_INFORM, with the e-mail
    // address and the comments stored in crash_report_email and crash_report_comments, or
    // EXCEPTION_DIALOG_EXIT.
    int32_t show();

    // The control with one of the EXCEPTION_DIALOG_... ids; null for another id.
    Control* control_by_id(int32_t id) const;
    EditboxControl* report_box() const { return m_report; }
    EditboxControl* email_box() const { return m_email; }
    EditboxControl* comments_box() const { return m_comments; }
    ButtonControl* inform_button() const { return m_inform; }
    ButtonControl* copy_button() const { return m_copy; }
    ButtonControl* exit_button() const { return m_exit; }

    // ---- Operations of DialogWindow ----
    void build() override;
    bool button_pressed(Control* control) override;

private:
    StaticEditbox* m_apology = nullptr;
    EditboxControl* m_report = nullptr;
    StaticEditbox* m_email_prompt = nullptr;
    EditboxControl* m_email = nullptr;
    StaticEditbox* m_comments_prompt = nullptr;
    EditboxControl* m_comments = nullptr;
    Control* m_divider = nullptr;
    ButtonControl* m_inform = nullptr;
    ButtonControl* m_copy = nullptr;
    ButtonControl* m_exit = nullptr;
};

// The apology with the maker's short name.
String exception_dialog_apology_get();
