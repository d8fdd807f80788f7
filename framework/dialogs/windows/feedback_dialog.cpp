// The "Contact Us" dialog and its outcomes.

#include "framework/dialogs/windows/feedback_dialog.h"

#include "framework/controls/balloon_request.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/core/format.h"
#include "framework/dialogs/windows/mail_send_job.h"
#include "framework/dialogs/windows/net_windows.h"
#include "framework/net/feedback.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/email_address.h"
#include "framework/platform/product_identity.h"
#include "framework/platform/registry_key.h"
#include "framework/platform/shell.h"

#include <atomic>

namespace {

using namespace message_flags;

// Collects a message and an optional reply address, then sends it or takes another route chosen by
// button. feedback_dialog_run keeps one FeedbackDialog and runs it in a loop: each pass turns the
// modal result into a button, acts on it, and either returns or shows the dialog again. A rejected
// field is remembered in the dialog, and data_exchange puts the focus there on the next pass.
// data_exchange also loads and saves the contents and position through the settings store.
constexpr const char* CAPTION = "Contact Us";
constexpr double DEFAULT_WIDTH_EM = 114.4;
constexpr double DEFAULT_HEIGHT_EM = 28.8;
constexpr int32_t ADDRESS_LENGTH_MAX = 320;
constexpr int32_t ADDRESS_ENTRIES_MAX = 20;
constexpr int32_t BODY_LENGTH_MAX = 1048576;

// Atomic so that one thread can set the hook while another is about to run a dialog.
std::atomic<FeedbackDialogHook> g_hook { nullptr };

// Identity fields may be null, and their values go into String constructors and %s arguments; an
// empty text stands in for them.
const char* feedback_dialog_text_or_empty(const char* text)
{
    return text ? text : "";
}

// Trims a copy of the argument, so one made of blanks counts as missing and yields the fallback: "
// help " gives "help", and "   " gives the fallback.
String argument_or(const String& argument, const char* fallback)
{
    String text = argument;
    text.trim_start();
    text.trim_end();
    return text.is_empty() ? String(feedback_dialog_text_or_empty(fallback)) : text;
}

// Reports the problem, then marks the field for the next pass of the loop. The dialog is already
// closed at this point, so the focus cannot simply be moved here.
void error_show(FeedbackDialog& dialog, WindowBase* owner, Control* field, const char* text)
{
    message_box_show(String("Error"), String(text), 0, owner, ICON_ERROR);
    dialog.mend_field_set(field);
}

} // namespace

// ---- The dialog ----

FeedbackDialog::FeedbackDialog(const String& support_mailbox, const String& support_web_address)
    : m_mailbox(argument_or(support_mailbox, product_identity().support_mail))
    , m_web_address(argument_or(support_web_address, product_identity().support_page))
{
    const ProductIdentity& identity = product_identity();
    const char* company = feedback_dialog_text_or_empty(identity.maker_name);
    size_default_set(DEFAULT_WIDTH_EM, DEFAULT_HEIGHT_EM);
    title_set(String(CAPTION));
    DialogBuilder& builder = builder_get();

    builder.description_add(String(feedback_dialog_text_or_empty(identity.support_invitation)));

    builder.label_add(ROW_NEW, String("Your Email:"));
    m_address = builder.history_add(0);
    m_address->name_set(String("From"));
    m_address->limits_set(ADDRESS_LENGTH_MAX, ADDRESS_ENTRIES_MAX);
    m_address->balloon_help_set("Your Email",
        "If a reply is desired, please enter your email address.  If blank, the feedback "
        "will be completely anonymous.  However, we humbly request that you provide an "
        "email address because we may have a followup question.  Your email address will "
        "not be used for any other purpose.",
        nullptr, 0);

    builder.text_add(ROW_NEW, String("Message:"));
    m_body = builder.editbox_wide_add(ROW_NEW | ROW_STRETCH_VERTICAL);
    m_body->multi_line_set(true);
    m_body->name_set(String("Body"));
    m_body->limit_set(BODY_LENGTH_MAX);
    m_body->balloon_help_set("Message Body", "The message that you wish to send to us.", nullptr, 0);

    // The array is indexed by the Button values, which button_of_result and the
    // COMMAND_FEEDBACK_PRESS argument also use. A new button needs its own value and an entry
    // here, since button_of_result goes through the array up to BUTTON_COUNT.
    m_buttons[SEND] = builder.button_add(ROW_NEW, String("Send Message"));
    m_buttons[SEND]->balloon_help_set(
        nullptr, string_format("Send the above message to %s.", company).data(), nullptr, 0);
    m_buttons[MAIL_CLIENT] = builder.button_add(0, String("Open Email Client"));
    // The formatted text is a temporary that lives until the end of this statement, so its data
    // pointer is valid during the call and not after it.
    m_buttons[MAIL_CLIENT]->balloon_help_set(nullptr,
        string_format(
            "Open a new email in the default email client.  It will be addressed to %s Technical Support "
            "at <%s>.",
            company, m_mailbox.data())
            .data(),
        nullptr, 0);
    m_buttons[UPDATE_CHECK] = builder.button_add(0, String("Check For Update"));
    m_buttons[UPDATE_CHECK]->balloon_help_set(nullptr,
        string_format("Check for a new version of %s.", feedback_dialog_text_or_empty(identity.product_name))
            .data(),
        nullptr, 0);
    m_buttons[SUPPORT_SITE] = builder.button_add(0, String("Visit Support Site"));
    m_buttons[SUPPORT_SITE]->balloon_help_set(nullptr,
        string_format("Visit the %s Technical Support website at:\r\n%s", company, m_web_address.data())
            .data(),
        nullptr, 0);
    m_buttons[CANCEL] = builder.cancel_button_add(0);
}

FeedbackDialog::~FeedbackDialog() = default;

// Maps a modal result back to a button. Apart from cancel, a button's result is its control index
// plus one, so a button at index 7 is matched by result 8. BUTTON_COUNT means no match, which the
// run loop treats like a cancel.
FeedbackDialog::Button FeedbackDialog::button_of_result(int32_t result) const
{
    if (result == DIALOG_RESULT_CANCEL)
        return CANCEL;
    for (int32_t i = 0; i < BUTTON_COUNT; ++i)
        if (result == builder_get().control_index(m_buttons[i]) + 1)
            return Button(i);
    return BUTTON_COUNT;
}

bool FeedbackDialog::command(int32_t id, os::LParam argument)
{
    if (id == COMMAND_FEEDBACK_PRESS) {
        // An argument outside the button range does nothing but still counts as handled.
        if (argument >= 0 && argument < BUTTON_COUNT)
            m_buttons[argument]->fire(0);
        return true;
    }
    return DialogWindow::command(id, argument);
}

bool FeedbackDialog::data_exchange(bool to_controls, int32_t)
{
    // The section lives in the settings store, which keeps a message of any length and in any script
    // as it was typed (an INI line would cut it at 4,095 characters).
    RegistryKey archive;
    // On loading, a section that cannot be opened (open_path gives 0) is skipped and the controls
    // stay as they are; the focus is still chosen.
    if (to_controls) {
        if (archive.open_path(feedback_settings_path(), REGISTRY_OPEN_EXISTING, REGISTRY_READ) != 0) {
            position_exchange(archive, String());
            state_exchange(
                archive, STATE_POSITIONED | STATE_CONTENTS | STATE_SKIP_OPTIONS | STATE_SKIP_POSITION);
        }
        // The field to mend comes first; otherwise the address if it is blank, else the message.
        Control* focus = m_mend;
        if (!focus)
            focus = m_address->text_blank_is() ? static_cast<Control*>(m_address)
                                               : static_cast<Control*>(m_body);
        builder_get().focus_control_set(focus);
        // Used once: without the reset, later passes would keep returning to a field that has been
        // corrected.
        m_mend = nullptr;
        return true;
    }
    // The address is committed before the state is written, so the steps below work on the
    // finished entry.
    m_address->text_commit();
    // Failing to open the store loses the saved state but still returns true, so it does not keep
    // the dialog from finishing.
    if (archive.open_path(feedback_settings_path(), 0, REGISTRY_READ_WRITE) == 0)
        return true;
    // The same two exchange calls serve both directions, and this switches them from reading to
    // writing. Their order and flags must match the loading branch above.
    archive.storing_set(true);
    position_exchange(archive, String());
    state_exchange(archive, STATE_POSITIONED | STATE_CONTENTS | STATE_SKIP_OPTIONS | STATE_SKIP_POSITION);
    return true;
}

void FeedbackDialog::before_modal()
{
    DialogWindow::before_modal();
    // The hint about the address is scheduled just when the field starts out blank, which includes
    // a blank one restored from the settings.
    if (m_address->text_blank_is())
        timer_set(FEEDBACK_BALLOON_DELAY_MS, TIMER_FEEDBACK_BALLOON);
    // Loaded once into a local, so the pointer tested is the pointer called even if the hook
    // changes in between.
    if (FeedbackDialogHook hook = g_hook.load())
        hook(*this);
}

void FeedbackDialog::timer(uint32_t id)
{
    if (id != TIMER_FEEDBACK_BALLOON) {
        DialogWindow::timer(id);
        return;
    }
    // Stops the timer so that the hint appears once per run.
    timer_kill(id);
    // The state is checked again because the user may have typed an address, or the window may be
    // closing, since the timer was set.
    if (has_handle() && !is_closing() && m_address->text_blank_is())
        m_address->balloon_help_show(BALLOON_REQUEST_AT_ONCE | BALLOON_REQUEST_KEEP);
}

// ---- Running it ----

String feedback_mailto_make(const String& mailbox)
{
    String link("mailto:");
    link.append(mailbox);
    link.append("?subject=");
    // The subject is encoded because a space, "&" or "#" in it would otherwise break the link or
    // cut it short.
    link.append(url_encode(feedback_subject_get(), 0));
    return link;
}

String feedback_settings_path()
{
    // Loading and storing both take the path from here, so they cannot drift apart. It lies under
    // the current user's key, so users do not share their drafts.
    return string_format("\\HKCU\\Software\\%s\\Corvane\\Feedback",
        feedback_dialog_text_or_empty(product_identity().maker_name));
}

void feedback_dialog_hook_set(FeedbackDialogHook hook)
{
    g_hook = hook;
}

// Returns the modal result of the pass that finished the dialog. Inside the switch, continue
// applies to the loop and shows the dialog again, while return ends it.
int32_t feedback_dialog_run(
    WindowBase* owner, const String& support_mailbox, const String& support_web_address)
{
    if (owner && !WindowBase::is_valid(owner))
        owner = nullptr;
    FeedbackDialog dialog(support_mailbox, support_web_address);
    for (;;) {
        const int32_t result = dialog.run_modal(owner, String(CAPTION));
        // The owner may have been destroyed while the modal loop ran, so it is checked again
        // before it serves as parent for message boxes or the next pass.
        if (owner && !WindowBase::is_valid(owner))
            owner = nullptr;
        switch (dialog.button_of_result(result)) {
        case FeedbackDialog::SEND: {
            // The controls keep their texts after the window closed.
            String address = dialog.address_get().text_get();
            address.trim_start();
            address.trim_end();
            // A message is required, and this is checked first: with a blank body and a malformed
            // address the user hears about the body.
            if (dialog.body_get().text_blank_is()) {
                error_show(dialog, owner, &dialog.body_get(), "Message body is empty.");
                continue;
            }
            EmailAddress parsed;
            // An empty address is accepted as anonymous feedback; any other must parse.
            if (!address.is_empty() && !parsed.parse(address)) {
                error_show(dialog, owner, &dialog.address_get(), "The email address is not legal syntax.");
                continue;
            }
            String body;
            dialog.body_get().text_utf8_get(body);
            FeedbackWindowSet windows(owner);
            // The mail owner is shared state, set just around the send and cleared right after it,
            // so no pointer to a window stays behind that may be destroyed later.
            feedback_mail_owner_set(owner);
            const bool aborted = feedback_send(&windows, body, address,
                String(feedback_dialog_text_or_empty(product_identity().feedback_form)),
                dialog.support_mailbox_get());
            feedback_mail_owner_set(nullptr);
            // An aborted send brings the dialog back, so the user can try again or choose another
            // button.
            if (aborted)
                continue;
            return result;
        }
        case FeedbackDialog::MAIL_CLIENT:
            shell_open(feedback_mailto_make(dialog.support_mailbox_get()));
            return result;
        case FeedbackDialog::UPDATE_CHECK:
            // Zero ends the dialog; any other value returns to it.
            if (update_check_show(owner, 0, nullptr) == 0)
                return result;
            continue;
        case FeedbackDialog::SUPPORT_SITE:
            shell_open(dialog.support_web_address_get());
            // Opening the site does not finish the dialog, unlike opening the mail client, so the
            // user can come back and write a message.
            continue;
        // Reached by cancel and by a result that matches no button.
        default:
            return result;
        }
    }
}
