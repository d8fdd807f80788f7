#pragma once

#include "framework/core/string.h"

class DownloadProgressDisplay;

// One feedback mail for the direct delivery that follows a failed form post.
struct FeedbackMail {
    String from;
    String to; // also the envelope recipient
    String subject;
    String extra_header; // the maker's internal marker line
    String text; // UTF-8
};

// The mail layer's direct delivery of a feedback mail behind its own progress window (with its own
// success and error messages): true when delivered; aborted is set when the user aborted.
using FeedbackDirectMailer = bool (*)(const FeedbackMail& mail, const String& success_text, bool& aborted);
void feedback_direct_mailer_set(FeedbackDirectMailer mailer);
// The window layer's lines about the display ("Screen: ", "DPI: ", the monitors, "Skin: "), each ending
// with CR LF.
using FeedbackDisplayReport = void (*)(String& out);
void feedback_display_report_set(FeedbackDisplayReport report);

// The windows of the sending.
class FeedbackWindows {
public:
    virtual ~FeedbackWindows() = default;
    // The progress window of the form post ("Contact Us", "Sending Feedback..."); null for none.
    virtual DownloadProgressDisplay* progress_open(const char* caption, const char* text) = 0;
    virtual void progress_close() = 0;
    // The confirmation after a delivered form post, captioned "Contact Us".
    virtual void confirmation_show(const String& text) = 0;
};

// The system report appended to every feedback message: "OS: ", "Language: ", "Locale: 0x..", then the
// display lines when the window layer gives them. The browser and office-suite lines are left out: this
// system has no such registry of them.
void feedback_report_append(String& message);
// "Feedback - " and the product's one-line description.
String feedback_subject_get();
// Posts the message (UTF-8) to the form-mail page; when that fails, mails it directly to the support
// mailbox. True when the user aborted the sending (the form then opens again with the text intact).
bool feedback_send(FeedbackWindows* windows, const String& message_utf8, const String& sender,
    const String& form_address, const String& support_mailbox);
