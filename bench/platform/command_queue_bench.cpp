// The worker command queues: throughput of posting and taking with several posters and one taker that
// blocks whenever the queue is empty (reference: at least 1,000,000 commands per second across the
// threads), and the wake-up latency of a taker blocked on an empty queue (reference: p99 under 1 ms).
#include "bench/bench_smoke.h"
#include "framework/platform/command_queue.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int COMMANDS_PER_POSTER = 100000;

void BM_PostAndTake(benchmark::State& state)
{
    const int posters = int(state.range(0));
    for (auto _ : state) {
        CommandQueue queue;
        const int total = posters * COMMANDS_PER_POSTER;
        std::thread taker([&queue, total] {
            GenericCommand command;
            int taken = 0;
            while (taken < total) {
                if (queue.take(command))
                    ++taken;
                else
                    queue.wait();
            }
        });
        std::vector<std::thread> threads;
        for (int p = 0; p < posters; ++p) {
            threads.emplace_back([&queue, p] {
                for (int i = 0; i < COMMANDS_PER_POSTER; ++i)
                    queue.post_code(p, i);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        taker.join();
    }
    state.SetItemsProcessed(state.iterations() * posters * COMMANDS_PER_POSTER);
}
BENCHMARK(BM_PostAndTake)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// One post to a taker blocked in wait: the time from the post until the taker holds the command.
void BM_WakeUpLatency(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    CommandQueue to_taker;
    CommandQueue back;
    std::vector<double> latencies_us;
    std::atomic<int64_t> posted_at { 0 };
    std::thread taker([&] {
        GenericCommand command;
        for (;;) {
            if (!to_taker.take(command)) {
                to_taker.wait();
                continue;
            }
            const int64_t now = Clock::now().time_since_epoch().count();
            command.value = int32_t((now - posted_at.load()) / 100); // in 0.1 us
            back.post(command);
            if (command.code == 1)
                return;
        }
    });
    GenericCommand reply;
    for (auto _ : state) {
        // Let the taker settle into its wait on the empty queue.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        posted_at = Clock::now().time_since_epoch().count();
        to_taker.post_code(0, 0);
        while (!back.take(reply))
            back.wait();
        latencies_us.push_back(reply.value / 10.0);
    }
    to_taker.post_code(1, 0);
    taker.join();
    std::sort(latencies_us.begin(), latencies_us.end());
    auto at
        = [&](double fraction) { return latencies_us[size_t(fraction * double(latencies_us.size() - 1))]; };
    state.counters["p50_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = latencies_us.back();
}
BENCHMARK(BM_WakeUpLatency)->Iterations(bench_size(2000, 1))->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
