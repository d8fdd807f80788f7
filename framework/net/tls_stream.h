#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <memory>

class Socket;

// TLS on top of a connected Socket (OpenSSL): the server's certificate chain is verified against the
// system's trust store (OpenSSL's default paths; SSL_CERT_FILE and SSL_CERT_DIR override them) and its
// name against the host the caller asked for. A failed verification is an error: nothing is ever sent
// in the clear instead. Used for HTTPS and for STARTTLS.
//
// Errors are Winsock-style codes like the Socket's: 10060 time-out, 10054 closed by the peer, 10057 not
// connected; TLS_ERROR_HANDSHAKE and TLS_ERROR_SESSION for the TLS layer itself (error_text_get says why).
inline constexpr int TLS_ERROR_SESSION = 1010; // no TLS session could be made
inline constexpr int TLS_ERROR_HANDSHAKE = 1011; // the handshake or the verification failed

class TlsStream {
public:
    TlsStream();
    ~TlsStream(); // closes
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // The handshake over a connected socket, within the socket's time-out; the socket must stay alive
    // and connected until close. The host (a name or a dotted address) is sent as SNI and checked
    // against the certificate. 0, or TLS_ERROR_SESSION / TLS_ERROR_HANDSHAKE.
    int connect(Socket& socket, const char* host);
    bool is_open() const;
    // Up to size bytes, waiting up to timeout_ms for the first; 0 with last_error_get() 10060 (nothing
    // yet), 10054 (the peer closed) or another code.
    int32_t read(void* buffer, int32_t size, int timeout_ms);
    // Appends up to size bytes to the text, as read.
    int32_t read_append(String& text, int32_t size, int timeout_ms);
    // All bytes, or false.
    bool write(const void* bytes, int32_t length, int timeout_ms);
    // Sends the close notification when the session is up, frees the session and gives the socket back
    // in its blocking mode. The socket itself stays open.
    void close();

    int last_error_get() const { return m_last_error; }
    const String& error_text_get() const { return m_error_text; }

private:
    struct Session;
    bool wait(bool for_write, int timeout_ms);
    void error_from_queue(const char* what);

    std::unique_ptr<Session> m_session;
    int m_last_error = 0;
    String m_error_text;
};
