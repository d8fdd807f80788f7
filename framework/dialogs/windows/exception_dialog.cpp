// The exception dialog: its controls in order, the report's font, and its three buttons.

#include "framework/dialogs/windows/exception_dialog.h"

#include "framework/controls/divider.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/push_button.h"
#include "framework/core/format.h"
#include "framework/desktop/clipboard.h"
#include "framework/drawing/font_spec.h"
#include "framework/platform/crash_report.h"
#include "framework/platform/product_identity.h"

#include <algorithm>

namespace {

// The client size in average characters and control-font lines: room for about twelve lines of the
// report, which takes whatever height the other rows leave.
constexpr double DIALOG_WIDTH_CHARS = 96;
// Must leave room for the report's rows, the comments' rows, both prompts, the apology and the
// buttons; raise it when either row count below grows.
constexpr int32_t DIALOG_HEIGHT_LINES = 34;
constexpr int32_t REPORT_ROWS = 12;
constexpr int32_t COMMENTS_ROWS = 4;

} // namespace

String exception_dialog_apology_get()
{
    // The name may be null, and a null pointer must not reach a %s.
    const char* maker = product_identity().maker_name;
    return string_format(
        "We apologize for the inconvenience, but the program has performed an illegal operation and "
        "must close.  Please report this problem to %s by clicking the \"Inform Us\" button below.",
        maker ? maker : "");
}

// Creates the controls from top to bottom in the order in which they appear. The buttons get their
// meaning in button_pressed, which compares control pointers, and control_by_id gives the controls
// their public ids.
ExceptionDialog::ExceptionDialog(const String& report)
{
    using namespace editbox_flags;
    // The dialog sizes and centres itself (show) and keeps no values.
    arrange_flags_set(0);
    keep_values_set(true);
    keep_position_set(true);
    DialogBuilder& builder = builder_get();

    m_apology = builder.text_add(ROW_NEW, exception_dialog_apology_get());

    m_report = builder.editbox_add(ROW_NEW | ROW_STRETCH_VERTICAL);
    m_report->multi_line_set(true);
    m_report->rows = REPORT_ROWS;
    m_report->edit_flags |= READ_ONLY;
    // The report's columns line up only in a fixed-pitch face: "Courier New" at ten points.
    m_report->fixed_pitch_set(true);
    m_report->font_face_set(String(EXCEPTION_DIALOG_REPORT_FONT));
    FontSpec standard;
    m_report->font_standard_get(standard);
    // The size is set as a factor of the standard font: with a standard size of 8 it is 10 / 8 =
    // 1.25. The test prevents a division by zero, and without a usable size the scale is left
    // alone.
    if (standard.size > 0)
        m_report->font_scale_set(EXCEPTION_DIALOG_REPORT_POINTS / standard.size);
    m_report->text_set(report.data());

    m_email_prompt = builder.text_add(ROW_NEW,
        String("Please enter your email address.  This is optional but recommended because reproducing the "
               "crash may "
               "require a few questions."));
    m_email = builder.editbox_add(ROW_NEW);

    m_comments_prompt = builder.text_add(ROW_NEW, String("Comments / steps to reproduce:"));
    m_comments = builder.editbox_add(ROW_NEW);
    m_comments->multi_line_set(true);
    m_comments->rows = COMMENTS_ROWS;

    m_divider = builder.divider_add(ROW_NEW);

    m_inform = builder.button_add(ROW_NEW | ROW_COLLECT_BUTTONS, String("Inform Us"));
    m_inform->default_set(true);
    m_copy = builder.button_add(0, String("Copy Report"));
    m_exit = builder.button_add(0, String("Exit"));
    // Without a support address there is nowhere to send a report, so the button is disabled. This
    // has to precede the focus choice below, which moves to "Exit" in that case.
    m_inform->enabled_set(product_identity_address_is_set(product_identity().technical_support_mail));
    builder.focus_control_set(m_inform->enabled_get() ? static_cast<Control*>(m_inform) : m_exit);
}

// Opens the window if needed, sizes it from the real font measures, centres it and runs it. The
// order matters: the size is set before centring, or the window would be centred for its old size.
int32_t ExceptionDialog::show()
{
    // A window that cannot be opened counts as "Exit", so a report is not released without the
    // user's consent.
    if (!has_handle() && !open(nullptr, String(EXCEPTION_DIALOG_TITLE)))
        return EXCEPTION_DIALOG_EXIT;
    // The measures are kept at 1 or more so that the client size cannot collapse to zero. A
    // character width of 7 and a line height of 16 give 96 * 7 = 672 by 34 * 16 = 544.
    const double character = std::max(1.0, control_char_width_get());
    const int32_t line = std::max(1, control_font_height_get());
    client_size_set(Size { int32_t(DIALOG_WIDTH_CHARS * character), DIALOG_HEIGHT_LINES * line });
    center_current();
    const int32_t result = run();
    // Any result other than "Inform Us" is turned into "Exit", so callers have two outcomes to
    // handle.
    return result == EXCEPTION_DIALOG_INFORM ? EXCEPTION_DIALOG_INFORM : EXCEPTION_DIALOG_EXIT;
}

// A new control with an EXCEPTION_DIALOG_... id needs a case here, or callers get null for it.
Control* ExceptionDialog::control_by_id(int32_t id) const
{
    switch (id) {
    case EXCEPTION_DIALOG_INFORM:
        return m_inform;
    case EXCEPTION_DIALOG_EXIT:
        return m_exit;
    case EXCEPTION_DIALOG_APOLOGY:
        return m_apology;
    case EXCEPTION_DIALOG_REPORT:
        return m_report;
    case EXCEPTION_DIALOG_COPY:
        return m_copy;
    case EXCEPTION_DIALOG_EMAIL:
        return m_email;
    case EXCEPTION_DIALOG_EMAIL_PROMPT:
        return m_email_prompt;
    case EXCEPTION_DIALOG_COMMENTS:
        return m_comments;
    case EXCEPTION_DIALOG_COMMENTS_PROMPT:
        return m_comments_prompt;
    case EXCEPTION_DIALOG_DIVIDER:
        return m_divider;
    default:
        return nullptr;
    }
}

void ExceptionDialog::build()
{
    // The result is preset after the base class has built the window; a button replaces it through
    // end_with.
    DialogWindow::build();
    // Whatever closes the window (its Close command among them) ends the dialog as "Exit" does.
    modal_result_set(EXCEPTION_DIALOG_EXIT);
}

// Returns true when the press has been dealt with; other controls go to the base class.
bool ExceptionDialog::button_pressed(Control* control)
{
    if (control == m_inform) {
        // A press that arrives while the button is disabled is swallowed: nothing is stored and
        // the dialog stays open.
        if (!m_inform->enabled_get())
            return true;
        // Both texts are stored before the dialog ends so that they are in place when show
        // returns. The other buttons leave these variables alone.
        crash_report_email = m_email->text_get();
        crash_report_comments = m_comments->text_get();
        end_with(EXCEPTION_DIALOG_INFORM);
        return true;
    }
    // Copies the report as the box holds it and keeps the dialog open, so the user can still
    // inform or exit afterwards. A clipboard failure is ignored.
    if (control == m_copy) {
        (void)wnd::clipboard_text_set(m_report->text_get(), 0);
        return true;
    }
    if (control == m_exit) {
        end_with(EXCEPTION_DIALOG_EXIT);
        return true;
    }
    return DialogWindow::button_pressed(control);
}
