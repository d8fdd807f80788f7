// The remote-control server under a burst of volume changes: 1,000 connections one after another, each
// connect, one "<VOLUME>" frame, and the wait for the server's close. The median and the 99th percentile
// per command are compared with a bare loop of blocking accept, one recv and close on the same port,
// which is as fast as a server of one connection at a time can be (target: within 2 times). A second
// figure is the CPU time an idle server takes over 10 s (target: under 1% of one core).
#include "app/remote/remote_server.h"
#include "bench/bench_smoke.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const int COMMANDS = bench_size(1000, 50);
// The idle server is watched for this long.
const int IDLE_MILLISECONDS = bench_size(10000, 200);

class QuietHost : public RemoteServerHost {
public:
    void event_log(const std::string&) override { }
    void volume_set(int32_t) override { }
    void play_text_ansi(const std::string&) override { }
    void play_text(const std::u16string&) override { }
    void keystrokes_send(const std::string&) override { }
    void unplug() override { }
};

bool loopback_server_start(RemoteServer& server, benchmark::State& state)
{
    RemoteServerSettings settings;
    settings.bind_address.bytes_set(127, 0, 0, 1);
    settings.port = 0;
    if (server.start(settings))
        return true;
    state.SkipWithError("the server did not start");
    return false;
}

// One command: connect, send the frame, wait for the server to close the connection. Microseconds.
double command_time(int port, const std::string& frame)
{
    auto start = std::chrono::steady_clock::now();
    int handle = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons(uint16_t(port));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(handle, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
        ::send(handle, frame.data(), frame.size(), MSG_NOSIGNAL);
        char byte;
        while (::recv(handle, &byte, 1, 0) > 0) { }
    }
    ::close(handle);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void statistics_report(benchmark::State& state, std::vector<double>& times)
{
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["p99_us"] = times[times.size() * 99 / 100];
}

void BM_RemoteServerVolumeCommands(benchmark::State& state)
{
    QuietHost host;
    RemoteServer server(host);
    if (!loopback_server_start(server, state))
        return;
    std::vector<double> times;
    for (auto _ : state) {
        times.clear();
        for (int i = 0; i < COMMANDS; ++i)
            times.push_back(
                command_time(server.port_get(), remote_frame_build(TAG_VOLUME, std::to_string(i))));
        server.queue_clear();
    }
    statistics_report(state, times);
}

void BM_BareAcceptRecvClose(benchmark::State& state)
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local);
    ::listen(listener, 100);
    socklen_t length = sizeof local;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
    const int port = ntohs(local.sin_port);
    std::atomic<bool> stop { false };
    std::thread serving([&] {
        char buffer[4096];
        while (!stop.load()) {
            int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            ::recv(connection, buffer, sizeof buffer, 0);
            ::close(connection);
        }
    });
    std::vector<double> times;
    for (auto _ : state) {
        times.clear();
        for (int i = 0; i < COMMANDS; ++i)
            times.push_back(command_time(port, remote_frame_build(TAG_VOLUME, std::to_string(i))));
    }
    stop.store(true);
    // Shutting the listener down wakes a waiting accept; the loop then sees the stop. (A last connection
    // would wait for ever when the loop saw the stop before accepting it.)
    ::shutdown(listener, SHUT_RDWR);
    serving.join();
    ::close(listener);
    statistics_report(state, times);
}

double process_cpu_seconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_RemoteServerIdleCpu(benchmark::State& state)
{
    QuietHost host;
    RemoteServer server(host);
    if (!loopback_server_start(server, state))
        return;
    double percent = 0;
    for (auto _ : state) {
        const double before = process_cpu_seconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_MILLISECONDS));
        percent = (process_cpu_seconds() - before) / (IDLE_MILLISECONDS / 1000.0) * 100.0;
    }
    state.counters["cpu_percent"] = percent;
}

} // namespace

BENCHMARK(BM_RemoteServerVolumeCommands)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareAcceptRecvClose)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RemoteServerIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
