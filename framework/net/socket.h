#pragma once

#include "framework/core/byte_stream.h"
#include "framework/core/string.h"
#include "framework/net/ip_address.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SOCKS_Proxy;

// Options of a Socket.
inline constexpr uint32_t SOCKET_OPTION_NON_BLOCKING = 1;
inline constexpr uint32_t SOCKET_OPTION_UDP = 2;
inline constexpr uint32_t SOCKET_OPTION_NO_PROXY = 4;
// State bits of a Socket.
inline constexpr uint32_t SOCKET_STATE_CAN_RECEIVE = 1;
inline constexpr uint32_t SOCKET_STATE_CAN_SEND = 2;
inline constexpr uint32_t SOCKET_STATE_BOUND = 4;
// Flags of Socket::receive.
inline constexpr uint32_t RECEIVE_NO_WAIT = 1;
inline constexpr uint32_t RECEIVE_EXACT = 2;
inline constexpr uint32_t RECEIVE_STRING = 4;
inline constexpr uint32_t RECEIVE_APPEND = 8;
inline constexpr uint32_t RECEIVE_PEEK = 0x10;
inline constexpr uint32_t RECEIVE_OUT_OF_BAND = 0x20;
// The largest single receive.
inline constexpr int32_t SOCKET_RECEIVE_MAX = 1048576;

enum class SocketKind { Tcp, Udp };

class Socket;

// One socket of sockets_wait: what to wait for, and what it found.
struct SocketWait {
    Socket* socket = nullptr;
    bool want_read = false; // data, a closed side or an error; on a listening socket a connection
    bool want_write = false; // room to send
    bool readable = false;
    bool writable = false;
};
// Waits up to the given milliseconds until one of the sockets is ready, so that one thread serves many
// connections and none waits for another. The number of sockets ready (0 when the time ran out); -1 on a
// failure of the wait itself.
int32_t sockets_wait(std::vector<SocketWait>& sockets, int32_t milliseconds);

// The framework's one socket: a blocking IPv4 TCP (or UDP) socket with a per-call time-out in milliseconds,
// an optional SOCKS5 proxy and a last-error code of its own (Winsock numbers, see socket_error.h). Every
// system call on sockets lives in this class's files. No lock: one thread at a time. As a ByteStream its
// read is an exact receive and its write a send.
class Socket : public ByteStream {
public:
    Socket();
    explicit Socket(SocketKind kind);
    ~Socket() override;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // ---- Queries ----
    bool has_handle() const { return m_handle >= 0; }
    // The system handle, for a layer that runs on top of the connection (tls_stream.cpp); -1 when none.
    int handle_get() const { return m_handle; }
    uint32_t options_get() const { return m_options; }
    uint32_t state_get() const { return m_state; }
    int last_error_get() const { return m_last_error; }
    bool non_blocking_get() const { return (m_options & SOCKET_OPTION_NON_BLOCKING) != 0; }
    int32_t bytes_available();
    bool connection_closed();
    int32_t receive_buffer_size_get();
    int32_t send_buffer_size_get();
    bool option_get(int option_id, int& value);
    bool local_address_get(IP_Address* address, int* port);
    // The sender of the datagram (or the peer of the data) read by the last receive.
    void last_sender_get(IP_Address& address, int& port) const;
    const char* proxy_message_get() const { return m_proxy_message.data(); }
    String error_description_get() const;
    String error_text_get() const;

    // ---- Commands ----
    bool create();
    int close();
    void reset();
    bool bind_to(const IP_Address& address);
    bool bind();
    bool listen();
    bool accept(Socket& target);
    // On a listening socket: waits up to the given milliseconds for a connection to come in, so a listener
    // sleeps until there is work instead of polling accept. True when one is waiting.
    bool accept_wait(int32_t milliseconds);
    bool connect_to(const IP_Address& address);
    bool connect();
    bool non_blocking_set(bool on);
    // Ends the sending side only: the peer reads the end of the stream, and this side still receives.
    bool send_end();
    // Closes at once with a reset for the peer (never an orderly end), whatever is unread or unsent.
    int abort();
    // With on, a proxy set on the socket is not used (SOCKET_OPTION_NO_PROXY).
    void no_proxy_set(bool on)
    {
        m_options = on ? (m_options | SOCKET_OPTION_NO_PROXY) : (m_options & ~SOCKET_OPTION_NO_PROXY);
    }
    // length 0x7fffffff means up to the terminating zero.
    bool send(const void* bytes, int32_t length);
    // Never waiting, for a thread that serves many connections (sockets_wait tells which are ready):
    // receive_ready gives the bytes received (> 0), 0 once the peer has closed its side, -1 when nothing
    // is waiting (last error WSAEWOULDBLOCK) or on a failure; send_ready gives the bytes the system took
    // now (0 when it has no room), -1 on a failure.
    int32_t receive_ready(void* buffer, int32_t size);
    int32_t send_ready(const void* bytes, int32_t length);
    // The number of bytes received; last_error tells why a short receive ended.
    int32_t receive(void* buffer, int32_t size, uint32_t flags);
    int32_t receive_string(String& target, int32_t size, uint32_t flags);
    bool send_buffer_size_set(int32_t size);
    bool option_set(int option_id, int value);
    // Copies the settings; null or version 0 removes the socket's proxy.
    void proxy_set(const SOCKS_Proxy* proxy);
    // The SOCKS5 negotiation on a socket connected to the proxy (socks_proxy.cpp).
    bool proxy_negotiate(SOCKS_Proxy& proxy);

    // ---- ByteStream ----
    bool read(void* buffer, int32_t n) override;
    bool write(const void* buffer, int32_t n) override;

    // Fields the owner sets directly (ports in host byte order).
    IP_Address remote_address;
    IP_Address local_address;
    int remote_port = -1;
    int local_port = 0;
    int backlog = 100;
    int timeout = 30000; // milliseconds a receive may wait
    // Milliseconds a blocking connect may wait for the peer's answer (last_error 10060 after that);
    // 0 leaves it to the system, which gives up after its own retries (about two minutes).
    int connect_timeout = 0;

private:
    int32_t receive_into(void* buffer, String* text, int32_t size, uint32_t flags);
    bool connect_handle(const IP_Address& address, int port);
    // A blocking connect bounded by connect_timeout; the system's result (0 or -1 with errno).
    int connect_bounded(const struct sockaddr* target, uint32_t length);
    // The proxy route of connect (socks_proxy.cpp).
    bool connect_through_proxy(SOCKS_Proxy& proxy);
    // Waits up to the given time for data or a closed connection instead of sleeping blindly.
    void wait_readable(uint32_t milliseconds);
    void error_store_from_errno();
    // False, with last_error 10038, when there is no handle.
    bool handle_present();
    // True for a system call result of 0; otherwise stores the error.
    bool system_result(int result);
    int32_t buffer_size_cached(int32_t& cache, int option_id);

    int m_handle = -1;
    uint32_t m_options = 0;
    uint32_t m_state = 0;
    int m_last_error = 0;
    uint16_t m_protocol = 6;
    uint16_t m_address_family = 2;
    int32_t m_receive_buffer_size = 0;
    int32_t m_send_buffer_size = 0;
    std::unique_ptr<SOCKS_Proxy> m_proxy;
    String m_proxy_message;
    IP_Address m_sender_address;
    int m_sender_port = 0;
};
