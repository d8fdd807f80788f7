// The DNS client's query exchange. A query is sent at start, start + 1 s, + 3 s, + 6 s, ... each time to
// the next server, until a reply is taken or the time-out passes; a truncated reply is asked again over
// TCP of the next server. Replies are taken only when they come from a server this query was sent to,
// from the DNS port, with the query's random id and its question.
#include "framework/net/dns_resolver.h"

#include "framework/core/text_search.h"
#include "framework/net/net_clock.h"
#include "framework/net/socket_error.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_result.h"

#include <atomic>
#include <mutex>
#include <sys/random.h>

namespace {

constexpr int DNS_PORT = 53;
// One wait for a datagram. It is short so that the loop in query_send gets back to its resend,
// time-out and progress checks about three times a second.
constexpr int UDP_WAIT_MS = 333;
constexpr int32_t UDP_REPLY_MAX = 16384;
// One hour.
constexpr uint32_t DETECTION_MEMORY_MS = 3600000;
constexpr uint32_t RETRY_PAUSE_MS = 200;
// Counts the first attempt too: the third server failure is handed to the caller.
constexpr int SERVER_FAILURE_ATTEMPTS = 3;

std::mutex g_settings_lock;
DNS_Settings g_settings;

// The remembered outcome of the last read of the resolver configuration, shared by the whole
// process. The lock guards the other fields, and ran tells whether tick and result mean anything
// yet.
struct Detection {
    std::mutex lock;
    FlatVector<IP_Address> servers;
    bool result = false;
    uint32_t tick = 0;
    bool ran = false;
    String path = "/etc/resolv.conf";
};

Detection& detection()
{
    // A function-local static is built on first use, and the language makes that safe between
    // threads.
    static Detection state;
    return state;
}

uint16_t dns_resolver_read_u16(const String& bytes, int32_t position)
{
    return uint16_t(bytes.byte_at(position) << 8 | bytes.byte_at(position + 1));
}

// The name as the question carries it: without a single trailing dot, case ignored on comparison.
bool question_matches(const String& reply, const String& name, int type)
{
    // Reads bytes 4 and 5 unchecked, so callers must have established that the reply holds a full
    // header. A reply with no question or with several is not accepted.
    if (dns_resolver_read_u16(reply, 4) != 1)
        return false;
    String asked;
    int asked_type = 0;
    int asked_class = 0;
    if (!dns_question_read(reply, asked, asked_type, asked_class))
        return false;
    // dns_name_read yields no trailing dot, so a query for "example.com." has to be compared as
    // "example.com".
    String expected = name;
    if (expected.length() > 0 && expected.data()[expected.length() - 1] == '.')
        expected.set_length(expected.length() - 1);
    // Class 1 is IN, the class that dns_query_build writes. Case is ignored because DNS names are
    // case-insensitive.
    return asked_type == type && asked_class == 1 && asked.compare_nocase(expected) == 0;
}

bool servers_contain(const FlatVector<IP_Address>& list, const IP_Address& address)
{
    for (int32_t i = 0; i < list.count(); ++i) {
        if (*const_cast<FlatVector<IP_Address>&>(list).at(i) == address)
            return true;
    }
    return false;
}

void server_add_unique(FlatVector<IP_Address>& list, const IP_Address& address)
{
    if (!servers_contain(list, address))
        list.add(address);
}

} // namespace

DNS_Settings dns_settings_get()
{
    // Settings are copied in and out under the lock, so no caller holds a reference while another
    // thread replaces them.
    std::lock_guard<std::mutex> guard(g_settings_lock);
    return g_settings;
}

void dns_settings_set(const DNS_Settings& settings)
{
    std::lock_guard<std::mutex> guard(g_settings_lock);
    g_settings = settings;
}

uint16_t dns_query_id_next()
{
    uint16_t id = 0;
    // getrandom can fail when a signal interrupts it, so the call is repeated until both bytes are
    // filled.
    while (getrandom(&id, sizeof id, 0) != ssize_t(sizeof id)) { }
    return id;
}

// Each line that does not start with ';' is split at commas, and the parts that parse as addresses
// are appended. The list is neither cleared nor checked for duplicates, unlike in
// dns_servers_from_system, which replaces it.
bool dns_servers_from_text(const String& text, FlatVector<IP_Address>& list)
{
    bool added = false;
    const char* p = text.data();
    const char* end = p + text.length();
    while (p < end) {
        const char* line_end = p;
        while (line_end < end && *line_end != '\r' && *line_end != '\n')
            ++line_end;
        const char* q = p;
        while (q < line_end && (*q == ' ' || *q == '\t'))
            ++q;
        if (q < line_end && *q != ';') {
            String line;
            line.assign_bytes(q, int32_t(line_end - q));
            Deque<String> parts;
            line.split(parts, ",");
            for (int32_t i = 0; i < parts.count(); ++i) {
                String part = *parts.at(i);
                part.trim_start();
                part.trim_end();
                IP_Address address;
                if (!part.is_empty() && address.parse(part.data(), false)) {
                    list.add(address);
                    added = true;
                }
            }
        }
        p = line_end;
        // Skips a whole run of line ends, so CR LF and empty lines act as one break.
        while (p < end && (*p == '\r' || *p == '\n'))
            ++p;
    }
    return added;
}

bool dns_servers_from_system(FlatVector<IP_Address>& list)
{
    Detection& state = detection();
    std::lock_guard<std::mutex> guard(state.lock);
    uint32_t now = net_tick_count();
    // ran is needed because a tick of 0 is also a valid time. The lock is held through the read
    // below, so threads arriving together cause one read and share its result.
    if (state.ran && net_ticks_between(state.tick, now) < DETECTION_MEMORY_MS) {
        list = state.servers;
        return state.result;
    }
    // Set before the file is opened, so a missing file or one without servers is remembered for
    // the hour as well.
    state.ran = true;
    state.tick = now;
    state.servers.clear();
    String content;
    FileObject file;
    if (file.open(state.path, FILE_OPEN_EXISTING | FILE_NO_WRITE | FILE_SHARE_READ | FILE_SHARE_WRITE)
        == FILE_OK)
        file.read_rest(content);
    Deque<String> lines;
    content.split(lines, "\r\n");
    for (int32_t i = 0; i < lines.count(); ++i) {
        String line = *lines.at(i);
        line.trim_start();
        if (line.compare_cstr("nameserver", true, 10) != 0)
            continue;
        String value = line.mid(10, 0x7fffffff);
        // Requires a blank after the 10-letter keyword, so that a longer word starting with
        // "nameserver" is not taken.
        if (value.is_empty() || (value.data()[0] != ' ' && value.data()[0] != '\t'))
            continue;
        value.trim_start();
        value.trim_end();
        IP_Address address;
        // Only IPv4 servers: "nameserver ::1" and scoped addresses do not parse as a whole.
        if (address.parse(value.data(), true) && !address.is_zero())
            server_add_unique(state.servers, address);
    }
    state.result = state.servers.count() > 0;
    list = state.servers;
    return state.result;
}

void dns_resolv_conf_path_set(const char* path)
{
    Detection& state = detection();
    std::lock_guard<std::mutex> guard(state.lock);
    state.path = path ? path : "/etc/resolv.conf";
    // Makes the next detection read the new path even when the hour has not passed.
    state.ran = false;
}

bool dns_servers_load(FlatVector<IP_Address>& list)
{
    DNS_Settings settings = dns_settings_get();
    if (settings.auto_detect)
        return dns_servers_from_system(list);
    return dns_servers_from_text(settings.address, list);
}

DNS_Resolver::DNS_Resolver()
{
    DNS_Settings settings = dns_settings_get();
    timeout = settings.timeout_ms;
    int port = DNS_PORT;
    // The configured port goes only with configured servers; detected servers, or a port outside 1
    // to 65535, get port 53.
    if (!settings.auto_detect && settings.port >= 1 && settings.port <= 65535)
        port = settings.port;
    port_set(port);
    // This may find nothing. The resolver then has an empty list, uses_system_resolver answers
    // true and query_send returns DNS_ERROR_NO_SERVER.
    dns_servers_load(servers);
    (void)socket.create();
}

DNS_Resolver::~DNS_Resolver()
{
    socket.close();
}

void DNS_Resolver::port_set(int port)
{
    // This port does three jobs: UDP queries go to it, replies must come from it, and tcp_exchange
    // connects to it.
    socket.remote_port = port;
}

void DNS_Resolver::servers_assign(const FlatVector<IP_Address>& list)
{
    servers = list;
}

bool DNS_Resolver::uses_system_resolver() const
{
    return servers.count() == 0 || dns_settings_get().use_os_dns;
}

bool DNS_Resolver::progress_check(uint32_t elapsed_ms)
{
    if (!progress_callback)
        return false;
    return progress_callback(int64_t(elapsed_ms), int64_t(timeout), nullptr, progress_data);
}

void DNS_Resolver::socket_close()
{
    socket.close();
}

// Needs a non-empty list, which query_send checks. The index survives between queries, so the next
// query goes on with the following server, and the range test wraps it also after a shorter list
// was assigned: two servers give 0, 1, 0.
const IP_Address& DNS_Resolver::server_next()
{
    if (server_rotation < 0 || server_rotation >= servers.count())
        server_rotation = 0;
    return *servers.at(server_rotation++);
}

int DNS_Resolver::query_send(int type, const String& name, DNS_ResponseList& list, uint32_t start)
{
    if (name.length() < DNS_NAME_LENGTH_MIN || name.length() > DNS_NAME_LENGTH_MAX)
        return DNS_ERROR_INVALID_DOMAIN;
    if (servers.count() == 0)
        return DNS_ERROR_NO_SERVER;
    // Each call draws a new id, so a late reply to an earlier attempt does not match this one.
    uint16_t id = dns_query_id_next();
    String query;
    if (dns_query_build(id, type, name, query) != DNS_OK)
        return DNS_ERROR_INVALID_DOMAIN;
    // A fresh socket for every query: the system gives it a new random source port, so a forged reply
    // must guess the port as well as the id.
    if (!socket.create())
        return DNS_ERROR_SOCKET;
    socket.local_port = 0;
    if (!local_address.is_zero())
        (void)socket.bind_to(local_address); // a failed bind shows as a failed send

    // Remembers each server asked so far, so a slow reply from the first one still counts after
    // the query has gone on to the second.
    FlatVector<IP_Address> asked;
    uint32_t next_send = start;
    uint32_t gap = 1000;
    socket.timeout = UDP_WAIT_MS;
    String reply;
    for (;;) {
        uint32_t now = net_tick_count();
        // The signed difference stays right when the tick counter wraps: next_send 0xFFFFFFF0 and
        // now 0x10 give 32, which is due. On a retry start lies in the past, so overdue sends go
        // out on successive passes.
        if (int32_t(now - next_send) >= 0) {
            socket.remote_address = server_next();
            server_add_unique(asked, socket.remote_address);
            if (!socket.send(query.data(), query.length()))
                return DNS_ERROR_SEND;
            next_send += gap;
            gap += 1000;
            net_sleep_ms(10);
        }
        socket.receive_string(reply, UDP_REPLY_MAX, 0);
        IP_Address sender;
        int sender_port = 0;
        socket.last_sender_get(sender, sender_port);
        // The length test comes first because the others read the header. 0x8000 marks a response.
        // A datagram that fails any test is ignored and the wait goes on, so a stray packet cannot
        // end the query.
        bool taken = reply.length() >= DNS_HEADER_SIZE && (dns_resolver_read_u16(reply, 2) & 0x8000)
            && dns_resolver_read_u16(reply, 0) == id && sender_port == socket.remote_port
            && servers_contain(asked, sender) && question_matches(reply, name, type);
        if (taken) {
            // 0x0200 is the truncation flag: the answers did not fit in the datagram.
            if (!(dns_resolver_read_u16(reply, 2) & 0x0200))
                return dns_response_parse(reply, list);
            return tcp_exchange(query, name, type, list, start);
        }
        // Measured from the caller's start, so the attempts made by query_run share one time-out.
        uint32_t elapsed = net_ticks_between(start, net_tick_count());
        if (elapsed >= uint32_t(timeout))
            return DNS_ERROR_TIMEOUT;
        if (progress_check(elapsed))
            return DNS_ERROR_ABORTED;
        net_sleep_ms(10);
    }
}

int DNS_Resolver::tcp_exchange(
    const String& query, const String& name, int type, DNS_ResponseList& list, uint32_t start)
{
    Socket tcp;
    tcp.remote_address = server_next();
    tcp.remote_port = socket.remote_port;
    if (!tcp.create())
        return DNS_ERROR_SOCKET;
    if (!local_address.is_zero())
        (void)tcp.bind_to(local_address);
    if (!tcp.connect())
        return tcp.last_error_get() == WSAECONNREFUSED ? DNS_ERROR_TCP_REFUSED : DNS_ERROR_CONNECT;
    if (progress_check(net_ticks_between(start, net_tick_count())))
        return DNS_ERROR_ABORTED;
    String framed;
    // DNS over TCP puts a two-byte length before each message: a 29-byte query is sent behind 00
    // 1D.
    uint8_t length[2] = { uint8_t(query.length() >> 8), uint8_t(query.length()) };
    framed.append_bytes(length, 2);
    framed.append(query);
    if (!tcp.send(framed.data(), framed.length()))
        return DNS_ERROR_SEND;
    tcp.timeout = timeout;
    uint8_t size_bytes[2];
    if (tcp.receive(size_bytes, 2, RECEIVE_EXACT) != 2)
        return DNS_ERROR_FETCH_LENGTH;
    int32_t size = int32_t(size_bytes[0]) << 8 | size_bytes[1];
    // The header checks further down read the first four bytes, and the parser needs all 12.
    if (size < DNS_HEADER_SIZE)
        return DNS_ERROR_SHORT_REPLY;
    String reply;
    if (tcp.receive_string(reply, size, RECEIVE_EXACT) != size)
        return DNS_ERROR_FETCH;
    tcp.close();
    // The stream is the server's own, but the answer must still be to this query.
    uint16_t id = dns_resolver_read_u16(query, 0);
    if (dns_resolver_read_u16(reply, 0) != id || !(dns_resolver_read_u16(reply, 2) & 0x8000)
        || !question_matches(reply, name, type))
        return DNS_ERROR_INVALID_RESPONSE;
    return dns_response_parse(reply, list);
}

// Two results are tried again: a server failure, up to the attempt limit, and a refused TCP
// connection, until time runs out. Both arise before any answer is parsed, so a retry adds nothing
// twice to the list.
int DNS_Resolver::query_run(int type, const String& name, DNS_ResponseList& list)
{
    uint32_t start = net_tick_count();
    int failures = 0;
    for (;;) {
        int result = query_send(type, name, list, start);
        if (result == DNS_ERROR_SERVER_FAILURE) {
            if (++failures >= SERVER_FAILURE_ATTEMPTS)
                return result;
        } else if (result != DNS_ERROR_TCP_REFUSED) {
            return result;
        }
        socket_close();
        uint32_t elapsed = net_ticks_between(start, net_tick_count());
        // Gives up when the pause would end past the time-out: with 30000 ms, 29800 elapsed still
        // allows a retry and 29801 does not.
        if (elapsed + RETRY_PAUSE_MS > uint32_t(timeout))
            return result;
        net_sleep_ms(RETRY_PAUSE_MS);
    }
}
