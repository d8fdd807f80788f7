#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The test servers listen at once and serve from a thread of their own, which starts at once or, made with
// ServerStart::Later, at start(). A test that forks a child which does more than exec must fork while it is
// the process's only thread: in the child of a process with more threads any lock another thread held at
// the fork, the allocator's too, stays held for ever.
enum class ServerStart { Now, Later };

// A listener on 127.0.0.1 and a free port, and the thread that hands each connection it accepts to
// `serve` (which closes it) until the server ends. A server declares it last, so that it stops and joins
// its thread before the members `serve` reads are gone.
class LoopbackServing {
public:
    LoopbackServing(std::function<void(int connection)> serve, ServerStart when);
    ~LoopbackServing();
    LoopbackServing(const LoopbackServing&) = delete;
    LoopbackServing& operator=(const LoopbackServing&) = delete;
    void start();
    int port() const { return m_port; }
    bool stopping() const { return m_stop; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const;

private:
    std::function<void(int)> m_serve;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// A scripted HTTP server on 127.0.0.1 and a free port: each accepted connection reads the request head
// (and a Content-Length body), answers with the next scripted response (the last one repeats), closes its
// sending side and keeps reading until the client closes, so that the whole request is recorded and no
// unread byte turns the close into a reset.
class HttpTestServer {
public:
    explicit HttpTestServer(std::vector<std::string> responses, ServerStart when = ServerStart::Now);
    void start() { m_serving.start(); }

    int port() const { return m_serving.port(); }
    std::string url(const std::string& path) const { return m_serving.url(path); }
    // The requests received so far, each as sent.
    std::vector<std::string> requests();
    // Waits until this many connections have been served completely.
    void wait_served(size_t count);

private:
    void serve(int connection);

    std::vector<std::string> m_responses;
    size_t m_served = 0;
    std::mutex m_lock;
    std::vector<std::string> m_requests;
    LoopbackServing m_serving;
};

// A hostile peer on 127.0.0.1: each connection gets the head once its request head arrived, then the
// piece again and again, one every interval_ms (0: as fast as the client takes them), until the client
// closes or the server ends.
class TrickleServer {
public:
    TrickleServer(std::string head, std::string piece, int interval_ms, ServerStart when = ServerStart::Now);
    void start() { m_serving.start(); }
    std::string url(const std::string& path) const { return m_serving.url(path); }

private:
    void serve(int connection);

    std::string m_head;
    std::string m_piece;
    int m_interval_ms = 0;
    LoopbackServing m_serving;
};

// Runs a command line through the shell and gives its output (for openssl in the TLS tests).
std::string shell_output(const std::string& command);
// A folder of the test's own under the temporary folder, removed at the end.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A server process started through the shell for one test (python3 scripts): its first output line that
// holds "port N" gives the port; the destructor ends it.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& command);
    ~ServerProcess();
    int port() const { return m_port; }

private:
    int m_pid = -1;
    int m_port = 0;
    int m_output = -1;
};
