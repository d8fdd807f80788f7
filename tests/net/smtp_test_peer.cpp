/*
 * Runs a scripted SMTP server on a loopback port for the mail tests. The constructor binds the
 * listener, so the port is known before start() launches the thread, which then accepts one
 * connection at a time and answers its lines from the rule table. Test and thread share the
 * transcript and the message text under m_lock; the greeting and the rules are read without it, so
 * set them before start(). Stopping raises a flag that the polling loops notice, then joins the
 * thread and closes the listener. The code also registers a test environment that switches off the
 * external address lookup.
 */
#include "tests/net/smtp_test_peer.h"

#include "framework/net/external_ip.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Binding to port 0 lets the system pick a free port, which getsockname() then reads back. On
// failure the result is -1 and port keeps the caller's value.
int loopback_listener(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(fd, 8) != 0)
        return -1;
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// One send() may take only part of the text, so the loop goes on from done. MSG_NOSIGNAL turns a
// write to a closed connection into an error return; a SIGPIPE would end the whole test process.
void send_all(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

} // namespace

SmtpTestPeer::SmtpTestPeer()
{
    m_listener = loopback_listener(m_port);
}

SmtpTestPeer::~SmtpTestPeer()
{
    stop();
}

void SmtpTestPeer::rule_add(const std::string& prefix, const std::string& reply, bool once)
{
    m_rules.push_back({ prefix, reply, once });
    // Runs parallel to m_rules: serve_connection() indexes both with the same i, so they have to
    // grow together.
    m_used.push_back(false);
}

void SmtpTestPeer::start()
{
    m_thread = std::thread([this] { serve(); });
}

void SmtpTestPeer::stop()
{
    // The flag comes before the join, or serve() would keep polling and the join would never
    // return. The listener is closed after the join because the thread still polls it. Both checks
    // let the destructor call this again after an explicit stop().
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

std::string SmtpTestPeer::transcript()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_transcript;
}

std::string SmtpTestPeer::message_data()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_data;
}

void SmtpTestPeer::serve()
{
    while (!m_stop) {
        pollfd entry { m_listener, POLLIN, 0 };
        // The 20 ms limit brings the loop back to m_stop; a blocking accept would hold up stop()
        // until another client came.
        if (::poll(&entry, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_connections;
        serve_connection(fd);
        ::close(fd);
    }
}

void SmtpTestPeer::serve_connection(int fd)
{
    send_all(fd, m_greeting);
    std::string pending;
    bool in_data = false;
    char buffer[4096];
    // After a stop the peer still reads what the client sent before it (its QUIT and its close).
    for (;;) {
        pollfd entry { fd, POLLIN, 0 };
        if (::poll(&entry, 1, 20) <= 0) {
            if (m_stop)
                return;
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        pending.append(buffer, size_t(n));
        // One recv() may bring several lines or only part of one, so this takes complete units off
        // pending and leaves the tail for the next recv().
        for (;;) {
            if (in_data) {
                const size_t end = pending.find("\r\n.\r\n");
                // An empty message has its lone dot at the very start, with no CR LF before it, so
                // the search above cannot find it.
                const size_t start_end = pending.compare(0, 3, ".\r\n") == 0 ? 0 : std::string::npos;
                if (end == std::string::npos && start_end == std::string::npos)
                    break;
                // Keeps the CR LF of the last text line but not the dot. For "Hi\r\n.\r\n" end is
                // 2 and cut is 4: m_data gets the first 4 bytes, the transcript all 7. For an
                // empty message cut is 0 and the transcript gets 3.
                const size_t cut = start_end == 0 ? 0 : end + 2;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_data += pending.substr(0, cut);
                    m_transcript += pending.substr(0, cut + 3);
                }
                pending.erase(0, cut + 3);
                in_data = false;
                const std::string reply = "250 2.0.0 queued\r\n";
                send_all(fd, reply);
                continue;
            }
            const size_t end = pending.find("\r\n");
            if (end == std::string::npos)
                break;
            const std::string line = pending.substr(0, end + 2);
            pending.erase(0, end + 2);
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_transcript += line;
            }
            // QUIT is recorded but gets no reply, and the rules are not consulted for it.
            if (line.compare(0, 4, "QUIT") == 0)
                return;
            std::string reply = "500 unknown command\r\n";
            // A spent once-rule is skipped, so a later rule with the same prefix answers the
            // repeat: a once-rule "MAIL" with 451 followed by a plain one with 250 gives 451, then
            // 250. m_used belongs to the peer, so a rule spent on one connection stays spent on
            // the next.
            for (size_t i = 0; i < m_rules.size(); ++i) {
                if ((m_rules[i].once && m_used[i])
                    || line.compare(0, m_rules[i].prefix.size(), m_rules[i].prefix) != 0)
                    continue;
                m_used[i] = true;
                reply = m_rules[i].reply;
                break;
            }
            if (reply.empty())
                return;
            send_all(fd, reply);
            // After any other reply, such as a 554, the client's next lines are still read as
            // commands.
            if (line.compare(0, 4, "DATA") == 0
                && (reply.compare(0, 3, "354") == 0 || reply.compare(0, 3, "250") == 0))
                in_data = true;
        }
    }
}

int closed_loopback_port()
{
    int port = 0;
    const int fd = loopback_listener(port);
    ::close(fd);
    return port;
}

namespace {

// The mail tests never ask the external-address echo page (it lies on the Internet): the cache acts as
// if its one fetch of the run had failed, so the HELO name comes from the fallbacks.
class NoExternalLookups : public ::testing::Environment {
public:
    void SetUp() override { external_ip_cache().fetch_failed = true; }
};
// The initializer registers the environment before the tests run. GoogleTest takes ownership of
// the object, so it must come from new and is not deleted here.
[[maybe_unused]] ::testing::Environment* const g_no_external_lookups
    = ::testing::AddGlobalTestEnvironment(new NoExternalLookups);

} // namespace
