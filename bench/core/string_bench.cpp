// Growing a String one byte at a time against std::string: both must grow geometrically, so ten million
// one-byte appends cost linear time; the String should stay within 1.5 times std::string.

#include "framework/core/string.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr int APPENDS = 10'000'000;

void BM_StringAppendOneByte(benchmark::State& state)
{
    for (auto _ : state) {
        String text;
        for (int i = 0; i < APPENDS; ++i) {
            char byte = static_cast<char>('a' + (i & 15));
            text.append_bytes(&byte, 1);
        }
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * APPENDS);
}

void BM_StdStringAppendOneByte(benchmark::State& state)
{
    for (auto _ : state) {
        std::string text;
        for (int i = 0; i < APPENDS; ++i) {
            char byte = static_cast<char>('a' + (i & 15));
            text.append(&byte, 1);
        }
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * APPENDS);
}

// The amortised cost per append stays flat as the count grows tenfold.
void BM_StringAppendScaling(benchmark::State& state)
{
    const int64_t count = state.range(0);
    for (auto _ : state) {
        String text;
        for (int64_t i = 0; i < count; ++i) {
            char byte = 'x';
            text.append_bytes(&byte, 1);
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(BM_StringAppendOneByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdStringAppendOneByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringAppendScaling)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
