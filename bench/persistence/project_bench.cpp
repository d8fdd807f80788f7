// Opening and closing the same project, against one plain read of its bytes.
//
// Saving and verifying a synthetic project of 100,000 rows of 10 text fields through the project base
// (temporary file synced to the disk, replacement, then the byte comparison of a second, temporary save),
// against one plain write of the project file's bytes. Reference: at most 2.5 times the plain write. The
// save syncs its file before it replaces the old one, so the fair reference is the synced plain write;
// the unsynced one stays for comparison (on ext4 it costs about the same: rewriting a file it has just
// written waits for the previous write-out).
#include "bench/bench_smoke.h"
#include "framework/persistence/project_application.h"
#include "raw_file_bench_support.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int ROWS = bench_size(100000, 2000);
constexpr int FIELDS = 10;
const char* const NAMES[FIELDS] = { "f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9" };

class SyntheticProject : public RecordFileProjectApplication {
public:
    SyntheticProject()
    {
        auto_backup = false; // backups are measured on their own
        for (int i = 0; i < ROWS * FIELDS; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "value %08d-%03d", i / FIELDS, i % FIELDS);
            cells.emplace_back(text);
        }
    }
    bool project_keys_exchange(SettingsArchive& archive, uint32_t) override
    {
        if (!archive.group_enter("Rows"))
            return false;
        char name[16] = "r";
        for (int row = 0; row < ROWS; ++row) {
            *std::to_chars(name + 1, name + sizeof name - 1, row).ptr = '\0';
            archive.group_enter(name);
            for (int field = 0; field < FIELDS; ++field)
                archive.string_exchange(NAMES[field], cells[size_t(row * FIELDS + field)]);
            archive.group_leave();
        }
        archive.group_leave();
        return true;
    }
    std::vector<String> cells;
};

// The project the open and close benchmarks read: a second application that never saves (so that
// closing asks nothing) and keeps no file history.
SyntheticProject& reader()
{
    static SyntheticProject* app = [] {
        auto* made = new SyntheticProject;
        made->options |= PROJECT_OPTION_NO_SAVE;
        made->record_file_history = false;
        return made;
    }();
    return *app;
}

const std::string& folder()
{
    static const bench_support::ScratchFolder scratch("cv-project-bench");
    return scratch.path();
}

SyntheticProject& project()
{
    static SyntheticProject* app = [] {
        auto* made = new SyntheticProject;
        made->project_new();
        if (!made->project_save_to(String((folder() + "/synthetic.prj").c_str()), 0))
            bench_support::fail();
        made->project_set_current(String((folder() + "/synthetic.prj").c_str()), true);
        return made;
    }();
    return *app;
}

void BM_ProjectSaveAndVerify(benchmark::State& state)
{
    SyntheticProject& app = project();
    for (auto _ : state)
        if (!app.project_save(PROJECT_SILENT))
            bench_support::fail();
    state.counters["bytes"] = double(app.project_file_size());
}
BENCHMARK(BM_ProjectSaveAndVerify)->Unit(benchmark::kMillisecond);

void BM_ProjectSaveOnly(benchmark::State& state)
{
    SyntheticProject& app = project();
    for (auto _ : state)
        if (!app.project_save(PROJECT_SILENT | PROJECT_NO_VERIFY))
            bench_support::fail();
}
BENCHMARK(BM_ProjectSaveOnly)->Unit(benchmark::kMillisecond);

// The project file's bytes written once with plain write calls of 1 MiB, synced or not.
void raw_write_run(benchmark::State& state, const char* name, bool synced)
{
    project();
    const std::string bytes = bench_support::file_bytes(folder() + "/synthetic.prj");
    const std::string path = folder() + "/" + name;
    for (auto _ : state)
        bench_support::raw_write(path, bytes, synced);
    state.counters["bytes"] = double(bytes.size());
}

void BM_ProjectRawWrite(benchmark::State& state)
{
    raw_write_run(state, "raw.dat", false);
}
BENCHMARK(BM_ProjectRawWrite)->Unit(benchmark::kMillisecond);

// The reference: the same write, synced to the disk as the save's file is.
void BM_ProjectRawWriteSynced(benchmark::State& state)
{
    raw_write_run(state, "raw_synced.dat", true);
}
BENCHMARK(BM_ProjectRawWriteSynced)->Unit(benchmark::kMillisecond);

// What the save and its check cost with no project at all: the file's bytes written synced into a new
// file that is renamed over the project file, written once more into a second new file, both read back
// and compared in 64 KiB pieces, the second deleted. The same file operations as save+verify, so the
// distance from this figure to BM_ProjectSaveAndVerify is what turning the project into bytes costs.
void BM_ProjectVerifiedWriteWithoutProject(benchmark::State& state)
{
    project();
    const std::string bytes = bench_support::file_bytes(folder() + "/synthetic.prj");
    const std::string target = folder() + "/plain_target.dat";
    const std::string fresh = folder() + "/plain_fresh.dat";
    const std::string check = folder() + "/plain_check.dat";
    bench_support::raw_write(target, bytes, true);
    std::vector<char> a(65536), b(65536);
    for (auto _ : state) {
        bench_support::raw_write(fresh, bytes, true);
        if (std::rename(fresh.c_str(), target.c_str()) != 0)
            bench_support::fail();
        bench_support::raw_write(check, bytes, false);
        const int x = ::open(target.c_str(), O_RDONLY);
        const int y = ::open(check.c_str(), O_RDONLY);
        bool equal = true;
        for (;;) {
            const ssize_t n = ::read(x, a.data(), a.size());
            if (n <= 0 || ::read(y, b.data(), size_t(n)) != n)
                break;
            equal = equal && std::memcmp(a.data(), b.data(), size_t(n)) == 0;
        }
        ::close(x);
        ::close(y);
        std::remove(check.c_str());
        if (!equal)
            bench_support::fail();
    }
}
BENCHMARK(BM_ProjectVerifiedWriteWithoutProject)->Unit(benchmark::kMillisecond);

// Opening the project: its record read and every cell loaded. The record file is closed at the end of
// the open, as it is when the project is not locked; the close of the project is not timed.
void BM_ProjectOpen(benchmark::State& state)
{
    project();
    const String path((folder() + "/synthetic.prj").c_str());
    SyntheticProject& app = reader();
    for (auto _ : state) {
        if (app.project_open(path, PROJECT_SILENT) != PROJECT_OPENED)
            bench_support::fail();
        state.PauseTiming();
        app.project_close(PROJECT_CLOSE_NO_NOTICE | PROJECT_CLOSE_NO_HISTORY);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProjectOpen)->Unit(benchmark::kMillisecond)->Iterations(bench_size(5, 1));

// Closing the project opened with its record file kept open (as a locked project is): the loaded
// record goes with it. The open is not timed.
void BM_ProjectClose(benchmark::State& state)
{
    project();
    const String path((folder() + "/synthetic.prj").c_str());
    SyntheticProject& app = reader();
    for (auto _ : state) {
        state.PauseTiming();
        if (app.project_open(path, PROJECT_SILENT | PROJECT_KEEP_OPEN) != PROJECT_OPENED)
            bench_support::fail();
        state.ResumeTiming();
        app.project_close(PROJECT_CLOSE_NO_NOTICE | PROJECT_CLOSE_NO_HISTORY);
    }
}
// The untimed open takes far longer than the close: a fixed count keeps the run short.
BENCHMARK(BM_ProjectClose)->Unit(benchmark::kMillisecond)->Iterations(bench_size(5, 1));

// The reference for open and close: the project file's bytes read once with plain read calls of 1 MiB.
void BM_ProjectRawRead(benchmark::State& state)
{
    project();
    const std::string path = folder() + "/synthetic.prj";
    const size_t size = bench_support::file_bytes(path).size();
    for (auto _ : state) {
        std::string bytes(size, '\0');
        bench_support::raw_read(path, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_ProjectRawRead)->Unit(benchmark::kMillisecond)->Iterations(bench_size(5, 1));

} // namespace
