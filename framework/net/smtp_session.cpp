/*
 * Carries a client session with an SMTP server: it resolves the host, connects, reads the
 * greeting, says hello, starts TLS when offered and logs in. A command and its reply pass through
 * command_masked and reply_read; a negative code means no usable reply came, and
 * smtp_code_to_result turns it into a result. hello fills extensions and auth_methods, which
 * tls_start and authenticate consult, so it must run before them. Once m_tls is set, reading and
 * writing go through it instead of the bare socket. quit ends the session and empties this shared
 * state.
 */
#include "framework/net/smtp_session.h"

#include "framework/core/c_string.h"
#include "framework/net/digest_md5.h"
#include "framework/net/email_message.h"
#include "framework/net/external_ip.h"
#include "framework/net/mail_text_internal.h"
#include "framework/net/net_clock.h"
#include "framework/net/ntlm_client.h"
#include "framework/net/socket_error.h"
#include "framework/net/tls_stream.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/message_digest.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

using mail_text::formatted;
using mail_text::formatted_v;
using mail_text::lower_of;
using mail_text::std_of;
using mail_text::string_of;
using mail_text::trimmed;

// Set in the constructor and again after each clear() of the extension table.
constexpr int32_t EXTENSION_BUCKETS = 26;
constexpr int32_t RECEIVE_CHUNK = 16384;
// Ten minutes; reply_read takes the same value as its limit for a whole reply.
constexpr int32_t NEW_SESSION_TIMEOUT_MS = 600000;
constexpr uint32_t REPLY_POLL_MS = 20;
constexpr int32_t REPLY_LIMIT = 1 << 20; // a reply longer than this is not a reply

// Does nothing for a null log, so callers pass on what message_log gives without a test.
void log_add(String* log, const std::string& text)
{
    if (log && !text.empty())
        log->append(string_of(text));
}

// After one of these the connection can't be relied on, so authenticate gives up instead of trying
// the next mechanism.
bool is_transport_failure(int32_t result)
{
    return result == SMTP_TIMEOUT || result == SMTP_RECEIVE_FAILED || result == SMTP_SEND_FAILED;
}

// A line that goes on the wire may not hold CR or LF: no command can carry a second one.
bool is_single_line(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

} // namespace

// Codes without a case of their own, SMTP_TLS_STARTED among them, also read "Success".
const char* smtp_result_text(int32_t code)
{
    switch (code) {
    case SMTP_NO_SERVERS:
        return "No SMTP servers have been specified.";
    case SMTP_BAD_PORT:
        return "The port number is invalid.";
    case SMTP_NO_SERVER_NAME:
        return "No name was specified for the SMTP server.";
    case SMTP_SERVER_NOT_FOUND:
        return "The SMTP server could not be located.";
    case SMTP_POP3_NOT_FOUND:
        return "The POP3 server could not be located.";
    case SMTP_POP3_LOGIN_FAILED:
        return "The POP3 login failed.";
    case SMTP_SOCKET_FAILED:
        return "The socket could not be created.";
    case SMTP_CONNECT_FAILED:
        return "The SMTP server could not be connected to.";
    case SMTP_TIMEOUT:
        return "A timeout occurred waiting for a response from the SMTP server.";
    case SMTP_BAD_GREETING:
        return "The SMTP server's greeting was invalid.";
    case SMTP_AUTH_FAILED:
        return "SMTP authentication failed.";
    case SMTP_ABORTED:
        return "Operation aborted.";
    case SMTP_STARTTLS_FAILED:
        return "Encryption with STARTTLS failed.";
    case SMTP_RELAY_REFUSED:
        return "The server refuses to relay email without a user name and password.";
    case SMTP_RECEIVE_FAILED:
        return "Failed to read from socket.";
    case SMTP_SEND_FAILED:
        return "Failed to send command.";
    case SMTP_BAD_CHALLENGE:
        return "The authentication challenge is not valid syntax.";
    default:
        return "Success";
    }
}

// Translates only the negative codes of reply_read and command_masked. A real reply code gives
// SMTP_OK even when it is a refusal such as 535, so callers must compare the code itself as well.
int32_t smtp_code_to_result(int32_t reply_code)
{
    switch (reply_code) {
    case -3:
        return SMTP_RECEIVE_FAILED;
    case -2:
        return SMTP_SEND_FAILED;
    case -1:
        return SMTP_TIMEOUT;
    default:
        return SMTP_OK;
    }
}

// A user name that already holds an @ is returned as it is; otherwise the host is added, so "ann"
// on host "mail" becomes "ann@mail".
String SMTP_Server::account_address() const
{
    if (std::strchr(user.data(), '@'))
        return user;
    String address = user;
    address.append(String("@"));
    address.append(host);
    return address;
}

SMTP_Session::SMTP_Session()
{
    extensions.set_bucket_count(EXTENSION_BUCKETS);
    socket.timeout = NEW_SESSION_TIMEOUT_MS;
}

// The TLS stream runs over the socket member, so it is closed here, while the socket still exists.
// No QUIT is sent; that is left to quit().
SMTP_Session::~SMTP_Session()
{
    tls_close();
}

// Copies the settings but nothing of the running session: the socket's connection, TLS,
// extensions, login methods and recipient list stay behind. The copy is a plain SMTP_Session and
// has to connect for itself.
std::unique_ptr<SMTP_Session> SMTP_Session::clone() const
{
    auto copy = std::make_unique<SMTP_Session>();
    copy->extra_attempts = extra_attempts;
    copy->mx_limit = mx_limit;
    copy->refusals_pass = refusals_pass;
    copy->helo_domain = helo_domain;
    copy->adapter_address = adapter_address;
    copy->servers = servers;
    copy->socket.timeout = socket.timeout;
    copy->socket.connect_timeout = socket.connect_timeout;
    copy->resolver.timeout = resolver.timeout;
    copy->resolver.servers = resolver.servers;
    copy->resolver.local_address = resolver.local_address;
    copy->starttls_enabled = starttls_enabled;
    copy->loopback_auth_allowed = loopback_auth_allowed;
    return copy;
}

void SMTP_Session::message_prepare(EmailMessage&, String&) { }
// quit() calls before_close while the socket and any TLS stream are still open, and after_close
// when both are closed.
void SMTP_Session::before_close() { }
void SMTP_Session::after_close() { }

// Asks whether the stream is open, not just whether there is one; authenticate relies on this
// before it sends a password.
bool SMTP_Session::is_encrypted() const
{
    return m_tls && m_tls->is_open();
}

bool SMTP_Session::is_connected() const
{
    return socket.has_handle() && (socket.state_get() & SOCKET_STATE_CAN_SEND);
}

// May be called when there is no stream. Dropping m_tls also sends later reads and writes back to
// the bare socket.
void SMTP_Session::tls_close()
{
    if (m_tls)
        m_tls->close();
    m_tls.reset();
}

// connect calls this before the greeting with phase 1, where nothing is done, and after the first
// hello with phase 2. SMTP_OK means the connection stays as it was, for instance because the
// server offers no STARTTLS; SMTP_TLS_STARTED tells the caller to say hello again.
int32_t SMTP_Session::tls_start(String& error_text, int32_t phase, const char* host, EmailMessage* message)
{
    if (phase != 2 || !starttls_enabled || !extension_has("starttls"))
        return SMTP_OK;
    String* log = message_log(message);
    String reply;
    const int32_t code = command(log, &reply, "STARTTLS\r\n");
    if (code < 0)
        return smtp_code_to_result(code);
    if (code != 220) {
        error_text.append(string_of(formatted(">STARTTLS was refused (%d)\r\n", code)));
        return SMTP_STARTTLS_FAILED;
    }
    // Made only after the 220 reply: send_text and receive switch to the stream as soon as m_tls
    // is set, while STARTTLS and its answer must travel in plain text.
    m_tls = std::make_unique<TlsStream>();
    if (m_tls->connect(socket, host) != 0) {
        error_text.append(string_of(">TLS: " + std_of(m_tls->error_text_get()) + "\r\n"));
        log_add(log, ">TLS: " + std_of(m_tls->error_text_get()) + "\r\n");
        // Comes after both uses of the error text, which belongs to the stream. Left in place, the
        // failed stream would still be used for every read and write.
        m_tls.reset();
        return SMTP_STARTTLS_FAILED;
    }
    log_add(log, ">TLS started\r\n");
    return SMTP_TLS_STARTED;
}

// Appends to what out already holds, so reply_read can gather a reply over several calls. The
// error is kept in m_receive_error, where reply_read tells a mere timeout from a lost connection.
// When the error is 0, no text is added even if nothing was received.
int32_t SMTP_Session::receive(String& out, String* error_text)
{
    int32_t got = 0;
    int error = 0;
    if (m_tls) {
        got = m_tls->read_append(out, RECEIVE_CHUNK, socket.timeout);
        error = got > 0 ? 0 : m_tls->last_error_get();
    } else {
        got = socket.receive_string(out, RECEIVE_CHUNK, RECEIVE_APPEND);
        error = got > 0 ? 0 : socket.last_error_get();
    }
    m_receive_error = error;
    if (got <= 0 && error != 0 && error_text)
        error_text->append(
            string_of(formatted(">Socket error code %d: %s\r\n", error, socket_error_text(error).data())));
    return got;
}

// Sends by the string's stored length, where send_cstr stops at the first zero byte.
bool SMTP_Session::send_text(const String& text)
{
    if (m_tls)
        return m_tls->write(text.data(), text.length(), socket.timeout);
    return socket.send(text.data(), text.length());
}

bool SMTP_Session::send_cstr(const char* text)
{
    if (m_tls)
        return m_tls->write(text, int32_t(std::strlen(text)), socket.timeout);
    return socket.send(text, int32_t(std::strlen(text)));
}

// An index outside the list goes back to 0, so a list that has shrunk still gives a server; null
// comes only from an empty list.
SMTP_Server* SMTP_Session::server_current()
{
    if (servers.count() == 0)
        return nullptr;
    if (server_index < 0 || server_index >= servers.count())
        server_index = 0;
    return servers.at(server_index);
}

String* SMTP_Session::message_log(EmailMessage* message)
{
    return message && message->log_enabled ? &message->log : nullptr;
}

bool SMTP_Session::command_send(String* log, const String& line)
{
    return command_send_masked(log, line, nullptr);
}

// The log gets `shown` in place of the line when it is given, which keeps passwords and login
// tokens out of the transcript. An empty line is refused without a log entry. Callers supply the
// CR LF themselves, so even a blank answer is the text "\r\n" and passes.
bool SMTP_Session::command_send_masked(String* log, const String& line, const char* shown)
{
    if (line.is_empty())
        return false;
    if (log) {
        log->append(String(">"));
        log->append(shown ? String(shown) : line);
    }
    if (send_text(line))
        return true;
    const String reason = m_tls ? m_tls->error_text_get() : socket.error_text_get();
    log_add(log, ">Failed to send command " + std_of(reason) + "\r\n");
    return false;
}

// Gathers data until the last line is complete and final, and returns its three-digit code; -1
// means the time ran out and -3 that reading failed or the reply was too long. After "250-SIZE
// 1000" it reads on, because the hyphen announces more lines; "250 HELP" ends the reply with 2 *
// 100 + 5 * 10 + 0 = 250.
int32_t SMTP_Session::reply_read(String* reply)
{
    if (reply)
        reply->clear();
    const uint32_t start = net_tick_count();
    const uint32_t limit = uint32_t(socket.timeout);
    String buffer;
    String errors;
    for (;;) {
        const int32_t got = receive(buffer, &errors);
        if (got > 0 && buffer.length() > 0) {
            const char last = buffer[buffer.length() - 1];
            // Data that stops in the middle of a line is not judged yet; "25" or "250" might still
            // go on, the latter with a hyphen.
            if (last == '\r' || last == '\n') {
                std::string text = std_of(buffer);
                size_t end = text.find_last_not_of("\r\n");
                if (end != std::string::npos) {
                    // Searching backwards from the last visible character finds the break before
                    // the last line. A reply of one line has none, and the line then starts at 0.
                    const size_t line_start = text.find_last_of("\r\n", end);
                    const std::string line
                        = text.substr(line_start == std::string::npos ? 0 : line_start + 1);
                    if (line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0]))
                        && std::isdigit(static_cast<unsigned char>(line[1]))
                        && std::isdigit(static_cast<unsigned char>(line[2]))
                        && (line.size() == 3 || line[3] != '-')) {
                        if (reply)
                            *reply = string_of(trimmed(text) == ""
                                    ? std::string()
                                    : text.substr(0, text.find_last_not_of(" \t\r\n") + 1));
                        return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
                    }
                }
            }
            // Bounds the memory that a server can fill by sending without ever ending its reply.
            if (buffer.length() > REPLY_LIMIT) {
                if (reply)
                    *reply = String(">The reply is too long\r\n");
                return -3;
            }
        }
        if (got <= 0) {
            if (reply)
                reply->append(errors);
            errors.clear();
            // One receive that times out is not the end, since the limit applies to the whole
            // reply. Other errors end the wait, as does a read that gave nothing without an error
            // (m_receive_error is 0).
            if (m_receive_error != WSAETIMEDOUT)
                return -3;
            // Counts the coming pause in: with a limit of 600000 ms it stops from 599980 ms on
            // instead of sleeping past the end.
            if (net_ticks_between(start, net_tick_count()) + REPLY_POLL_MS >= limit)
                break;
        }
        net_sleep_ms(REPLY_POLL_MS);
        if (net_ticks_between(start, net_tick_count()) >= limit)
            break;
    }
    return -1;
}

// The format must end in "\r\n" itself. Text from settings or the server belongs in the arguments,
// not in the format, where a percent sign would be read as a conversion.
int32_t SMTP_Session::command(String* log, String* reply, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string line = formatted_v(format, arguments);
    va_end(arguments);
    return command_masked(log, reply, line, nullptr);
}

int32_t SMTP_Session::command_masked(String* log, String* reply, const std::string& line, const char* shown)
{
    // -2 comes from here and not from reply_read. In this case reply keeps its old content, so
    // callers must test the code before they read it.
    if (!command_send_masked(log, string_of(line), shown))
        return -2;
    String answer;
    const int32_t code = reply_read(&answer);
    if (log) {
        log->append(answer);
        // reply_read cuts the line end off a complete reply, so the log needs one added.
        log->append(String("\r\n"));
        if (code == -3)
            log->append(String(">Failed to receive response\r\n"));
        else if (code == -1)
            log->append(String(">Timeout waiting for response\r\n"));
    }
    if (reply)
        *reply = answer;
    return code;
}

// hello_send stores the keywords in lower case, so the one asked for is lowered too. The cast is
// needed because find is called on a table that is not const.
bool SMTP_Session::extension_has(const char* keyword) const
{
    return const_cast<HashTable<String, String>&>(extensions).find(string_of(lower_of(keyword))) != nullptr;
}

bool SMTP_Session::auth_method_advertised(const char* mechanism) const
{
    for (int32_t i = 0; i < auth_methods.count(); ++i) {
        const String& method = *const_cast<Deque<String>&>(auth_methods).at(i);
        if (lower_of(std_of(method)) == lower_of(mechanism))
            return true;
    }
    return false;
}

// Both cases keep the caller's code; only the text and title tell a lost connection from a send
// that failed on an open one.
void SMTP_Session::send_failure_record(int32_t code, EmailMessage& message)
{
    if (socket.connection_closed())
        message.error_set(code, "The connection was dropped or lost.", "Connection lost");
    else
        message.error_set(code, ("Failed to send data to server. " + std_of(socket.error_text_get())).c_str(),
            "Failed to send data");
}

// Does nothing without a socket, so it may follow a failure at any stage or a call that already
// closed the session. The reply to QUIT is not awaited, as the connection closes in any case. TLS
// must close before the socket it runs over. Clearing the extensions and methods keeps the next
// server from being judged by what this one offered.
void SMTP_Session::quit()
{
    if (!socket.has_handle())
        return;
    (void)send_cstr("QUIT\r\n");
    before_close();
    tls_close();
    socket.close();
    after_close();
    extensions.clear();
    extensions.set_bucket_count(EXTENSION_BUCKETS);
    auth_methods.clear();
    connection_open = 0;
}

// Runs the stages in a fixed order and returns at the first that fails, with the reason appended
// to error_text. A failure in the greeting, hello or STARTTLS leaves the socket open, so the
// caller must still call quit(), as direct_deliver does after each failed attempt.
int32_t SMTP_Session::connect(
    SMTP_Server* server, String& error_text, String& greeting, EmailMessage* message)
{
    String* log = message_log(message);
    // Reset first, so that a failed attempt doesn't show the addresses or login method of an
    // earlier connection.
    server_address = IP_Address();
    local_address = IP_Address();
    auth_method_used = SMTP_AUTH_NONE;
    if (!server)
        server = server_current();
    if (!server) {
        error_text.append(String(">No SMTP Server is specified\r\n"));
        return SMTP_NO_SERVERS;
    }
    if (server->port < 0 || server->port >= 65536) {
        error_text.append(string_of(formatted(">Invalid SMTP port: %d\r\n", server->port)));
        return SMTP_BAD_PORT;
    }
    const std::string host = trimmed(std_of(server->host));
    if (host.empty()) {
        error_text.append(String(">No SMTP Server name was specified\r\n"));
        return SMTP_NO_SERVER_NAME;
    }
    const uint32_t resolve_start = net_tick_count();
    const int dns_code = dns_host_resolve(host.c_str(), server_address, adapter_address);
    resolve_ms += net_ticks_between(resolve_start, net_tick_count());
    // A zero address counts as not found even when the lookup reports no error.
    if (dns_code != 0 || server_address.is_zero()) {
        error_text.append(
            string_of(formatted(">Unable to resolve address for SMTP server '%s'\r\n", host.c_str())));
        error_text.append(
            string_of(formatted(">DNS error code %d: %s\r\n", dns_code, dns_error_text(dns_code))));
        return SMTP_SERVER_NOT_FOUND;
    }
    // Drops what is left of an earlier connection without a QUIT, the stream before the socket
    // under it.
    tls_close();
    if (socket.has_handle())
        socket.close();
    if (!socket.create()) {
        error_text.append(string_of(formatted(">Unable to create socket, code %d: %s\r\n",
            socket.last_error_get(), socket.error_description_get().data())));
        return SMTP_SOCKET_FAILED;
    }
    // Binding has to come before connecting, because connecting fixes the local address.
    if (!adapter_address.is_zero() && !socket.bind_to(adapter_address)) {
        error_text.append(string_of(">Failed to select adapter " + std_of(adapter_address.text_get())
            + "\r\n>" + std_of(socket.error_text_get()) + "\r\n"));
        return SMTP_CONNECT_FAILED;
    }
    connection_open = 0;
    socket.remote_port = server->port;
    if (!socket.connect_to(server_address)) {
        std::string line = ">Failed to connect to ";
        // A host given as an IP address is left out, as the address printed next would only repeat
        // it.
        if (!ip_address_text_is_valid(host.c_str(), true))
            line += host + " ";
        line += formatted("%s:%d\r\n", server_address.text_get().data(), server->port);
        if (!adapter_address.is_zero())
            line += ">From local adapter: " + std_of(adapter_address.text_get()) + "\r\n";
        line += ">Socket error " + std_of(socket.error_text_get()) + "\r\n";
        if (socket.last_error_get() == -2 && *socket.proxy_message_get())
            line += std::string(">") + socket.proxy_message_get() + "\r\n";
        error_text.append(string_of(line));
        socket.close();
        return SMTP_CONNECT_FAILED;
    }
    (void)socket.local_address_get(&local_address, nullptr);
    m_tls_host = string_of(host);
    int32_t result = tls_start(error_text, 1, host.c_str(), message);
    if (result != SMTP_OK)
        return result;
    net_sleep_ms(10);
    String hello_text;
    const int32_t code = reply_read(&hello_text);
    log_add(log, std_of(hello_text) + "\r\n");
    if (code == -3) {
        error_text.append(String(">Failed to receive server greeting\r\n"));
        return SMTP_RECEIVE_FAILED;
    }
    if (code == -1) {
        error_text.append(String(">Timeout waiting for server greeting\r\n"));
        return SMTP_TIMEOUT;
    }
    // Codes 1 to 399 are accepted. A refusal such as 554 ends here, the only place where greeting
    // is set, so the caller can show what the server said.
    if (code < 1 || code > 399) {
        error_text.append(string_of(formatted(">Server did not greet properly (code %d)\r\n", code)));
        greeting = hello_text;
        return SMTP_BAD_GREETING;
    }
    result = hello(log, host.c_str());
    if (result != SMTP_OK) {
        error_text.append(String(">Error after saying hello\r\n"));
        return result;
    }
    result = tls_start(error_text, 2, host.c_str(), message);
    if (result == SMTP_TLS_STARTED) {
        // What the server announced in plain text doesn't count after encryption starts. This
        // hello clears both lists and fills them again, and login methods offered only under TLS
        // appear now.
        result = hello(log, host.c_str());
        if (result != SMTP_OK) {
            error_text.append(String(">Error after saying hello\r\n"));
            return result;
        }
    } else if (result != SMTP_OK) {
        error_text.append(String(">Failed to encrypt the connection with SSL/TLS\r\n"));
        return result;
    }
    if (server->auth_required == 1)
        return authenticate(*server, error_text, message, log);
    return SMTP_OK;
}

// Tries the advertised mechanisms in the table's order until one succeeds or the transport fails.
// A missing encryption or an exhausted table ends the session with quit(), so no connection
// without a login is left for sending.
int32_t SMTP_Session::authenticate(
    SMTP_Server& server, String& error_text, EmailMessage* message, String* log)
{
    if (message && message->progress(600, 10000, "Authenticating")) {
        error_text.append(String(">Aborted by the user\r\n"));
        message->error_set(4507, "Interrupted by user");
        return SMTP_ABORTED;
    }
    // Judged by the address actually connected to, not by the host's name. Without TLS a password
    // goes out only to such an address, and only when loopback_auth_allowed is set.
    const bool loopback = server_address.bytes[0] == 127;
    if (!is_encrypted() && !(loopback && loopback_auth_allowed)) {
        error_text.append(
            String(">The server offers no encryption (STARTTLS), so the password is not sent\r\n"));
        log_add(log, ">Authentication refused: the connection is not encrypted\r\n");
        quit();
        return SMTP_AUTH_FAILED;
    }
    // The order is the preference: the first four prove knowledge of the password without sending
    // it, while LOGIN and PLAIN send it merely base64-encoded.
    static const struct {
        const char* name;
        int32_t method;
    } MECHANISMS[] = {
        { "DIGEST-MD5", SMTP_AUTH_DIGEST_MD5 },
        { "NTLM", SMTP_AUTH_NTLM },
        { "CRAM-SHA1", SMTP_AUTH_CRAM_SHA1 },
        { "CRAM-MD5", SMTP_AUTH_CRAM_MD5 },
        { "LOGIN", SMTP_AUTH_LOGIN },
        { "PLAIN", SMTP_AUTH_PLAIN },
    };
    // Only mechanisms the server advertised are tried: an unadvertised one would only hand out the
    // password to a server that did not ask for it in that form.
    for (const auto& mechanism : MECHANISMS) {
        if (!auth_method_advertised(mechanism.name))
            continue;
        const int32_t result = mechanism_run(mechanism.method, server, log);
        // A refusal or an unreadable challenge leads on to the next mechanism; a timeout or a
        // failed read or write is returned at once.
        if (result == SMTP_OK || is_transport_failure(result))
            return result;
    }
    error_text.append(String(">Authentication failed\r\n"));
    log_add(log, ">All authentication methods exhausted, giving up\r\n");
    quit();
    return SMTP_AUTH_FAILED;
}

// Runs one login dialogue to its end. Each branch wants the final code 235 and sets
// auth_method_used only then; SMTP_BAD_CHALLENGE means that no answer could be made from what the
// server sent.
int32_t SMTP_Session::mechanism_run(int32_t mechanism, SMTP_Server& server, String* log)
{
    String reply;
    auto base64_of = [](const std::string& text) {
        String s = string_of(text);
        // Unbroken, because a line break inside the token would end the command early.
        base64_encode_in_place(s, Base64Lines::Unbroken);
        return std_of(s);
    };
    const std::string user = std_of(server.user);
    const std::string password = std_of(server.password);
    int32_t code = 0;
    switch (mechanism) {
    case SMTP_AUTH_PLAIN: {
        // The token is a zero byte, the user, a zero byte and the password; "ann" with "pw" makes
        // 1 + 3 + 1 + 2 = 7 bytes, 12 characters in base64. The empty part before the first zero
        // leaves the identity to act as to the server.
        const std::string token = base64_of(std::string(1, '\0') + user + std::string(1, '\0') + password);
        code = command_masked(log, &reply, "AUTH PLAIN " + token + "\r\n", "AUTH PLAIN ********\r\n");
        // Some servers don't take the token on the command line and ask for it with 334, so it is
        // sent again alone.
        if (code == 334)
            code = command_masked(log, &reply, token + "\r\n", "********\r\n");
        if (code < 0)
            return smtp_code_to_result(code);
        if (code != 235)
            return SMTP_AUTH_FAILED;
        auth_method_used = SMTP_AUTH_PLAIN;
        return SMTP_OK;
    }
    case SMTP_AUTH_LOGIN:
        code = command(log, &reply, "AUTH LOGIN\r\n");
        // Each step is sent only after a 334. If the user name is refused, the password stays
        // unsent and the refusal's code falls through to the tests below.
        if (code == 334)
            code = command_masked(log, &reply, base64_of(user) + "\r\n", "********\r\n");
        if (code == 334)
            code = command_masked(log, &reply, base64_of(password) + "\r\n", "********\r\n");
        if (code < 0)
            return smtp_code_to_result(code);
        if (code != 235)
            return SMTP_AUTH_FAILED;
        auth_method_used = SMTP_AUTH_LOGIN;
        return SMTP_OK;
    case SMTP_AUTH_CRAM_MD5:
    case SMTP_AUTH_CRAM_SHA1: {
        const bool md5 = mechanism == SMTP_AUTH_CRAM_MD5;
        code = command(log, &reply, md5 ? "AUTH CRAM-MD5\r\n" : "AUTH CRAM-SHA1\r\n");
        if (code < 0)
            return smtp_code_to_result(code);
        const std::string text = std_of(reply);
        // The challenge is needed from the text, which starts after the four characters "334 ".
        if (text.compare(0, 4, "334 ") != 0)
            return SMTP_AUTH_FAILED;
        String answer;
        const String challenge = string_of(trimmed(text.substr(4)));
        // The challenge is handed over still in base64 and the answer goes out as it comes back;
        // the DIGEST-MD5 branch does its own decoding and encoding.
        const bool made = md5 ? cram_md5_response(challenge, user.c_str(), server.password, answer)
                              : cram_sha1_response(challenge, user.c_str(), server.password, answer);
        if (!made)
            return SMTP_BAD_CHALLENGE;
        code = command_masked(log, &reply, std_of(answer) + "\r\n", "********\r\n");
        if (code < 0)
            return smtp_code_to_result(code);
        if (code != 235)
            return SMTP_AUTH_FAILED;
        auth_method_used = mechanism;
        return SMTP_OK;
    }
    case SMTP_AUTH_DIGEST_MD5: {
        code = command(log, &reply, "AUTH DIGEST-MD5\r\n");
        if (code < 0)
            return smtp_code_to_result(code);
        const std::string text = std_of(reply);
        if (text.compare(0, 4, "334 ") != 0)
            return SMTP_AUTH_FAILED;
        String challenge = string_of(trimmed(text.substr(4)));
        if (challenge.is_empty() || !base64_decode_in_place(challenge))
            return SMTP_BAD_CHALLENGE;
        String answer;
        if (!digest_md5_response(
                challenge, answer, user.c_str(), password.c_str(), "smtp", server.host.data(), nullptr))
            return SMTP_BAD_CHALLENGE;
        base64_encode_in_place(answer, Base64Lines::Unbroken);
        code = command_masked(log, &reply, std_of(answer) + "\r\n", "********\r\n");
        if (code < 0)
            return smtp_code_to_result(code);
        // DIGEST-MD5 has one round more than CRAM: the accepted answer brings a second 334, and
        // only the blank line sent after it brings the 235.
        if (code != 334)
            return SMTP_AUTH_FAILED;
        code = command(log, &reply, "\r\n");
        if (code < 0)
            return smtp_code_to_result(code);
        if (code != 235)
            return SMTP_AUTH_FAILED;
        auth_method_used = SMTP_AUTH_DIGEST_MD5;
        return SMTP_OK;
    }
    case SMTP_AUTH_NTLM:
        return ntlm_run(server, log);
    default:
        log_add(log, formatted(">Authentication mechanism %d is not available\r\n", mechanism));
        return SMTP_AUTH_FAILED;
    }
}

namespace {

// The NTLM tokens in SMTP lines: "AUTH NTLM" with the first token, the challenge in the 334 reply, the
// last token alone on a line (masked in the transcript), 235 when the server accepts it.
class SmtpNtlmClient final : public NTLM_Client {
public:
    // Sends a line (shown in the transcript as `shown` when given) and gives the reply code and text.
    using Command = std::function<int32_t(const std::string& line, const char* shown, String& reply)>;
    explicit SmtpNtlmClient(Command command)
        : m_command(std::move(command))
    {
    }

    // Sends the first token and stores the decoded challenge for token_receive, which therefore
    // has to come later. The line isn't masked, since this token comes before any challenge and
    // holds no proof of the password.
    int32_t token_send_first(const uint8_t* bytes, int32_t length) override
    {
        String reply;
        last_code = m_command("AUTH NTLM " + base64_of(bytes, length) + "\r\n", nullptr, reply);
        const std::string text = std_of(reply);
        if (last_code != 334 || text.compare(0, 4, "334 ") != 0)
            return SSPI_INTERNAL_ERROR;
        m_challenge = string_of(trimmed(text.substr(4)));
        if (m_challenge.is_empty() || !base64_decode_in_place(m_challenge))
            return SSPI_INTERNAL_ERROR;
        return SSPI_OK;
    }
    int32_t token_receive(uint8_t* buffer, int32_t size, int32_t& length) override
    {
        // The buffer must be larger than the challenge, not just as large: 100 bytes don't fit in
        // a buffer of 100. On refusal length is left unchanged.
        if (size <= m_challenge.length())
            return SSPI_INSUFFICIENT_MEMORY;
        std::memcpy(buffer, m_challenge.data(), size_t(m_challenge.length()));
        length = m_challenge.length();
        return SSPI_OK;
    }
    int32_t token_send(const uint8_t* bytes, int32_t length) override
    {
        String reply;
        last_code = m_command(base64_of(bytes, length) + "\r\n", "********\r\n", reply);
        return last_code == 235 ? SSPI_OK : SSPI_INTERNAL_ERROR;
    }

    // The last reply code, or the negative code of a failed exchange; ntlm_run reads it to tell a
    // transport failure from a refused login. It stays 0 when no line was sent.
    int32_t last_code = 0;

private:
    static std::string base64_of(const uint8_t* bytes, int32_t length)
    {
        String text;
        // Taken by length, because an NTLM token holds zero bytes.
        text.assign_bytes(bytes, length);
        base64_encode_in_place(text, Base64Lines::Unbroken);
        return std_of(text);
    }

    Command m_command;
    String m_challenge;
};

} // namespace

int32_t SMTP_Session::ntlm_run(SMTP_Server& server, String* log)
{
    // The exchange goes into a transcript of its own: the message's log gets it only when the login fails.
    String transcript;
    // The client holds references to this session and the transcript, so it must not outlive this
    // call.
    SmtpNtlmClient client([this, &transcript](const std::string& line, const char* shown, String& reply) {
        return command_masked(&transcript, &reply, line, shown);
    });
    const int32_t status = client.authenticate(server.user, server.password);
    if (status == SSPI_OK) {
        auth_method_used = SMTP_AUTH_NTLM;
        return SMTP_OK;
    }
    log_add(log, std_of(transcript));
    log_add(log,
        formatted(">NTLM authentication failed: %s (status 0x%08X)\r\n", sspi_status_text(status),
            uint32_t(status)));
    // A code of -1 becomes SMTP_TIMEOUT, which stops authenticate. A refusal such as 535 is no
    // transport failure and gives SMTP_AUTH_FAILED, so the next mechanism gets its turn.
    const int32_t transport = smtp_code_to_result(client.last_code);
    return transport != 0 ? transport : SMTP_AUTH_FAILED;
}

// Sends EHLO, falls back to HELO when the server answers outside 1 to 399, and reads the
// extensions from the reply's 250 lines. It only adds to the two lists, so hello must clear them
// first.
int32_t SMTP_Session::hello_send(String* log, const char* name, bool force_helo)
{
    String reply;
    int32_t code = 0;
    bool done = false;
    if (!force_helo) {
        code = command(log, &reply, "EHLO %s\r\n", name);
        if (code < 0)
            return smtp_code_to_result(code);
        done = code >= 1 && code <= 399;
    }
    if (!done) {
        code = command(log, &reply, "HELO %s\r\n", name);
        if (code < 0)
            return smtp_code_to_result(code);
    }
    const std::string text = std_of(reply);
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find_first_of("\r\n", position);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(position, end - position);
        // Steps over one character only. After a CR the next line is the empty one before the LF,
        // which fails the 250 test and is skipped.
        position = end + 1;
        if (line.compare(0, 4, "250-") != 0 && line.compare(0, 4, "250 ") != 0)
            continue;
        const std::string rest = line.substr(4);
        // The equals sign covers servers that write "AUTH=LOGIN PLAIN": the keyword becomes "auth"
        // and the parameters "LOGIN PLAIN".
        const size_t separator = rest.find_first_of("= ");
        const std::string keyword
            = lower_of(separator == std::string::npos ? rest : rest.substr(0, separator));
        // A dot marks the first line of the reply, which gives the server's host name and not an
        // extension.
        if (keyword.empty() || keyword.find('.') != std::string::npos)
            continue;
        std::string parameters = separator == std::string::npos ? std::string() : rest.substr(separator + 1);
        const size_t last = parameters.find_last_not_of(" \t\r\n");
        parameters = last == std::string::npos ? std::string() : parameters.substr(0, last + 1);
        const String key = string_of(keyword);
        String* entry = extensions.find(key);
        // A keyword on several lines gathers the parameters of them all, each ending in CR LF, so
        // a second AUTH line doesn't replace the first.
        String value = entry ? *entry : String();
        value.append(string_of(parameters + "\r\n"));
        extensions.set(key, value);
        if (keyword == "auth") {
            size_t from = 0;
            while (from < parameters.size()) {
                const size_t stop = parameters.find_first_of(" \t\r\n", from);
                const std::string method
                    = parameters.substr(from, stop == std::string::npos ? std::string::npos : stop - from);
                // A method named on two AUTH lines is added twice, which changes nothing for
                // auth_method_advertised: it only asks whether the name occurs.
                if (!method.empty())
                    auth_methods.add(string_of(method));
                if (stop == std::string::npos)
                    break;
                from = stop + 1;
            }
        }
    }
    return SMTP_OK;
}

// Picks the name to greet with: the configured one, else the external host name, else the sender's
// domain from helo_fallback, else the server's host.
int32_t SMTP_Session::hello(String* log, const char* host)
{
    extensions.clear();
    extensions.set_bucket_count(EXTENSION_BUCKETS);
    auth_methods.clear();
    std::string name = trimmed(std_of(helo_domain));
    // Brackets are taken off here so that the address test below sees the bare text; it puts them
    // back for an address.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = trimmed(name.substr(1, name.size() - 2));
    bool force_helo = false;
    // The prefix asks for HELO without trying EHLO first: "<HELO>mailer" greets as "mailer". Such
    // a server announces no extensions, so neither STARTTLS nor a login can be expected.
    if (name.size() >= 6 && lower_of(name.substr(0, 6)) == "<helo>") {
        name = trimmed(name.substr(6));
        force_helo = true;
    }
    if (name.empty()) {
        String public_name;
        if (external_host_name_get(adapter_address, public_name))
            name = trimmed(std_of(public_name));
    }
    if (name.empty())
        name = trimmed(std_of(helo_fallback));
    if (name.empty())
        name = host ? host : "";
    // SMTP wants an address in brackets. Other text must be one line and a valid domain name, or
    // the placeholder is sent: the name goes straight into the command line, where a line break
    // would start a second command.
    if (ip_address_text_is_valid(name.c_str(), true))
        name = "[" + name + "]";
    else if (!is_single_line(name) || !domain_name_is_valid(string_of(name), DOMAIN_NO_IP_ADDRESS))
        name = SMTP_HELO_PLACEHOLDER;
    return hello_send(log, name.c_str(), force_helo);
}
