// Sorting 1,000,000 elements through the containers' sort against std::sort on the same data.
#include "bench/bench_smoke.h"
#include "framework/containers/deque.h"
#include "framework/containers/flat_vector.h"
#include "framework/core/string.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Sorts the same random numbers, as ints or as their decimal texts. The sorts work in place, so
// each iteration first makes a fresh unsorted copy while the timer is paused. For ints, the
// container's sort stands against std::sort with the built-in less-than and against std::sort
// calling through a function pointer. For texts, both sides order Strings by strcmp, std::sort
// moving pointers to them.
const int N = bench_size(1000000, 10000);

const std::vector<int>& values()
{
    static const std::vector<int> made = [] {
        // The fixed seed gives the same sequence on each run, so figures from different runs can
        // be compared. The cast turns the upper half of the 32-bit range negative: 4294967295
        // becomes -1.
        std::mt19937 random(42);
        std::vector<int> out(size_t(N), 0);
        for (int& v : out)
            v = int(random());
        return out;
    }();
    return made;
}

int compare_ints(const void* a, const void* b)
{
    int x = *static_cast<const int*>(a);
    int y = *static_cast<const int*>(b);
    // Compares rather than subtracts, as x - y can overflow: 2000000000 - (-2000000000) does not
    // fit a 32-bit int.
    return x < y ? -1 : x > y ? 1 : 0;
}

void flat_vector_sort(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        FlatVector<int> vector;
        vector.clear_and_resize(N);
        std::memcpy(vector.data(), values().data(), sizeof(int) * size_t(N));
        state.ResumeTiming();
        vector.sort(compare_ints);
        benchmark::DoNotOptimize(vector.data());
    }
}

void std_sort_inline(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int> vector = values();
        state.ResumeTiming();
        std::sort(vector.begin(), vector.end());
        benchmark::DoNotOptimize(vector.data());
    }
}

void std_sort_same_comparison(benchmark::State& state)
{
    CompareFunction compare = compare_ints;
    // Hides the pointer's value from the optimiser, which could otherwise see compare_ints behind
    // it and inline the call, leaving little difference from std_sort_inline.
    benchmark::DoNotOptimize(compare);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int> vector = values();
        state.ResumeTiming();
        std::sort(vector.begin(), vector.end(),
            [compare](const int& a, const int& b) { return compare(&a, &b) < 0; });
        benchmark::DoNotOptimize(vector.data());
    }
}

// The arguments point at slots that hold String pointers, hence the two dereferences. The order is
// that of the text, not of the numbers: "-5", then "10", then "9".
int compare_text_pointers(const void* a, const void* b)
{
    const String* x = *static_cast<String* const*>(a);
    const String* y = *static_cast<String* const*>(b);
    return std::strcmp(x->data(), y->data());
}

void deque_string_sort(benchmark::State& state)
{
    char text[32];
    for (auto _ : state) {
        state.PauseTiming();
        Deque<String> deque;
        for (int v : values()) {
            std::snprintf(text, sizeof text, "%d", v);
            deque.add(String(text));
        }
        state.ResumeTiming();
        deque.sort(compare_text_pointers);
        benchmark::DoNotOptimize(deque.first());
    }
}

void std_sort_string_pointers(benchmark::State& state)
{
    char text[32];
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<String*> pointers;
        for (int v : values()) {
            std::snprintf(text, sizeof text, "%d", v);
            pointers.push_back(new String(text));
        }
        state.ResumeTiming();
        std::sort(pointers.begin(), pointers.end(),
            [](const String* a, const String* b) { return std::strcmp(a->data(), b->data()) < 0; });
        // The Strings were made with new and belong to this loop, which frees them with the timer
        // paused so that the deletes do not count.
        state.PauseTiming();
        for (String* p : pointers)
            delete p;
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(flat_vector_sort)->Unit(benchmark::kMillisecond);
BENCHMARK(std_sort_inline)->Unit(benchmark::kMillisecond);
BENCHMARK(std_sort_same_comparison)->Unit(benchmark::kMillisecond);
BENCHMARK(deque_string_sort)->Unit(benchmark::kMillisecond);
BENCHMARK(std_sort_string_pointers)->Unit(benchmark::kMillisecond);
