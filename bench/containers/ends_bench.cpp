// Adding and removing at both ends, 1,000,000 operations each way: Deque against std::deque, and
// FlatVector against std::vector (at the back) and std::deque (at the front, where std::vector has to
// move every element on each insertion).
#include "bench/bench_smoke.h"
#include "framework/containers/deque.h"
#include "framework/containers/flat_vector.h"
#include "framework/core/string.h"

#include <benchmark/benchmark.h>
#include <deque>
#include <vector>

namespace {

// Fills a container one element at a time and empties it again, starting each pass with a new
// container and no reserved room, so growth, removal and destruction all fall inside the time. The
// String benchmarks work as a queue, filled at one end and drained from the other; the int
// benchmarks push and pop at the same end, or use both ends in turn. N must stand above the
// BENCHMARK lines, which read it during static initialisation, in file order.
const int N = bench_size(1000000, 10000);

// Built on the first call and shared from then on, so the loops time inserting a String, not
// making one from the literal.
const String& sample_text()
{
    static const String text("a text of some length");
    return text;
}

void deque_back(benchmark::State& state)
{
    for (auto _ : state) {
        Deque<String> deque;
        for (int i = 0; i < N; ++i)
            deque.add(sample_text());
        // The removal itself reports whether it took an element, so the drain ends on the first
        // call that finds nothing left, where the std version asks empty() before each pop.
        while (deque.remove_first()) { }
        benchmark::DoNotOptimize(deque);
    }
}

void std_deque_back(benchmark::State& state)
{
    for (auto _ : state) {
        std::deque<String> deque;
        for (int i = 0; i < N; ++i)
            deque.push_back(sample_text());
        while (!deque.empty())
            deque.pop_front();
        benchmark::DoNotOptimize(deque);
    }
}

void deque_front(benchmark::State& state)
{
    for (auto _ : state) {
        Deque<String> deque;
        for (int i = 0; i < N; ++i)
            deque.add_front(sample_text());
        while (deque.remove_last()) { }
        benchmark::DoNotOptimize(deque);
    }
}

void std_deque_front(benchmark::State& state)
{
    for (auto _ : state) {
        std::deque<String> deque;
        for (int i = 0; i < N; ++i)
            deque.push_front(sample_text());
        while (!deque.empty())
            deque.pop_back();
        benchmark::DoNotOptimize(deque);
    }
}

void deque_int_both(benchmark::State& state)
{
    for (auto _ : state) {
        Deque<int> deque;
        for (int i = 0; i < N / 2; ++i) {
            deque.add(i);
            deque.add_front(i);
        }
        // One pass takes an element from each end; the && skips remove_last once remove_first
        // finds the deque empty.
        while (deque.remove_first() && deque.remove_last()) { }
        benchmark::DoNotOptimize(deque);
    }
}

void std_deque_int_both(benchmark::State& state)
{
    for (auto _ : state) {
        std::deque<int> deque;
        for (int i = 0; i < N / 2; ++i) {
            deque.push_back(i);
            deque.push_front(i);
        }
        // One empty() check covers two pops, which holds because the fill added elements in pairs:
        // 500,000 rounds give 1,000,000. With an odd count the last pop_back would run on an empty
        // deque, which is undefined.
        while (!deque.empty()) {
            deque.pop_front();
            deque.pop_back();
        }
        benchmark::DoNotOptimize(deque);
    }
}

void flat_vector_back(benchmark::State& state)
{
    for (auto _ : state) {
        FlatVector<int> vector;
        for (int i = 0; i < N; ++i)
            vector.add(i);
        while (vector.remove_last()) { }
        benchmark::DoNotOptimize(vector);
    }
}

void std_vector_back(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<int> vector;
        for (int i = 0; i < N; ++i)
            vector.push_back(i);
        while (!vector.empty())
            vector.pop_back();
        benchmark::DoNotOptimize(vector);
    }
}

void flat_vector_front(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        FlatVector<int> vector;
        for (int i = 0; i < n; ++i)
            vector.add_front(i);
        while (vector.remove_first()) { }
        benchmark::DoNotOptimize(vector);
    }
}

void std_vector_front(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::vector<int> vector;
        for (int i = 0; i < n; ++i)
            vector.insert(vector.begin(), i);
        while (!vector.empty())
            vector.erase(vector.begin());
        benchmark::DoNotOptimize(vector);
    }
}

void std_deque_int_front(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::deque<int> deque;
        for (int i = 0; i < n; ++i)
            deque.push_front(i);
        while (!deque.empty())
            deque.pop_front();
        benchmark::DoNotOptimize(deque);
    }
}

} // namespace

BENCHMARK(deque_back)->Unit(benchmark::kMillisecond);
BENCHMARK(std_deque_back)->Unit(benchmark::kMillisecond);
BENCHMARK(deque_front)->Unit(benchmark::kMillisecond);
BENCHMARK(std_deque_front)->Unit(benchmark::kMillisecond);
BENCHMARK(deque_int_both)->Unit(benchmark::kMillisecond);
BENCHMARK(std_deque_int_both)->Unit(benchmark::kMillisecond);
BENCHMARK(flat_vector_back)->Unit(benchmark::kMillisecond);
BENCHMARK(std_vector_back)->Unit(benchmark::kMillisecond);
BENCHMARK(flat_vector_front)->Arg(bench_size(100000, 1000))->Arg(N)->Unit(benchmark::kMillisecond);
// Has no run at N, because inserting at the front moves the elements already there: n = 100,000
// costs 100,000 * 99,999 / 2, about 5 billion moves, and erasing from the front as many again. Ten
// times the elements would cost about a hundred times the work.
BENCHMARK(std_vector_front)->Arg(bench_size(100000, 1000))->Unit(benchmark::kMillisecond);
BENCHMARK(std_deque_int_front)->Arg(bench_size(100000, 1000))->Arg(N)->Unit(benchmark::kMillisecond);
