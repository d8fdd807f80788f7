// The framework settings: resetting all 125 settings, in memory and then stored into settings.ini one by
// one as the interface reset does. Reference: under 200 ms.
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "raw_file_bench_support.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

void home_prepare()
{
    static const bool ready = [] {
        // The settings live in a home of their own, removed when the program ends.
        static const bench_support::ScratchFolder home("cv-settings-bench");
        setenv("HOME", home.path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        settings_startup();
        global_ini_check();
        settings_broadcast_sender_set([](uint32_t, int64_t, void*) {}, nullptr);
        return true;
    }();
    (void)ready;
}

void BM_SettingsResetAll(benchmark::State& state)
{
    home_prepare();
    for (auto _ : state)
        settings_reset_all();
}
BENCHMARK(BM_SettingsResetAll)->Unit(benchmark::kMicrosecond);

void BM_SettingsResetAndStoreAll(benchmark::State& state)
{
    home_prepare();
    for (auto _ : state) {
        settings_reset_all();
        for (int32_t number = 0; number < SETTINGS_COUNT; ++number)
            setting_write(number, setting_value_get(number), SETTING_WRITE_KEEP_VALUE | SETTING_WRITE_FORCE);
    }
}
BENCHMARK(BM_SettingsResetAndStoreAll)->Unit(benchmark::kMillisecond);

} // namespace
