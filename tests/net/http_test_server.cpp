/*
 * Runs small HTTP peers on the loopback address, plus the shell commands, folders and child
 * processes that tests need around them. Two servers hand their `serve` to a LoopbackServing,
 * whose thread polls the listener, accepts one connection at a time and finishes it before taking
 * the next. The scripted server shares its recorded requests with the test thread under a lock;
 * the stop flag is what the destructor and the serving thread share.
 */
#include "http_test_server.h"

#include "tests/net/loopback_socket.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE, which
// would end the test process. False may come after a part of the bytes went out.
bool send_all(int connection, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

} // namespace

LoopbackServing::LoopbackServing(std::function<void(int connection)> serve, ServerStart when)
    : m_serve(std::move(serve))
{
    m_listener = loopback_listener(m_port);
    if (when == ServerStart::Now)
        start();
}

void LoopbackServing::start()
{
    // Assigning a new thread over a joinable one would terminate the process, so a second start
    // does nothing.
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this] {
        while (!m_stop) {
            // The 50 ms limit lets an idle thread look at m_stop again without a connection coming
            // in.
            pollfd entry { m_listener, POLLIN, 0 };
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection >= 0)
                m_serve(connection);
        }
    });
}

// The flag is set before the join, and the listener is closed only after it, so the thread never
// polls a descriptor that has been closed. A connection still being served has to end before the
// join returns.
LoopbackServing::~LoopbackServing()
{
    m_stop = true;
    ::shutdown(m_listener, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listener);
}

std::string LoopbackServing::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

HttpTestServer::HttpTestServer(std::vector<std::string> responses, ServerStart when)
    : m_responses(std::move(responses))
    , m_serving([this](int connection) { serve(connection); }, when)
{
}

std::vector<std::string> HttpTestServer::requests()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requests;
}

// Polls every 2 ms and lets go of the lock between looks, so that `serve` can add its request.
// There is no time limit: the call returns only once `count` connections have been served.
void HttpTestServer::wait_served(size_t count)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_requests.size() >= count)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void HttpTestServer::serve(int connection)
{
    std::string request;
    char buffer[65536];
    size_t body_end = std::string::npos;
    while (body_end == std::string::npos || request.size() < body_end) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        request.append(buffer, size_t(got));
        const size_t head_end = request.find("\r\n\r\n");
        // The length is worked out once, when the head is complete. With head_end at 40 and
        // "Content-Length: 5" the request ends at 40 + 4 + 5 = 49; without the field it ends at
        // 44.
        if (head_end != std::string::npos && body_end == std::string::npos) {
            body_end = head_end + 4;
            const size_t length_at = request.find("Content-Length: ");
            if (length_at != std::string::npos && length_at < head_end)
                body_end += size_t(std::atol(request.c_str() + length_at + 16));
        }
    }
    // Two responses answer connections 0, 1, 2 and 3 with entries 0, 1, 1 and 1. The list must
    // hold at least one response.
    const std::string& response
        = m_responses[m_served < m_responses.size() ? m_served : m_responses.size() - 1];
    ++m_served;
    (void)send_all(connection, response);
    ::shutdown(connection, SHUT_WR);
    for (;;) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        request.append(buffer, size_t(got));
    }
    ::close(connection);
    // Recorded only after the close, so the size that wait_served compares counts finished
    // connections.
    std::lock_guard<std::mutex> hold(m_lock);
    m_requests.push_back(request);
}

TrickleServer::TrickleServer(std::string head, std::string piece, int interval_ms, ServerStart when)
    : m_head(std::move(head))
    , m_piece(std::move(piece))
    , m_interval_ms(interval_ms)
    , m_serving([this](int connection) { serve(connection); }, when)
{
}

void TrickleServer::serve(int connection)
{
    (void)request_head_receive(connection);
    char buffer[4096];
    bool open = send_all(connection, m_head);
    while (open && !m_serving.stopping()) {
        // A close by the client shows as readable end of file.
        pollfd peer { connection, POLLIN, 0 };
        // The poll is both the pause between pieces and the watch for a close. A timeout sends the
        // next piece; bytes from the client are read and dropped, and the next piece follows at
        // once.
        if (::poll(&peer, 1, m_interval_ms) > 0
            && ::recv(connection, buffer, sizeof buffer, MSG_DONTWAIT) <= 0)
            break;
        open = send_all(connection, m_piece);
    }
    ::close(connection);
}

// Collects standard output only. The exit status is dropped, and an empty text also stands for a
// pipe that could not be opened.
std::string shell_output(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    ::pclose(pipe);
    return out;
}

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
    char pattern[] = "/tmp/cv_net_test_XXXXXX";
    m_path = ::mkdtemp(pattern);
}

TemporaryFolder::~TemporaryFolder()
{
    shell_output("rm -rf '" + m_path + "'");
}

ServerProcess::ServerProcess(const std::string& command)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return;
    m_pid = ::fork();
    // The `exec` before the command replaces the shell, so m_pid is the server itself and the
    // destructor's SIGTERM reaches it.
    if (m_pid == 0) {
        ::dup2(pipe_ends[1], 1);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        ::setpgid(0, 0);
        ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    m_output = pipe_ends[0];
    std::string line;
    char c;
    // Reads one byte at a time and looks at a line only when its newline has come, so a port
    // number is never taken half read. "port 8123" gives 8123. If the output ends first, m_port
    // stays 0.
    while (::read(m_output, &c, 1) == 1) {
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        const size_t at = line.find("port ");
        if (at != std::string::npos) {
            m_port = std::atoi(line.c_str() + at + 5);
            break;
        }
        line.clear();
    }
}

ServerProcess::~ServerProcess()
{
    // A pid of -1 would make kill signal every process it may reach, hence the test. The wait
    // reaps the child.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status;
        ::waitpid(m_pid, &status, 0);
    }
    if (m_output >= 0)
        ::close(m_output);
}
