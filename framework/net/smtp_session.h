#pragma once

#include "framework/containers/deque.h"
#include "framework/containers/element_traits.h"
#include "framework/containers/hash_table.h"
#include "framework/core/string.h"
#include "framework/net/dns_resolver.h"
#include "framework/net/ip_address.h"
#include "framework/net/socket.h"

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

class EmailMessage;
class TlsStream;

// One configured SMTP server.
struct SMTP_Server {
    String host;
    int32_t port = 25;
    int32_t auth_required = 0; // 1: authenticate after hello
    String user;
    String password;
    String pop3_host; // carried with the record; never contacted
    int32_t pop3_port = 110;
    int32_t reserved = 0;
    void* reserved_pointer = nullptr;

    // user when it holds an at-sign, else user@host.
    String account_address() const;
};
CONTAINER_ELEMENT_NAME(SMTP_Server, "SMTP_Server");

// SMTP connection results (texts from smtp_result_text).
enum SMTP_Result : int32_t {
    SMTP_OK = 0,
    SMTP_NO_SERVERS = 3000,
    SMTP_BAD_PORT = 3001,
    SMTP_NO_SERVER_NAME = 3002,
    SMTP_SERVER_NOT_FOUND = 3003,
    SMTP_POP3_NOT_FOUND = 3004,
    SMTP_POP3_LOGIN_FAILED = 3005,
    SMTP_SOCKET_FAILED = 3006,
    SMTP_CONNECT_FAILED = 3007,
    SMTP_TIMEOUT = 3008,
    SMTP_BAD_GREETING = 3009,
    SMTP_AUTH_FAILED = 3010,
    SMTP_ABORTED = 3011,
    SMTP_STARTTLS_FAILED = 3012,
    SMTP_TLS_STARTED = 3013,
    SMTP_RELAY_REFUSED = 3014,
    SMTP_RECEIVE_FAILED = 3015,
    SMTP_SEND_FAILED = 3016,
    SMTP_BAD_CHALLENGE = 3017,
};
const char* smtp_result_text(int32_t code);
// -3 -> 3015, -2 -> 3016, -1 -> 3008, anything else 0.
int32_t smtp_code_to_result(int32_t reply_code);

// Flags of message_send and direct_deliver (in/out).
inline constexpr uint32_t SMTP_SEND_NO_END = 0x01; // in: the end-of-message line is not sent
inline constexpr uint32_t SMTP_DIRECT_MANDATORY = 0x02; // in: no fallback to the configured servers
inline constexpr uint32_t SMTP_RECIPIENTS_ALTERNATE = 0x04; // in: recipients_alternate
inline constexpr uint32_t SMTP_FATAL = 0x10; // out: trying again cannot help
inline constexpr uint32_t SMTP_BAD_SEQUENCE = 0x40; // out: a recipient got 503; connection closed
inline constexpr uint32_t SMTP_KEEP_LOG = 0x80; // in: the message's log is kept

// Authentication mechanisms (auth_method_used).
enum SMTP_AuthMethod : int32_t {
    SMTP_AUTH_NONE = 0,
    SMTP_AUTH_PLAIN = 1,
    SMTP_AUTH_LOGIN = 2,
    SMTP_AUTH_CRAM_MD5 = 3,
    SMTP_AUTH_NTLM = 4,
    SMTP_AUTH_DIGEST_MD5 = 5,
    SMTP_AUTH_CRAM_SHA1 = 6,
};

// The name sent in EHLO/HELO when the local name is not a valid domain name.
inline constexpr char SMTP_HELO_PLACEHOLDER[] = "localhost.localdomain";

// The framework's SMTP client connection: the configured servers, connecting and greeting (EHLO, else
// HELO) with the offered extensions, STARTTLS when the server offers it, authentication, single
// commands with a reply time-out, and quitting; message transfer and direct delivery build on it. It
// blocks the calling thread; one thread at a time.
//
// Passwords are guarded: a session authenticates only inside TLS or with a server on the loopback
// address, and only with mechanisms the server advertises. A server that offers no TLS gets no password.
class SMTP_Session {
public:
    SMTP_Session();
    virtual ~SMTP_Session();
    SMTP_Session(const SMTP_Session&) = delete;
    SMTP_Session& operator=(const SMTP_Session&) = delete;

    // ---- Hooks, in slot order ----
    virtual std::unique_ptr<SMTP_Session> clone() const;
    virtual void message_prepare(EmailMessage& message, String& mime_text);
    virtual void before_close();
    virtual void after_close();
    // Phase 1 right after connecting, phase 2 after hello: 0 (no encryption now), 3013 (TLS started: say
    // hello again) or 3012.
    virtual int32_t tls_start(String& error_text, int32_t phase, const char* host, EmailMessage* message);
    // Appends what arrives (up to 16,384 bytes, waiting up to the time-out for the first); the count.
    virtual int32_t receive(String& out, String* error_text);
    virtual bool send_text(const String& text);
    virtual bool send_cstr(const char* text);

    // ---- Connection ----
    SMTP_Server* server_current();
    int32_t connect(SMTP_Server* server, String& error_text, String& greeting, EmailMessage* message);
    int32_t hello(String* log, const char* host);
    void quit();
    // The reply code; -1 time-out, -2 not sent, -3 receiving failed.
    int32_t command(String* log, String* reply, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    bool command_send(String* log, const String& line);
    int32_t reply_read(String* reply);
    bool extension_has(const char* keyword) const;
    bool auth_method_advertised(const char* mechanism) const;
    void send_failure_record(int32_t code, EmailMessage& message);
    bool is_encrypted() const;
    bool is_connected() const;

    // ---- Sending (smtp_transfer.cpp, smtp_delivery.cpp) ----
    bool message_send(EmailMessage& message, uint32_t& flags);
    bool recipients_send(EmailMessage& message, Deque<String>& list, uint32_t& flags);
    bool direct_deliver(EmailMessage& message, uint32_t& flags);

    int32_t extra_attempts = 0;
    int32_t mx_limit = 3;
    uint8_t refusals_pass = 0;
    String helo_domain; // a leading "<helo>" forces HELO
    String helo_fallback; // when helo_domain and the public name are empty
    int32_t server_index = 0;
    Deque<SMTP_Server> servers;
    IP_Address server_address;
    HashTable<String, String> extensions; // lower-case keyword -> parameter lines, each ending in CR LF
    Deque<String> auth_methods;
    Socket socket;
    DNS_Resolver resolver;
    IP_Address adapter_address;
    uint32_t resolve_ms = 0;
    IP_Address local_address;
    int32_t auth_method_used = SMTP_AUTH_NONE;
    String envelope_sender; // "<user>": the server's account address
    Deque<String>* recipient_list = nullptr;
    int32_t recipient_count = 0;
    const char* first_recipient = nullptr;
    uint8_t trying_mx = 0;
    uint8_t connection_open = 0;
    // STARTTLS is used when the server offers it (0 turns it off: then no password is ever sent except to
    // a loopback server).
    uint8_t starttls_enabled = 1;
    // Plain-text authentication with a server on the loopback address (tests turn it off to see the guard).
    uint8_t loopback_auth_allowed = 1;

    // ---- Direct delivery of the feedback mail ----
    // The port the mail exchangers found for a recipient's domain are reached on (25; tests point it at a
    // local peer).
    int32_t exchanger_port = 25;

protected:
    // For a receive hook of a derived session: the error behind its last empty receive (10060 time-out).
    void error_code_set(int error) { m_receive_error = error; }
    int32_t authenticate(SMTP_Server& server, String& error_text, EmailMessage* message, String* log);

private:
    int32_t mechanism_run(int32_t mechanism, SMTP_Server& server, String* log);
    // AUTH NTLM through an NTLM_Client whose tokens go in the command and reply lines.
    int32_t ntlm_run(SMTP_Server& server, String* log);
    // A command whose log line shows `shown` in place of the text (secrets never reach the log).
    int32_t command_masked(String* log, String* reply, const std::string& line, const char* shown);
    bool command_send_masked(String* log, const String& line, const char* shown);
    int32_t hello_send(String* log, const char* name, bool force_helo);
    void tls_close();
    String* message_log(EmailMessage* message);

    std::unique_ptr<TlsStream> m_tls;
    String m_tls_host;
    int m_receive_error = 0;
};
