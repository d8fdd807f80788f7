// Sending a crash report: the texts added to it, the public address, the form post and the mail.

#include "framework/dialogs/windows/crash_report_sender.h"

#include "framework/core/format.h"
#include "framework/desktop/message_pumps.h"
#include "framework/net/email_message.h"
#include "framework/net/external_ip.h"
#include "framework/net/http_request.h"
#include "framework/net/network_startup.h"
#include "framework/net/smtp_session.h"
#include "framework/platform/os_version.h"
#include "framework/platform/product_identity.h"

#include <memory>

namespace {

// Completes a crash report with the user's details and the public address, then tries to send it
// by one of two ways. crash_report_deliver drives the steps: it builds the subject and header
// lines once for both ways, extends the caller's report in place, posts it to the web form and
// turns to direct mail only when the post does not succeed. Empty strings in CrashReportAddresses
// switch off single steps, so the address getter turns null identity texts into empty ones. Both
// ways block the caller while they run and show a wait cursor.
constexpr const char* BLANKS = " \t\r\n";

String text_or_empty(const char* text)
{
    return String(text ? text : "");
}

// "\r\n\r\n" and the public address as the echo page gives it; nothing when the page does not answer.
void public_address_append(String& report, const String& echo_page)
{
    if (echo_page.is_empty())
        return;
    String answer;
    // Any result but 200 leaves the report as it was; the address is an extra and does not hold up
    // the sending.
    if (http_request_run(
            echo_page, &answer, HTTP_NO_DEFAULT_PROXY, nullptr, nullptr, String(), nullptr, IP_Address())
        != 200)
        return;
    // An answer of "Your IP address: N" with a line break after it becomes just N. An answer
    // without that prefix is only trimmed.
    answer.replace_first("Your IP address: ", "");
    answer.trim_start_chars(BLANKS);
    answer.trim_end_chars(BLANKS);
    report.append_cstrs("\r\n\r\n", answer.data(), nullptr);
}

bool report_post(
    const String& report, const String& subject, const String& headers, const CrashReportAddresses& addresses)
{
    String form;
    // Names and values alternate, and the typed null pointer ends the list. "from" carries the
    // report mailbox, not the user's address, which travels in the header lines and the report
    // text.
    http_form_post_build(form, "from", addresses.mail_address.data(), "body", report.data(), "subject",
        subject.data(), "headers", headers.data(), static_cast<const char*>(nullptr));
    String answer;
    wnd::WaitCursor wait;
    wait.start();
    const int result = http_request_run(addresses.web_address, &answer, HTTP_POST | HTTP_NO_DEFAULT_PROXY,
        nullptr, nullptr, form, nullptr, IP_Address());
    wait.stop();
    // Any other status counts as a failure and lets the caller go on to mail.
    return result == 200;
}

bool report_mail(const String& report, const String& subject, const String& headers,
    const CrashReportAddresses& addresses, SMTP_Session* given)
{
    // Owns a session only when the caller gave none, and frees it on return. A given session stays
    // the caller's, but its timeouts and local address are overwritten below.
    std::unique_ptr<SMTP_Session> own;
    SMTP_Session* session = given;
    if (!session) {
        own = std::make_unique<SMTP_Session>();
        session = own.get();
    }
    session->socket.timeout = CRASH_REPORT_REPLY_TIMEOUT_MS;
    session->socket.connect_timeout = CRASH_REPORT_CONNECT_TIMEOUT_MS;
    session->local_address = IP_Address(); // any local address
    EmailMessage message;
    // The mailbox writes to itself; a reply reaches the user through the Reply-To line among the
    // extra headers.
    message.from = addresses.mail_address;
    message.to = addresses.mail_address;
    message.recipients.add(addresses.mail_address);
    message.subject = subject;
    message.text = report;
    message.extra_headers = headers;
    message.direct_delivery_allowed = 1;
    wnd::WaitCursor wait;
    wait.start();
    uint32_t flags = 0;
    const bool sent = session->direct_deliver(message, flags);
    // The session is ended whether or not the delivery worked.
    session->quit();
    wait.stop();
    return sent;
}

} // namespace

CrashReportAddresses crash_report_addresses_get()
{
    const ProductIdentity& identity = product_identity();
    CrashReportAddresses addresses;
    addresses.web_address = text_or_empty(identity.crash_report_form);
    addresses.mail_address = text_or_empty(identity.technical_support_mail);
    addresses.header_lines = text_or_empty(identity.crash_mail_header);
    // Unlike the other three, the echo page does not come from the product identity.
    addresses.echo_page = external_ip_echo_page_get();
    return addresses;
}

// A missing part leaves its space behind: name "App", version "2.1", no edition and system text
// "S" give "Exception - App 2.1  (S)" with two spaces before the bracket.
String crash_report_subject_get()
{
    const ProductIdentity& identity = product_identity();
    String system;
    os_version_text_get(system, 0);
    // No browser version is known here, so the product line has no ", IE " part.
    return string_format("Exception - %s %s %s (%s)", identity.product_name ? identity.product_name : "",
        identity.version ? identity.version : "", identity.edition_text ? identity.edition_text : "",
        system.data());
}

String crash_report_header_lines_get(const String& header_lines, const String& user_email)
{
    String lines = header_lines;
    lines.trim_end_chars(BLANKS);
    // Empty lines get no CR LF, as a blank line would end a mail's header block. For the same
    // reason the trailing blanks go first: "X-A: 1" with two line breaks ends up with exactly one.
    if (!lines.is_empty())
        lines.append("\r\n");
    String address = user_email;
    address.remove_char('\r');
    address.remove_char('\n');
    // Tested after the line breaks are removed, so an address made of nothing else adds no lines.
    if (!address.is_empty())
        lines.append_cstrs(
            "X-Exception-Email: ", address.data(), "\r\nReply-To: ", address.data(), "\r\n", nullptr);
    return lines;
}

// The report is changed in place and keeps the added texts whatever the result, so a second call
// with the same report would add them again.
CrashReportDelivery crash_report_deliver(String& report, const String& user_email,
    const String& user_comments, const CrashReportAddresses& addresses, SMTP_Session* session)
{
    network_startup();
    const String subject = crash_report_subject_get();
    const String headers = crash_report_header_lines_get(addresses.header_lines, user_email);
    if (!user_email.is_empty())
        report.append_cstrs("\r\nEmail: ", user_email.data(), "\r\n", nullptr);
    if (!user_comments.is_empty())
        report.append_cstrs("\r\nComments:\r\n", user_comments.data(), nullptr);
    // With no way to send, it returns before the echo page is asked.
    if (addresses.web_address.is_empty() && addresses.mail_address.is_empty())
        return CrashReportDelivery::NOT_SENT;
    public_address_append(report, addresses.echo_page);
    // The order decides: mail is tried only when there is no form address or the post did not
    // answer 200.
    if (!addresses.web_address.is_empty() && report_post(report, subject, headers, addresses))
        return CrashReportDelivery::POSTED;
    if (!addresses.mail_address.is_empty() && report_mail(report, subject, headers, addresses, session))
        return CrashReportDelivery::MAILED;
    return CrashReportDelivery::NOT_SENT;
}
