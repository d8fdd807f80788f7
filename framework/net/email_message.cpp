/*
 * Keeps the state that goes with one e-mail: the last error and server reply, the log, the cancel
 * flag, the recipients' status and the values of derived headers. error_set wipes the stored
 * reply, so a reply that belongs to an error has to be stored with reply_set afterwards. The log
 * methods do nothing while log_enabled is off. Sender address and domain are chosen between from
 * and sender, and the message id and unsubscribe value build on that choice.
 */
#include "framework/net/email_message.h"

#include "framework/core/c_string.h"
#include "framework/core/random.h"
#include "framework/net/mail_text_internal.h"
#include "framework/platform/email_address.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using mail_text::is_blank_text;
using mail_text::std_of;
using mail_text::string_of;
using mail_text::trimmed;

// One line: outer CR and LF removed, each inner line break a blank, one leading '>' dropped.
std::string one_line(const char* text)
{
    std::string s = text ? text : "";
    size_t start = 0;
    size_t end = s.size();
    while (start < end && (s[start] == '\r' || s[start] == '\n'))
        ++start;
    while (end > start && (s[end - 1] == '\r' || s[end - 1] == '\n'))
        --end;
    std::string out;
    for (size_t i = start; i < end; ++i) {
        const char c = s[i];
        if (c == '\r' || c == '\n') {
            const char next = i + 1 < end ? s[i + 1] : 0;
            // Two different break characters in a row are one line break: "a\r\nb" becomes "a b",
            // while "a\n\nb" gets two blanks.
            if ((next == '\r' || next == '\n') && next != c)
                ++i;
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    if (!out.empty() && out[0] == '>')
        out.erase(0, 1);
    return out;
}

} // namespace

EmailMessage::EmailMessage()
{
    expires.date.year = DATE_NO_YEAR;
    // An hour of -1 cannot be confused with midnight, which is 0.
    expires.time.hour = -1;
}

bool EmailMessage::progress(int64_t done, int64_t total, const char* status)
{
    if (!progress_callback)
        return false;
    // Once the callback has asked to stop, the answer stays true and the callback is not called
    // again.
    if (cancelled)
        return true;
    if (progress_callback(done, total, status, progress_context)) {
        cancelled = 1;
        return true;
    }
    return false;
}

void EmailMessage::error_set(int32_t code, const char* detail, const char* title)
{
    error_code = code;
    reply_code = 0;
    reply_text.clear();
    error_title = string_of(one_line(title ? title : detail));
    // Code 0 clears the text only when there is no detail; with a detail it is formatted like any
    // other code.
    if (code == 0 && (!detail || !*detail)) {
        error_text.clear();
        return;
    }
    char head[48];
    std::snprintf(head, sizeof head, ">SMTP Error %d:\r\n", code);
    error_text = String(head);
    error_text.append(String(detail ? detail : ""));
}

void EmailMessage::reply_set(int32_t code, const char* text)
{
    reply_code = code;
    reply_text = String(text ? text : "");
}

void EmailMessage::log_line(const char* line)
{
    if (!log_enabled || !line)
        return;
    log.append(String(line));
    const size_t length = std::strlen(line);
    // Adds a line end only where one is lacking, so callers may pass lines with or without it.
    // log_format and log_append add none.
    if (length == 0 || (line[length - 1] != '\n' && line[length - 1] != '\r'))
        log.append(String("\r\n"));
}

void EmailMessage::log_format(const char* format, ...)
{
    if (!log_enabled)
        return;
    va_list arguments;
    va_start(arguments, format);
    log.append(string_of(mail_text::formatted_v(format, arguments)));
    va_end(arguments);
}

void EmailMessage::log_append(const char* text)
{
    if (log_enabled && text)
        log.append(String(text));
}

void EmailMessage::log_append_bytes(const char* text, int32_t length)
{
    if (log_enabled && text && length > 0)
        log.append_bytes(text, length);
}

const String& EmailMessage::envelope_sender_get() const
{
    // sender wins here when it is set; sender_domain_get prefers from instead.
    return sender.is_empty() ? from : sender;
}

void EmailMessage::sender_domain_get(String& out) const
{
    out = email_address_domain_get(is_blank_text(from) ? sender.data() : from.data());
}

const String& EmailMessage::message_id_get()
{
    static const String empty;
    if (!message_id_enabled)
        return empty;
    // Made on first use and then kept, so repeated calls return the same id.
    if (message_id.is_empty()) {
        String domain;
        sender_domain_get(domain);
        // Reached when from is not blank but yields no domain; sender is tried next, then the
        // placeholder.
        if (is_blank_text(domain))
            domain = email_address_domain_get(sender.data());
        if (is_blank_text(domain))
            domain = String(MESSAGE_ID_PLACEHOLDER_DOMAIN);
        message_id_make(message_id, domain.data());
    }
    return message_id;
}

void EmailMessage::list_unsubscribe_get(String& out) const
{
    std::string value = std_of(list_unsubscribe);
    // The size test comes first so that the comparison has its 8 bytes.
    if (trimmed(value).size() == 8 && memory_compare_nocase(trimmed(value).data(), "<sender>", 8) == 0)
        value = std_of(email_address_extract(envelope_sender_get().data()));
    value = trimmed(value);
    if (!value.empty() && !(value.front() == '<' && value.back() == '>')) {
        if (email_address_is_bare(value.c_str()))
            value = "mailto:" + value;
        value = "<" + value + ">";
    }
    out = string_of(value);
}

void EmailMessage::copy_recipients_add(Deque<String>& recipient_list) const
{
    if (!cc_not_envelope)
        email_address_list_split(cc, recipient_list);
    email_address_list_split(bcc, recipient_list);
}

uint8_t EmailMessage::recipient_status_get(int32_t index) const
{
    // An index without an entry reads as 0, the value that recipient_status_set also uses to fill
    // gaps.
    if (index < 0 || index >= recipient_status.count())
        return 0;
    return *const_cast<FlatVector<uint8_t>&>(recipient_status).at(index);
}

void EmailMessage::recipient_status_set(int32_t index, uint8_t value)
{
    if (index < 0)
        return;
    // Setting index 3 in an empty list first creates entries 0 to 3 as zeros.
    while (recipient_status.count() <= index)
        recipient_status.add(0);
    *recipient_status.at(index) = value;
}

void EmailMessage::refused_recipient_add(const char* text)
{
    if (text)
        refused_recipients.append(String(text));
}

void message_id_make(String& out, const char* domain)
{
    const String stamp = DateTime::now().format("yymmddHHiiss");
    // The stamp changes only once a second; the 64 random bits, printed as 16 hex digits, tell
    // apart ids made within the same second.
    const uint32_t first = uint32_t(random_next64());
    const uint32_t second = uint32_t(random_next64());
    char text[512];
    std::snprintf(text, sizeof text, "<%s.%08X%08X@%s>", stamp.data(), first, second, domain ? domain : "");
    out = String(text);
}
