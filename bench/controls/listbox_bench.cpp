// Lists of many entries: building a list of n texts at once (duplicates skipped through the hash of
// seen texts), appending n entries one by one, inserting n entries one by one into a list kept sorted,
// moving the current entry over every entry, and setting a selection value that names two of n entries.
// Each should grow about linearly with n (the reported complexity), never quadratically.

#include "bench/bench_smoke.h"
#include "framework/controls/list/listbox.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

std::vector<String> texts_make(int32_t n)
{
    std::vector<String> texts;
    texts.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        texts.emplace_back(("entry " + std::to_string((i * 7919) % n)).c_str());
    return texts;
}

void BM_EntriesSetUnique(benchmark::State& state)
{
    const auto texts = texts_make(int32_t(state.range(0)));
    for (auto _ : state) {
        ListboxControl list;
        list.entries_set(texts, listbox_insert::UNIQUE_TEXT);
        benchmark::DoNotOptimize(list.count_get());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EntriesSetUnique)
    ->RangeMultiplier(4)
    ->Range(1 << 12, bench_size(1 << 18, 1 << 12))
    ->Complexity();

void BM_EntryAppend(benchmark::State& state)
{
    const auto texts = texts_make(int32_t(state.range(0)));
    for (auto _ : state) {
        ListboxControl list;
        for (size_t i = 0; i < texts.size(); ++i)
            list.entry_insert(texts[i], int32_t(i), String(), 0);
        benchmark::DoNotOptimize(list.count_get());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EntryAppend)->RangeMultiplier(4)->Range(1 << 12, bench_size(1 << 18, 1 << 12))->Complexity();

void BM_EntryInsertSorted(benchmark::State& state)
{
    const auto texts = texts_make(int32_t(state.range(0)));
    for (auto _ : state) {
        ListboxControl list;
        list.sorted_set(true);
        for (size_t i = 0; i < texts.size(); ++i)
            list.entry_insert(texts[i], int32_t(i), String(), 0);
        benchmark::DoNotOptimize(list.count_get());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EntryInsertSorted)
    ->RangeMultiplier(4)
    ->Range(1 << 12, bench_size(1 << 16, 1 << 12))
    ->Complexity();

void BM_CurrentWalk(benchmark::State& state)
{
    ListboxControl list;
    list.entries_set(texts_make(int32_t(state.range(0))), 0);
    for (auto _ : state) {
        for (int32_t i = 0; i < list.count_get(); ++i)
            list.current_set(i, LIST_REASON_KEY);
        list.selection_clear(true);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CurrentWalk)->RangeMultiplier(4)->Range(1 << 12, bench_size(1 << 18, 1 << 12))->Complexity();

void BM_SelectionValueSet(benchmark::State& state)
{
    ListboxControl list;
    list.selection_mode_set(2);
    list.storage_mode_set(LIST_STORE_SELECTION);
    list.entries_set(texts_make(int32_t(state.range(0))), 0);
    const Var value(String("!entry 1;entry 2"));
    for (auto _ : state) {
        list.value_set(value);
        benchmark::DoNotOptimize(list.selection_count());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SelectionValueSet)
    ->RangeMultiplier(4)
    ->Range(1 << 12, bench_size(1 << 18, 1 << 12))
    ->Complexity();

} // namespace
