#pragma once

#include "app/remote/remote_peer_filter.h"
#include "app/remote/remote_protocol.h"
#include "framework/net/ip_address.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class Socket;
struct ThreadRecord;
namespace os {
class Clock;
}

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
    // A line for the program's event log: refused peers, refused commands, dropped frames. Any thread. The
    // default writes "Server Mode: " and the text on standard error, on one line with its control
    // characters and those that draw nothing or turn the writing direction as escapes.
    virtual void event_log(const std::string& text);
    // A socket could not be bound or put to listen (the text says which, with the error code): true to
    // try again (after a pause the host chooses), false to give up.
    virtual bool socket_failure_retry(const std::string& text) { return false; }

    // ---- Main thread ----
    virtual void volume_set(int32_t volume) = 0;
    // A song or playlist text in the ANSI code page or in UTF-16. Every path in it names an existing audio
    // or playlist file, and its other lines are "#EXTM3U" and "#EXTINF" lines (the server has dropped the
    // rest); the player gets each path as one argument. The server hands over one play at a time, at most
    // one per REMOTE_PLAY_INTERVAL_MS: the host's player for it replaces the one it started before.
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
    IP_Address bind_address; // 0.0.0.0: every IPv4 interface
    int port = REMOTE_PORT_DEFAULT; // 0: any free port (port_get tells which)
    std::string allowed_peers; // RemotePeerFilter's setting; empty: this machine's own networks
    bool power_commands_allowed = false; // off: shut down, reboot, suspend and hibernate are refused
};

// The least time between two plays handed to the host: plays that come faster wait, and a newer one
// replaces the one waiting, so a burst of play requests starts only a few players.
inline constexpr uint32_t REMOTE_PLAY_INTERVAL_MS = 1000;

// The remote-control server: a listener thread serves many connections at once (none waits for another),
// answers "<HELLO>", "<FREESPACE>" and "<VOLUME FETCH>" itself and queues every other message for the main
// thread, which runs them with run_pending (or message_take and execute). Flags shared by the two threads
// are atomics; the queue has its own lock and a bound in bytes (REMOTE_QUEUE_MAX).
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
    // The address the listener is bound to (IP_Address::u32_get); 0 for every interface, and before it
    // listens.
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
    // Runs one message as the main thread does. A play waits for its turn (play_waiting_run).
    void execute(const std::string& message);
    // Hands the play that waits to the host once REMOTE_PLAY_INTERVAL_MS have passed since the last one;
    // true while one still waits.
    bool play_waiting_run();
    // One round of the main thread: message_take and execute, then play_waiting_run; false when nothing
    // was queued.
    bool run_pending();
    // Empties the queue and forgets a play that waits.
    void queue_clear();
    // The bytes of the queued messages.
    size_t queue_bytes_get();
    // The main thread's answer to volume_fetch_post.
    void volume_exchange_store(int32_t volume);
    // The clock that paces the plays (tests move a virtual one); null: the system's monotonic clock.
    void play_clock_set(os::Clock* clock) { m_play_clock = clock; }

private:
    struct Connection;
    struct Play {
        bool wide = false;
        std::string text; // UTF-8, filtered
    };

    static uint32_t listener_entry(void* argument);
    void listener_run();
    // One connection's turn in a round; false once it is done with (closed or to be dropped).
    bool connection_serve(Connection& connection, bool readable, uint64_t now);
    void connections_accept(Socket& listener, uint64_t now);
    bool connection_read(Connection& connection, uint64_t now);
    void frame_take(Connection& connection, uint64_t now);
    // False when the queue is full (the message is dropped and logged).
    bool queue_push(std::string message);
    void play(RemoteCommand command, const std::string& argument);
    void power(RemoteCommand command);
    uint64_t play_clock_now();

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
    size_t m_queue_bytes = 0;
    size_t m_queue_bytes_taken = 0; // since the last return of memory to the system
    std::atomic<int32_t> m_volume_exchange { -1 };
    std::atomic<uint32_t> m_volume_answers { 0 };
    // ---- Listener thread ----
    std::vector<std::unique_ptr<Connection>> m_connections;
    size_t m_receiving_bytes = 0;
    uint64_t m_accept_resume_ms = 0; // out of descriptors with none to give way: accepts wait till then
    std::vector<char> m_read_buffer;
    // ---- Main thread ----
    os::Clock* m_play_clock = nullptr;
    std::optional<Play> m_play_waiting;
    std::optional<uint64_t> m_play_last_ms;
};

// The server's address for the clients that read it from a file ("StoreIPFile" on the server, "IPFile"
// on the clients): each check reads the machine's address and, when it changed, writes its dotted text
// as the file's whole content. The listener must then bind again (RemoteServer::restart_request). The
// address is one other machines reach (reachable_ip_address_get): the clients read the file elsewhere.
// The path comes with a project, so the file is written as a playlist is (guarded_file.h): only under
// a name ending in ".txt", never over a file that is not an address file (empty, or one address and
// blanks), never through a symbolic link, and into a new file renamed over it.
class RemoteAddressWatch {
public:
    using AddressSource = std::function<IP_Address()>;
    // Null source: the machine's reachable address, looked up again at each check.
    explicit RemoteAddressWatch(AddressSource source = nullptr)
        : m_source(std::move(source))
    {
    }
    const IP_Address& last_get() const { return m_last; }
    // True when the address changed (the file is written then; a failed write is left for the next check
    // to try again, and its reason kept for write_error_get).
    bool check(const std::string& store_path);
    // Why the last check could not write the file (UTF-8); empty after a write.
    const std::string& write_error_get() const { return m_write_error; }

private:
    AddressSource m_source;
    IP_Address m_last;
    std::string m_write_error;
};

// True when a file's bytes may be replaced by the address: empty, or one dotted IPv4 address with blanks
// and line ends around it.
bool address_file_bytes_are_address(std::string_view bytes);

// ---- The play tags' safety check ----

// True when the file may be handed to the player: an absolute path without a NUL or another control
// character, to an existing regular file with an audio or playlist extension that is not a program (no
// "#!" script or ELF header). UTF-8 path.
bool remote_playable_file_check(const std::string& path);
// A play request's text with only the lines a player may be given: paths of playable files, a leading
// "#EXTM3U", and each well-formed "#EXTINF:<seconds>,<title>" line that comes before a kept path. Other
// '#' lines (which some players take as options), paths of files that are not playable and every line
// with a control character are dropped and counted; blank lines are left out. Lines are UTF-8.
std::string remote_play_text_filter(std::string_view text, int32_t& dropped, int32_t& kept);
