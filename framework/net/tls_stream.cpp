/*
 * Carries TLS over an already connected socket, with OpenSSL loaded at run time. connect takes the
 * one process-wide context, makes a Session for the socket's handle, sets the name to be checked
 * and drives the handshake; read and write then work on that Session, and close ends it. The
 * handle is non-blocking from the handshake until close, so each OpenSSL call that cannot go on
 * ends in wait, which polls with a time-out. Failures leave a code in m_last_error and, for many
 * of them, a text in m_error_text. OpenSSL's error queue belongs to the thread, so it is emptied
 * before each handshake, read or write call.
 */
#include "framework/net/tls_stream.h"

#include "framework/net/ip_address.h"
#include "framework/net/socket.h"
#include "framework/net/socket_error.h"
#include "framework/os/shared_object.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>

namespace {
// OpenSSL, loaded at its first use (framework/os/shared_object.h): a run that opens no TLS session never
// loads it. Its functions (those of libcrypto too, which libssl brings) are bound by name to pointers of
// their declared types.
#define TLS_LIBRARY_FUNCTIONS(F)                                                                             \
    F(ERR_clear_error)                                                                                       \
    F(ERR_error_string_n)                                                                                    \
    F(ERR_get_error)                                                                                         \
    F(ERR_peek_error)                                                                                        \
    F(SSL_CTX_ctrl)                                                                                          \
    F(SSL_CTX_free)                                                                                          \
    F(SSL_CTX_new)                                                                                           \
    F(SSL_CTX_set_default_verify_paths)                                                                      \
    F(SSL_CTX_set_verify)                                                                                    \
    F(SSL_connect)                                                                                           \
    F(SSL_ctrl)                                                                                              \
    F(SSL_free)                                                                                              \
    F(SSL_get0_param)                                                                                        \
    F(SSL_get_error)                                                                                         \
    F(SSL_get_verify_result)                                                                                 \
    F(SSL_new)                                                                                               \
    F(SSL_read)                                                                                              \
    F(SSL_set_fd)                                                                                            \
    F(SSL_shutdown)                                                                                          \
    F(SSL_write)                                                                                             \
    F(TLS_client_method)                                                                                     \
    F(X509_VERIFY_PARAM_set1_host)                                                                           \
    F(X509_VERIFY_PARAM_set1_ip_asc)                                                                         \
    F(X509_VERIFY_PARAM_set_hostflags)                                                                       \
    F(X509_verify_cert_error_string)

// One pointer for each name in the list above, with the type its header declares. The same list
// drives the binding below, so a function added there gets both its member and its binding.
struct TlsLibrary {
#define TLS_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
    TLS_LIBRARY_FUNCTIONS(TLS_LIBRARY_MEMBER)
#undef TLS_LIBRARY_MEMBER
};

// Filled by tls_library_load; used only after it answered true.
TlsLibrary g_tls;

// False when the library cannot be loaded: no session can then be opened.
bool tls_library_load()
{
    // The outcome of the first call is kept, failure included: a library that could not be loaded
    // is not tried again in this process. Binding stops at the first name that is not found, which
    // leaves the later pointers null; hence the rule that g_tls is used only after true.
    static const bool loaded = [] {
        void* library = os::shared_object_load("libssl.so.3");
        bool bound = library != nullptr;
#define TLS_LIBRARY_BIND(name) bound = bound && os::shared_object_bind(library, #name, g_tls.name);
        TLS_LIBRARY_FUNCTIONS(TLS_LIBRARY_BIND)
#undef TLS_LIBRARY_BIND
        return bound;
    }();
    return loaded;
}

// One client context for the process: made on first use (OpenSSL 1.1+ initialises itself thread-safely)
// and kept; a function-local static is made once even when threads race.
SSL_CTX* client_context()
{
    // A null result is kept as well, so after one failure each later connect ends with
    // TLS_ERROR_SESSION.
    static SSL_CTX* context = [] {
        if (!tls_library_load())
            return static_cast<SSL_CTX*>(nullptr);
        SSL_CTX* made = g_tls.SSL_CTX_new(g_tls.TLS_client_method());
        if (!made)
            return made;
        // SSL_CTX_set_min_proto_version is a macro over SSL_CTX_ctrl and has no symbol to bind, so
        // the control call is spelled out. The host name extension in connect is set through
        // SSL_ctrl for the same reason.
        g_tls.SSL_CTX_ctrl(made, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
        // With SSL_VERIFY_PEER a client's handshake fails when the chain does not verify; without
        // it SSL_connect would succeed with any certificate.
        g_tls.SSL_CTX_set_verify(made, SSL_VERIFY_PEER, nullptr);
        if (g_tls.SSL_CTX_set_default_verify_paths(made) != 1) {
            g_tls.SSL_CTX_free(made);
            return static_cast<SSL_CTX*>(nullptr);
        }
        return made;
    }();
    return context;
}

} // namespace

// State of one connection, from connect to close. It owns ssl but only borrows handle, which stays
// the Socket's.
struct TlsStream::Session {
    SSL* ssl = nullptr;
    int handle = -1;
    // The descriptor flags from before O_NONBLOCK was added; close puts them back.
    int old_flags = 0;
    // True only from a finished handshake until read finds the stream ended or broken. It decides
    // whether reads and writes are accepted and whether close sends a notification.
    bool open = false;
};

TlsStream::TlsStream() = default;

TlsStream::~TlsStream()
{
    close();
}

bool TlsStream::is_open() const
{
    return m_session && m_session->open;
}

// Builds the text from what and the oldest entry of OpenSSL's queue, then drops the rest so that
// it cannot colour a later error. m_last_error is left alone: callers set the code themselves. It
// must also work when the library is missing, since a failed load is one reason for a null
// context.
void TlsStream::error_from_queue(const char* what)
{
    m_error_text = what;
    if (!tls_library_load()) {
        m_error_text.append_two_cstrs(": ", "the TLS library (libssl.so.3) cannot be loaded");
        return;
    }
    const unsigned long code = g_tls.ERR_get_error();
    if (code != 0) {
        char text[256];
        g_tls.ERR_error_string_n(code, text, sizeof text);
        m_error_text.append_two_cstrs(": ", text);
    }
    g_tls.ERR_clear_error();
}

// Answers false only for a time-out, and then sets m_last_error, by which the callers recognise
// it. A negative time-out counts as 0, a mere look, and not as the endless wait poll would make of
// it. A signal restarts the wait with the full time.
bool TlsStream::wait(bool for_write, int timeout_ms)
{
    pollfd entry { m_session->handle, short(for_write ? POLLOUT : POLLIN), 0 };
    int result;
    do {
        result = ::poll(&entry, 1, timeout_ms < 0 ? 0 : timeout_ms);
    } while (result < 0 && errno == EINTR);
    if (result == 0) {
        m_last_error = WSAETIMEDOUT;
        return false;
    }
    return true; // readable, writable, or an error that the next call reports
}

int TlsStream::connect(Socket& socket, const char* host)
{
    close();
    // The failure branch of the handshake recognises a time-out by m_last_error, so an old code
    // must not survive to that point.
    m_last_error = 0;
    m_error_text.clear();
    if (!socket.has_handle() || !(socket.state_get() & SOCKET_STATE_CAN_SEND)) {
        m_last_error = WSAENOTCONN;
        m_error_text = "The socket is not connected.";
        return TLS_ERROR_SESSION;
    }
    SSL_CTX* context = client_context();
    if (!context) {
        error_from_queue("No TLS context (trust store)");
        m_last_error = TLS_ERROR_SESSION;
        return TLS_ERROR_SESSION;
    }
    m_session = std::make_unique<Session>();
    Session& s = *m_session;
    s.handle = socket.handle_get();
    s.ssl = g_tls.SSL_new(context);
    if (!s.ssl) {
        error_from_queue("SSL_new failed");
        m_session.reset();
        m_last_error = TLS_ERROR_SESSION;
        return TLS_ERROR_SESSION;
    }
    const char* name = host ? host : "";
    IP_Address dotted;
    // Decides which kind of certificate entry must match: dotted text is checked as an IP entry,
    // anything else as a DNS name.
    const bool is_address = dotted.parse(name, true);
    // The certificate must name the host: a DNS name (or, for a dotted address, an IP entry).
    X509_VERIFY_PARAM* parameters = g_tls.SSL_get0_param(s.ssl);
    // Refuses wildcards that cover only part of a label: www*.example.com does not match
    // www1.example.com, while *.example.com still does.
    g_tls.X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const int named = is_address ? g_tls.X509_VERIFY_PARAM_set1_ip_asc(parameters, name)
                                 : g_tls.X509_VERIFY_PARAM_set1_host(parameters, name, 0);
    // An empty name must be refused here, because OpenSSL takes an empty host as a request for no
    // name check and reports success. SNI is sent for names only, as the extension does not allow
    // literal addresses.
    if (!*name || named != 1
        || (!is_address
            && g_tls.SSL_ctrl(
                   s.ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(name))
                != 1)
        || g_tls.SSL_set_fd(s.ssl, s.handle) != 1) {
        error_from_queue("The host name cannot be checked");
        // Freed by hand and not through close: old_flags has not been read yet, and close would
        // write its 0 to the descriptor.
        g_tls.SSL_free(s.ssl);
        m_session.reset();
        m_last_error = TLS_ERROR_SESSION;
        return TLS_ERROR_SESSION;
    }
    // Non-blocking while the session lives, so that every wait has the socket's time-out.
    s.old_flags = ::fcntl(s.handle, F_GETFL, 0);
    ::fcntl(s.handle, F_SETFL, s.old_flags | O_NONBLOCK);
    // Each round lets OpenSSL go as far as it can and then waits for the direction it asked for.
    // Every wait starts with the full socket.timeout.
    for (;;) {
        g_tls.ERR_clear_error();
        const int result = g_tls.SSL_connect(s.ssl);
        if (result == 1)
            break;
        const int error = g_tls.SSL_get_error(s.ssl, result);
        if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
            && wait(error == SSL_ERROR_WANT_WRITE, socket.timeout))
            continue;
        // Asked before close, which frees ssl. A verification result other than X509_V_OK names
        // the exact cause, so it goes before the time-out and the general queue text.
        const long verify = g_tls.SSL_get_verify_result(s.ssl);
        if (verify != X509_V_OK) {
            m_error_text = "Certificate verification failed: ";
            m_error_text.append(g_tls.X509_verify_cert_error_string(verify));
            g_tls.ERR_clear_error();
        } else if (m_last_error == WSAETIMEDOUT) {
            m_error_text = "The TLS handshake timed out.";
        } else {
            error_from_queue("TLS handshake failed");
        }
        const int saved = m_last_error;
        close();
        // The return value is the same for every handshake failure; last_error_get still tells a
        // time-out from the others.
        m_last_error = saved == WSAETIMEDOUT ? saved : TLS_ERROR_HANDSHAKE;
        return TLS_ERROR_HANDSHAKE;
    }
    s.open = true;
    return 0;
}

// Returns as soon as one SSL_read yields bytes, so fewer than size is normal. A result of 0 is
// explained by m_last_error, which stays 0 only when size was not positive.
int32_t TlsStream::read(void* buffer, int32_t size, int timeout_ms)
{
    m_last_error = 0;
    if (!is_open()) {
        m_last_error = WSAENOTCONN;
        return 0;
    }
    if (size <= 0)
        return 0;
    Session& s = *m_session;
    // SSL_read comes before any wait, because bytes OpenSSL has already taken from the socket and
    // decrypted would not make poll report it readable.
    for (;;) {
        // SSL_get_error also looks at the thread's queue, so an entry left by an earlier call
        // could turn a plain WANT_READ into a failure.
        g_tls.ERR_clear_error();
        const int got = g_tls.SSL_read(s.ssl, buffer, size);
        if (got > 0)
            return got;
        const int error = g_tls.SSL_get_error(s.ssl, got);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            if (!wait(error == SSL_ERROR_WANT_WRITE, timeout_ms))
                return 0;
            // With 5000 ms and half a record arriving after 200 ms, the next SSL_read wants more,
            // wait polls with 0 and read returns 0 with WSAETIMEDOUT. OpenSSL keeps the half
            // record, so a later read continues from it.
            timeout_ms = 0; // data came: the rest of it without a further wait
            continue;
        }
        // The peer's close notification and a socket-level end without a queued error both count
        // as closed by the peer. Clearing open makes later reads and writes fail at once and keeps
        // close from calling SSL_shutdown on a session that is over.
        if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && g_tls.ERR_peek_error() == 0)) {
            m_last_error = WSAECONNRESET;
            s.open = false;
            return 0;
        }
        error_from_queue("TLS read failed");
        m_last_error = TLS_ERROR_HANDSHAKE;
        s.open = false;
        return 0;
    }
}

int32_t TlsStream::read_append(String& text, int32_t size, int timeout_ms)
{
    if (size <= 0)
        return 0;
    // Space for size bytes is reserved and the length is then set to what came: 10 bytes of text,
    // size 100 and 30 bytes read give length 40. When read returns 0 the text has its old length
    // again.
    const int32_t old_length = text.length();
    char* room = text.try_append_space(size);
    if (!room) {
        m_last_error = SOCKET_ERROR_NO_MEMORY;
        return 0;
    }
    const int32_t got = read(room, size, timeout_ms);
    text.set_length(old_length + got);
    return got;
}

// Loops until length is used up; a length of 0 or less is true at once on an open session. After
// false, part of the bytes may already have been sent.
bool TlsStream::write(const void* bytes, int32_t length, int timeout_ms)
{
    m_last_error = 0;
    if (!is_open()) {
        m_last_error = WSAENOTCONN;
        return false;
    }
    Session& s = *m_session;
    const auto* p = static_cast<const char*>(bytes);
    while (length > 0) {
        g_tls.ERR_clear_error();
        // After WANT_READ or WANT_WRITE OpenSSL expects the same call again with the same buffer
        // and length, so p and length move only when bytes were accepted.
        const int sent = g_tls.SSL_write(s.ssl, p, length);
        if (sent > 0) {
            p += sent;
            length -= sent;
            continue;
        }
        const int error = g_tls.SSL_get_error(s.ssl, sent);
        if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
            && wait(error == SSL_ERROR_WANT_WRITE, timeout_ms))
            continue;
        // A nonzero code here can only be the time-out set by wait, and it is kept.
        if (m_last_error == 0) {
            error_from_queue("TLS write failed");
            m_last_error = WSAECONNRESET;
        }
        return false;
    }
    return true;
}

void TlsStream::close()
{
    // A second close, or one without a session, ends here. Past this point g_tls is bound, since a
    // Session is made only after the library was loaded.
    if (!m_session)
        return;
    Session& s = *m_session;
    if (s.ssl) {
        if (s.open)
            g_tls.SSL_shutdown(s.ssl); // one close notification; the answer is not awaited
        g_tls.SSL_free(s.ssl);
    }
    // Only after SSL_shutdown, so that the notification goes out on the still non-blocking handle
    // and cannot hold up the caller.
    if (s.handle >= 0)
        ::fcntl(s.handle, F_SETFL, s.old_flags);
    g_tls.ERR_clear_error();
    m_session.reset();
}

#undef TLS_LIBRARY_FUNCTIONS
