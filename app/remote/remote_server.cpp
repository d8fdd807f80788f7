// The remote-control server.
//
//   start ──> listener thread: bind, listen, then rounds of one wait (poll) over the listening socket and
//             every open connection, up to 100 ms:
//             accept ─> peer not allowed: reset unread, log
//             read ─> what arrived, into the connection's own frame reader; the whole frame must come
//                     within 2 s of the accept, or the connection is dropped
//                  ─> "<HELLO>", "<FREESPACE>", "<VOLUME FETCH>": answered on the connection as its
//                     socket takes the bytes (a volume fetch waits for the main thread's reading)
//                  ─> anything else: queued (under m_queue_lock), while the queue holds less than
//                     REMOTE_QUEUE_MAX bytes; refused and logged beyond it
//             close ─> orderly once a frame is answered or queued (the client's receipt); every
//                      connection refused or dropped is reset instead, so its client knows
//   main thread ──> run_pending: message_take (a run of "<VOLUME>" collapses to its newest) ─> execute
//                   ─> host; a play waits for its turn (one per REMOTE_PLAY_INTERVAL_MS, the newest wins)
//
// No connection waits for another: a client that sends half a frame and stalls holds only its own
// connection until its deadline, and the listener goes on serving everybody else in the same rounds.

#include "app/remote/remote_server.h"

#include "app/library/song_text.h"
#include "app/playlist/guarded_file.h"
#include "app/playlist/playing.h"
#include "framework/net/interface_table.h"
#include "framework/net/network_startup.h"
#include "framework/net/reachable_address.h"
#include "framework/net/socket.h"
#include "framework/net/socket_error.h"
#include "framework/os/text_shown.h"
#include "framework/os/utf.h"
#include "framework/os/window/clock.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"
#include "framework/platform/security.h"
#include "framework/platform/system_memory.h"
#include "framework/platform/thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int32_t ACCEPT_WAIT_MS = 100;
constexpr int32_t START_WAIT_ROUNDS = 100;
constexpr int32_t START_WAIT_MS = 10;
// A volume fetch waits this long for the main thread's reading, looking every few milliseconds.
constexpr uint64_t VOLUME_ANSWER_WAIT_MS = 2000;
constexpr int32_t VOLUME_ANSWER_POLL_MS = 10;
// Connections the system completes before the listener takes them: room for a burst, so that a client's
// connection is not turned away (and retried seconds later) while idle ones crowd in.
constexpr int LISTEN_BACKLOG = 4096;
// Connections accepted in one round at the most, so the open ones are served between bursts.
constexpr int32_t ACCEPTS_PER_ROUND = 1024;
// Reads of one connection in one round at the most, so a fast sender does not hold up the others.
constexpr int32_t READS_PER_ROUND = 4;
// After this many bytes of messages have gone through the queue (once it is empty), or of unfinished
// frames have been dropped, the heap's free memory goes back to the system.
constexpr size_t MEMORY_RETURN_BYTES = size_t(1) << 20;
// The reason the system is told for a power command: planned, by an application.
constexpr uint32_t SHUTDOWN_REASON_PLANNED_APPLICATION = 0x80000000u | 0x00040000u;

uint64_t steady_now_ms()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

} // namespace

// One accepted connection on the listener thread.
struct RemoteServer::Connection {
    Socket socket;
    RemoteFrameReader reader;
    uint64_t deadline_ms = 0; // the frame, then the answer, must be done by then
    bool frame_taken = false;
    bool refused = false; // taken, but not queued
    std::string reply; // what is still to be sent
    size_t reply_sent = 0;
    bool volume_waits = false; // a "<VOLUME FETCH>" waits for the main thread's reading
    uint32_t volume_wanted = 0;
    int32_t volume_own = -1;
    uint64_t volume_until_ms = 0;
};

// ---- Host defaults ----

std::string RemoteServerHost::host_name_get()
{
    String name;
    local_host_name_get(name);
    return std::string(name.data(), size_t(name.length()));
}

std::vector<RemoteDrive> RemoteServerHost::drives_get()
{
    std::vector<RemoteDrive> drives;
    Deque<String> mount_points;
    drive_list_get_wide(mount_points, DRIVE_EXISTS | DRIVE_FIXED);
    for (int32_t i = 0; i < mount_points.count(); ++i) {
        const String& path = *mount_points.at(i);
        RemoteDrive drive;
        std::u16string wide(path.data_wide(), size_t(path.length_wide()));
        drive.mount_point = remote_utf8_to_ansi(os::utf16_to_utf8(wide));
        if (!disk_space_get_wide(path, &drive.free_bytes, &drive.total_bytes))
            drive.free_bytes = drive.total_bytes = 0;
        drives.push_back(drive);
    }
    return drives;
}

std::optional<std::vector<RemoteInterface>> RemoteServerHost::interfaces_get()
{
    SNMP_InterfaceTable table;
    Deque<String> addresses;
    Deque<String> descriptions;
    if (!table.load() || !table.physical_addresses_get(addresses))
        return std::nullopt;
    table.descriptions_get(descriptions);
    std::vector<RemoteInterface> list;
    for (int32_t i = 0; i < addresses.count(); ++i) {
        RemoteInterface entry;
        entry.physical_address.assign(addresses.at(i)->data(), size_t(addresses.at(i)->length()));
        if (i < descriptions.count())
            entry.description.assign(descriptions.at(i)->data(), size_t(descriptions.at(i)->length()));
        list.push_back(entry);
    }
    return list;
}

void RemoteServerHost::event_log(const std::string& text)
{
    // One line a record, its values (a peer's words, a path from the project) shown as text.
    std::cerr << "Server Mode: " << os::text_line_shown(text) << '\n';
}

// ---- Play safety ----

bool remote_playable_file_check(const std::string& path)
{
    // The whole text is the name: a NUL would make the system open a shorter one than the one checked.
    if (!path_text_is_safe(path) || path.front() != '/' || !playable_name_is(path))
        return false;
    int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (handle < 0)
        return false;
    struct stat info { };
    char head[4] = {};
    bool regular = ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
    ssize_t got = regular ? ::read(handle, head, sizeof head) : 0;
    ::close(handle);
    if (!regular)
        return false;
    // A program under a sound file's name is still a program.
    if (got >= 2 && head[0] == '#' && head[1] == '!')
        return false;
    if (got >= 4
        && std::memcmp(head,
               "\x7f"
               "ELF",
               4)
            == 0)
        return false;
    return true;
}

std::string remote_play_text_filter(std::string_view text, int32_t& dropped, int32_t& kept)
{
    dropped = 0;
    kept = 0;
    std::string out;
    // An "#EXTINF" line describes the path after it: it is kept only together with that path.
    std::string_view extinf;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(start, next - start);
        std::string_view entry = remote_trim(line);
        start = next;
        if (entry.empty())
            continue;
        if (entry == "#EXTM3U" && out.empty() && extinf.empty()) {
            out.append(line);
            continue;
        }
        if (playlist_extinf_line_is_valid(entry)) {
            dropped += extinf.empty() ? 0 : 1; // a description without its path
            extinf = line;
            continue;
        }
        if (entry.front() == '#' || !remote_playable_file_check(std::string(entry))) {
            // The description of a path that is not played goes with it.
            dropped += extinf.empty() ? 1 : 2;
            extinf = {};
            continue;
        }
        ++kept;
        out.append(extinf).append(line);
        extinf = {};
    }
    dropped += extinf.empty() ? 0 : 1;
    return out;
}

// ---- Server ----

RemoteServer::RemoteServer(RemoteServerHost& host)
    : m_host(host)
{
}

RemoteServer::~RemoteServer()
{
    stop();
}

bool RemoteServer::start(const RemoteServerSettings& settings, const std::function<void()>& wait_round)
{
    if (m_listener_running.load())
        return true;
    stop();
    m_settings = settings;
    if (!m_filter.load(settings.allowed_peers)) {
        m_host.event_log("the list of allowed peers is not valid: \"" + settings.allowed_peers + "\"");
        return false;
    }
    m_stop.store(false);
    m_restart.store(false);
    m_bound_port.store(0);
    m_listener = thread_create(listener_entry, this, PRIORITY_NORMAL, 0);
    if (!m_listener)
        return false;
    for (int32_t round = 0; round < START_WAIT_ROUNDS && !m_listener_running.load(); ++round) {
        if (thread_is_finished(m_listener))
            break;
        if (wait_round)
            wait_round();
        if (m_listener_running.load())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(START_WAIT_MS));
    }
    if (!m_listener_running.load()) {
        stop();
        return false;
    }
    return true;
}

void RemoteServer::stop()
{
    m_stop.store(true);
    if (m_listener) {
        handle_wait(m_listener, WAIT_INFINITE);
        thread_handle_close(m_listener);
        m_listener = nullptr;
    }
    m_bound_port.store(0);
    m_bound_address.store(0);
}

uint32_t RemoteServer::listener_entry(void* argument)
{
    auto* server = static_cast<RemoteServer*>(argument);
    try {
        server->listener_run();
    } catch (...) {
        server->m_host.event_log("the listener ended on an unexpected error");
    }
    server->m_listener_running.store(false);
    return 0;
}

void RemoteServer::listener_run()
{
    Socket listener;
    // Unless an address was chosen, the listener takes every IPv4 interface: the address the host name
    // resolves to is often not the one clients reach (127.0.1.1 on Debian), and the peer filter, not the
    // bound address, decides who is served.
    const IP_Address address = m_settings.bind_address;
    if (!listener.create()) {
        m_host.event_log(std::string("Failed to create socket! ")
            + socket_error_system_text(listener.last_error_get()).data());
        return;
    }
    listener.local_address = address;
    listener.local_port = m_settings.port;
    listener.backlog = LISTEN_BACKLOG;
    while (!listener.bind()) {
        if (m_stop.load()
            || !m_host.socket_failure_retry(std::string("Failed to bind socket!\r\n")
                + socket_error_system_text(listener.last_error_get()).data()))
            return;
    }
    while (!listener.listen()) {
        if (m_stop.load()
            || !m_host.socket_failure_retry(std::string("Failed to make socket listen!\r\n")
                + socket_error_system_text(listener.last_error_get()).data()))
            return;
    }
    listener.non_blocking_set(true);
    int bound_port = 0;
    listener.local_address_get(nullptr, &bound_port);
    m_bound_port.store(bound_port);
    m_bound_address.store(address.u32_get());
    m_listener_running.store(true);
    std::vector<SocketWait> waits;
    while (!m_stop.load() && !m_restart.load()) {
        // One wait over the listening socket and every connection; it ends at the first deadline.
        uint64_t now = steady_now_ms();
        int32_t wait_ms = ACCEPT_WAIT_MS;
        waits.assign(1, SocketWait { &listener, now >= m_accept_resume_ms, false, false, false });
        for (const std::unique_ptr<Connection>& connection : m_connections) {
            const bool sending = connection->reply_sent < connection->reply.size();
            waits.push_back({ &connection->socket, !connection->frame_taken, sending, false, false });
            const uint64_t due
                = connection->volume_waits ? now + VOLUME_ANSWER_POLL_MS : connection->deadline_ms;
            wait_ms = int32_t(std::min<uint64_t>(uint64_t(wait_ms), due > now ? due - now : 0));
        }
        if (sockets_wait(waits, wait_ms) < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(VOLUME_ANSWER_POLL_MS));
        now = steady_now_ms();
        size_t kept = 0;
        size_t freed = 0;
        for (size_t i = 0; i < m_connections.size(); ++i) {
            Connection& connection = *m_connections[i];
            if (connection_serve(connection, waits[i + 1].readable, now)) {
                m_connections[kept++] = std::move(m_connections[i]);
                continue;
            }
            freed += connection.reader.size();
            // Only a frame taken ends in an orderly close, the client's receipt; anything else is reset.
            if (connection.frame_taken && !connection.refused)
                connection.socket.close();
            else
                connection.socket.abort();
        }
        m_connections.resize(kept);
        m_receiving_bytes -= freed;
        // Large frames dropped leave the heap's memory free but held; it goes back to the system.
        if (freed >= MEMORY_RETURN_BYTES)
            memory_compact();
        if (waits[0].readable)
            connections_accept(listener, now);
    }
    for (const std::unique_ptr<Connection>& connection : m_connections)
        connection->socket.close();
    m_connections.clear();
    m_receiving_bytes = 0;
    m_accept_resume_ms = 0;
    listener.close();
}

void RemoteServer::connections_accept(Socket& listener, uint64_t now)
{
    for (int32_t round = 0; round < ACCEPTS_PER_ROUND; ++round) {
        auto connection = std::make_unique<Connection>();
        if (!listener.accept(connection->socket)) {
            // Out of descriptors: the oldest connection still reading makes room, so that a server held
            // by idle connections still takes new ones.
            const auto oldest = std::find_if(m_connections.begin(), m_connections.end(),
                [](const std::unique_ptr<Connection>& open) { return !open->frame_taken; });
            if (listener.last_error_get() != WSAEMFILE)
                return;
            if (oldest == m_connections.end()) {
                m_accept_resume_ms = now + ACCEPT_WAIT_MS; // none to give way: try again a little later
                return;
            }
            m_receiving_bytes -= (*oldest)->reader.size();
            (*oldest)->socket.abort();
            m_connections.erase(oldest);
            continue;
        }
        if (!m_filter.allows(connection->socket.remote_address)) {
            m_host.event_log("refused a connection from "
                + std::string(connection->socket.remote_address.text_get().data())
                + ": not among the allowed peers");
            connection->socket.abort();
            continue;
        }
        connection->socket.non_blocking_set(true);
        connection->deadline_ms = now + REMOTE_MESSAGE_DEADLINE_MS;
        m_connections.push_back(std::move(connection));
    }
}

bool RemoteServer::connection_serve(Connection& connection, bool readable, uint64_t now)
{
    if (!connection.frame_taken && readable && !connection_read(connection, now))
        return false;
    if (connection.volume_waits) {
        const bool answered = int32_t(m_volume_answers.load() - connection.volume_wanted) >= 0;
        if (answered || now >= connection.volume_until_ms || m_stop.load()) {
            connection.reply
                = remote_volume_reply_build(answered ? m_volume_exchange.load() : connection.volume_own);
            connection.volume_waits = false;
        }
    }
    // Sending never waits: what the socket does not take now goes in a later round.
    if (connection.reply_sent < connection.reply.size()) {
        const int32_t sent = connection.socket.send_ready(connection.reply.data() + connection.reply_sent,
            int32_t(connection.reply.size() - connection.reply_sent));
        if (sent < 0)
            return false;
        connection.reply_sent += size_t(sent);
    }
    if (connection.frame_taken && !connection.volume_waits
        && connection.reply_sent >= connection.reply.size())
        return false; // answered, or queued: done
    if (now < connection.deadline_ms)
        return true;
    if (!connection.frame_taken && connection.reader.size() > 0)
        m_host.event_log("dropped " + std::to_string(connection.reader.size())
            + " bytes that did not make a frame within " + std::to_string(REMOTE_MESSAGE_DEADLINE_MS)
            + " ms");
    return false;
}

bool RemoteServer::connection_read(Connection& connection, uint64_t now)
{
    m_read_buffer.resize(size_t(REMOTE_READ_CHUNK));
    char* buffer = m_read_buffer.data();
    for (int32_t round = 0; round < READS_PER_ROUND && !connection.reader.is_complete(); ++round) {
        const int32_t got = connection.socket.receive_ready(buffer, REMOTE_READ_CHUNK);
        if (got < 0 && connection.socket.last_error_get() == WSAEWOULDBLOCK)
            return true;
        if (got <= 0) {
            // Closed (or broken) before a suffix: the bytes are dropped.
            if (connection.reader.size() > 0)
                m_host.event_log("dropped " + std::to_string(connection.reader.size())
                    + " bytes that ended without a frame suffix");
            return false;
        }
        if (m_receiving_bytes + size_t(got) > REMOTE_RECEIVING_MAX) {
            m_host.event_log("dropped a connection: frames still arriving hold "
                + std::to_string(m_receiving_bytes) + " bytes already");
            return false;
        }
        if (!connection.reader.feed(std::string_view(buffer, size_t(got)))) {
            m_host.event_log(
                "dropped a message larger than " + std::to_string(REMOTE_MESSAGE_MAX) + " bytes");
            return false;
        }
        m_receiving_bytes += size_t(got);
    }
    if (connection.reader.is_complete())
        frame_take(connection, now);
    return true;
}

void RemoteServer::frame_take(Connection& connection, uint64_t now)
{
    m_receiving_bytes -= connection.reader.size();
    std::string message = connection.reader.message_take();
    connection.frame_taken = true;
    connection.deadline_ms = now + REMOTE_REPLY_DEADLINE_MS;
    if (message.empty())
        return;
    switch (remote_query_get(message)) {
    case RemoteQuery::Hello:
        connection.reply = remote_hello_reply_build(m_host.interfaces_get());
        return;
    case RemoteQuery::FreeSpace:
        connection.reply = remote_free_space_reply_build(m_host.host_name_get(), m_host.drives_get());
        return;
    case RemoteQuery::VolumeFetch:
        try {
            connection.volume_own = m_host.volume_read();
        } catch (...) {
            connection.volume_own = 65535;
        }
        // The main thread's reading is the answer when it comes in time; the listener's own otherwise.
        connection.volume_wanted = m_volume_answers.load() + 1;
        connection.volume_waits = m_host.volume_fetch_post();
        connection.volume_until_ms = now + VOLUME_ANSWER_WAIT_MS;
        if (!connection.volume_waits)
            connection.reply = remote_volume_reply_build(connection.volume_own);
        return;
    case RemoteQuery::None:
        connection.refused = !queue_push(std::move(message));
        return;
    }
}

bool RemoteServer::queue_push(std::string message)
{
    size_t held = 0;
    {
        std::lock_guard guard(m_queue_lock);
        held = m_queue_bytes;
        if (held + message.size() <= REMOTE_QUEUE_MAX) {
            m_queue_bytes += message.size();
            m_queue.push_back(std::move(message));
            return true;
        }
    }
    m_host.event_log("refused a message of " + std::to_string(message.size())
        + " bytes: " + std::to_string(held) + " bytes of messages already wait to be run");
    return false;
}

void RemoteServer::volume_exchange_store(int32_t volume)
{
    m_volume_exchange.store(volume);
    m_volume_answers.fetch_add(1);
}

bool RemoteServer::message_take(std::string& out)
{
    std::lock_guard guard(m_queue_lock);
    if (m_queue.empty())
        return false;
    auto take = [&] {
        m_queue_bytes -= m_queue.front().size();
        m_queue_bytes_taken += m_queue.front().size();
        out = std::move(m_queue.front());
        m_queue.pop_front();
    };
    take();
    auto is_volume
        = [](const std::string& message) { return message.compare(0, TAG_VOLUME.size(), TAG_VOLUME) == 0; };
    if (is_volume(out)) {
        while (!m_queue.empty() && is_volume(m_queue.front()))
            take();
    }
    return true;
}

bool RemoteServer::run_pending()
{
    bool taken = false;
    {
        std::string message;
        taken = message_take(message);
        if (taken)
            execute(message);
    }
    play_waiting_run();
    // Large messages leave the heap's memory free but held; once they are gone it goes back.
    bool compact = false;
    {
        std::lock_guard guard(m_queue_lock);
        compact = m_queue.empty() && m_queue_bytes_taken >= MEMORY_RETURN_BYTES;
        if (compact)
            m_queue_bytes_taken = 0;
    }
    if (compact)
        memory_compact();
    return taken;
}

void RemoteServer::queue_clear()
{
    m_play_waiting.reset();
    std::lock_guard guard(m_queue_lock);
    m_queue.clear();
    m_queue_bytes = 0;
}

size_t RemoteServer::queue_bytes_get()
{
    std::lock_guard guard(m_queue_lock);
    return m_queue_bytes;
}

void RemoteServer::execute(const std::string& message)
{
    RemoteRequest request = remote_request_parse(message);
    switch (request.command) {
    case RemoteCommand::None:
        return;
    case RemoteCommand::Volume:
        m_host.volume_set(remote_volume_parse(request.argument));
        return;
    case RemoteCommand::PlaySingle:
    case RemoteCommand::PlaySingleWide:
    case RemoteCommand::PlayList:
    case RemoteCommand::PlayListWide:
        play(request.command, request.argument);
        return;
    case RemoteCommand::Shutdown:
    case RemoteCommand::Reboot:
    case RemoteCommand::Hibernate:
    case RemoteCommand::Suspend:
        power(request.command);
        return;
    case RemoteCommand::Unplug:
        m_stop.store(true);
        m_host.unplug();
        return;
    case RemoteCommand::Keystroke:
        m_host.keystrokes_send(remote_keystroke_argument_parse(request.argument).keys);
        return;
    }
}

void RemoteServer::play(RemoteCommand command, const std::string& argument)
{
    const bool wide = command == RemoteCommand::PlaySingleWide || command == RemoteCommand::PlayListWide;
    int32_t dropped = 0;
    int32_t kept = 0;
    // A narrow message names its files in the narrow path form; the check looks at the names on disk.
    std::string text
        = remote_play_text_filter(wide ? argument : remote_path_lines_to_utf8(argument), dropped, kept);
    if (dropped > 0)
        m_host.event_log("refused " + std::to_string(dropped)
            + " play lines that are neither an existing sound or playlist file nor an #EXTM3U or #EXTINF "
              "line");
    if (kept == 0)
        return;
    // The message came trimmed, without its last line ending: a list ends its last line as its others.
    const bool list = command == RemoteCommand::PlayList || command == RemoteCommand::PlayListWide;
    if (list && text.back() != '\n') {
        const size_t end = argument.find('\n');
        text += end == std::string::npos || (end > 0 && argument[end - 1] == '\r') ? "\r\n" : "\n";
    }
    // A play that waits is replaced: only the newest of a burst is played after the one played first.
    m_play_waiting = Play { wide, std::move(text) };
    play_waiting_run();
}

uint64_t RemoteServer::play_clock_now()
{
    return m_play_clock ? m_play_clock->now_ms() : steady_now_ms();
}

bool RemoteServer::play_waiting_run()
{
    if (!m_play_waiting)
        return false;
    const uint64_t now = play_clock_now();
    if (m_play_last_ms && now - *m_play_last_ms < REMOTE_PLAY_INTERVAL_MS)
        return true;
    m_play_last_ms = now;
    const Play play = std::move(*m_play_waiting);
    m_play_waiting.reset();
    if (play.wide)
        m_host.play_text(os::utf8_to_utf16(play.text));
    else
        m_host.play_text_ansi(remote_utf8_to_path_lines(play.text));
    return false;
}

void RemoteServer::power(RemoteCommand command)
{
    int kind = SHUTDOWN_SHUT_DOWN;
    const char* name = "shut down";
    switch (command) {
    case RemoteCommand::Reboot:
        kind = SHUTDOWN_RESTART;
        name = "reboot";
        break;
    case RemoteCommand::Suspend:
        kind = SHUTDOWN_STANDBY;
        name = "suspend";
        break;
    case RemoteCommand::Hibernate:
        kind = SHUTDOWN_HIBERNATE;
        name = "hibernate";
        break;
    default:
        break;
    }
    if (!m_settings.power_commands_allowed) {
        m_host.event_log(
            std::string("refused to ") + name + ": power commands from clients are switched off");
        return;
    }
    if (kind == SHUTDOWN_SHUT_DOWN || kind == SHUTDOWN_RESTART) {
        m_stop.store(true);
        m_host.power_prepare();
    }
    if (!system_shutdown(kind, SHUTDOWN_FORCE, SHUTDOWN_REASON_PLANNED_APPLICATION))
        m_host.event_log(std::string("the system refused to ") + name);
}

// ---- Address watch ----

namespace {

constexpr std::u16string_view ADDRESS_FILE_EXTENSIONS[] = { u".txt" };
// "255.255.255.255" with room for the blanks and line ends a person's editor may add.
constexpr size_t ADDRESS_FILE_CHECK_MAX = 64;

const GuardedFileKind ADDRESS_FILE_KIND { "address file", ADDRESS_FILE_EXTENSIONS, ".txt",
    &address_file_bytes_are_address, ADDRESS_FILE_CHECK_MAX, {} };

} // namespace

bool address_file_bytes_are_address(std::string_view bytes)
{
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return true;
    const std::string_view text = bytes.substr(first, bytes.find_last_not_of(" \t\r\n") + 1 - first);
    IP_Address address;
    return text.size() <= 15 && text.find_first_not_of("0123456789.") == std::string_view::npos
        && address.parse(std::string(text).c_str(), true);
}

bool RemoteAddressWatch::check(const std::string& store_path)
{
    const IP_Address address = m_source ? m_source() : reachable_ip_address_get();
    if (address == m_last)
        return false;
    const String text = address.text_get();
    String error;
    if (guarded_file_replace(wide_from_utf8(store_path), std::string_view(text.data(), size_t(text.length())),
            ADDRESS_FILE_KIND, error)) {
        m_last = address;
        m_write_error.clear();
    } else {
        m_write_error
            = "\"" + store_path + "\" was not written: " + std::string(error.data(), size_t(error.length()));
    }
    return true;
}
