// The library core on a project of 1,000,000 songs, each against a plain reference in the same run:
//   - opening the project (the framework's project open, then the Song Table's blob into rows) against
//     decoding the same blob into a std::vector of std::u16string: at most 3 times the reference;
//   - saving it (synced to the disk and replaced, as every save is) against one synced raw write of the
//     project file's bytes: at most 2.5 times; the save with its verification is shown beside it;
//   - what the open project holds (counter held_per_blob: the C heap's blocks and the framework's large
//     blocks, which are mappings of their own that the C heap's figures do not see): at most 2.5 times
//     the blob's size, or the benchmark fails; the smoke run shows the check failing on a made-up
//     project that holds three times its blob more (counted as before, by the C heap's figures alone,
//     that project passed). At 1,000,000 songs: 1.27 (the rows' block and the texts' block as mapped),
//     where the C heap's figures alone read 0.0001;
//   - the first open in a fresh process (BM_ProjectOpenFirst, each round a new process of this program):
//     its time on memory no earlier round has touched, and the peak resident memory the open adds
//     (counter peak_per_file: the process's peak after the open less its resident memory before it, over
//     the project file's size). BM_ProjectOpen's rounds reuse the memory the round before gave back.
//     Figures (optimised build on an 8-core VM shared with other builds, load 16-17; median, min-max),
//     9 first opens each, interleaved with the program as it was before its rows kept their texts in
//     one block (run the child as "app_bench --open-once FILE" under /usr/bin/time for the CPU time):
//     the first open 958 ms (633-2,476), 810 ms of CPU (580-1,870), with a peak of 1.27 times the
//     153 MB file (the rows and their texts; the file's pages are given back as the load reads them),
//     against 2,132 ms (1,848-3,308), 1,750 ms of CPU (1,450-2,110) and a peak of 2.26 before: 0.46
//     times the CPU. An open on reused memory (3 repetitions) 976 ms (774-2,607), 799 ms of CPU,
//     against 664 ms (542-3,511), 267 ms of CPU before: the texts' block is fresh memory at every
//     open, where the earlier rows reused the small blocks the last open gave back;
//     With the rows and their texts on large pages (blocks of 8 MiB and more), 7 first opens each,
//     alternating with the program before that change (4 cores of 8, load under 2, under /usr/bin/time):
//     130 ms (120-240), 120 ms of CPU, against 250 ms (240-490), 250 ms of CPU; the same peak, 198 MB;
//   - generating a playlist of 1,000 songs from the 1,000,000 rows against one pass that computes
//     every row's weight: at most 2 times.
#include "app/library/song_text.h"
#include "app/library/tembrola_project.h"
#include "app/playlist/playlist_generator.h"
#include "bench/app/song_rows_bench_support.h"
#include "bench/bench_main.h"
#include "bench/bench_smoke.h"
#include "bench/persistence/raw_file_bench_support.h"
#include "bench/platform/bench_tools.h"
#include "framework/core/memory.h"
#include "framework/core/random.h"
#include "framework/platform/product_identity.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

const int32_t SONGS = bench_size(1000000, 10000);

const std::string& folder()
{
    static const bench_support::ScratchFolder scratch("tb-app-bench");
    return scratch.path();
}

std::string project_path()
{
    return folder() + "/library.qvp";
}

void identity_set()
{
    ProductIdentity& identity = product_identity();
    identity.version = "24.0";
    identity.project_backups_folder = nullptr;
}

void library_fill(SongLibrary& library)
{
    bench_support::song_rows_fill(library.songs.rows(), SONGS);
}

// The saved project, made once.
TembrolaProject& saved_project()
{
    static TembrolaProject* app = [] {
        identity_set();
        auto* made = new TembrolaProject;
        made->auto_backup = false;
        made->project_new();
        library_fill(made->library);
        if (!made->project_save_to(String(project_path().c_str()), PROJECT_SILENT))
            bench_support::fail();
        made->project_set_current(String(project_path().c_str()), true);
        return made;
    }();
    return *app;
}

const String& blob()
{
    static const String bytes = song_table_blob_encode(saved_project().library.songs.rows());
    return bytes;
}

// What the process holds now: the blocks the C heap gives out of its pool and those it maps on their own,
// and the framework's large blocks, mappings the C heap does not see (a large table's rows and texts).
size_t held_bytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + memory_large_blocks_mapped();
}

constexpr double HELD_PER_BLOB_MAX = 2.5;

// What the project holds once open, over the blob's size. extra_bytes (0 for none) is a large block held
// beside it while it is open, as if the project held it too.
double project_held_per_blob(size_t extra_bytes)
{
    const size_t before = held_bytes();
    void* extra = extra_bytes ? memory_large_block_allocate(extra_bytes) : nullptr;
    TembrolaProject app;
    app.auto_backup = false;
    if (app.project_open(String(project_path().c_str()), PROJECT_SILENT) != PROJECT_OPENED)
        bench_support::fail();
    const size_t after = held_bytes();
    app.project_close(PROJECT_CLOSE_NO_NOTICE | PROJECT_CLOSE_NO_HISTORY);
    memory_large_block_free(extra, extra_bytes);
    return double(after - before) / double(blob().length());
}

void BM_ProjectOpen(benchmark::State& state)
{
    saved_project();
    for (auto _ : state) {
        auto app = std::make_unique<TembrolaProject>();
        app->auto_backup = false;
        if (app->project_open(String(project_path().c_str()), PROJECT_SILENT) != PROJECT_OPENED
            || app->library.songs.count() != SONGS)
            bench_support::fail();
        benchmark::DoNotOptimize(app->library.songs.rows().data());
        // Closing and freeing the rows are not part of opening.
        state.PauseTiming();
        app->project_close(PROJECT_CLOSE_NO_NOTICE | PROJECT_CLOSE_NO_HISTORY);
        app.reset();
        state.ResumeTiming();
    }
    // What the open project holds, against the blob's size; the check fails the benchmark beyond its
    // limit. The smoke run also tries the check on a made-up project that holds a large block of three
    // times the blob beside its rows: a check that lets that pass measures nothing.
    const double held = project_held_per_blob(0);
    state.counters["held_per_blob"] = held;
    state.counters["blob_bytes"] = double(blob().length());
    if (held > HELD_PER_BLOB_MAX)
        state.SkipWithError("the open project holds more than 2.5 times its blob");
    if (bench_smoke()) {
        const size_t extra = std::max(size_t(blob().length()) * 3, MEMORY_LARGE_BLOCK_FROM);
        if (project_held_per_blob(extra) <= HELD_PER_BLOB_MAX)
            state.SkipWithError("the check of what the project holds passed a project holding too much");
    }
}
BENCHMARK(BM_ProjectOpen)->Unit(benchmark::kMillisecond);

// Resident memory of this process now and at its peak (VmRSS, VmHWM), in bytes.
std::pair<int64_t, int64_t> resident_now_and_peak()
{
    int64_t now = 0, peak = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            long kb = 0;
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
                now = int64_t(kb) * 1024;
            else if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
                peak = int64_t(kb) * 1024;
        }
        std::fclose(status);
    }
    return { now, peak };
}

// The child of BM_ProjectOpenFirst: one open in this fresh process; prints its seconds, the peak it
// added and the file's size.
int child_open_once(const char* path)
{
    identity_set();
    const auto before = resident_now_and_peak();
    const auto started = std::chrono::steady_clock::now();
    TembrolaProject app;
    app.auto_backup = false;
    if (app.project_open(String(path), PROJECT_SILENT) != PROJECT_OPENED)
        return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto after = resident_now_and_peak();
    std::printf("%.9f %lld %lld %d\n", seconds, (long long)(after.second - before.first),
        (long long)std::filesystem::file_size(path), int(app.library.songs.count()));
    std::fflush(stdout);
    // What the open held is given back by the process's end.
    std::_Exit(0);
}

// This program started again with "--open-once PATH"; its standard output.
std::string child_open_output(const std::string& path)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    return bench_output({ std::string(self, size_t(length)), "--open-once", path });
}

void BM_ProjectOpenFirst(benchmark::State& state)
{
    saved_project();
    double peak_ratio = 0;
    for (auto _ : state) {
        const std::string text = child_open_output(project_path());
        double seconds = 0;
        long long peak = 0, file_size = 0;
        int songs = 0;
        if (std::sscanf(text.c_str(), "%lf %lld %lld %d", &seconds, &peak, &file_size, &songs) != 4
            || songs != SONGS || file_size <= 0) {
            state.SkipWithError("the fresh process could not open the project");
            return;
        }
        state.SetIterationTime(seconds);
        peak_ratio = std::max(peak_ratio, double(peak) / double(file_size));
    }
    state.counters["peak_per_file"] = peak_ratio;
}
BENCHMARK(BM_ProjectOpenFirst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_size(5, 1));

// The reference of opening: the same blob decoded into plain standard strings.
void BM_BlobDecodeReference(benchmark::State& state)
{
    const String& bytes = blob();
    for (auto _ : state) {
        std::vector<std::u16string> files;
        files.reserve(SONGS);
        const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
        const size_t size = size_t(bytes.length());
        size_t at = 0;
        while (at + 7 <= size) {
            int16_t n;
            std::memcpy(&n, data + at, 2);
            std::u16string& file = files.emplace_back(size_t(n / 2), u'\0');
            std::memcpy(file.data(), data + at + 7, size_t(n));
            at += 7 + size_t(n);
        }
        benchmark::DoNotOptimize(files.data());
    }
}
BENCHMARK(BM_BlobDecodeReference)->Unit(benchmark::kMillisecond);

void BM_ProjectSave(benchmark::State& state)
{
    TembrolaProject& app = saved_project();
    for (auto _ : state)
        if (!app.project_save(PROJECT_SILENT | PROJECT_NO_VERIFY))
            bench_support::fail();
    state.counters["bytes"] = double(app.project_file_size());
}
BENCHMARK(BM_ProjectSave)->Unit(benchmark::kMillisecond);

void BM_ProjectSaveAndVerify(benchmark::State& state)
{
    TembrolaProject& app = saved_project();
    for (auto _ : state)
        if (!app.project_save(PROJECT_SILENT))
            bench_support::fail();
}
BENCHMARK(BM_ProjectSaveAndVerify)->Unit(benchmark::kMillisecond);

// The reference of saving: the project file's bytes in one synced plain write.
void BM_RawWriteSyncedReference(benchmark::State& state)
{
    saved_project();
    const std::string bytes = bench_support::file_bytes(project_path());
    const std::string path = folder() + "/raw.dat";
    for (auto _ : state)
        bench_support::raw_write(path, bytes, true);
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_RawWriteSyncedReference)->Unit(benchmark::kMillisecond);

void BM_Generate1000(benchmark::State& state)
{
    TembrolaProject& app = saved_project();
    random_state_set(1);
    for (auto _ : state) {
        const GenerateResult result = playlist_generate(app.library, app.options, {}, 1000);
        if (result.songs != 1000)
            bench_support::fail();
        benchmark::DoNotOptimize(result.text.data());
    }
}
BENCHMARK(BM_Generate1000)->Unit(benchmark::kMillisecond);

// The reference of generating: one pass that works out every row's weight.
void BM_WeightPassReference(benchmark::State& state)
{
    TembrolaProject& app = saved_project();
    const SongRows& rows = app.library.songs.rows();
    // The exponent comes from the options at run time, as the generator's does.
    double exponent = app.options.use_rating_factor ? app.options.rating_factor * 0.02 : 1.0;
    benchmark::DoNotOptimize(exponent);
    for (auto _ : state) {
        double sum = 0.0;
        for (const SongRow& row : rows) {
            if (row.hidden || row.bad)
                continue;
            const int32_t rating = row.rating1 == SONG_NUMBER_EMPTY ? 1 : row.rating1;
            if (rating >= 1)
                sum += std::pow(double(rating), exponent);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WeightPassReference)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// What the framework's record file alone costs: the project file opened and its record read into memory,
// with no Song Table made from it.
void BM_RecordReadOnly(benchmark::State& state)
{
    saved_project();
    for (auto _ : state) {
        RecordFile file;
        if (file.open(String(project_path().c_str()), true) != RECORD_OPEN_OK || !file.record_read(0))
            bench_support::fail();
        benchmark::DoNotOptimize(file.current_table());
        state.PauseTiming();
        file.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecordReadOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--open-once") == 0)
        return child_open_once(argv[2]);
    return bench_main(argc, argv);
}
