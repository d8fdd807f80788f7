// The library core on a project of 1,000,000 songs, each against a plain reference in the same run:
//   - opening the project (the framework's project open, then the Song Table's blob into rows) against
//     decoding the same blob into a std::vector of std::u16string: at most 3 times the reference;
//   - saving it (synced to the disk and replaced, as every save is) against one synced raw write of the
//     project file's bytes: at most 2.5 times; the save with its verification is shown beside it;
//   - the heap the open project holds (counter heap_per_blob): at most 2.5 times the blob's size;
//   - generating a playlist of 1,000 songs from the 1,000,000 rows against one pass that computes
//     every row's weight: at most 2 times.
#include "app/library/song_text.h"
#include "app/library/tembrola_project.h"
#include "app/playlist/playlist_generator.h"
#include "bench/app/song_rows_bench_support.h"
#include "bench/bench_smoke.h"
#include "bench/persistence/raw_file_bench_support.h"
#include "framework/core/random.h"
#include "framework/platform/product_identity.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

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

void library_fill(SongLibrary& library)
{
    bench_support::song_rows_fill(library.songs.rows(), SONGS);
}

// The saved project, made once.
TembrolaProject& saved_project()
{
    static TembrolaProject* app = [] {
        ProductIdentity& identity = product_identity();
        identity.version = "24.0";
        identity.project_backups_folder = nullptr;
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
    // The heap the open project holds, against the blob's size.
    const size_t before = mallinfo2().uordblks;
    {
        TembrolaProject app;
        app.auto_backup = false;
        app.project_open(String(project_path().c_str()), PROJECT_SILENT);
        const size_t after = mallinfo2().uordblks;
        state.counters["heap_per_blob"] = double(after - before) / double(blob().length());
        app.project_close(PROJECT_CLOSE_NO_NOTICE | PROJECT_CLOSE_NO_HISTORY);
    }
    state.counters["blob_bytes"] = double(blob().length());
}
BENCHMARK(BM_ProjectOpen)->Unit(benchmark::kMillisecond);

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
    const std::vector<SongRow>& rows = app.library.songs.rows();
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
