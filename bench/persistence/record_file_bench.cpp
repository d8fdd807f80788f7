// One record of 100,000 rows of 10 text fields (about 20 MB) written, read and closed through
// RecordFile, against a plain sequential write and read of the same bytes through the system. Targets:
// reading the record within 4 times the plain read, closing it within 1 time the plain read.
#include "bench/bench_smoke.h"
#include "framework/persistence/record_file.h"
#include "raw_file_bench_support.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ROWS = 100000;
constexpr int FIELDS = 10;

const std::string& folder()
{
    static const bench_support::ScratchFolder scratch("cv-record-bench");
    return scratch.path();
}

const std::vector<String>& fields()
{
    static const std::vector<String> texts = [] {
        std::vector<String> made;
        for (int i = 0; i < ROWS * FIELDS; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "value %08d-%03d", i / FIELDS, i % FIELDS);
            made.emplace_back(text);
        }
        return made;
    }();
    return texts;
}

const char* const NAMES[FIELDS] = { "f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9" };

void record_write(const String& path)
{
    RecordFile file;
    if (!file.create(path) || !file.record_begin(0) || !file.group_write_begin("Rows"))
        bench_support::fail();
    const std::vector<String>& texts = fields();
    for (int row = 0; row < ROWS; ++row) {
        file.table_write_begin();
        for (int field = 0; field < FIELDS; ++field)
            file.archive().string_array_write(NAMES[field], &texts[size_t(row * FIELDS + field)], 1);
        file.table_write_end();
    }
    if (!file.group_write_end() || !file.record_end() || !file.close())
        bench_support::fail();
}

using bench_support::file_bytes;

void BM_RecordWrite(benchmark::State& state)
{
    const String path((folder() + "/record.dat").c_str());
    for (auto _ : state)
        record_write(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes(path.data()).size()));
}
BENCHMARK(BM_RecordWrite)->Unit(benchmark::kMillisecond);

// The reference: the same bytes written with plain write calls of 1 MiB.
void BM_RawWrite(benchmark::State& state)
{
    const std::string source = folder() + "/source.dat";
    record_write(String(source.c_str()));
    const std::string bytes = file_bytes(source);
    const std::string path = folder() + "/raw.dat";
    for (auto _ : state)
        bench_support::raw_write(path, bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);

// Opening the file and reading its record into the loaded table; the close is not timed.
void BM_RecordRead(benchmark::State& state)
{
    const std::string path = folder() + "/read.dat";
    record_write(String(path.c_str()));
    for (auto _ : state) {
        RecordFile file;
        if (file.open(String(path.c_str()), true) != RECORD_OPEN_OK || !file.record_read(0))
            bench_support::fail();
        benchmark::DoNotOptimize(file.loaded_table().count());
        state.PauseTiming();
        file.close();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file_bytes(path).size()));
}
BENCHMARK(BM_RecordRead)->Unit(benchmark::kMillisecond)->Iterations(bench_size(10, 1));

// Closing the file with the record loaded: the loaded table goes. The read is not timed.
void BM_RecordClose(benchmark::State& state)
{
    const std::string path = folder() + "/read.dat";
    record_write(String(path.c_str()));
    for (auto _ : state) {
        state.PauseTiming();
        RecordFile file;
        if (file.open(String(path.c_str()), true) != RECORD_OPEN_OK || !file.record_read(0))
            bench_support::fail();
        state.ResumeTiming();
        if (!file.close())
            bench_support::fail();
    }
}
// The untimed read takes far longer than the close: a fixed count keeps the run short.
BENCHMARK(BM_RecordClose)->Unit(benchmark::kMillisecond)->Iterations(bench_size(10, 1));

// The reference: the whole file read into memory with plain read calls of 1 MiB.
void BM_RawRead(benchmark::State& state)
{
    const std::string path = folder() + "/read.dat";
    record_write(String(path.c_str()));
    const size_t size = file_bytes(path).size();
    for (auto _ : state) {
        std::string bytes(size, '\0');
        bench_support::raw_read(path, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->Iterations(bench_size(10, 1));

} // namespace
