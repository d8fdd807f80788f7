// A VarList of 10,000 items of mixed kinds written to text and parsed back, against the same items as
// std::string pairs joined and split by hand (a floor: no escaping, no typed values).
#include "framework/core/var_list.h"

#include <benchmark/benchmark.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Times VarList's text form in each direction and sets a plain string baseline beside it. fill()
// builds the same list for both VarList benchmarks before their timed loops, so one loop holds
// only the to_text() work and the other only parse_text(), on text that to_text() has just
// produced. The baseline joins and splits within one iteration, so its time compares with the sum
// of the other two.
constexpr int ITEM_COUNT = 10000;

void fill(VarList& list)
{
    Var value;
    String name;
    for (int i = 0; i < ITEM_COUNT; ++i) {
        name.assign_format("item%d", i);
        switch (i % 5) {
        case 0:
            value.set_int(i * 7);
            break;
        case 1:
            value.set_double(i / 8.0);
            break;
        case 2:
            value.set_cstr("a text with 'quotes' and a\nline break");
            break;
        case 3:
            // Indexes with remainder 3 alternate between odd and even, so both values occur: 3
            // gives true, 8 gives false.
            value.set_bool(i & 1);
            break;
        case 4:
            // The remainders keep the parts in range for every index, and day 28 exists in any
            // month: i = 9999 gives 4 March 2021, 15:39:09.
            value.set_date_time_parts(2021, 3, 1 + i % 28, i % 24, i % 60, 9);
            break;
        }
        list.set(name, value);
    }
}

void BM_VarListToText(benchmark::State& state)
{
    VarList list;
    fill(list);
    for (auto _ : state) {
        String out;
        list.to_text(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * ITEM_COUNT);
}
BENCHMARK(BM_VarListToText)->Unit(benchmark::kMillisecond);

void BM_VarListParse(benchmark::State& state)
{
    VarList list;
    fill(list);
    String text;
    list.to_text(text);
    for (auto _ : state) {
        VarList read;
        if (read.parse_text(text) != VAR_LIST_OK)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(read.table().count());
    }
    state.SetItemsProcessed(state.iterations() * ITEM_COUNT);
    state.SetBytesProcessed(state.iterations() * text.length());
}
BENCHMARK(BM_VarListParse)->Unit(benchmark::kMillisecond);

void BM_StdStringJoinAndSplit(benchmark::State& state)
{
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < ITEM_COUNT; ++i)
        items.emplace_back("item" + std::to_string(i), std::to_string(i * 7));
    for (auto _ : state) {
        std::string text;
        for (const auto& [name, value] : items) {
            if (!text.empty())
                text += ';';
            text += name;
            text += '=';
            text += value;
        }
        std::vector<std::pair<std::string, std::string>> read;
        read.reserve(ITEM_COUNT);
        size_t start = 0;
        // Relies on names and values holding neither ';' nor '='. For "item0=0;item1=7" the first
        // pass has end 7 and mark 5, which yields "item0" and "0"; the last finds no ';', takes
        // end 15, and start 16 ends the loop.
        while (start < text.size()) {
            size_t end = text.find(';', start);
            if (end == std::string::npos)
                end = text.size();
            const size_t mark = text.find('=', start);
            read.emplace_back(text.substr(start, mark - start), text.substr(mark + 1, end - mark - 1));
            start = end + 1;
        }
        benchmark::DoNotOptimize(read.data());
    }
    state.SetItemsProcessed(state.iterations() * ITEM_COUNT);
}
BENCHMARK(BM_StdStringJoinAndSplit)->Unit(benchmark::kMillisecond);

} // namespace
