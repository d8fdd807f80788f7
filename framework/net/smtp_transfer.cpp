/*
 * Carries one email over an SMTP session: it reuses or opens the connection, then issues MAIL
 * FROM, the RCPT TO commands, DATA, the message text and the closing dot, an order the protocol
 * fixes. message_send drives the exchange and hands the recipient stage to recipients_send, which
 * runs after the sender is accepted and before DATA. Refusals, time-outs and cancellations are
 * recorded on the EmailMessage and end the send with false, while SMTP_FATAL in the caller's flags
 * tells whether trying again is pointless. The session keeps its connection after a successful
 * send, so a later message can reuse it.
 */
#include "framework/net/email_message.h"
#include "framework/net/mail_text_internal.h"
#include "framework/net/mime_header.h"
#include "framework/net/net_clock.h"
#include "framework/net/smtp_session.h"
#include "framework/platform/email_address.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using mail_text::formatted;
using mail_text::lower_of;
using mail_text::std_of;
using mail_text::string_of;

// Progress positions are out of this total; the message text covers 2000 to 9600 of it.
constexpr int64_t PROGRESS_RANGE = 10000;
constexpr int32_t PROGRESS_EVERY_LINES = 64;
constexpr uint32_t PROGRESS_EVERY_MS = 100;

// Addresses are pasted into command lines, where a CR or LF would end the command early and turn
// the rest into another one; NUL is refused as well.
bool has_line_break(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos;
}

// Cancels with the code as a fatal failure when the callback asks to stop.
bool cancelled_at(EmailMessage& message, int64_t position, const char* text, int32_t code, uint32_t& flags)
{
    // A true result from the callback means stop, so false here means carry on.
    if (!message.progress(position, PROGRESS_RANGE, text))
        return false;
    message.error_set(code, "Interrupted by user");
    flags |= SMTP_FATAL;
    return true;
}

// Every lone CR, lone LF and LF CR becomes CR LF, and the text ends with a line break.
std::string lines_normalized(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // Two different break characters in a row count as one break, two equal ones as two:
            // "a\n\nb\r" becomes "a\r\n\r\nb\r\n".
            if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c)
                ++i;
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    // Empty input also ends up as a single CR LF.
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)
        out += "\r\n";
    return out;
}

// The search resumes behind the inserted text, so a replacement containing the searched text is
// not replaced again. The searched text must not be empty, or the loop would not advance.
void replace_all(std::string& text, size_t from, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

// Returns true once the server has accepted the whole message, or, with SMTP_SEND_NO_END, once the
// text has been written. Flags are only added to, so the caller clears old output bits before
// reusing the variable.
bool SMTP_Session::message_send(EmailMessage& message, uint32_t& flags)
{
    // Results of an earlier send of the same message are dropped first, so that a retry does not
    // mix old recipient states with new ones.
    message.cancelled = 0;
    message.bytes_sent = 0;
    message.recipient_status.clear();
    message.refused_recipients.clear();
    if (!message.mime_ensure())
        return false;
    // A null log switches off the logging of commands in both functions.
    String* log = message.log_enabled ? &message.log : nullptr;
    const std::string first
        = first_recipient ? std_of(email_address_extract(first_recipient)) : std::string();

    // RSET clears whatever transaction the previous message left behind. A failure here does not
    // fail the send: quit() drops the connection and the connect step below opens a new one.
    if (connection_open && is_connected() && !message.direct_attempt) {
        if (cancelled_at(message, 200, "Recycling connection", 4540, flags))
            return false;
        if (!send_cstr("RSET\r\n")) {
            quit();
            message.log_append(">Connection was open but could not be recycled.\r\n");
        } else {
            String reply;
            const int32_t code = reply_read(&reply);
            if (code == 250) {
                message.log_format(">RSET\r\n%s\r\n", reply.data());
            } else {
                message.log_format(">Failed to recycle connection (%d)\r\n%s\r\n", code, reply.data());
                quit();
            }
        }
    }
    if (!is_connected()) {
        SMTP_Server* server = server_current();
        if (!server) {
            message.error_set(4541, "No SMTP Server defined.");
            flags |= SMTP_FATAL;
            return false;
        }
        message.server_name = server->host;
        if (cancelled_at(message, 200, ("Connecting to " + std_of(server->host)).c_str(), 4540, flags))
            return false;
        // connect() writes to the same log, yet the heading line needs the address that only
        // connect() finds out. The position is remembered so the heading can be inserted ahead of
        // those entries.
        const int32_t log_mark = message.log.length();
        const bool log_was_empty = message.log.is_empty();
        String error_text;
        String greeting;
        const int32_t result = connect(server, error_text, greeting, &message);
        // Both addresses are copied before the result is examined, so a failed attempt records
        // them too.
        std::memcpy(message.local_address, local_address.bytes, 4);
        message.server_address = server_address.u32_get();
        if (message.log_enabled) {
            std::string line = ">Connecting to " + std_of(server->host);
            if (message.direct_attempt)
                line += " for direct delivery";
            // The resolved address is added only when the host is a name; for a host given as an
            // address it would repeat the same text.
            if (!server_address.is_zero() && !ip_address_text_is_valid(server->host.data(), true))
                line += " (" + std_of(server_address.text_get()) + ")";
            line += "\r\n";
            // A replaced length of 0 makes this an insertion. If connect() left the log shorter
            // than the mark, the heading goes at the end instead.
            message.log.replace_bytes(log_mark <= message.log.length() ? log_mark : message.log.length(), 0,
                line.data(), int32_t(line.size()));
            message.log.append(error_text);
        }
        if (result != SMTP_OK) {
            // An error 4507 already on the message is kept; otherwise the connect result becomes
            // the message's error.
            if (message.error_code != 4507)
                message.error_set(result, error_text.data(), smtp_result_text(result));
            if (result == SMTP_BAD_GREETING)
                message.reply_text = greeting;
            // Decides whether a retry makes sense. Failures tied to one server are fatal only when
            // no other is configured: SMTP_AUTH_FAILED is fatal with one server but not with two.
            // Results not listed, such as SMTP_TIMEOUT, stay retryable, and a direct attempt
            // leaves the flag alone here.
            if (!message.direct_attempt) {
                const bool single = servers.count() <= 1;
                switch (result) {
                case SMTP_NO_SERVERS:
                case SMTP_SOCKET_FAILED:
                    flags |= SMTP_FATAL;
                    break;
                case SMTP_BAD_PORT:
                case SMTP_NO_SERVER_NAME:
                case SMTP_POP3_NOT_FOUND:
                case SMTP_POP3_LOGIN_FAILED:
                case SMTP_BAD_GREETING:
                case SMTP_AUTH_FAILED:
                case SMTP_BAD_CHALLENGE:
                    if (single)
                        flags |= SMTP_FATAL;
                    break;
                case SMTP_SERVER_NOT_FOUND:
                    if (single) {
                        // Entries are discarded only if this attempt made all of them; earlier log
                        // text is preserved.
                        if (log_was_empty)
                            message.log.clear();
                        flags |= SMTP_FATAL;
                    }
                    break;
                default:
                    break;
                }
            }
            return false;
        }
    }
    if (cancelled_at(message, 700, ("Sending " + first).c_str(), 4552, flags))
        return false;
    // Set just before the first MAIL FROM. From here on a transaction may exist on the server,
    // which is what makes the next send issue RSET.
    connection_open = 1;

    // Envelope sender.
    SMTP_Server* server = server_current();
    std::string sender = std_of(envelope_sender);
    if (sender == "<user>" && server) {
        sender = std_of(server->account_address());
        // The account address can be user@host put together from settings; when that is no bare
        // address, the message's From address takes its place.
        if (!email_address_is_bare(sender.c_str()))
            sender = std_of(email_address_extract(message.from.data()));
    } else if (sender.find('=') != std::string::npos && sender.find("=?") == std::string::npos) {
        // taken as given (a VERP-style address); the line-break check below still applies
    } else {
        sender = std_of(email_address_extract(sender.c_str()));
    }
    if (sender.empty() || has_line_break(sender)) {
        message.error_set(4565,
            ("The sender's email address is not legal:\r\n" + std_of(envelope_sender)).c_str(),
            "Illegal sender address");
        flags |= SMTP_FATAL;
        return false;
    }
    // Brackets are added only when the address has none, since MAIL FROM needs exactly one pair.
    if (sender.find('<') == std::string::npos && sender.find('>') == std::string::npos)
        sender = "<" + sender + ">";
    const std::string mail_from = "MAIL FROM:" + sender + "\r\n";
    if (!command_send(log, string_of(mail_from))) {
        send_failure_record(4567, message);
        return false;
    }
    String reply;
    int32_t code = reply_read(&reply);
    // Codes 1 to 399 are acceptance. Below zero no usable reply came (-1 time-out, -3 receive
    // failure), and the remaining codes are refusals.
    if (code >= 1 && code <= 399) {
        message.log_format("%s\r\n", reply.data());
    } else {
        if (code == -3) {
            message.error_set(
                4572, (std_of(reply) + "Failed to receive response to command: " + mail_from).c_str());
        } else if (code == -1) {
            message.error_set(4571, ("Timeout waiting for response to command: " + mail_from).c_str());
        } else {
            message.error_set(4570,
                formatted("Illegal response to the sender(%d):\r\n%s", code, reply.data()).c_str(),
                "Server refused the sender");
            message.reply_set(code, reply.data());
            message.log_format("%s\r\n", reply.data());
            // A 5xx refusal is permanent, so 550 sets the flag, while 451 leaves the message open
            // to a later try.
            if (code >= 500 && code <= 599)
                flags |= SMTP_FATAL;
        }
        return false;
    }

    // Recipients, with the CC and BCC addresses appended for the time of the send.
    Deque<String> own_list;
    // The list may belong to the caller, so its original length is noted before the copy addresses
    // are added.
    Deque<String>& list = recipient_list ? *recipient_list : own_list;
    const int32_t before = list.count();
    message.copy_recipients_add(list);
    const bool accepted = recipients_send(message, list, flags);
    // Trimming comes before the result is checked, so the caller's list is restored on failure
    // too: 3 recipients plus 2 copies make 5, cut back to 3.
    while (list.count() > before)
        list.remove_range(list.count() - 1, list.count() - 1);
    if (!accepted)
        return false;

    if (!command_send(log, String("DATA\r\n"))) {
        send_failure_record(4600, message);
        return false;
    }
    code = reply_read(&reply);
    // 354 is the usual go-ahead, and 250 is accepted as well. A refusal here does not set
    // SMTP_FATAL.
    if (code != 250 && code != 354) {
        if (code == -3) {
            message.error_set(4612, (std_of(reply) + "Failed to receive response to DATA command").c_str());
        } else if (code == -1) {
            message.error_set(4611, "Timeout waiting for response to DATA command");
        } else {
            message.error_set(4610,
                formatted("Invalid response to DATA (%d):\r\n%s", code, reply.data()).c_str(),
                reply.is_empty() ? "No response to DATA command" : reply.data());
            message.reply_set(code, reply.data());
            message.log_format("%s\r\n", reply.data());
        }
        return false;
    }
    message.log_format("%s\r\n", reply.data());
    if (cancelled_at(message, 1900, nullptr, 4613, flags))
        return false;
    // The transfer time starts here and leaves out connecting and recipient handling.
    const uint32_t data_start = net_tick_count();

    // The text as it goes out.
    String mime = message.mime_text;
    // BCC must go, or every reader would see the blind copies. Signatures made earlier would no
    // longer match once the headers below are rewritten. The work is done on a copy, so
    // message.mime_text stays as it was.
    static const char* const REMOVED[] = { "BCC", "DomainKey-Signature", "DKIM-Signature", nullptr };
    mime_header_fields_remove(mime, REMOVED);
    std::string text = std_of(mime);
    int32_t from_start = 0;
    int32_t from_end = 0;
    if (server && mime_header_field_find(mime, "From", &from_start, &from_end)
        && text.substr(size_t(from_start), size_t(from_end - from_start)).find("<user>")
            != std::string::npos) {
        replace_all(text, size_t(from_start), "<user>", std_of(server->account_address()));
        // The replacement may have shifted the text, so the Message-ID is located in a fresh copy;
        // its offsets then fit `text`.
        String prepared = string_of(text);
        int32_t id_start = 0;
        int32_t id_end = 0;
        if (mime_header_field_find(prepared, "Message-ID", &id_start, &id_end)) {
            // Replacing inside a separate copy of the field limits the change to the Message-ID.
            std::string field = text.substr(size_t(id_start), size_t(id_end - id_start));
            replace_all(field, 0, MESSAGE_ID_PLACEHOLDER_DOMAIN, std_of(server->host));
            text.replace(size_t(id_start), size_t(id_end - id_start), field);
        }
    }
    // Must precede the line loop, which recognises only CR LF. The text is not normalized again
    // after message_prepare, so an override has to keep CR LF breaks and a final line break.
    text = lines_normalized(text);
    String prepared = string_of(text);
    message_prepare(message, prepared);
    text = std_of(prepared);
    size_t position = 0;
    // Lines starting with X-OSTV- at the very top are not transmitted; the first line without that
    // prefix ends the skipping.
    while (text.compare(position, 7, "X-OSTV-") == 0) {
        const size_t end = text.find("\r\n", position);
        position = end == std::string::npos ? text.size() : end + 2;
    }

    // Lines, dot-stuffed, sent in blocks.
    const size_t total = text.size() > 0 ? text.size() : 1;
    uint32_t last_report = net_tick_count();
    int32_t line_number = 0;
    std::string block;
    block.reserve(65536);
    // An empty block counts as sent, so the call after the loop needs no check of its own.
    auto flush = [&] {
        if (block.empty())
            return true;
        const bool sent = send_text(string_of(block));
        block.clear();
        return sent;
    };
    while (position < text.size()) {
        size_t end = text.find("\r\n", position);
        end = end == std::string::npos ? text.size() : end + 2;
        // A line holding just "." would end the message early. It goes out as "..", and the
        // receiving server removes the extra dot.
        if (text[position] == '.')
            block.push_back('.');
        block.append(text, position, end - position);
        position = end;
        ++line_number;
        if (line_number % PROGRESS_EVERY_LINES == 1
            && net_ticks_between(last_report, net_tick_count()) >= PROGRESS_EVERY_MS) {
            last_report = net_tick_count();
            // Position counts the text without added dots; halfway through, the report is 2000 +
            // 3800 = 5800.
            if (cancelled_at(
                    message, 2000 + int64_t(7600.0 * double(position) / double(total)), nullptr, 4622, flags))
                return false;
        }
        // Tested after a whole line is added, so blocks end at line boundaries. The limit lies
        // below the reserved 65536 bytes, which spares regrowth unless a line is very long.
        if (block.size() >= 60000 && !flush()) {
            send_failure_record(4625, message);
            return false;
        }
    }
    if (!flush()) {
        send_failure_record(4625, message);
        return false;
    }
    // With SMTP_SEND_NO_END the server is still waiting for message text when the function returns
    // true.
    if (!(flags & SMTP_SEND_NO_END)) {
        if (cancelled_at(message, 9700, ("Finishing with " + first).c_str(), 4632, flags))
            return false;
        // The dot stands on its own line only because the text before it ends in CR LF.
        if (!send_cstr(".\r\n")) {
            send_failure_record(4630, message);
            return false;
        }
        code = reply_read(&reply);
        message.log_format("%s\r\n", reply.data());
        // Responsibility passes to the server only with this reply; until then the message does
        // not count as delivered, even though all its text was sent.
        if (code < 1 || code > 399) {
            if (code == -3) {
                message.error_set(
                    4636, (std_of(reply) + "\r\nFailed to receive response to end-of-message").c_str());
            } else if (code == -1) {
                message.error_set(4635,
                    formatted(
                        "Timeout waiting for response to end-of-message (%d seconds)", socket.timeout / 1000)
                        .c_str());
            } else {
                message.error_set(4640,
                    formatted("Invalid response to end-of-message(%d):\r\n%s", code, reply.data()).c_str(),
                    "Server refused the email content");
                message.reply_set(code, reply.data());
                if (code >= 500 && code <= 599)
                    flags |= SMTP_FATAL;
            }
            return false;
        }
    }
    // The added 1 keeps a very quick transfer from being recorded as 0 ms.
    message.transfer_ms = net_ticks_between(data_start, net_tick_count()) + 1;
    // This is the length of the stored MIME text, not the byte count on the wire, which differs
    // through removed headers and added dots.
    message.bytes_sent = message.mime_text.length();
    (void)message.progress(PROGRESS_RANGE, PROGRESS_RANGE, "");
    return true;
}

// Offers each distinct address to the server and succeeds when at least one is accepted. Statuses
// are stored by position in `list`, which includes the copy addresses message_send appended.
bool SMTP_Session::recipients_send(EmailMessage& message, Deque<String>& list, uint32_t& flags)
{
    String* log = message.log_enabled ? &message.log : nullptr;
    const int32_t count = list.count();
    std::vector<std::pair<std::string, int32_t>> first_index;
    int32_t accepted = 0;
    int32_t processed = 0;
    for (int32_t index = 0; index < count; ++index) {
        const std::string entry = std_of(*list.at(index));
        std::string address = std_of(email_address_extract(entry.c_str()));
        if (address.empty() || has_line_break(address)) {
            // An illegal address is fatal when it is the sole entry; in a longer list it is passed
            // over so the others still get the mail.
            if (count == 1) {
                message.error_set(4583, ("Illegal recipient: " + entry).c_str(), "Illegal recipient address");
                flags |= SMTP_FATAL;
                return false;
            }
            continue;
        }
        const std::string key = lower_of(address);
        int32_t repeated = -1;
        for (const auto& seen : first_index) {
            if (seen.first == key)
                repeated = seen.second;
        }
        if (repeated >= 0) {
            message.recipient_status_set(index, message.recipient_status_get(repeated));
            continue;
        }
        first_index.emplace_back(key, index);
        // Counts distinct legal addresses, which later separates "all rejected" from "none valid".
        ++processed;
        const size_t at = address.find('@');
        if (at != std::string::npos) {
            String domain = string_of(address.substr(at + 1));
            bool high = false;
            for (int32_t i = 0; i < domain.length(); ++i)
                high = high || static_cast<unsigned char>(domain[i]) > 127;
            // Only the domain is converted to ASCII; the part before the at-sign is untouched. If
            // conversion fails, the address is sent as it is.
            if (high && host_name_to_ascii(domain, 0, 0))
                address = address.substr(0, at + 1) + std_of(domain);
        }
        if (address.find('<') == std::string::npos && address.find('>') == std::string::npos)
            address = "<" + address + ">";
        std::string notify;
        // The NOTIFY parameter is allowed only if the server announced the DSN extension.
        if (message.dsn_notify != DSN_NOTIFY_NONE && extension_has("dsn")) {
            if (message.dsn_notify == DSN_NOTIFY_SUCCESS_FAILURE)
                notify = " NOTIFY=SUCCESS,FAILURE";
            else if (message.dsn_notify == DSN_NOTIFY_NEVER)
                notify = " NOTIFY=NEVER";
        }
        String reply;
        int32_t code = 0;
        std::string rcpt;
        // Runs once per recipient, or a second time without NOTIFY.
        for (;;) {
            rcpt = "RCPT TO:" + address + notify + "\r\n";
            if (!command_send(log, string_of(rcpt))) {
                send_failure_record(4585, message);
                return false;
            }
            code = reply_read(&reply);
            if (code >= 1 && code <= 399) {
                message.recipient_status_set(index, 1);
                ++accepted;
                break;
            }
            if (code == -3) {
                message.error_set(4592,
                    (std_of(reply) + "\r\nFailed to receive response to RCPT command:\r\n>" + rcpt).c_str());
                return false;
            }
            if (code == -1) {
                message.error_set(4591,
                    formatted("Timeout waiting for response to RCPT command (%d seconds):\r\n>%s",
                        socket.timeout / 1000, rcpt.c_str())
                        .c_str(),
                    "Timeout on RCPT command");
                return false;
            }
            message.log_format("%s\r\n", reply.data());
            // These codes can mean that the server dislikes the parameter and not the recipient,
            // so the same address is tried again without it. Clearing `notify` guarantees a single
            // repeat.
            if (!notify.empty() && (code == 555 || (code >= 500 && code <= 504))) {
                notify.clear();
                continue;
            }
            message.error_set(4590, ("Server refused recipient " + entry + ":\r\n" + std_of(reply)).c_str(),
                "Server refused recipient");
            message.reply_set(code, reply.data());
            // The server no longer sees a valid command sequence, so further recipients would fail
            // too. Closing the connection makes the next send start afresh.
            if (code == 503) {
                flags |= SMTP_BAD_SEQUENCE;
                quit();
                return false;
            }
            if (code >= 500) {
                const bool open = is_connected() && !socket.connection_closed();
                // With refusals_pass set, a 5xx refusal is noted and the next recipient follows,
                // provided the connection still stands. Otherwise one refusal ends the whole send.
                if (refusals_pass && open) {
                    message.refused_recipient_add((std_of(message.error_text) + "\r\n\r\n").c_str());
                    break;
                }
                if (!open)
                    message.log_append("The server dropped the connection.\r\n");
                flags |= SMTP_FATAL;
                return false;
            }
            // Temporary refusals such as 450 end the send even with refusals_pass set, but without
            // SMTP_FATAL, so the message can be tried again.
            return false;
        }
        // Acceptances are logged here because the loop has already logged refusals.
        if (code >= 1 && code <= 399)
            message.log_format("%s\r\n", reply.data());
        if (cancelled_at(
                message, 400 + (1400 * int64_t(index + 1)) / (count > 0 ? count : 1), nullptr, 4595, flags))
            return false;
    }
    if (accepted > 0)
        return true;
    // Reached with nothing accepted: 4598 if at least one legal address was offered, 4597 if the
    // list was empty or held only illegal entries.
    if (processed > 0)
        message.error_set(4598, "All recipients were rejected.");
    else
        message.error_set(4597, "No valid recipients.");
    flags |= SMTP_FATAL;
    return false;
}
