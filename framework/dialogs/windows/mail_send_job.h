#pragma once
// MailSendJob: sends one e-mail by the SMTP client's direct delivery behind the global progress window,
// then tells the user how it went (a message box on success, a long message window with the SMTP
// communication log on failure, a notice when the user aborted). The feedback form's direct mailer is
// built on it (feedback_mail_deliver, installed by net_windows_install).

#include "framework/core/string.h"
#include "framework/net/feedback.h"
#include "framework/net/smtp_session.h"

#include <cstdint>
#include <memory>

class CommandImage;
class EmailMessage;
class ProgressWindow;
class WindowBase;

class MailSendJob {
public:
    MailSendJob();
    ~MailSendJob();
    MailSendJob(const MailSendJob&) = delete;
    MailSendJob& operator=(const MailSendJob&) = delete;

    // Delivers the message with the progress window's callback (none without a window); true when it was
    // delivered. An exception or an abort counts as failure.
    bool send(ProgressWindow* window);
    // Opens the progress window (show_progress), sends, closes it and shows the outcome; the delivery's
    // success. False at once without a message.
    bool run();

    int32_t delivery_mode = 0; // the flags of SMTP_Session::direct_deliver (2: direct delivery only)
    std::unique_ptr<EmailMessage> message;
    CommandImage* icon = nullptr; // icon of the windows shown; not owned
    WindowBase* owner = nullptr;
    String title { "Sending Email" };
    String status_text; // empty: "Sending to %s" with the first recipient
    String error_caption { "Error" };
    String error_text { "Failed to send email." };
    String success_caption { "Success" };
    String success_text { "Message sent successfully." };
    uint8_t show_progress = 1;
    uint8_t show_error = 1;
    uint8_t show_success = 1;
    uint8_t show_aborted = 1;
    SMTP_Session session;
};

// The feedback form's direct mailer: a MailSendJob with delivery mode 2 from the support mailbox's
// exchangers, owned by the window given to feedback_mail_owner_set.
bool feedback_mail_deliver(const FeedbackMail& mail, const String& success_text, bool& aborted);
// The owner of the windows the next feedback mail shows (null: unowned).
void feedback_mail_owner_set(WindowBase* owner);

// Called with every feedback mail job before it runs (tests point its session at local peers); null: none.
using MailSendJobPrepareHook = void (*)(MailSendJob& job);
void mail_send_job_prepare_hook_set(MailSendJobPrepareHook hook);
