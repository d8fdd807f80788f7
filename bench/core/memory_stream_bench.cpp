// One million small writes to a MemoryStream, against appending the same bytes to a std::string.
#include "bench/bench_smoke.h"
#include "framework/core/memory_stream.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// Times many small appends to a MemoryStream, raw and as strings with a given length, and the raw
// pattern again on a std::string as the yardstick. Each round starts with an empty container, so
// growing it is part of the time.
const int WRITES = bench_size(1000000, 10000);

void BM_MemoryStreamSmallWrites(benchmark::State& state)
{
    const char piece[8] = { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h' };
    for (auto _ : state) {
        MemoryStream stream;
        // The lengths run 1 to 8 and start over, never past the end of piece. Eight writes make 36
        // bytes, so a million come to 4,500,000.
        for (int i = 0; i < WRITES; ++i)
            stream.write(piece, 1 + (i & 7));
        benchmark::DoNotOptimize(stream.size());
    }
    state.SetItemsProcessed(state.iterations() * WRITES);
}

void BM_MemoryStreamPrefixedStrings(benchmark::State& state)
{
    for (auto _ : state) {
        MemoryStream stream;
        for (int i = 0; i < WRITES; ++i)
            (void)stream.write_string8("field", 5);
        benchmark::DoNotOptimize(stream.size());
    }
    state.SetItemsProcessed(state.iterations() * WRITES);
}

void BM_StdStringSmallAppends(benchmark::State& state)
{
    const char piece[8] = { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h' };
    for (auto _ : state) {
        std::string text;
        // The same lengths in the same order as in the stream benchmark; both must change together
        // to stay comparable.
        for (int i = 0; i < WRITES; ++i)
            text.append(piece, static_cast<size_t>(1 + (i & 7)));
        benchmark::DoNotOptimize(text.size());
    }
    state.SetItemsProcessed(state.iterations() * WRITES);
}

BENCHMARK(BM_MemoryStreamSmallWrites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryStreamPrefixedStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdStringSmallAppends)->Unit(benchmark::kMillisecond);

} // namespace
