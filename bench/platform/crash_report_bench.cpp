// The crash report of an access violation in a process with 100 loaded modules: the whole report with
// the module list and the call stack (reference: under 200 ms).
#include "framework/platform/crash_report.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <string>
#include <ucontext.h>
#include <vector>

namespace {

constexpr size_t MODULES_WANTED = 100;

size_t modules_loaded()
{
    std::vector<ModuleInfo> modules;
    module_list_get(modules);
    return modules.size();
}

// Loads the bench's small libraries until the process holds the modules wanted.
void modules_load()
{
    for (int i = 1; i <= int(MODULES_WANTED) && modules_loaded() < MODULES_WANTED; ++i) {
        const std::string path
            = std::string(CRASH_MODULE_FOLDER) + "/libcrash_bench_module_" + std::to_string(i) + ".so";
        dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
}

void BM_CrashReport(benchmark::State& state)
{
    modules_load();
    FaultRecord record;
    record.code = EXCEPTION_ACCESS_VIOLATION;
    record.memory_address = 0x10;
    record.write_access = true;
    getcontext(reinterpret_cast<ucontext_t*>(record.context));
    record.address = uint64_t(reinterpret_cast<ucontext_t*>(record.context)->uc_mcontext.gregs[REG_RIP]);
    record.has_context = true;
    static char report[CRASH_REPORT_CAPACITY];
    for (auto _ : state)
        benchmark::DoNotOptimize(crash_report_build(record, report, sizeof report));
    state.counters["modules"] = double(modules_loaded());
}
BENCHMARK(BM_CrashReport)->Unit(benchmark::kMillisecond);

} // namespace
