// 125 key writes into one INI file, as the settings store writes its settings; the target is under
// 100 ms for all of them. Each write locks, re-reads, edits and atomically replaces the file.
#include "framework/persistence/ini_profile.h"
#include "raw_file_bench_support.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

void BM_IniWrite125Keys(benchmark::State& state)
{
    // One folder for every run of the program, removed when it ends.
    static const bench_support::ScratchFolder folder("cv-ini-bench");
    const String path((folder.path() + "/settings.ini").c_str());
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 125; ++i) {
            const std::string key = "Setting" + std::to_string(i);
            const std::string value = std::to_string(round * 1000 + i);
            if (!ini_write_string("Corvane", key.c_str(), value.c_str(), path))
                bench_support::fail();
        }
        ++round;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 125);
}
BENCHMARK(BM_IniWrite125Keys)->Unit(benchmark::kMillisecond);

} // namespace
