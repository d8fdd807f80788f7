#pragma once

#include "app/remote/remote_peer_filter.h"
#include "app/remote/remote_protocol.h"
#include "framework/net/ip_address.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class Socket;
struct ThreadRecord;

// What the remote-control server needs of the application. The application installs one object for the
// server's life. The first group runs on the listener thread and must be safe there; the second runs on
// the thread that calls RemoteServer::execute (the main thread).
class RemoteServerHost {
public:
    virtual ~RemoteServerHost() = default;

    // ---- Listener thread ----
    // The output volume 0..65535, -1 when it cannot be read. An exception counts as 65535.
    virtual int32_t volume_read() { return -1; }
    // Asks the main thread to read the volume and hand it to RemoteServer::volume_exchange_store (the
    // main window posts itself command 1145). False when there is no main thread to ask.
    virtual bool volume_fetch_post() { return false; }
    // This machine's host name for the free-space report.
    virtual std::string host_name_get();
    // The mounted file systems for the free-space report.
    virtual std::vector<RemoteDrive> drives_get();
    // The network interfaces for the "<HELLO>" reply; nothing when the table cannot be read.
    virtual std::optional<std::vector<RemoteInterface>> interfaces_get();
    // A line for the program's event log: refused peers, refused commands, dropped frames. Any thread.
    virtual void event_log(const std::string& text);
    // A socket could not be bound or put to listen (the text says which, with the error code): true to
    // try again (after a pause the host chooses), false to give up.
    virtual bool socket_failure_retry(const std::string& text) { return false; }

    // ---- Main thread ----
    virtual void volume_set(int32_t volume) = 0;
    // A song or playlist text in the ANSI code page or in UTF-16. Every path in it names an existing audio
    // or playlist file (the server has dropped the others); the player gets each path as one argument.
    virtual void play_text_ansi(const std::string& text) = 0;
    virtual void play_text(const std::u16string& text) = 0;
    // Keys for the media player configured on this machine. The window the client named is not used:
    // keys go only to the player's window of this machine's own settings.
    virtual void keystrokes_send(const std::string& keys) = 0;
    // Before the machine shuts down or reboots: save the project and close the main window.
    virtual void power_prepare() { }
    // "<UNPLUG>": save the project and close the main window, which ends the program.
    virtual void unplug() = 0;
};

struct RemoteServerSettings {
    IP_Address bind_address; // 0.0.0.0: this machine's local address
    int port = REMOTE_PORT_DEFAULT; // 0: any free port (port_get tells which)
    std::string allowed_peers; // RemotePeerFilter's setting; empty: this machine's own networks
    bool power_commands_allowed = false; // off: shut down, reboot, suspend and hibernate are refused
};

// The remote-control server: a listener thread accepts one connection at a time, answers "<HELLO>",
// "<FREESPACE>" and "<VOLUME FETCH>" itself and queues every other message for the main thread, which
// takes them with message_take and runs them with execute. Flags shared by the two threads are atomics;
// the queue has its own lock.
class RemoteServer {
public:
    explicit RemoteServer(RemoteServerHost& host);
    ~RemoteServer();
    RemoteServer(const RemoteServer&) = delete;
    RemoteServer& operator=(const RemoteServer&) = delete;

    // ---- Queries ----
    bool is_listening() const { return m_listener_running.load(); }
    bool is_stopping() const { return m_stop.load(); }
    bool is_restart_requested() const { return m_restart.load(); }
    // The port the listener is bound to; 0 before it listens.
    int port_get() const { return m_bound_port.load(); }
    // The address the listener is bound to (IP_Address::u32_get); 0 before it listens.
    uint32_t address_get() const { return m_bound_address.load(); }
    const RemotePeerFilter& peer_filter_get() const { return m_filter; }

    // ---- Commands (main thread) ----
    // Starts the listener and waits up to 100 rounds of 10 ms for it to listen, calling wait_round in
    // each (the main thread pumps its messages there). False, with nothing running, when the peer
    // setting is not valid or the listener did not come up.
    [[nodiscard]] bool start(
        const RemoteServerSettings& settings, const std::function<void()>& wait_round = nullptr);
    // Sets the stop flag and waits for the listener to end. The queue keeps what it holds.
    void stop();
    // Sets the stop flag without waiting: the listener ends at its next round.
    void stop_request() { m_stop.store(true); }
    // The IP watch found a new address: the listener ends and start binds again.
    void restart_request() { m_restart.store(true); }
    // Takes the oldest queued message; a run of "<VOLUME>" messages is taken whole and only its newest
    // one given. False when the queue is empty.
    bool message_take(std::string& out);
    // Runs one message as the main thread does.
    void execute(const std::string& message);
    // message_take and execute; false when nothing was queued.
    bool run_pending();
    void queue_clear();
    // The main thread's answer to volume_fetch_post.
    void volume_exchange_store(int32_t volume);

private:
    static uint32_t listener_entry(void* argument);
    void listener_run();
    void connection_serve(Socket& connection);
    int32_t volume_fetch_answer();
    void play(RemoteCommand command, const std::string& argument);
    void power(RemoteCommand command);

    RemoteServerHost& m_host;
    RemoteServerSettings m_settings;
    RemotePeerFilter m_filter;
    ThreadRecord* m_listener = nullptr;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_restart { false };
    std::atomic<bool> m_listener_running { false };
    std::atomic<int> m_bound_port { 0 };
    std::atomic<uint32_t> m_bound_address { 0 };
    std::mutex m_queue_lock;
    std::deque<std::string> m_queue;
    std::atomic<int32_t> m_volume_exchange { -1 };
    std::atomic<uint32_t> m_volume_answers { 0 };
};

// The server's address for the clients that read it from a file ("StoreIPFile" on the server, "IPFile"
// on the clients): each check reads the machine's address and, when it changed, writes its dotted text
// as the file's whole content. The listener must then bind again (RemoteServer::restart_request).
class RemoteAddressWatch {
public:
    using AddressSource = std::function<IP_Address()>;
    // Null source: the machine's local address, looked up again at each check.
    explicit RemoteAddressWatch(AddressSource source = nullptr)
        : m_source(std::move(source))
    {
    }
    const IP_Address& last_get() const { return m_last; }
    // True when the address changed (the file is written then; a failed write is left for the next check
    // to try again).
    bool check(const std::string& store_path);

private:
    AddressSource m_source;
    IP_Address m_last;
};

// ---- The play tags' safety check ----

// True when the file may be handed to the player: an absolute path to an existing regular file with an
// audio or playlist extension that is not a program (no "#!" script or ELF header). UTF-8 path.
bool remote_playable_file_check(const std::string& path);
// A play request's text with every line that names no playable file dropped (blank lines and '#' lines
// of a playlist stay); dropped lines are counted. Lines are UTF-8.
std::string remote_play_text_filter(std::string_view text, int32_t& dropped, int32_t& kept);
