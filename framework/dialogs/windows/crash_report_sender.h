#pragma once
// Sending a crash report to the maker once the user chose "Inform Us" in the exception dialog: the
// report gets the user's e-mail address and comments and the public address, and goes to the maker's
// report form by an HTTP form post or, when that fails, by direct e-mail delivery to the maker's report
// mailbox. Every step may fail silently. Only the crash report's helper process calls this, and only
// after the dialog ended with EXCEPTION_DIALOG_INFORM.

#include "framework/core/string.h"

#include <cstdint>

class SMTP_Session;

// Where the report goes. The product identity gives them (crash_report_addresses_get); an empty address
// turns its way off.
struct CrashReportAddresses {
    String web_address; // the report form the report is posted to
    String mail_address; // sender and recipient of the mailed report; also the form's "from" field
    String header_lines; // extra header lines of the mailed report and the form's "headers" field
    String echo_page; // the public-address echo page
};
CrashReportAddresses crash_report_addresses_get();

// "Exception - " and the product line: name, version, edition and the system's version text.
String crash_report_subject_get();

// How long the direct delivery waits for each reply of a mail server, and for a connection to one.
inline constexpr int32_t CRASH_REPORT_REPLY_TIMEOUT_MS = 10000;
inline constexpr int32_t CRASH_REPORT_CONNECT_TIMEOUT_MS = 8000;

enum class CrashReportDelivery {
    NOT_SENT, // neither address is set, or both ways failed
    POSTED, // the report form answered 200
    MAILED, // delivered directly to the report mailbox
};

// The header lines of the report: the given lines with trailing blanks removed and CR LF added, then,
// with an e-mail address from the user, "X-Exception-Email: " and "Reply-To: " lines. Line breaks in the
// user's address are dropped, so that it cannot add header lines of its own.
String crash_report_header_lines_get(const String& header_lines, const String& user_email);

// Appends the user's e-mail address and comments and the public address to the report, then posts it
// and, failing that, mails it. The session (a fresh one when null) does the direct delivery; a caller
// may give one with servers or a resolver of its own.
CrashReportDelivery crash_report_deliver(String& report, const String& user_email,
    const String& user_comments, const CrashReportAddresses& addresses, SMTP_Session* session = nullptr);
