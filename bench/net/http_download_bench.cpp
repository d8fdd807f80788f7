// A 1 GiB download from a local server: HTTP_Request (body passed to a sink that drops it) against curl
// on the same server and the same response (curl -o /dev/null). The client should stay within 1.2 times
// curl's time. The server is a thread that answers every request with a Content-Length of 1 GiB sent
// from one 1 MiB block.
#include "bench/bench_smoke.h"
#include "framework/net/http_request.h"
#include "tests/net/loopback_socket.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Times the same download twice, once through HTTP_Request in this process and once through a curl
// child process, both from one server thread started on first use. The server takes one connection
// at a time and answers one request on it, so a client has to close its connection before the next
// one is served. BODY sets the announced length, the bytes sent and the count checked afterwards,
// and must stay a whole number of 1 MiB blocks because each send offers a full block.
const int64_t BODY = bench_size(1LL << 30, 4LL << 20);

class BlockServer {
public:
    BlockServer()
    {
        m_listener = loopback_listener(port, 4);
        // Started in the body, not in the initializers: serve() reads m_listener and m_stop, and
        // m_stop is declared after m_thread.
        m_thread = std::thread([this] { serve(); });
    }
    ~BlockServer()
    {
        // The flag is set first so that the thread, once woken by the shutdown, sees it and leaves
        // its loop. The listener is closed only after the join, while no poll or accept can still
        // be using its number.
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    int port = 0;

private:
    void serve()
    {
        std::vector<char> block(1 << 20, 'x');
        while (!m_stop) {
            pollfd entry { m_listener, POLLIN, 0 };
            // The 50 ms limit brings the loop back to the m_stop test even when no client
            // connects.
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            (void)request_head_receive(connection);
            const std::string head
                = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                + std::to_string(BODY) + "\r\n\r\n";
            ::send(connection, head.data(), head.size(), MSG_NOSIGNAL);
            for (int64_t sent = 0; sent < BODY;) {
                const ssize_t n = ::send(connection, block.data(), block.size(), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            ::shutdown(connection, SHUT_WR);
            char buffer[4096];
            // Waits for the client to close its side, since closing with unread input could reset
            // the connection and cost the client the end of the body.
            while (::recv(connection, buffer, sizeof buffer, 0) > 0) { }
            ::close(connection);
        }
    }

    int m_listener = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
};

class DroppingSink final : public HttpBodySink {
public:
    bool write(const void*, int32_t length) override
    {
        total += length;
        return true;
    }
    bool rewind() override
    {
        // A body that is started over counts from zero, so total can still be compared with BODY.
        total = 0;
        return true;
    }
    int64_t total = 0;
};

BlockServer& server()
{
    static BlockServer instance;
    return instance;
}

void BM_HttpRequestDownload1GiB(benchmark::State& state)
{
    const String url = String(("http://127.0.0.1:" + std::to_string(server().port) + "/big").c_str());
    for (auto _ : state) {
        HTTP_Request request;
        DroppingSink sink;
        request.body_sink_set(&sink);
        const int result = request.perform(url, nullptr, 0, String(), nullptr);
        if (result != 200 || sink.total != BODY)
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * BODY);
}
// Real time, because the server's thread does part of the work and the main thread's CPU time
// would leave it out.
BENCHMARK(BM_HttpRequestDownload1GiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench_size(3, 1));

void BM_CurlDownload1GiB(benchmark::State& state)
{
    // The timing also includes starting a shell and curl. curl exits with an error if fewer bytes
    // than the Content-Length arrive, so the status check covers a short body.
    const std::string command
        = "curl -s -o /dev/null http://127.0.0.1:" + std::to_string(server().port) + "/big";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * BODY);
}
BENCHMARK(BM_CurlDownload1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(3, 1));

} // namespace
