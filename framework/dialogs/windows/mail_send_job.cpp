// Sending one e-mail behind the progress window, and the feedback form's direct mailer built on it.

#include "framework/dialogs/windows/mail_send_job.h"

#include "framework/controls/message_window.h"
#include "framework/core/format.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/net/email_message.h"
#include "framework/window/window_base.h"

#include <atomic>
#include <exception>

namespace {

using namespace message_flags;

// Read once per mail in feedback_mail_deliver, so the null test and the call see the same pointer
// even if the hook is changed in between.
std::atomic<MailSendJobPrepareHook> g_prepare_hook { nullptr };
// Not owned. The window may be destroyed after it was set, so run passes it through
// mail_send_job_owner_valid before showing anything on it.
WindowBase* g_feedback_owner = nullptr;

// Turns a null owner, or one that is no longer a live window, into null, which leaves the shown
// window unowned instead of handing on a dangling pointer.
WindowBase* mail_send_job_owner_valid(WindowBase* owner)
{
    return owner && WindowBase::is_valid(owner) ? owner : nullptr;
}

// The message's progress on the window it was started with (nothing once another window is current):
// the stage text as the sub-text, the fraction on the bar; true when the user aborted.
bool progress_report(int64_t done, int64_t total, const char* text, void* data)
{
    // data is the window that send stored in progress_context. It is compared with the current
    // progress window before it is used, because a window that has been replaced must not be
    // touched.
    auto* window = static_cast<ProgressWindow*>(data);
    if (!window || window != progress_window_get())
        return false;
    // A report without text leaves the previous stage text standing and only moves the bar.
    if (text && *text)
        window->subtext_set(String(text));
    return ProgressWindow::fraction_callback(done, total, window);
}

} // namespace

MailSendJob::MailSendJob() = default;
MailSendJob::~MailSendJob() = default;

bool MailSendJob::send(ProgressWindow* window)
{
    if (!message)
        return false;
    // Without a window the callback stays null, so the delivery runs without progress reports and
    // without this way to abort.
    message->progress_callback = window ? progress_report : nullptr;
    message->progress_context = window;
    bool sent = false;
    // No exception leaves send: it is recorded on the message under code 4500, and control still
    // reaches the quit and the clearing of the callback below.
    try {
        uint32_t flags = uint32_t(delivery_mode);
        sent = session.direct_deliver(*message, flags);
    } catch (const std::exception& error) {
        message->error_set(4500, error.what());
        sent = false;
    } catch (...) {
        message->error_set(4500, "Unexpected failure while sending.");
        sent = false;
    }
    // The session ends on every outcome. The callback and its context are cleared because run
    // closes the window next, while the message lives on with the job.
    session.quit();
    message->progress_callback = nullptr;
    message->progress_context = nullptr;
    // An abort outweighs the delivery's own result: a message that went out but is marked
    // cancelled still counts as not sent.
    return sent && !message->cancelled;
}

bool MailSendJob::run()
{
    if (!message)
        return false;
    WindowBase* parent = mail_send_job_owner_valid(owner);
    ProgressWindow* window = nullptr;
    if (show_progress) {
        String text = status_text;
        if (text.is_empty()) {
            const char* first = message->recipients.count() > 0 ? message->recipients.at(0)->data() : "";
            text = string_format("Sending to %s", first);
        }
        window = progress_window_open(parent, title, text, icon, 0);
        // Handles the waiting non-input messages before the delivery starts, so the new window
        // gets a chance to paint.
        wnd::messages_pump_noninput();
    }
    const bool sent = send(window);
    if (window)
        progress_window_close();
    // The owner is checked a second time, since it may have been destroyed while the mail was
    // being sent.
    parent = mail_send_job_owner_valid(owner);
    // Tested first because send returns false for an abort too; otherwise the user's own abort
    // would be reported as an error.
    if (message->cancelled) {
        if (show_aborted)
            message_box_show(String("Aborted"), String("The email delivery was aborted by the user."), 0,
                parent, ICON_INFORMATION);
    } else if (sent) {
        if (show_success)
            message_box_show(success_caption, success_text, 0, parent, ICON_INFORMATION);
    } else if (show_error) {
        // Works on a copy, so error_text keeps its plain wording if the job is run again.
        String text = error_text;
        text.append("\r\n\r\n");
        text.append(message->error_text);
        LongMessageWindow box;
        if (icon)
            box.icon_set(icon);
        box.run(parent, error_caption, text, message->log, ICON_ERROR);
    }
    return sent;
}

// ---- The feedback form's direct mailer ----

void feedback_mail_owner_set(WindowBase* owner)
{
    g_feedback_owner = owner;
}

void mail_send_job_prepare_hook_set(MailSendJobPrepareHook hook)
{
    g_prepare_hook = hook;
}

// Builds the job, runs it and reports two results: the return value says whether the mail was
// delivered, and aborted tells a user's abort from a failure when it is false.
bool feedback_mail_deliver(const FeedbackMail& mail, const String& success_text, bool& aborted)
{
    MailSendJob job;
    job.delivery_mode = SMTP_DIRECT_MANDATORY;
    job.owner = g_feedback_owner;
    job.success_text = success_text;
    job.message = std::make_unique<EmailMessage>();
    EmailMessage& message = *job.message;
    message.log_enabled = 1;
    message.from = mail.from;
    message.to = mail.to;
    message.recipients.add(mail.to);
    message.direct_delivery_allowed = 1;
    message.subject = mail.subject;
    message.extra_headers = mail.extra_header;
    message.text = mail.text;
    message.text_charset = "utf-8";
    // Called once all fields are filled and before run, so what the hook changes is what gets
    // sent.
    if (MailSendJobPrepareHook hook = g_prepare_hook.load())
        hook(job);
    const bool sent = job.run();
    aborted = job.message->cancelled != 0;
    return sent;
}
