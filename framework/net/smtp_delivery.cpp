/*
 * Delivers one message, first to the recipient's own mail exchangers when the message allows that
 * and has a single recipient, then through the configured servers. Exchangers found by DNS go to
 * the front of the shared servers list, are tried in turn with message_send, and are taken out
 * again, so that the list and server_index end as they began. Errors stay in the message, and
 * flags both steers the attempts and tells how the last one failed.
 */
#include "framework/net/email_message.h"
#include "framework/net/mail_text_internal.h"
#include "framework/net/net_clock.h"
#include "framework/net/smtp_session.h"
#include "framework/platform/email_address.h"

#include <cstring>
#include <string>

namespace {

using mail_text::is_blank_text;
using mail_text::lower_of;
using mail_text::std_of;
using mail_text::string_of;
using mail_text::trimmed;

constexpr uint32_t RETRY_PAUSE_MS = 2000;
constexpr uint32_t PAUSE_REPORT_MS = 80;
constexpr uint32_t RETRY_SLEEP_MS = 20;

} // namespace

bool SMTP_Session::direct_deliver(EmailMessage& message, uint32_t& flags)
{
    message.error_code = 0;
    message.error_title.clear();
    message.error_text.clear();
    message.reply_code = 0;
    message.reply_text.clear();
    if (message.log_enabled && !(flags & SMTP_KEEP_LOG))
        message.log.clear();
    envelope_sender = is_blank_text(message.sender) ? message.from : message.sender;
    if (is_blank_text(envelope_sender)) {
        message.error_set(4504, "The message has no \"From:\" nor \"Sender:\" field.");
        return false;
    }
    // hello() falls back on this domain when no HELO name is configured and no external host name
    // is found.
    helo_fallback = email_address_domain_get(envelope_sender.data());
    Deque<String>& list
        = (flags & SMTP_RECIPIENTS_ALTERNATE) ? message.recipients_alternate : message.recipients;
    recipient_list = &list;
    recipient_count = list.count();
    first_recipient = recipient_count > 0 ? list.at(0)->data() : nullptr;
    if (recipient_count == 0) {
        message.error_set(4505, "The message has no recipients.");
        return false;
    }
    const int32_t server_count_before = servers.count();
    const int32_t server_index_before = server_index;
    int32_t inserted = 0;
    // Takes out exactly the exchangers put in front and restores server_index. A second call finds
    // inserted at 0 and removes nothing, so the loop and the exit below may both call it. The
    // returns before the loop all come before the first insertion and need no such cleanup.
    auto exchangers_remove = [&] {
        while (servers.count() > server_count_before && inserted > 0) {
            servers.remove_range(0, 0);
            --inserted;
        }
        server_index = server_index_before;
    };

    if (message.direct_delivery_allowed && recipient_count == 1) {
        quit();
        const std::string domain = std_of(email_address_domain_get(list.at(0)->data()));
        bool look_up = true;
        if (trimmed(domain).empty()) {
            if (flags & SMTP_DIRECT_MANDATORY) {
                message.error_set(
                    4509, "Direct delivery was mandatory, but the recipient's email address has no domain.");
                return false;
            }
            // Without a domain there is nothing to look up; n stays 0 and the configured servers
            // are used from the start.
            look_up = false;
        }
        if (look_up) {
            if (message.progress(10, 10000, ("Finding mail server for " + domain).c_str())) {
                message.error_set(4508, "Interrupted by user");
                return false;
            }
            std::string line = ">Attempting direct delivery to " + domain;
            if (!adapter_address.is_zero())
                line += " on adapter " + std_of(adapter_address.text_get());
            message.log_append((line + "\r\n").c_str());
            resolver.progress_callback = message.progress_callback;
            resolver.progress_data = message.progress_context;
            resolver.local_address = adapter_address;
            String exchangers;
            const uint32_t start = net_tick_count();
            const int code = resolver.mx_lookup(domain.c_str(), exchangers);
            resolve_ms += net_ticks_between(start, net_tick_count());
            if (message.cancelled) {
                message.error_set(4508, "Interrupted by user");
                return false;
            }
            if (code != 0 || is_blank_text(exchangers)) {
                char text[512];
                std::snprintf(text, sizeof text, "Failed to find mail server for '%s', code %d: %s",
                    domain.c_str(), code, dns_error_text(code));
                message.error_set(4510, text, "Failed to find mail server");
                // A permanent DNS error is recorded as a 554 reply, as if a server had refused the
                // recipient for good.
                if (dns_error_is_permanent(code))
                    message.reply_set(554, text);
                if (flags & SMTP_DIRECT_MANDATORY)
                    return false;
                message.log_append(">Retrying....\r\n");
            } else {
                message.log_format(">Found mail server(s): %s\r\n", exchangers.data());
                Deque<String> names;
                mail_exchangers_split(exchangers, names);
                for (int32_t i = 0; i < names.count() && inserted <= mx_limit; ++i) {
                    const std::string name = trimmed(std_of(*names.at(i)));
                    bool known = name.empty();
                    for (int32_t k = 0; k < servers.count() && !known; ++k)
                        known = lower_of(trimmed(std_of(servers.at(k)->host))) == lower_of(name);
                    // An exchanger already in the list, as a configured server or an earlier name,
                    // is not added twice. When all are known, inserted stays 0 and no attempt
                    // counts as direct.
                    if (known)
                        continue;
                    SMTP_Server exchanger;
                    exchanger.host = string_of(name);
                    exchanger.port = exchanger_port;
                    // Inserting at the running count keeps the exchangers in the order of the
                    // lookup, ahead of the configured servers.
                    servers.insert_at(inserted, exchanger);
                    ++inserted;
                }
                if (inserted > 0)
                    server_index = 0;
            }
        }
    }

    // Fixed here because exchangers_remove counts inserted down, while the loop still needs the
    // number of direct attempts. With n = 2, attempts 0 and 1 are direct and attempt 2 is the
    // first through a configured server.
    const int32_t n = inserted;
    bool sent = false;
    bool first_not_direct = false;
    bool extra_used = false;
    for (int32_t i = 0;; ++i) {
        trying_mx = i < n;
        // Mandatory direct delivery stops before a configured server is used. An error from the
        // lookup or the last attempt is kept; only when there is none do several recipients give
        // 4518.
        if (i >= n && message.direct_delivery_allowed && (flags & SMTP_DIRECT_MANDATORY)) {
            if (recipient_count > 1 && message.error_code == 0)
                message.error_set(
                    4518, "Cannot send via direct delivery when there is more than one recipient.");
            break;
        }
        const bool direct = i < n;
        message.direct_attempt = direct ? 1 : 0;
        if (i == 0)
            first_not_direct = !direct;
        // Cleared before each attempt, so that the test after a failure sees only what this
        // attempt reported.
        flags &= ~SMTP_BAD_SEQUENCE;
        if (message_send(message, flags)) {
            if (i > 0 && !direct && first_not_direct)
                ++message.retried_sends;
            sent = true;
            break;
        }
        quit();
        if (direct) {
            if (i >= n - 1) {
                if (flags & SMTP_DIRECT_MANDATORY)
                    break;
                exchangers_remove();
            }
        } else if (i >= n + extra_attempts) {
            // With n = 2 and extra_attempts = 1 the configured servers get attempts 2 and 3. A bad
            // command sequence in the last one earns a single further attempt, number 4;
            // extra_used prevents another.
            if ((flags & SMTP_BAD_SEQUENCE) && !extra_used)
                extra_used = true;
            else
                break;
        }
        if (message.cancelled)
            break;
        if (flags & SMTP_FATAL) {
            if (!direct || (flags & SMTP_DIRECT_MANDATORY))
                break;
            exchangers_remove();
            flags &= ~SMTP_FATAL;
            // A fatal error from an exchanger ends only the direct part: the loop's ++i turns n -
            // 1 into n, the first attempt through a configured server.
            i = n - 1;
        }
        if (servers.count() == 0)
            break;
        // With one server the next attempt goes to the same machine, so it waits two seconds,
        // reporting every 80 ms so that the user can interrupt. With several servers the next one
        // is tried almost at once.
        if (servers.count() <= 1 && !direct && !trying_mx) {
            const uint32_t start = net_tick_count();
            bool stop = false;
            for (uint32_t elapsed = 0; elapsed < RETRY_PAUSE_MS;
                 elapsed = net_ticks_between(start, net_tick_count())) {
                if (message.progress(elapsed, RETRY_PAUSE_MS, "Pausing before immediate retry")) {
                    message.error_set(4542, "Interrupted by user");
                    stop = true;
                    break;
                }
                net_sleep_ms(PAUSE_REPORT_MS);
            }
            if (stop)
                break;
        }
        net_sleep_ms(RETRY_SLEEP_MS);
        message.log_format("\r\n>Retrying...attempt #%d\r\n", i + 1);
        ++server_index;
        if (server_index >= servers.count())
            server_index = 0;
    }
    exchangers_remove();
    if (!sent)
        message.recipient_status.clear();
    return sent;
}
