// Loopback TCP throughput: 64 MiB in 64 KiB blocks through Socket::send and exact Socket::receive,
// against the same transfer with plain blocking send and recv calls. The Socket should stay within 1.2
// times the plain loop.
#include "framework/net/socket.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Both benchmarks connect a client to a server socket within this process, then move BLOCKS *
// BLOCK = 67,108,864 bytes a round over that one connection. A second thread sends while the main
// thread receives, because a single thread would block once the socket buffers were full. The
// thread's start and join fall inside the timing on both sides, so they weigh equally in the
// comparison.
constexpr int32_t BLOCK = 64 * 1024;
constexpr int32_t BLOCKS = 1024;

IP_Address loopback()
{
    IP_Address address;
    address.bytes_set(127, 0, 0, 1);
    return address;
}

void BM_SocketThroughput(benchmark::State& state)
{
    Socket listener;
    listener.create();
    listener.bind_to(loopback());
    listener.listen();
    int port = 0;
    // No port was given to the bind, so the one the system picked is read back for the client.
    listener.local_address_get(nullptr, &port);
    Socket client;
    client.create();
    client.remote_port = port;
    client.connect_to(loopback());
    Socket server;
    listener.accept(server);
    server.timeout = 10000;
    std::vector<char> out(BLOCK, 'x');
    std::vector<char> in(BLOCK);
    for (auto _ : state) {
        std::thread sender([&] {
            for (int i = 0; i < BLOCKS; ++i)
                client.send(out.data(), BLOCK);
        });
        for (int i = 0; i < BLOCKS; ++i) {
            if (server.receive(in.data(), BLOCK, RECEIVE_EXACT) != BLOCK)
                state.SkipWithError("short receive");
        }
        // Joined before the next round, so two senders never write to the connection at once and
        // the captured buffers outlive the thread.
        sender.join();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(BLOCK) * BLOCKS);
}

void BM_PlainSendRecvThroughput(benchmark::State& state)
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    // getsockname overwrites address, whose port was zero for the bind, with the port the system
    // chose; the connect below uses it.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Accepting after the connect on the same thread works because the kernel completes the
    // handshake for a listening socket by itself.
    int server = ::accept(listener, nullptr, nullptr);
    std::vector<char> out(BLOCK, 'x');
    std::vector<char> in(BLOCK);
    for (auto _ : state) {
        std::thread sender([&] {
            for (int i = 0; i < BLOCKS; ++i) {
                for (int32_t done = 0; done < BLOCK;) {
                    // MSG_NOSIGNAL turns a write to a closed connection into an error return
                    // instead of a SIGPIPE that would end the program.
                    ssize_t sent = ::send(client, out.data() + done, size_t(BLOCK - done), MSG_NOSIGNAL);
                    if (sent <= 0)
                        return;
                    done += int32_t(sent);
                }
            }
        });
        for (int i = 0; i < BLOCKS; ++i) {
            for (int32_t done = 0; done < BLOCK;) {
                // recv may return less than asked: after 40,000 bytes the next call asks for the
                // other 25,536 at offset 40,000. This matches what RECEIVE_EXACT is used for
                // above.
                ssize_t got = ::recv(server, in.data() + done, size_t(BLOCK - done), 0);
                if (got <= 0)
                    break;
                done += int32_t(got);
            }
        }
        sender.join();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(BLOCK) * BLOCKS);
    ::close(server);
    ::close(client);
    ::close(listener);
}

} // namespace

// Real time, because the main thread's CPU time would miss the sending thread and the waits.
BENCHMARK(BM_SocketThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSendRecvThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();
