/*
 * Builds DNS replies byte by byte and runs a small DNS server on loopback for the tests. One
 * thread polls a UDP socket and, if wanted, a TCP listener on the same port number. It parses each
 * query, logs and counts it, and sends back whatever the test's handler returns. The log is shared
 * with the test thread under a lock, while the handler runs outside that lock on the server's
 * thread. Two helpers at the end point the process-wide DNS settings at such a server and restore
 * the defaults.
 */
#include "dns_test_server.h"

#include "framework/net/dns_cache.h"
#include "framework/net/dns_resolver.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// DNS numbers go high byte first, so 0x1234 is added as 0x12, 0x34.
void put16(Bytes& bytes, uint16_t value)
{
    bytes.push_back(uint8_t(value >> 8));
    bytes.push_back(uint8_t(value));
}

void put32(Bytes& bytes, uint32_t value)
{
    put16(bytes, uint16_t(value >> 16));
    put16(bytes, uint16_t(value));
}

// Reads the id and the first question of a query. On false the caller drops the message: it is
// neither logged nor answered.
bool parse_query(const uint8_t* data, size_t size, DnsQuery& query)
{
    // The smallest query is 12 bytes of header, 1 for an empty name and 4 for type and class.
    if (size < 17)
        return false;
    query.bytes.assign(data, data + size);
    query.id = uint16_t(data[0] << 8 | data[1]);
    size_t p = 12;
    while (p < size && data[p] != 0) {
        size_t label = data[p];
        // The label has to fit before it is copied. Pointers are not followed: a byte of 0xC0
        // counts as a length of 192.
        if (p + 1 + label > size)
            return false;
        if (!query.name.empty())
            query.name += '.';
        query.name.append(reinterpret_cast<const char*>(data + p + 1), label);
        p += 1 + label;
    }
    // Asks for the closing zero, the type and the class. It also catches a name that ran to the
    // end of the data without a zero.
    if (p + 5 > size)
        return false;
    query.type = uint16_t(data[p + 1] << 8 | data[p + 2]);
    return true;
}

// recv may return less than asked for on a stream, so this repeats until the buffer is full. It
// gives false if the peer closes or an error comes first.
bool read_all(int fd, uint8_t* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t got = ::recv(fd, buffer + done, size - done, 0);
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

} // namespace

DnsReplyBuilder::DnsReplyBuilder(uint16_t id, uint16_t flags, const std::string& name_text, uint16_t type)
{
    put16(m_bytes, id);
    put16(m_bytes, flags);
    // One question and no answers, authority or additional records. answer() later updates the
    // answer count in place.
    put16(m_bytes, 1);
    put16(m_bytes, 0);
    put16(m_bytes, 0);
    put16(m_bytes, 0);
    Bytes encoded = name(name_text);
    m_bytes.insert(m_bytes.end(), encoded.begin(), encoded.end());
    put16(m_bytes, type);
    put16(m_bytes, 1);
}

// Writes counts that need not match the body, for replies that lie about their content. From then
// on answer() leaves the header alone, so this may be called before records are added.
DnsReplyBuilder& DnsReplyBuilder::counts(uint16_t questions, uint16_t answers)
{
    m_bytes[4] = uint8_t(questions >> 8);
    m_bytes[5] = uint8_t(questions);
    m_bytes[6] = uint8_t(answers >> 8);
    m_bytes[7] = uint8_t(answers);
    m_counts_fixed = true;
    return *this;
}

DnsReplyBuilder& DnsReplyBuilder::answer(uint16_t type, uint32_t ttl, const Bytes& rdata)
{
    m_bytes.push_back(0xC0); // the owner name points at the question
    // Offset 12 is right behind the header, where the constructor put the question's name.
    m_bytes.push_back(12);
    put16(m_bytes, type);
    put16(m_bytes, 1);
    put32(m_bytes, ttl);
    put16(m_bytes, uint16_t(rdata.size()));
    m_bytes.insert(m_bytes.end(), rdata.begin(), rdata.end());
    ++m_answers;
    if (!m_counts_fixed) {
        // After 201 answers, for example, these two bytes are 0x00 and 0xC9.
        m_bytes[6] = uint8_t(m_answers >> 8);
        m_bytes[7] = uint8_t(m_answers);
    }
    return *this;
}

// The name is ignored, because answer() writes a pointer to the question as the owner.
DnsReplyBuilder& DnsReplyBuilder::answer_a(const std::string&, uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return answer(1, 300, Bytes { a, b, c, d });
}

DnsReplyBuilder& DnsReplyBuilder::answer_mx(uint16_t preference, const std::string& host)
{
    Bytes rdata;
    put16(rdata, preference);
    Bytes encoded = name(host);
    rdata.insert(rdata.end(), encoded.begin(), encoded.end());
    return answer(15, 300, rdata);
}

Bytes DnsReplyBuilder::bytes() const
{
    return m_bytes;
}

// Turns "a.bc" into 1 'a' 2 'b' 'c' 0. An empty text gives the single zero of the root, and a dot
// at the end adds nothing. Label lengths are not checked.
Bytes DnsReplyBuilder::name(const std::string& dotted)
{
    Bytes out;
    size_t start = 0;
    while (start < dotted.size()) {
        size_t dot = dotted.find('.', start);
        if (dot == std::string::npos)
            dot = dotted.size();
        out.push_back(uint8_t(dot - start));
        out.insert(out.end(), dotted.begin() + long(start), dotted.begin() + long(dot));
        start = dot + 1;
    }
    out.push_back(0);
    return out;
}

// Repeats the query's id, name and type, which a resolver compares with its own. To get a
// mismatching reply, a test changes a copy of the query and passes that.
DnsReplyBuilder reply_to(const DnsQuery& query, uint16_t flags)
{
    return DnsReplyBuilder(query.id, flags, query.name, query.type);
}

DnsTestServer::DnsTestServer(Handler handler, bool accept_tcp)
    : m_handler(std::move(handler))
{
    // The UDP port is taken first; the TCP listener takes the same number (retried on a clash).
    for (int attempt = 0; attempt < 20; ++attempt) {
        m_udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_udp, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_udp, reinterpret_cast<sockaddr*>(&address), &length);
        // The socket was bound to port 0, so the system chose the number. getsockname wrote it
        // into the address, which the TCP socket then uses as well.
        m_port = ntohs(address.sin_port);
        if (!accept_tcp)
            break;
        m_tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        ::setsockopt(m_tcp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(m_tcp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_tcp, 8) == 0)
            break;
        ::close(m_tcp);
        ::close(m_udp);
        // Both descriptors are closed, and -1 keeps run() and the destructor from using them
        // again.
        m_tcp = m_udp = -1;
    }
    // Started last, because run() reads both sockets without a lock.
    m_thread = std::thread([this] { run(); });
}

DnsTestServer::~DnsTestServer()
{
    // The order matters: the thread sees the flag after at most one poll of 20 ms when idle, and
    // the sockets are closed only once it has ended.
    m_stop = true;
    m_thread.join();
    if (m_udp >= 0)
        ::close(m_udp);
    if (m_tcp >= 0)
        ::close(m_tcp);
}

std::vector<DnsQuery> DnsTestServer::queries()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_log;
}

void DnsTestServer::send_from_other_port(uint16_t client_port, const Bytes& bytes)
{
    // A new socket gets its own source port when it sends, so the datagram does not come from the
    // server's port.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(client_port);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

void DnsTestServer::run()
{
    while (!m_stop) {
        pollfd entries[2] = { { m_udp, POLLIN, 0 }, { m_tcp, POLLIN, 0 } };
        // Without a listener the second entry is not passed to poll.
        int count = m_tcp >= 0 ? 2 : 1;
        if (::poll(entries, nfds_t(count), 20) <= 0)
            continue;
        if (entries[0].revents & POLLIN) {
            uint8_t buffer[4096];
            sockaddr_in from {};
            socklen_t length = sizeof from;
            ssize_t got
                = ::recvfrom(m_udp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            DnsQuery query;
            if (got > 0 && parse_query(buffer, size_t(got), query)) {
                query.client_port = ntohs(from.sin_port);
                {
                    // The lock is held for the log entry alone, so a handler may call queries()
                    // itself. Logging before the reply is sent means that a test which has its
                    // answer also finds the query in the log.
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_log.push_back(query);
                }
                ++m_queries;
                // Each element goes out as its own datagram, in order. An empty vector plays a
                // silent server.
                for (const Bytes& reply : m_handler(query))
                    ::sendto(
                        m_udp, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
            }
        }
        if (count == 2 && (entries[1].revents & POLLIN)) {
            int client = ::accept(m_tcp, nullptr, nullptr);
            if (client < 0)
                continue;
            uint8_t size_bytes[2];
            uint8_t buffer[4096];
            DnsQuery query;
            if (read_all(client, size_bytes, 2)) {
                size_t size = size_t(size_bytes[0] << 8 | size_bytes[1]);
                // A message that would not fit the buffer is not read, and the connection is
                // closed without a reply.
                if (size <= sizeof buffer && read_all(client, buffer, size)
                    && parse_query(buffer, size, query)) {
                    query.over_tcp = true;
                    {
                        std::lock_guard<std::mutex> guard(m_lock);
                        m_log.push_back(query);
                    }
                    ++m_queries;
                    for (const Bytes& reply : m_handler(query)) {
                        Bytes framed;
                        // Normally the two length bytes come first. In unframed mode the handler's
                        // bytes are sent as they are, so a test can cut a frame anywhere.
                        if (!m_tcp_unframed)
                            framed = { uint8_t(reply.size() >> 8), uint8_t(reply.size()) };
                        framed.insert(framed.end(), reply.begin(), reply.end());
                        ::send(client, framed.data(), framed.size(), MSG_NOSIGNAL);
                    }
                }
            }
            ::close(client);
        }
    }
}

void dns_settings_use_test_server(int port)
{
    dns_caches_release();
    DNS_Settings settings;
    // With both kinds of system lookup off, the loopback address below is the one to be used.
    settings.auto_detect = false;
    settings.use_os_dns = false;
    settings.address = "127.0.0.1";
    settings.port = port;
    settings.timeout_ms = 3000;
    dns_settings_set(settings);
}

void dns_settings_reset()
{
    dns_settings_set(DNS_Settings());
    // Released after the settings are back, so that nothing learned from the test server is
    // carried into the next test.
    dns_caches_release();
}
