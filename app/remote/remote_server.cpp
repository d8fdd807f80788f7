// The remote-control server.
//
//   start ──> listener thread: bind, listen, then per round wait up to 100 ms for a connection
//             accept ─> peer not allowed: close unread, log
//                    ─> read one frame (4,096 bytes a read, 1 s a read, 4 s in all)
//                    ─> "<HELLO>", "<FREESPACE>", "<VOLUME FETCH>": answer on the connection
//                    ─> anything else: queue (under m_queue_lock)
//   main thread ──> message_take (a run of "<VOLUME>" collapses to its newest) ─> execute ─> host
//
// The listener waits in poll rather than sleeping between tries, so a burst of slider moves is served
// as fast as it comes and an idle server wakes ten times a second to look at the stop flag.

#include "app/remote/remote_server.h"

#include "framework/net/interface_table.h"
#include "framework/net/network_startup.h"
#include "framework/net/socket.h"
#include "framework/net/socket_error.h"
#include "framework/os/utf.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/security.h"
#include "framework/platform/thread.h"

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
constexpr int32_t VOLUME_ANSWER_ROUNDS = 200;
constexpr int32_t VOLUME_ANSWER_WAIT_MS = 10;
// The reason the system is told for a power command: planned, by an application.
constexpr uint32_t SHUTDOWN_REASON_PLANNED_APPLICATION = 0x80000000u | 0x00040000u;

uint32_t milliseconds_since(std::chrono::steady_clock::time_point start)
{
    return uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count());
}

bool ends_with_nocase(std::string_view text, std::string_view end)
{
    if (text.size() < end.size())
        return false;
    text = text.substr(text.size() - end.size());
    for (size_t i = 0; i < end.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != end[i])
            return false;
    }
    return true;
}

// Extensions of the files a media player plays: sound formats and playlists.
constexpr std::string_view PLAYABLE_EXTENSIONS[] = {
    ".mp3",
    ".mp2",
    ".mpa",
    ".flac",
    ".wav",
    ".ogg",
    ".oga",
    ".opus",
    ".m4a",
    ".aac",
    ".wma",
    ".ape",
    ".mpc",
    ".wv",
    ".aif",
    ".aiff",
    ".aifc",
    ".mid",
    ".midi",
    ".mka",
    ".ac3",
    ".dts",
    ".au",
    ".spx",
    ".tta",
    ".alac",
    ".m3u",
    ".m3u8",
    ".pls",
    ".xspf",
    ".wpl",
    ".asx",
};

} // namespace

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
    std::cerr << "Server Mode: " << text << '\n';
}

// ---- Play safety ----

bool remote_playable_file_check(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return false;
    bool known = false;
    for (std::string_view extension : PLAYABLE_EXTENSIONS)
        known = known || ends_with_nocase(path, extension);
    if (!known)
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
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(start, next - start);
        std::string_view path = remote_trim(line);
        start = next;
        if (path.empty() || path.front() == '#') {
            out.append(line);
            continue;
        }
        if (!remote_playable_file_check(std::string(path))) {
            ++dropped;
            continue;
        }
        ++kept;
        out.append(line);
    }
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
    IP_Address address = m_settings.bind_address;
    if (address.is_zero()) {
        local_ip_address_refresh();
        local_ip_address_get(address);
    }
    if (!listener.create()) {
        m_host.event_log(std::string("Failed to create socket!\r\n")
            + socket_error_system_text(listener.last_error_get()).data());
        return;
    }
    listener.local_address = address;
    listener.local_port = m_settings.port;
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
    while (!m_stop.load() && !m_restart.load()) {
        if (!listener.accept_wait(ACCEPT_WAIT_MS))
            continue;
        Socket connection;
        if (!listener.accept(connection))
            continue;
        if (!m_filter.allows(connection.remote_address)) {
            m_host.event_log("refused a connection from "
                + std::string(connection.remote_address.text_get().data()) + ": not among the allowed peers");
            connection.close();
            continue;
        }
        connection_serve(connection);
        connection.close();
    }
    listener.close();
}

void RemoteServer::connection_serve(Socket& connection)
{
    const auto accepted = std::chrono::steady_clock::now();
    connection.timeout = int(REMOTE_READ_TIMEOUT_MS);
    RemoteFrameReader reader;
    char buffer[REMOTE_READ_CHUNK];
    for (;;) {
        int32_t got = connection.receive(buffer, REMOTE_READ_CHUNK, 0);
        if (got <= 0)
            break;
        if (!reader.feed(std::string_view(buffer, size_t(got)))) {
            m_host.event_log(
                "dropped a message larger than " + std::to_string(REMOTE_MESSAGE_MAX) + " bytes");
            return;
        }
        if (reader.is_complete() || milliseconds_since(accepted) > REMOTE_MESSAGE_DEADLINE_MS)
            break;
    }
    if (!reader.is_complete()) {
        if (reader.size() > 0)
            m_host.event_log(
                "dropped " + std::to_string(reader.size()) + " bytes that ended without a frame suffix");
        return;
    }
    std::string message = reader.message_get();
    if (message.empty())
        return;
    std::string reply;
    switch (remote_query_get(message)) {
    case RemoteQuery::Hello:
        reply = remote_hello_reply_build(m_host.interfaces_get());
        break;
    case RemoteQuery::FreeSpace:
        reply = remote_free_space_reply_build(m_host.host_name_get(), m_host.drives_get());
        break;
    case RemoteQuery::VolumeFetch:
        reply = remote_volume_reply_build(volume_fetch_answer());
        break;
    case RemoteQuery::None: {
        std::lock_guard guard(m_queue_lock);
        m_queue.push_back(std::move(message));
        return;
    }
    }
    connection.send(reply.data(), int32_t(reply.size()));
}

int32_t RemoteServer::volume_fetch_answer()
{
    int32_t own = -1;
    try {
        own = m_host.volume_read();
    } catch (...) {
        own = 65535;
    }
    const uint32_t wanted = m_volume_answers.load() + 1;
    if (!m_host.volume_fetch_post())
        return own;
    for (int32_t round = 0; round < VOLUME_ANSWER_ROUNDS && !m_stop.load(); ++round) {
        if (int32_t(m_volume_answers.load() - wanted) >= 0)
            return m_volume_exchange.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(VOLUME_ANSWER_WAIT_MS));
    }
    return own;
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
    out = std::move(m_queue.front());
    m_queue.pop_front();
    auto is_volume
        = [](const std::string& message) { return message.compare(0, TAG_VOLUME.size(), TAG_VOLUME) == 0; };
    if (is_volume(out)) {
        while (!m_queue.empty() && is_volume(m_queue.front())) {
            out = std::move(m_queue.front());
            m_queue.pop_front();
        }
    }
    return true;
}

bool RemoteServer::run_pending()
{
    std::string message;
    if (!message_take(message))
        return false;
    execute(message);
    return true;
}

void RemoteServer::queue_clear()
{
    std::lock_guard guard(m_queue_lock);
    m_queue.clear();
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
    std::string text
        = remote_play_text_filter(wide ? argument : remote_ansi_to_utf8(argument), dropped, kept);
    if (dropped > 0)
        m_host.event_log("refused " + std::to_string(dropped)
            + " play entries that name no existing sound or playlist file");
    if (kept == 0)
        return;
    if (wide)
        m_host.play_text(os::utf8_to_utf16(text));
    else
        m_host.play_text_ansi(remote_utf8_to_ansi(text));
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

bool RemoteAddressWatch::check(const std::string& store_path)
{
    IP_Address address;
    if (m_source) {
        address = m_source();
    } else {
        local_ip_address_refresh();
        local_ip_address_get(address);
    }
    if (address == m_last)
        return false;
    String text = address.text_get();
    std::u16string path = os::utf8_to_utf16(store_path);
    if (file_write_bytes_wide(String(path.c_str()), text.data(), text.length()) == 0)
        m_last = address;
    return true;
}
