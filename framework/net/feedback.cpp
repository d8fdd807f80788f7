/*
 * Sends a user's feedback with a short system report attached, first as a web form post and, if
 * that fails without an abort, through a mailer that another layer registers. feedback_send joins
 * the cleaned message with the text of feedback_report_append, posts it on a download thread and
 * shows the confirmation. The mailer and the display report are process-wide hooks held in
 * atomics; while one is unset, its step is left out.
 */
#include "framework/net/feedback.h"

#include "framework/core/format.h"
#include "framework/net/http_download.h"
#include "framework/net/http_request.h"
#include "framework/net/network_startup.h"
#include "framework/platform/locale_info.h"
#include "framework/platform/os_version.h"
#include "framework/platform/product_identity.h"

#include <atomic>

namespace {

std::atomic<FeedbackDirectMailer> direct_mailer { nullptr };
std::atomic<FeedbackDisplayReport> display_report { nullptr };

// CR LF line breaks throughout (a lone CR or LF becomes CR LF).
String crlf_lines(const String& text)
{
    String out;
    const char* p = text.data();
    const int32_t n = text.length();
    for (int32_t i = 0; i < n; ++i) {
        if (p[i] == '\r') {
            out.append("\r\n");
            // Takes the LF of a CR LF pair together with its CR; otherwise one break would become
            // two.
            if (i + 1 < n && p[i + 1] == '\n')
                ++i;
        } else if (p[i] == '\n') {
            out.append("\r\n");
        } else {
            out.append_bytes(p + i, 1);
        }
    }
    return out;
}

} // namespace

void feedback_direct_mailer_set(FeedbackDirectMailer mailer)
{
    direct_mailer = mailer;
}

void feedback_display_report_set(FeedbackDisplayReport report)
{
    display_report = report;
}

void feedback_report_append(String& message)
{
    String os;
    os_version_text_get(os, 0);
    // The null pointer ends the argument list.
    message.append_cstrs("OS: ", os.data(), "\r\n", nullptr);
    String language;
    locale_info_get(language, LOCALE_SLANGUAGE);
    message.append_cstrs("Language: ", language.data(), "\r\n", nullptr);
    message.append(string_format("Locale: 0x%X  Codepage: %d\r\n", unsigned(LOCALE_USER_DEFAULT), 1252));
    // Loaded once into a local, so the pointer tested is the pointer called even if the hook
    // changes meanwhile.
    if (FeedbackDisplayReport report = display_report.load())
        report(message);
}

String feedback_subject_get()
{
    const ProductIdentity& identity = product_identity();
    String os;
    os_version_text_get(os, OS_TEXT_SHORT);
    // Null identity fields become empty text, because "%s" must not be given a null pointer.
    return string_format("Feedback - %s %s (%s)", identity.product_name ? identity.product_name : "",
        identity.version ? identity.version : "", os.data());
}

// True means the user aborted, in the form post or in the mailer. False covers every other
// outcome, so it is no proof of delivery. windows may be null, and then nothing is shown for the
// form post.
bool feedback_send(FeedbackWindows* windows, const String& message_utf8, const String& sender,
    const String& form_address, const String& support_mailbox)
{
    network_startup();
    String message = crlf_lines(message_utf8);
    // Trailing blanks go first, so that exactly one blank line separates the user's text from the
    // report.
    message.trim_end();
    message.append("\r\n\r\n");
    feedback_report_append(message);
    const ProductIdentity& identity = product_identity();
    const char* maker = identity.maker_full_name ? identity.maker_full_name : "";
    const String confirmation = sender.is_empty()
        ? string_format(
            "Your message was successfully delivered to %s.  You will not receive a reply since no "
            "email address was entered.\r\n\r\nWe appreciate the use of your time to send this "
            "feedback.  Keep it coming!",
            maker)
        : string_format(
            "Your message was successfully delivered to %s.  We will respond soon.  Thank you!", maker);
    const String subject = feedback_subject_get();
    if (!form_address.is_empty()) {
        String header;
        // Names and values alternate, and the null pointer ends the list.
        http_form_post_build(header, "from", sender.data(), "body", message.data(), "subject", subject.data(),
            "headers", "Content-Type: text/plain;charset=\"utf-8\"\r\n", static_cast<const char*>(nullptr));
        DownloadProgressDisplay* display
            = windows ? windows->progress_open("Contact Us", "Sending Feedback...") : nullptr;
        const int result = http_download_thread_run(form_address, nullptr,
            HTTP_POST | HTTP_NO_DEFAULT_PROXY | DOWNLOAD_WINDOW_STYLE_192
                | (display ? 0 : DOWNLOAD_NO_WINDOW),
            header, nullptr, IP_Address(), nullptr, nullptr, display);
        // Runs even when progress_open gave null, so an implementation must accept a close without
        // an open window. It comes before the confirmation, so the two do not overlap.
        if (windows)
            windows->progress_close();
        if (result == 200) {
            if (windows)
                windows->confirmation_show(confirmation);
            return false;
        }
        // An abort ends the whole sending; going on would mail a message the user has just
        // stopped.
        if (result == HTTP_ERROR_ABORTED)
            return true;
    }
    FeedbackDirectMailer mailer = direct_mailer.load();
    if (support_mailbox.is_empty() || !mailer)
        return false;
    FeedbackMail mail;
    // Without a sender address the mail names the support mailbox as its own sender.
    mail.from = sender.is_empty() ? support_mailbox : sender;
    mail.to = support_mailbox;
    mail.subject = subject;
    mail.extra_header = identity.feedback_mail_header ? identity.feedback_mail_header : "";
    mail.text = message;
    bool aborted = false;
    // The mailer's return value is not needed here: it shows its own success and error messages,
    // and the abort comes back through the flag.
    mailer(mail, confirmation, aborted);
    return aborted;
}
