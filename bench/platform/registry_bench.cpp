// The registry store: 10,000 value writes into one key (each one a locked, atomic replacement of the
// root's file, as another process must see it) and 10,000 value reads from the open key. The reference:
// a read under 2 us once the key is open.
#include "bench/platform/bench_tools.h"
#include "framework/core/var.h"
#include "framework/platform/registry_key.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

constexpr int VALUES = 10000;

const BenchFolder& config_folder()
{
    static const BenchFolder folder = [] {
        BenchFolder made("cv-registry-bench");
        setenv("XDG_CONFIG_HOME", made.path().c_str(), 1);
        return made;
    }();
    return folder;
}

std::string value_name(int index)
{
    return "Value" + std::to_string(index);
}

void BM_RegistryValueWrite(benchmark::State& state)
{
    config_folder();
    RegistryKey key;
    if (!key.open(HKEY_CURRENT_USER, "Software\\Ostrevane\\73105\\Bench", 0, REGISTRY_READ_WRITE)) {
        state.SkipWithError("the key cannot be opened");
        return;
    }
    int index = 0;
    for (auto _ : state) {
        Var value;
        value.set_int(index);
        if (!key.value_set(value_name(index % VALUES).c_str(), value, 0)) {
            state.SkipWithError("a write failed");
            return;
        }
        ++index;
    }
}
BENCHMARK(BM_RegistryValueWrite)->Iterations(VALUES)->Unit(benchmark::kMicrosecond);

// The values the reads look up: written once here, so that the reads do not depend on the writing
// benchmark having run first (with interleaved repetitions either may come first).
bool values_present()
{
    static const bool present = [] {
        config_folder();
        RegistryKey key;
        if (!key.open(HKEY_CURRENT_USER, "Software\\Ostrevane\\73105\\Bench", 0, REGISTRY_READ_WRITE))
            return false;
        Var value;
        if (key.value_query(value_name(VALUES - 1).c_str(), value, 0))
            return true;
        for (int i = 0; i < VALUES; ++i) {
            value.set_int(i);
            if (!key.value_set(value_name(i).c_str(), value, 0))
                return false;
        }
        return true;
    }();
    return present;
}

void BM_RegistryValueRead(benchmark::State& state)
{
    if (!values_present()) {
        state.SkipWithError("the values could not be written");
        return;
    }
    RegistryKey key;
    if (!key.open(HKEY_CURRENT_USER, "Software\\Ostrevane\\73105\\Bench", REGISTRY_OPEN_EXISTING, REGISTRY_READ)) {
        state.SkipWithError("the key was not written");
        return;
    }
    std::vector<std::string> names;
    for (int i = 0; i < VALUES; ++i)
        names.push_back(value_name(i));
    int index = 0;
    for (auto _ : state) {
        Var value;
        if (!key.value_query(names[size_t(index)].c_str(), value, 0)) {
            state.SkipWithError("a read failed");
            return;
        }
        benchmark::DoNotOptimize(value);
        index = (index + 1) % VALUES;
    }
}
BENCHMARK(BM_RegistryValueRead)->Iterations(VALUES)->Unit(benchmark::kNanosecond);

} // namespace
