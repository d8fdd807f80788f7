#pragma once

#include "app/remote/remote_protocol.h"
#include "framework/net/ip_address.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ThreadRecord;

// The client side of the remote control: one connection per command to a server copy of the program.
// Synchronous exchanges run on the caller's thread; play requests, keystrokes and the power commands go
// through a bounded pool of sender threads, and volume changes through one volume sender that always
// sends the newest value.

struct RemoteEndpoint {
    IP_Address address;
    int port = REMOTE_PORT_DEFAULT;
    IP_Address local_address; // 0.0.0.0: the system chooses
    int connect_timeout_ms = 0; // 0: the system's own
    int timeout_ms = 30000; // a receive's wait
};

// The largest address file read: an address or a host name with the blanks and line ends around it.
inline constexpr size_t REMOTE_ADDRESS_FILE_MAX = 512;

// The server's address by the user's choice of the three ways to name it. The address file is read only
// when it is a regular file (not through a symbolic link) of at most REMOTE_ADDRESS_FILE_MAX bytes.
enum class RemoteAddressKind { None, StaticIP, ServerName, IPFile };
struct RemoteAddressChoice {
    RemoteAddressKind kind = RemoteAddressKind::None;
    std::string text; // the address, the host name or the address file's path (UTF-8)
};
// False with message set (REMOTE_NO_WAY_TEXT for RemoteAddressKind::None: none of the three is chosen).
inline constexpr const char* REMOTE_NO_WAY_TEXT
    = "No way to reach the remote tembrola is chosen.  On the Remote tab, choose \"Server has static IP:\", "
      "\"Resolve server name:\" or \"Get server address from file:\" and fill in its field.";
bool remote_server_address_get(const RemoteAddressChoice& choice, IP_Address& out, std::string& message);
// The "RemotePort" field: the first integer in the text, 0 when there is none.
int remote_port_parse(std::string_view text);

// Connects, sends one frame and waits for the server to close the connection, its sign that it took
// the frame. On failure (no connection, or the server refused the frame) message holds the text for
// the user.
bool remote_frame_send(const RemoteEndpoint& endpoint, std::string_view frame, std::string& message);
// Connects, sends one frame and reads the reply until the server closes the connection, at most
// reply_max bytes. False when the connect, send or receive failed (message says which).
bool remote_frame_exchange(const RemoteEndpoint& endpoint, std::string_view frame, size_t reply_max,
    std::string& reply, std::string& message);
// The server's free-space report text; message holds the failure.
bool remote_free_space_fetch(
    const RemoteEndpoint& endpoint, std::string_view host_name, std::string& report, std::string& message);
// The server's volume; nothing when it could not be had.
std::optional<int32_t> remote_volume_fetch(const RemoteEndpoint& endpoint);
// "<HELLO>": the server's interfaces (equal addresses once); status tells a failure.
bool remote_server_test(const RemoteEndpoint& endpoint, std::string_view host_name,
    std::vector<RemoteInterface>& list, std::string& status);

// Wake-on-LAN for the server machine.
struct RemoteWakeRequest {
    std::string mac_address;
    bool password_used = false;
    std::string password;
    bool adapter_used = false;
    std::string adapter; // the adapter list's entry: address, ':', description
    int port = 12287;
    uint32_t broadcast = 0xFFFFFFFF; // network byte order; 255.255.255.255 or the adapter's subnet
};
enum class RemoteWakeField { None, MacAddress, Password, Adapter };
// Sends the magic packet; false with the message and the field it concerns.
bool remote_server_wake(const RemoteWakeRequest& request, std::string& message, RemoteWakeField& field);

// The outcome of an asynchronous send, reported on the sender's thread with the reason of a failure (the
// main window posts itself command 1004 for success and 1003 for failure).
using RemoteSendReport = std::function<void(bool sent, const std::string& message)>;

// Sender threads for asynchronous frames. An idle sender takes the next frame; while none is idle a new
// one is started, up to SENDERS_MAX; beyond that frames wait for the next free sender. The pool's end
// waits until every frame queued has been sent or has failed.
class RemoteSenderPool {
public:
    static constexpr int32_t SENDERS_MAX = 4;

    explicit RemoteSenderPool(RemoteSendReport report);
    ~RemoteSenderPool();
    RemoteSenderPool(const RemoteSenderPool&) = delete;
    RemoteSenderPool& operator=(const RemoteSenderPool&) = delete;

    int32_t sender_count_get() const;
    // The senders waiting for a frame.
    int32_t idle_count_get() const;
    // Queues prefix + tag + argument + suffix for the endpoint.
    void send(const RemoteEndpoint& endpoint, std::string_view tag, std::string_view argument);
    // Waits until every queued frame has been sent or failed (tests and shutdown).
    void wait_idle();

private:
    struct Job {
        RemoteEndpoint endpoint;
        std::string frame;
    };
    static uint32_t sender_entry(void* argument);
    void sender_run();

    RemoteSendReport m_report;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    std::vector<ThreadRecord*> m_senders;
    int32_t m_idle_count = 0;
    int32_t m_busy_count = 0;
    bool m_stop = false;
};

// The volume sender: one thread for the program's life that sends "<VOLUME>" with the newest value.
// A value equal to the last one given is not sent again.
class RemoteVolumeSender {
public:
    explicit RemoteVolumeSender(RemoteSendReport report);
    ~RemoteVolumeSender();
    RemoteVolumeSender(const RemoteVolumeSender&) = delete;
    RemoteVolumeSender& operator=(const RemoteVolumeSender&) = delete;

    // The last value given; -1 before the first.
    int32_t last_value_get() const { return m_value.load(); }
    // False when the value equals the last one given (nothing is sent).
    bool volume_send(const RemoteEndpoint& endpoint, int32_t value);
    void wait_idle();

private:
    static uint32_t sender_entry(void* argument);
    void sender_run();

    RemoteSendReport m_report;
    std::atomic<int32_t> m_value { -1 };
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    RemoteEndpoint m_endpoint;
    bool m_pending = false;
    bool m_busy = false;
    bool m_stop = false;
    ThreadRecord* m_thread = nullptr;
};
