// The socket layer: every BSD socket call of the framework is made in this file (the system's name
// lookups and resolver queries in socket_lookup.cpp). Errors become Winsock codes through
// socket_error_from_errno; sends never raise SIGPIPE (MSG_NOSIGNAL).
#include "framework/net/socket.h"

#include "framework/core/format.h"
#include "framework/net/net_clock.h"
#include "framework/net/network_startup.h"
#include "framework/net/socket_error.h"
#include "framework/net/socks_proxy.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Used as the chunk size when the system reports no usable buffer size, and as the reduced size
// when send runs out of buffers.
constexpr int32_t BUFFER_SIZE_FALLBACK = 4096;
// The waits between two polls in receive_into grow 10, 15, 20 and so on up to 60 ms, and start
// again at 10 once data has arrived.
constexpr uint32_t POLL_SLEEP_FIRST_MS = 10;
constexpr uint32_t POLL_SLEEP_STEP_MS = 5;
constexpr uint32_t POLL_SLEEP_MAX_MS = 60;

// The address bytes are already in network order and are copied as they stand; only the port needs
// converting, after being cut to 16 bits.
sockaddr_in address_build(const IP_Address& address, int port)
{
    sockaddr_in result {};
    result.sin_family = AF_INET;
    result.sin_port = htons(uint16_t(port));
    std::memcpy(&result.sin_addr, address.bytes, 4);
    return result;
}

void address_read(const sockaddr_in& from, IP_Address& address, int& port)
{
    std::memcpy(address.bytes, &from.sin_addr, 4);
    port = ntohs(from.sin_port);
}

} // namespace

Socket::Socket()
{
    local_ip_address_get(remote_address);
}

Socket::Socket(SocketKind kind)
    : Socket()
{
    if (kind == SocketKind::Udp) {
        // create() picks the socket type from this bit, so it has to be set before the handle is
        // made. 17 is the IP protocol number of UDP and must agree with SOCK_DGRAM.
        m_options |= SOCKET_OPTION_UDP;
        m_protocol = 17;
    }
}

Socket::~Socket()
{
    close();
}

// Reads errno, so it must be called before another system call can change it.
void Socket::error_store_from_errno()
{
    m_last_error = socket_error_from_errno(errno);
}

// Closes a handle still held, so calling it again replaces the socket instead of leaking the old
// one. The UDP option and protocol survive close(), so the new handle is of the same kind.
bool Socket::create()
{
    close();
    int type = (m_options & SOCKET_OPTION_UDP) ? SOCK_DGRAM : SOCK_STREAM;
    m_handle = ::socket(m_address_family, type | SOCK_CLOEXEC, m_protocol);
    if (m_handle < 0) {
        error_store_from_errno();
        m_handle = -1;
        return false;
    }
    return true;
}

// Returns -1 when nothing is open, which lets the destructor and create() call it unconditionally.
// Otherwise both directions are shut down before the handle is released.
int Socket::close()
{
    if (m_handle < 0)
        return -1;
    ::shutdown(m_handle, SHUT_RDWR);
    int result = ::close(m_handle);
    reset();
    return result;
}

// Half-close: the peer sees the end of the stream after the data already sent, while this side can
// go on receiving.
bool Socket::send_end()
{
    return handle_present() && system_result(::shutdown(m_handle, SHUT_WR));
}

int Socket::abort()
{
    if (m_handle < 0)
        return -1;
    // Lingering switched on with a time of zero makes the close of a TCP connection discard unsent
    // data and reset the connection, instead of ending it in the ordinary way.
    const linger at_once { 1, 0 };
    ::setsockopt(m_handle, SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
    const int result = ::close(m_handle);
    reset();
    return result;
}

// Forgets what belonged to the old handle. The non-blocking flag goes because a new handle starts
// out blocking, and the two cached buffer sizes go to 0 so that they are asked for again.
// m_last_error is kept, so the reason for a failure can still be read after the close.
void Socket::reset()
{
    m_options &= ~SOCKET_OPTION_NON_BLOCKING;
    m_handle = -1;
    m_state = 0;
    m_receive_buffer_size = 0;
    m_send_buffer_size = 0;
}

bool Socket::bind_to(const IP_Address& address)
{
    local_address = address;
    return bind();
}

// SOCKET_STATE_BOUND follows the outcome: listen() and accept() refuse to run without it, so a
// failed bind must clear the bit as well as report the error. A local_port of 0 lets the system
// choose the port, which local_address_get can then tell.
bool Socket::bind()
{
    if (m_handle < 0) {
        m_last_error = WSAENOTSOCK;
        m_state &= ~SOCKET_STATE_BOUND;
        return false;
    }
    if (!(m_options & SOCKET_OPTION_UDP)) {
        // A listener restarted on its port must not wait for the old connections' TIME_WAIT to pass.
        int on = 1;
        ::setsockopt(m_handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in local = address_build(local_address, local_port);
    if (::bind(m_handle, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        error_store_from_errno();
        m_state &= ~SOCKET_STATE_BOUND;
        return false;
    }
    m_state |= SOCKET_STATE_BOUND;
    return true;
}

bool Socket::listen()
{
    if (!handle_present())
        return false;
    if (!(m_state & SOCKET_STATE_BOUND)) {
        m_last_error = SOCKET_ERROR_LISTEN_UNBOUND;
        return false;
    }
    if (::listen(m_handle, backlog) != 0) {
        error_store_from_errno();
        return false;
    }
    return true;
}

// Takes one waiting connection into target. On a blocking listener this call waits without limit,
// so accept_wait comes first when the wait has to be bounded.
bool Socket::accept(Socket& target)
{
    if (!(m_state & SOCKET_STATE_BOUND)) {
        m_last_error = WSAEADDRNOTAVAIL;
        return false;
    }
    sockaddr_in peer {};
    socklen_t length = sizeof peer;
    int handle = ::accept4(m_handle, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (handle < 0) {
        error_store_from_errno();
        return false;
    }
    // target is closed only once a connection is in hand, so a failed accept leaves it as it was.
    // The close also clears its state and its non-blocking flag, which suits the new handle: on
    // Linux it is blocking even if the listener is not.
    target.close();
    target.m_handle = handle;
    address_read(peer, target.remote_address, target.remote_port);
    target.m_state |= SOCKET_STATE_CAN_RECEIVE | SOCKET_STATE_CAN_SEND;
    return true;
}

bool Socket::accept_wait(int32_t milliseconds)
{
    if (!handle_present())
        return false;
    pollfd entry { m_handle, POLLIN, 0 };
    int ready;
    do {
        // poll takes a negative time as "wait forever", so a negative argument is turned into 0, a
        // plain check.
        ready = ::poll(&entry, 1, milliseconds < 0 ? 0 : int(milliseconds));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        error_store_from_errno();
        return false;
    }
    return ready > 0 && (entry.revents & POLLIN);
}

bool Socket::connect_to(const IP_Address& address)
{
    remote_address = address;
    return connect();
}

// Connects to the address given here, not to remote_address, and sets or clears both the send and
// receive states by the outcome. The bounded way is taken only for a blocking socket with a
// positive connect_timeout, as it switches the handle's blocking mode itself.
bool Socket::connect_handle(const IP_Address& address, int port)
{
    sockaddr_in target = address_build(address, port);
    int result;
    if (connect_timeout > 0 && !non_blocking_get()) {
        result = connect_bounded(reinterpret_cast<sockaddr*>(&target), sizeof target);
    } else {
        do {
            result = ::connect(m_handle, reinterpret_cast<sockaddr*>(&target), sizeof target);
        } while (result != 0 && errno == EINTR);
    }
    if (result != 0) {
        error_store_from_errno();
        m_state &= ~(SOCKET_STATE_CAN_RECEIVE | SOCKET_STATE_CAN_SEND);
        return false;
    }
    m_state |= SOCKET_STATE_CAN_RECEIVE | SOCKET_STATE_CAN_SEND;
    return true;
}

int Socket::connect_bounded(const struct sockaddr* target, uint32_t length)
{
    // The attempt runs non-blocking so that its wait can be bounded; the socket is blocking again
    // afterwards whatever the outcome.
    const int flags = ::fcntl(m_handle, F_GETFL);
    if (flags < 0 || ::fcntl(m_handle, F_SETFL, flags | O_NONBLOCK) != 0)
        return -1;
    int result = ::connect(m_handle, target, socklen_t(length));
    int error = result == 0 ? 0 : errno;
    // An attempt in progress or interrupted by a signal carries on in the background, so both
    // cases go on to wait for its result. Other errors are final and skip the wait.
    if (result != 0 && (error == EINPROGRESS || error == EINTR)) {
        const uint32_t start = net_tick_count();
        for (;;) {
            // Each pass works out the remaining time afresh, so signals cannot stretch the limit:
            // with a connect_timeout of 5000 and 1200 ms gone, poll gets 3800.
            const uint32_t waited = net_ticks_between(start, net_tick_count());
            if (waited >= uint32_t(connect_timeout)) {
                error = ETIMEDOUT;
                break;
            }
            pollfd entry { m_handle, POLLOUT, 0 };
            const int ready = ::poll(&entry, 1, int(uint32_t(connect_timeout) - waited));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0) {
                error = errno;
                break;
            }
            if (ready == 0)
                continue; // the loop's clock decides that the time is up
            // A writable socket only says that the attempt is over. SO_ERROR tells how it ended
            // and stores 0 in error for success.
            socklen_t size = sizeof error;
            if (::getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
            break;
        }
        result = error == 0 ? 0 : -1;
    }
    ::fcntl(m_handle, F_SETFL, flags);
    // connect_handle reads the cause from errno, which the fcntl call just made may have changed.
    errno = error;
    return result;
}

bool Socket::connect()
{
    if (!handle_present())
        return false;
    // -1 stands for a port that was not set; without this test address_build would turn it into
    // 65535.
    if (remote_port == -1) {
        m_last_error = WSAEINVAL;
        return false;
    }
    // The proxy is passed over when its version is 0 or when this socket has
    // SOCKET_OPTION_NO_PROXY set.
    if (m_proxy && m_proxy->version != 0 && !(m_options & SOCKET_OPTION_NO_PROXY))
        return connect_through_proxy(*m_proxy);
    return connect_handle(remote_address, remote_port);
}

bool Socket::non_blocking_set(bool on)
{
    if (!handle_present())
        return false;
    // Relies on the option bit matching the real mode of the handle, so code that changes the mode
    // elsewhere must restore it, as connect_bounded does.
    if (on == non_blocking_get())
        return true;
    int value = on ? 1 : 0;
    if (::ioctl(m_handle, FIONBIO, &value) != 0) {
        error_store_from_errno();
        return false;
    }
    if (on)
        m_options |= SOCKET_OPTION_NON_BLOCKING;
    else
        m_options &= ~SOCKET_OPTION_NON_BLOCKING;
    return true;
}

// Sends in chunks no larger than the send buffer, advancing by what the system took each time. For
// example, 10000 bytes with a chunk of 4096 go out as 4096, 4096 and 1808 when each call takes all
// it is offered. On UDP each chunk is a datagram of its own.
bool Socket::send(const void* bytes, int32_t length)
{
    // The largest 32-bit length means "zero-terminated text": the real length is then measured,
    // and an empty text fails just below like any other length of 0.
    if (bytes && length == 0x7fffffff)
        length = int32_t(std::strlen(static_cast<const char*>(bytes)));
    if (!bytes || length <= 0) {
        m_last_error = WSAEINVAL;
        return false;
    }
    bool udp = (m_options & SOCKET_OPTION_UDP) != 0;
    if (!udp && !(m_state & SOCKET_STATE_CAN_SEND)) {
        m_last_error = WSAENOTCONN;
        return false;
    }
    int32_t chunk = send_buffer_size_get();
    sockaddr_in remote {};
    if (udp)
        remote = address_build(remote_address, remote_port);
    const char* data = static_cast<const char*>(bytes);
    int32_t remaining = length;
    bool chunk_reduced = false;
    while (remaining > 0) {
        size_t n = size_t(remaining < chunk ? remaining : chunk);
        ssize_t sent = udp
            ? ::sendto(m_handle, data, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&remote), sizeof remote)
            : ::send(m_handle, data, n, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            remaining -= int32_t(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        // A send that takes nothing without reporting an error is treated as a lost connection, so
        // the loop cannot spin on it.
        m_last_error = sent < 0 ? socket_error_from_errno(errno) : WSAECONNRESET;
        switch (m_last_error) {
        case WSAEWOULDBLOCK:
            if (non_blocking_get())
                return true;
            // A blocking socket tries again after a short pause. The continue belongs to the while
            // loop, not to the switch, so the same bytes are offered once more.
            net_sleep_ms(10);
            continue;
        case WSAENOBUFS:
            // The first shortage of buffers shrinks both the chunk and the socket's send buffer
            // and tries again. A second one, or one with a chunk already at 4096 or less, ends the
            // send. The error is stored again because a failed send_buffer_size_set puts its own
            // in its place.
            if (!chunk_reduced && chunk > BUFFER_SIZE_FALLBACK) {
                chunk_reduced = true;
                chunk = BUFFER_SIZE_FALLBACK;
                bool set = send_buffer_size_set(BUFFER_SIZE_FALLBACK);
                m_last_error = WSAENOBUFS;
                if (set)
                    continue;
            }
            m_state &= ~SOCKET_STATE_CAN_SEND;
            return false;
        case WSAENETDOWN:
        case WSAENETRESET:
        case WSAECONNABORTED:
        case WSAECONNRESET:
        case WSAETIMEDOUT:
        // These errors mean the connection is of no more use, so the handle is released at once.
        // Other errors only bar further sending and leave the socket open.
        case WSAEHOSTUNREACH: {
            int error = m_last_error;
            close();
            m_last_error = error;
            return false;
        }
        default:
            m_state &= ~SOCKET_STATE_CAN_SEND;
            return false;
        }
    }
    return true;
}

// With RECEIVE_STRING, buffer must point to a String and not to raw memory, since it is cast
// without a check.
int32_t Socket::receive(void* buffer, int32_t size, uint32_t flags)
{
    if (flags & RECEIVE_STRING)
        return receive_into(nullptr, static_cast<String*>(buffer), size, flags);
    return receive_into(buffer, nullptr, size, flags);
}

int32_t Socket::receive_string(String& target, int32_t size, uint32_t flags)
{
    return receive_into(nullptr, &target, size, flags | RECEIVE_STRING);
}

namespace {

// Where n received bytes go: the end of the text (its old length kept for the caller), or the position
// in the caller's buffer; null when the text cannot grow.
char* receive_room(String* text, char* position, int32_t n, int32_t& old_length)
{
    if (!text)
        return position;
    old_length = text->length();
    return text->try_append_space(n);
}

} // namespace

// Returns the number of bytes received, which may be more than 0 even when m_last_error is set,
// because an error or timeout keeps what came before it. Without RECEIVE_EXACT it returns once it
// has taken what was waiting; with it, it goes on until size bytes are in, the time is up or the
// connection fails.
int32_t Socket::receive_into(void* buffer, String* text, int32_t size, uint32_t flags)
{
    if (!buffer && !text) {
        m_last_error = WSAEINVAL;
        return 0;
    }
    // Done before the size and state checks, so a refused call also leaves the text empty.
    if (text && !(flags & RECEIVE_APPEND))
        text->empty();
    if (size < 1 || size > SOCKET_RECEIVE_MAX) {
        m_last_error = WSAEINVAL;
        return 0;
    }
    bool udp = (m_options & SOCKET_OPTION_UDP) != 0;
    if (!udp && !(m_state & SOCKET_STATE_CAN_RECEIVE)) {
        m_last_error = WSAENOTCONN;
        return 0;
    }
    m_last_error = 0;
    // Taken once, so timeout covers the whole receive and not each chunk.
    uint32_t start = net_tick_count();
    int32_t chunk_limit = receive_buffer_size_get();
    uint32_t sleep_ms = POLL_SLEEP_FIRST_MS;
    int32_t total = 0;
    int32_t wanted = size;
    char* position = static_cast<char*>(buffer);
    int system_flags = MSG_NOSIGNAL;
    if (flags & RECEIVE_PEEK)
        system_flags |= MSG_PEEK;
    if (flags & RECEIVE_OUT_OF_BAND)
        system_flags |= MSG_OOB;
    // A plain stream receive asks the system straight away; only when nothing is waiting (or the peer
    // has closed) does it go on to the waiting below. A peek or an out-of-band receive takes what the
    // socket reports as waiting.
    const bool direct = !udp && !(flags & (RECEIVE_PEEK | RECEIVE_OUT_OF_BAND));
    for (;;) {
        if (direct) {
            int32_t n = wanted < chunk_limit ? wanted : chunk_limit;
            int32_t old_length = 0;
            char* room = receive_room(text, position, n, old_length);
            if (!room) {
                m_last_error = SOCKET_ERROR_NO_MEMORY;
                return total;
            }
            ssize_t got;
            do {
                // MSG_DONTWAIT keeps a blocking socket from stopping here; the waiting is left to
                // the end of the loop, where timeout applies.
                got = m_handle < 0 ? -1 : ::recv(m_handle, room, size_t(n), system_flags | MSG_DONTWAIT);
            } while (got < 0 && errno == EINTR);
            const int error = got < 0 ? errno : 0;
            // Cuts the text back from the room made for n bytes to what really arrived, also when
            // nothing did: an old length of 10 with 100 bytes received gives 110.
            if (text)
                text->set_length(old_length + (got > 0 ? int32_t(got) : 0));
            if (got > 0) {
                // A stream's data can only come from its peer, so last_sender_get reports the
                // remote address here.
                m_sender_address = remote_address;
                m_sender_port = remote_port;
                total += int32_t(got);
                wanted -= int32_t(got);
                // Less than asked for is all that was waiting.
                if (wanted <= 0 || (!(flags & RECEIVE_EXACT) && got < n))
                    return total;
                if (position)
                    position += got;
                sleep_ms = POLL_SLEEP_FIRST_MS;
                continue;
            }
            if (got < 0 && error != EAGAIN && error != EWOULDBLOCK) {
                if (m_handle < 0) {
                    m_last_error = WSAENOTSOCK;
                    m_state &= ~SOCKET_STATE_CAN_RECEIVE;
                } else {
                    m_last_error = socket_error_from_errno(error);
                }
                return total;
            }
            // Nothing more waiting: what was received is the result (an exact receive waits on).
            if (total > 0 && !(flags & RECEIVE_EXACT))
                return total;
            // Nothing waiting, or the end of the stream: the waiting below tells them apart.
        }
        // The direct way gets here only with nothing read in this pass, so 0 sends it on to the
        // waiting. The other receives ask the system for a count first.
        int32_t available = direct ? 0 : bytes_available();
        if (available < 0)
            return total;
        if (available > 0) {
            int32_t n = available < wanted ? available : wanted;
            if (n > chunk_limit)
                n = chunk_limit;
            int32_t old_length = 0;
            char* room = receive_room(text, position, n, old_length);
            if (!room) {
                m_last_error = SOCKET_ERROR_NO_MEMORY;
                return total;
            }
            sockaddr_in from {};
            socklen_t from_length = sizeof from;
            ssize_t got;
            do {
                // This call has no MSG_DONTWAIT, so on a blocking socket it relies on the count
                // above having shown that data is there.
                got = ::recvfrom(m_handle, room, size_t(n), system_flags, reinterpret_cast<sockaddr*>(&from),
                    &from_length);
            } while (got < 0 && errno == EINTR);
            if (got < 0)
                error_store_from_errno();
            if (text)
                text->set_length(old_length + (got > 0 ? int32_t(got) : 0));
            if (got <= 0)
                return total;
            if (udp)
                address_read(from, m_sender_address, m_sender_port);
            else {
                m_sender_address = remote_address;
                m_sender_port = remote_port;
            }
            total += int32_t(got);
            // Everything reported as waiting has been taken, which is enough unless an exact
            // amount was asked for.
            if (!(flags & RECEIVE_EXACT) && got == available)
                return total;
            wanted -= int32_t(got);
            if (wanted <= 0)
                return total;
            if (position)
                position += got;
            sleep_ms = POLL_SLEEP_FIRST_MS;
            continue;
        }
        // Comes before the clock and the closed test, so a poll that finds nothing returns with
        // m_last_error at 0, and that holds for an ended stream as well.
        if (flags & RECEIVE_NO_WAIT)
            return total;
        uint32_t elapsed = net_ticks_between(start, net_tick_count());
        // A timeout of 0 ends here on the first pass that finds nothing, with WSAETIMEDOUT.
        if (elapsed >= uint32_t(timeout)) {
            m_last_error = WSAETIMEDOUT;
            return total;
        }
        if (udp || (m_state & SOCKET_STATE_CAN_RECEIVE)) {
            // An orderly end of the stream is also reported as WSAECONNRESET once the data before
            // it has been read.
            if (connection_closed()) {
                m_last_error = WSAECONNRESET;
                return total;
            }
            // The wait is cut to the time left: with a timeout of 80, waits of 10, 15, 20 and 25
            // ms leave 10, so the next lasts 10 and not 30.
            uint32_t left = uint32_t(timeout) - elapsed;
            wait_readable(sleep_ms < left ? sleep_ms : left);
            sleep_ms += POLL_SLEEP_STEP_MS;
            if (sleep_ms > POLL_SLEEP_MAX_MS)
                sleep_ms = POLL_SLEEP_MAX_MS;
            continue;
        }
        if (m_last_error == 0)
            m_last_error = WSAENOTCONN;
        return total;
    }
}

// One receive without waiting, past the timeout and the state bits. On a stream, 0 means that the
// peer has ended it, while "nothing yet" is -1 with the error of a call that would block. It does
// not update the sender that last_sender_get returns.
int32_t Socket::receive_ready(void* buffer, int32_t size)
{
    if (!handle_present())
        return -1;
    ssize_t got;
    do {
        got = ::recv(m_handle, buffer, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        error_store_from_errno();
        return -1;
    }
    m_last_error = 0;
    return int32_t(got);
}

// The counterpart of receive_ready, but a full send buffer gives 0 and not -1. The result can be
// less than length, and the caller has to offer the rest again. Errors neither close the socket
// nor clear its send state, unlike in send().
int32_t Socket::send_ready(const void* bytes, int32_t length)
{
    if (!handle_present())
        return -1;
    ssize_t sent;
    do {
        sent = ::send(m_handle, bytes, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        error_store_from_errno();
        return m_last_error == WSAEWOULDBLOCK ? 0 : -1;
    }
    m_last_error = 0;
    return int32_t(sent);
}

int32_t sockets_wait(std::vector<SocketWait>& sockets, int32_t milliseconds)
{
    std::vector<pollfd> entries(sockets.size());
    for (size_t i = 0; i < sockets.size(); ++i) {
        const SocketWait& wait = sockets[i];
        // poll skips an entry with a negative handle, so a null socket keeps its place in the list
        // and the two vectors stay in step by index.
        entries[i].fd = wait.socket ? wait.socket->handle_get() : -1;
        entries[i].events = short((wait.want_read ? POLLIN : 0) | (wait.want_write ? POLLOUT : 0));
    }
    int ready;
    do {
        ready = ::poll(entries.data(), nfds_t(entries.size()), milliseconds < 0 ? 0 : int(milliseconds));
    } while (ready < 0 && errno == EINTR);
    for (size_t i = 0; i < sockets.size(); ++i) {
        // A closed side or an error is news for a reader and a writer alike: their next call tells which.
        const short found = ready > 0 ? entries[i].revents : short(0);
        const bool broken = (found & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        sockets[i].readable = sockets[i].want_read && ((found & POLLIN) || broken);
        sockets[i].writable = sockets[i].want_write && ((found & POLLOUT) || broken);
    }
    // Counts the entries poll reported. One that wanted neither reading nor writing can still be
    // counted for an error, though neither of its flags is set.
    return ready < 0 ? -1 : int32_t(ready);
}

// The result is not needed: receive_into looks at the data and the clock again after each wait, so
// waking early through a signal costs just another pass.
void Socket::wait_readable(uint32_t milliseconds)
{
    // The pause between two polls of the waiting data ends early when data arrives, so a stream
    // receives at the speed of the connection rather than of the poll interval.
    pollfd entry { m_handle, POLLIN, 0 };
    ::poll(&entry, 1, int(milliseconds));
}

// Returns -1 with m_last_error set when the count cannot be had. A 0 does not tell a quiet stream
// from an ended one; connection_closed does that.
int32_t Socket::bytes_available()
{
    if (!(m_options & SOCKET_OPTION_UDP) && !(m_state & SOCKET_STATE_CAN_RECEIVE)) {
        m_last_error = WSAENOTCONN;
        return -1;
    }
    int count = 0;
    if (m_handle < 0 || ::ioctl(m_handle, FIONREAD, &count) != 0) {
        if (m_handle < 0)
            m_last_error = WSAENOTSOCK;
        else
            error_store_from_errno();
        m_state &= ~SOCKET_STATE_CAN_RECEIVE;
        return -1;
    }
    return count;
}

// Looks without consuming anything and leaves m_last_error alone. UDP has no connection to lose,
// so only a missing handle counts as closed there.
bool Socket::connection_closed()
{
    if (m_handle < 0)
        return true;
    if (m_options & SOCKET_OPTION_UDP)
        return false;
    pollfd entry { m_handle, POLLIN, 0 };
    if (::poll(&entry, 1, 0) <= 0 || !(entry.revents & (POLLIN | POLLHUP | POLLERR)))
        return false;
    char byte;
    // Readable can mean data or the end of the stream. Peeking at one byte tells them apart: a
    // byte means open, 0 means the peer has finished.
    ssize_t got = ::recv(m_handle, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got > 0)
        return false;
    if (got == 0)
        return true;
    int error = socket_error_from_errno(errno);
    return error == WSAENETRESET || error == WSAECONNABORTED || error == WSAECONNRESET || error == WSAEINVAL;
}

// A cache of 0 means "not asked yet". The fallback makes the result positive, which the chunk
// loops need in order to advance, and it is cached too, so a failed query is not repeated for the
// same handle.
int32_t Socket::buffer_size_cached(int32_t& cache, int option_id)
{
    if (cache == 0) {
        int value = 0;
        if (!option_get(option_id, value) || value <= 0)
            value = BUFFER_SIZE_FALLBACK;
        cache = value;
    }
    return cache;
}

int32_t Socket::receive_buffer_size_get()
{
    return buffer_size_cached(m_receive_buffer_size, SO_RCVBUF);
}

int32_t Socket::send_buffer_size_get()
{
    return buffer_size_cached(m_send_buffer_size, SO_SNDBUF);
}

bool Socket::send_buffer_size_set(int32_t size)
{
    // The system may grant another size than the one asked for, so the cache is dropped and the
    // next send_buffer_size_get reads the real value.
    m_send_buffer_size = 0;
    return option_set(SO_SNDBUF, size);
}

bool Socket::option_get(int option_id, int& value)
{
    socklen_t length = sizeof value;
    // The handle test runs first and stops the system call when it fails; either half stores its
    // own error.
    return handle_present() && system_result(::getsockopt(m_handle, SOL_SOCKET, option_id, &value, &length));
}

bool Socket::option_set(int option_id, int value)
{
    return handle_present()
        && system_result(::setsockopt(m_handle, SOL_SOCKET, option_id, &value, sizeof value));
}

bool Socket::handle_present()
{
    if (m_handle >= 0)
        return true;
    m_last_error = WSAENOTSOCK;
    return false;
}

// Must wrap the system call directly, since it takes the cause from errno. Success does not clear
// an earlier m_last_error.
bool Socket::system_result(int result)
{
    if (result == 0)
        return true;
    error_store_from_errno();
    return false;
}

// Either pointer may be null. The outputs are cleared first, so a failure leaves an empty address
// and port 0; m_last_error is not touched.
bool Socket::local_address_get(IP_Address* address, int* port)
{
    if (address)
        *address = IP_Address();
    if (port)
        *port = 0;
    sockaddr_in name {};
    socklen_t length = sizeof name;
    if (m_handle < 0 || ::getsockname(m_handle, reinterpret_cast<sockaddr*>(&name), &length) != 0)
        return false;
    IP_Address found;
    int found_port = 0;
    address_read(name, found, found_port);
    if (address)
        *address = found;
    if (port)
        *port = found_port;
    return true;
}

void Socket::last_sender_get(IP_Address& address, int& port) const
{
    address = m_sender_address;
    port = m_sender_port;
}

// Keeps a copy, so the caller's object need not outlive the call and later changes to it have no
// effect here. Null or version 0 removes the proxy.
void Socket::proxy_set(const SOCKS_Proxy* proxy)
{
    if (!proxy || proxy->version == 0) {
        m_proxy.reset();
        return;
    }
    if (!m_proxy)
        m_proxy = std::make_unique<SOCKS_Proxy>();
    *m_proxy = *proxy;
}

String Socket::error_description_get() const
{
    return socket_error_text(m_last_error);
}

// Gives, for example, "code 10054: " followed by the description, or the code alone when there is
// no description.
String Socket::error_text_get() const
{
    String text;
    if (m_last_error != 0)
        text.assign_format("code %d", m_last_error);
    String description = error_description_get();
    if (!description.is_empty()) {
        text.append(String(": "));
        text.append(description);
    }
    return text;
}

bool Socket::read(void* buffer, int32_t n)
{
    if (n == 0)
        return true;
    // A short receive counts as failure, but the bytes that did arrive are already consumed and
    // lie in buffer.
    return receive(buffer, n, RECEIVE_EXACT) == n;
}

bool Socket::write(const void* buffer, int32_t n)
{
    // The length rules of send apply, so an n of 0 fails with WSAEINVAL, whereas read accepts it.
    return send(buffer, n);
}
