/*
 * Carries commands to a remote server over TCP, one connection per frame, and wakes a sleeping
 * server over the network. An address choice is first resolved to an IP address; the exchange
 * functions then connect, write the frame and either wait for the server's close or collect its
 * reply. The fetch and test functions build their frame, run such an exchange and parse the
 * answer. Two background senders keep callers from waiting on the network: a pool that queues
 * every frame, and a volume sender that transmits only the newest value. Both guard their state
 * with a lock that is released while a frame is on its way, and their report callback runs on the
 * sending thread.
 */
#include "app/remote/remote_client.h"

#include "framework/net/dns_resolver.h"
#include "framework/net/net_clock.h"
#include "framework/net/socket.h"
#include "framework/net/socket_error.h"
#include "framework/net/wake_on_lan.h"
#include "framework/platform/thread.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t HELLO_REPLY_MAX = 4096;
constexpr int HELLO_TIMEOUT_MS = 5000;
constexpr int VOLUME_FETCH_TIMEOUT_MS = 4000;

// The socket's last error in the system's words ("Connection refused"), without the error's number.
std::string socket_error_text(const Socket& socket)
{
    const String text = socket_error_system_text(socket.last_error_get());
    return std::string(text.data(), size_t(text.length()));
}

// The endpoint's settings are put on the socket before it is created and connected. On failure the
// message names the stage that failed, followed by the system's error text.
bool endpoint_connect(Socket& socket, const RemoteEndpoint& endpoint, std::string& message)
{
    socket.remote_address = endpoint.address;
    socket.remote_port = endpoint.port;
    socket.timeout = endpoint.timeout_ms;
    socket.connect_timeout = endpoint.connect_timeout_ms;
    socket.no_proxy_set(true);
    bool ok = socket.create();
    if (ok && !endpoint.local_address.is_zero()) {
        // Port 0 lets the system pick a free local port; only the local address is fixed. This
        // must happen before connecting, which would otherwise choose the address itself.
        socket.local_port = 0;
        ok = socket.bind_to(endpoint.local_address);
    }
    if (!ok) {
        message = "Failed to create socket!\r\n" + socket_error_text(socket);
        return false;
    }
    if (!socket.connect()) {
        message = "Failed to connect to the tembrola at " + std::string(endpoint.address.text_get().data())
            + "\r\n" + socket_error_text(socket);
        return false;
    }
    return true;
}

bool frame_write(Socket& socket, std::string_view frame, std::string& message)
{
    if (socket.send(frame.data(), int32_t(frame.size())))
        return true;
    message = "Failed to send command.\r\n\r\n" + socket_error_text(socket);
    return false;
}

// A server closes the connection once it has taken the frame, and resets it when it refuses the frame
// (a peer it does not serve, a frame too large, a full queue): the close is the only receipt there is.
bool frame_taken_wait(Socket& socket, const RemoteEndpoint& endpoint, std::string& message)
{
    // Returns false itself, so that the failure paths can set the message and leave in one
    // statement.
    const auto refused = [&] {
        message = "The tembrola at " + std::string(endpoint.address.text_get().data())
            + " refused the command.\r\n" + socket_error_text(socket);
        return false;
    };
    // Ending the sending side first tells the server that the frame is complete, while this side
    // can still receive its close.
    if (!socket.send_end())
        return refused();
    const uint32_t start = net_tick_count();
    std::vector<SocketWait> waits { { &socket, true, false, false, false } };
    for (;;) {
        char byte = 0;
        const int32_t got = socket.receive_ready(&byte, 1);
        // Zero bytes means an orderly close, the receipt waited for. Bytes that arrive before it
        // are read and thrown away.
        if (got == 0)
            return true;
        if (got < 0 && socket.last_error_get() != WSAEWOULDBLOCK)
            return refused();
        // The limit covers the whole wait, not each round: with a timeout of 5000 ms and 1200 ms
        // gone, the next wait lasts at most 3800 ms. The wait's own result can be ignored, because
        // the loop reads again and checks the clock.
        const uint32_t waited = net_ticks_between(start, net_tick_count());
        if (got < 0 && waited >= uint32_t(endpoint.timeout_ms)) {
            message = "The tembrola at " + std::string(endpoint.address.text_get().data())
                + " did not take the command in time.";
            return false;
        }
        if (got < 0)
            (void)sockets_wait(waits, int32_t(uint32_t(endpoint.timeout_ms) - waited));
    }
}

std::string blanks_removed(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (!remote_is_blank(c))
            out.push_back(c);
    return out;
}

// The address file's bytes: only a regular file of at most REMOTE_ADDRESS_FILE_MAX bytes is read. It is
// opened without waiting (a FIFO or a device with nobody behind it would block the open for ever) and
// not through a symbolic link, and looked at through the descriptor that was opened.
bool address_file_read(const std::string& path, std::string& bytes)
{
    bytes.clear();
    const int handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (handle < 0)
        return false;
    struct stat info { };
    // The file type and size are checked before reading. bytes was cleared on entry and stays
    // empty on every failure.
    bool ok = ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode)
        && info.st_size <= off_t(REMOTE_ADDRESS_FILE_MAX);
    if (ok) {
        // One byte more than allowed tells a file that grew since fstat.
        char buffer[REMOTE_ADDRESS_FILE_MAX + 1];
        size_t got = 0;
        while (got < sizeof buffer) {
            const ssize_t n = ::read(handle, buffer + got, sizeof buffer - got);
            // A read interrupted by a signal has transferred nothing and is simply repeated.
            // Otherwise 0 marks the end of the file and keeps ok true, while an error makes the
            // whole read fail.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            got += size_t(n);
        }
        // A completely filled buffer holds one byte more than the limit, so the file is rejected
        // rather than cut short.
        ok = ok && got <= REMOTE_ADDRESS_FILE_MAX;
        if (ok)
            bytes.assign(buffer, got);
    }
    ::close(handle);
    return ok;
}

// An all-zero address counts as a failure even when the resolver reports success, so callers never
// go on to connect to it.
bool name_resolve(const std::string& name, IP_Address& out, std::string& message)
{
    if (dns_host_resolve(name.c_str(), out, IP_Address()) == 0 && !out.is_zero())
        return true;
    message = "Failed to resolve \"" + name + "\" into an IP address.";
    return false;
}

} // namespace

// ---- Addresses ----

bool remote_server_address_get(const RemoteAddressChoice& choice, IP_Address& out, std::string& message)
{
    message.clear();
    switch (choice.kind) {
    case RemoteAddressKind::None:
        // A project edited by hand can have none of the three chosen: the command reaches nobody.
        message = REMOTE_NO_WAY_TEXT;
        return false;
    // The text must first parse as an address and then still goes through name_resolve, which
    // rejects the zero address. A host name therefore fails here and needs the ServerName kind.
    case RemoteAddressKind::StaticIP: {
        std::string text = blanks_removed(choice.text);
        if (text.empty()) {
            message = "You have not entered the IP address of the remote tembrola.  Enter it on the Remote "
                      "tab, in the field beside \"Server has static IP:\" (tick \"Use remote tembrola\" to "
                      "enable it).";
            return false;
        }
        if (!out.parse(text.c_str(), true)) {
            message = "The IP address of the remote tembrola is not valid.";
            return false;
        }
        return name_resolve(text, out, message);
    }
    case RemoteAddressKind::ServerName: {
        std::string_view name = remote_trim(choice.text);
        if (name.empty()) {
            message = "You have not entered the name of the tembrola server.";
            return false;
        }
        return name_resolve(std::string(name), out, message);
    }
    case RemoteAddressKind::IPFile: {
        if (choice.text.empty()) {
            message = "You have not entered the path and filename of the simple text file that contains the "
                      "server's "
                      "IP address.";
            return false;
        }
        std::string whole;
        if (!address_file_read(choice.text, whole)) {
            message = "Failed to load IP address file:\r\n" + choice.text;
            return false;
        }
        // The whole trimmed content is taken as one address or host name, so a trailing line break
        // does no harm, but a second line would become part of the name.
        std::string_view text = remote_trim(whole);
        if (text.empty()) {
            message = "The IP address file is empty:\r\n" + choice.text;
            return false;
        }
        return name_resolve(std::string(text), out, message);
    }
    }
    return false;
}

// Takes the first run of digits wherever it stands: "port 4000" gives 4000, "-12" gives -12, and a
// text without digits gives 0. The result is not limited to valid port numbers ("70000" gives
// 70000), so the caller has to check the range.
int remote_port_parse(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && !(text[i] >= '0' && text[i] <= '9'))
        ++i;
    bool negative = i > 0 && text[i - 1] == '-';
    int64_t value = 0;
    // Stopping once the value reaches 0x7fffffff keeps the 64-bit sum from overflowing, however
    // long the run of digits is.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 0x7fffffff; ++i)
        value = value * 10 + (text[i] - '0');
    return int(negative ? -value : value);
}

// ---- Exchanges ----

bool remote_frame_send(const RemoteEndpoint& endpoint, std::string_view frame, std::string& message)
{
    Socket socket;
    return endpoint_connect(socket, endpoint, message) && frame_write(socket, frame, message)
        && frame_taken_wait(socket, endpoint, message);
}

// Unlike remote_frame_send, this leaves the sending side open and takes the reply itself as proof
// that the frame arrived.
bool remote_frame_exchange(const RemoteEndpoint& endpoint, std::string_view frame, size_t reply_max,
    std::string& reply, std::string& message)
{
    reply.clear();
    Socket socket;
    if (!endpoint_connect(socket, endpoint, message) || !frame_write(socket, frame, message))
        return false;
    // The server closes the connection after its reply, so the reply is everything up to the close,
    // however the network cuts it into segments.
    std::string buffer(reply_max, '\0');
    size_t got = 0;
    while (got < reply_max) {
        int32_t n = socket.receive(buffer.data() + got, int32_t(reply_max - got), 0);
        // A close and an error both end the reading. Bytes received before an error are still
        // returned as the reply, so the caller's parser has to detect a reply that was cut off.
        if (n <= 0)
            break;
        got += size_t(n);
    }
    buffer.resize(got);
    reply = std::move(buffer);
    if (got == 0) {
        message = "Failed to receive a response from the server (" + socket_error_text(socket) + ").";
        return false;
    }
    return true;
}

bool remote_free_space_fetch(
    const RemoteEndpoint& endpoint, std::string_view host_name, std::string& report, std::string& message)
{
    std::string reply;
    if (!remote_frame_exchange(
            endpoint, remote_frame_build(TAG_FREESPACE, host_name), REMOTE_REPLY_MAX, reply, message)) {
        // rfind with position 0 tests only the start of the message. A missing reply gets a
        // shorter text without the socket error, while connect and send failures keep theirs.
        if (message.rfind("Failed to receive", 0) == 0)
            message = "Failed to receive a response from the server.";
        return false;
    }
    std::optional<std::string> text = remote_framed_reply_parse(reply);
    if (!text) {
        message = "The server's response was invalid.";
        return false;
    }
    report = *text;
    return true;
}

std::optional<int32_t> remote_volume_fetch(const RemoteEndpoint& endpoint)
{
    RemoteEndpoint bounded = endpoint;
    bounded.timeout_ms = VOLUME_FETCH_TIMEOUT_MS;
    // The reply limit is always replaced, but a connect limit the caller has set is kept: 1000
    // stays 1000, and 0 becomes 4000.
    if (bounded.connect_timeout_ms == 0)
        bounded.connect_timeout_ms = VOLUME_FETCH_TIMEOUT_MS;
    std::string reply;
    std::string message;
    // The message is dropped here: a failed exchange reaches the caller only as an empty result.
    if (!remote_frame_exchange(
            bounded, remote_frame_build(TAG_VOLUME_FETCH, ""), REMOTE_REPLY_MAX, reply, message))
        return std::nullopt;
    return remote_volume_reply_parse(reply);
}

// Returns the server's interfaces without duplicates. list is changed only on success; on failure
// status holds the text for the user.
bool remote_server_test(const RemoteEndpoint& endpoint, std::string_view host_name,
    std::vector<RemoteInterface>& list, std::string& status)
{
    RemoteEndpoint bounded = endpoint;
    bounded.timeout_ms = HELLO_TIMEOUT_MS;
    if (bounded.connect_timeout_ms == 0)
        bounded.connect_timeout_ms = HELLO_TIMEOUT_MS;
    std::string reply;
    if (!remote_frame_exchange(
            bounded, remote_frame_build(TAG_HELLO, host_name), HELLO_REPLY_MAX, reply, status))
        return false;
    std::optional<std::vector<RemoteInterface>> parsed = remote_hello_reply_parse(reply);
    if (!parsed) {
        status = "The server's response was invalid.\r\n\r\nServer address: "
            + std::string(endpoint.address.text_get().data());
        return false;
    }
    list = remote_interfaces_unique(*parsed);
    return true;
}

// Checks the inputs in order and stops at the first bad one; field tells the caller which input
// the message is about. Nothing is sent until all checks have passed.
bool remote_server_wake(const RemoteWakeRequest& request, std::string& message, RemoteWakeField& field)
{
    field = RemoteWakeField::None;
    std::string mac_text(remote_trim(request.mac_address));
    if (mac_text.empty()) {
        message = "The MAC address of the server must be specified.  Enter it on the Remote tab, in the "
                  "\"MAC address:\" field.";
        field = RemoteWakeField::MacAddress;
        return false;
    }
    uint8_t mac[6];
    if (!mac_address_parse(mac_text.c_str(), mac)) {
        message = "The MAC address must be 12 hexadecimal digits.";
        field = RemoteWakeField::MacAddress;
        return false;
    }
    const char* password = nullptr;
    if (request.password_used) {
        uint8_t bytes[6];
        // The parsed bytes are discarded, as this call only checks the syntax. The sending
        // function gets the text itself, which stays valid because request outlives the call.
        if (!wake_on_lan_password_parse(request.password.c_str(), bytes)) {
            message = "The password is not legal syntax.";
            field = RemoteWakeField::Password;
            return false;
        }
        password = request.password.c_str();
    }
    uint32_t adapter = 0;
    if (request.adapter_used) {
        IP_Address address;
        // Keeps what stands before the first ':' and the whole text when there is none. If that
        // part does not parse as an address, adapter stays 0.
        std::string text = request.adapter.substr(0, request.adapter.find(':'));
        if (address.parse(text.c_str(), true))
            std::memcpy(&adapter, address.bytes, 4);
    }
    int result = wake_on_lan_send(mac, adapter, request.port, password, request.broadcast);
    if (result != WAKE_ON_LAN_SENT) {
        message = wake_on_lan_result_text(result);
        // Every failure reported by the sending function is assigned to the adapter field,
        // whatever its cause.
        field = RemoteWakeField::Adapter;
        return false;
    }
    return true;
}

// ---- Sender pool ----

RemoteSenderPool::RemoteSenderPool(RemoteSendReport report)
    : m_report(std::move(report))
{
}

// Waits for every sender, and these first empty the queue, so destruction can last as long as the
// remaining sends. No other thread may call send by then, and whatever the report uses must
// outlive the pool.
RemoteSenderPool::~RemoteSenderPool()
{
    {
        // The flag is set under the lock so that a sender cannot test it, miss the change and then
        // sleep through the notification. The lock must be released again before the waiting
        // below, because the senders need it to finish.
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (ThreadRecord* sender : m_senders) {
        handle_wait(sender, WAIT_INFINITE);
        thread_handle_close(sender);
    }
}

int32_t RemoteSenderPool::sender_count_get() const
{
    std::lock_guard guard(m_lock);
    return int32_t(m_senders.size());
}

int32_t RemoteSenderPool::idle_count_get() const
{
    std::lock_guard guard(m_lock);
    return m_idle_count;
}

// Returns without waiting for the network; the outcome arrives only through the report. With
// several senders at work, frames can reach the server in another order than they were queued.
void RemoteSenderPool::send(const RemoteEndpoint& endpoint, std::string_view tag, std::string_view argument)
{
    std::lock_guard guard(m_lock);
    m_jobs.push_back({ endpoint, remote_frame_build(tag, argument) });
    // A sender that is idle now takes it; otherwise another one starts while the pool has room.
    if (m_idle_count < int32_t(m_jobs.size()) && int32_t(m_senders.size()) < SENDERS_MAX) {
        if (ThreadRecord* sender = thread_create(sender_entry, this, PRIORITY_NORMAL, 0))
            m_senders.push_back(sender);
    }
    m_wake.notify_one();
}

// The report runs before its job stops counting as busy, so all reports have returned when this
// does. Calling it from inside a report would therefore wait for ever.
void RemoteSenderPool::wait_idle()
{
    std::unique_lock guard(m_lock);
    m_idle.wait(guard, [this] { return m_jobs.empty() && m_busy_count == 0; });
}

uint32_t RemoteSenderPool::sender_entry(void* argument)
{
    static_cast<RemoteSenderPool*>(argument)->sender_run();
    return 0;
}

void RemoteSenderPool::sender_run()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        ++m_idle_count;
        m_wake.wait(guard, [this] { return m_stop || !m_jobs.empty(); });
        --m_idle_count;
        // Frames queued before the pool was told to stop are still sent: a job that hands its playlist
        // to the server and ends at once would otherwise drop it unsent.
        if (m_jobs.empty())
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Taking the job and counting it as busy happen under the same hold of the lock, so
        // wait_idle cannot see an empty queue while a frame is still to be sent.
        ++m_busy_count;
        guard.unlock();
        std::string message;
        bool sent = remote_frame_send(job.endpoint, job.frame, message);
        if (m_report)
            m_report(sent, message);
        guard.lock();
        --m_busy_count;
        if (m_jobs.empty() && m_busy_count == 0)
            m_idle.notify_all();
    }
}

// ---- Volume sender ----

RemoteVolumeSender::RemoteVolumeSender(RemoteSendReport report)
    : m_report(std::move(report))
{
    // Started in the constructor's body, when all members are initialized, since the thread uses
    // them at once. The handle may be null, which the destructor allows for.
    m_thread = thread_create(sender_entry, this, PRIORITY_NORMAL, 0);
}

// A volume still waiting is dropped, unlike the pool's queued frames, but a send already under way
// is waited for.
RemoteVolumeSender::~RemoteVolumeSender()
{
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread) {
        handle_wait(m_thread, WAIT_INFINITE);
        thread_handle_close(m_thread);
    }
}

bool RemoteVolumeSender::volume_send(const RemoteEndpoint& endpoint, int32_t value)
{
    // The exchange stores the value and compares it with the last one in a single step: 40, 40, 55
    // queues the first and third and returns false for the second. The value is stored before
    // m_pending is set, so the sender cannot wake to an older one.
    if (m_value.exchange(value) == value)
        return false;
    {
        std::lock_guard guard(m_lock);
        m_endpoint = endpoint;
        m_pending = true;
    }
    m_wake.notify_one();
    return true;
}

void RemoteVolumeSender::wait_idle()
{
    std::unique_lock guard(m_lock);
    m_idle.wait(guard, [this] { return !m_pending && !m_busy; });
}

uint32_t RemoteVolumeSender::sender_entry(void* argument)
{
    static_cast<RemoteVolumeSender*>(argument)->sender_run();
    return 0;
}

void RemoteVolumeSender::sender_run()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_stop || m_pending; });
        // Tested before m_pending, so a stop takes precedence over a waiting value.
        if (m_stop)
            return;
        RemoteEndpoint endpoint = m_endpoint;
        // Cleared before sending, so a change made during the send sets it again and causes
        // another round. If 50 and 60 arrive while 40 is being sent, one more frame follows, with
        // 60.
        m_pending = false;
        m_busy = true;
        guard.unlock();
        // The value is read when sending, so a burst of changes sends the newest one.
        std::string message;
        const bool sent = remote_frame_send(
            endpoint, remote_frame_build(TAG_VOLUME, std::to_string(m_value.load())), message);
        if (m_report)
            m_report(sent, message);
        guard.lock();
        if (!sent)
            m_pending = false; // what waited for the failed connection is dropped
        m_busy = false;
        // Waiters are woken only when no newer value came in during the send; otherwise the next
        // round does it.
        if (!m_pending)
            m_idle.notify_all();
    }
}
