// A backup of a 20 MB file whose series is full (the newest backup and .bk1 to .bk20 present), so that
// each backup deletes the oldest copy, moves nineteen and copies the file twice. Reference: under 1 s.
#include "bench/bench_smoke.h"
#include "framework/persistence/file_backup.h"
#include "raw_file_bench_support.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr size_t FILE_SIZE = 20u << 20;

void file_fill(const std::string& path, char seed, size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 31 % 251);
    std::ofstream(path, std::ios::binary) << bytes;
}

void BM_BackupFullSeries(benchmark::State& state)
{
    const bench_support::ScratchFolder scratch("cv-backup-bench"); // removed on every way out
    const std::string& folder = scratch.path();
    const std::string file = folder + "/project.dat";
    const String file_wide(std::u16string(file.begin(), file.end()).c_str());
    const std::string backups = folder + "/backups";
    const String backups_wide(std::u16string(backups.begin(), backups.end()).c_str());
    // The series: small older copies (they are only moved and deleted) below a newest backup of full size.
    for (int i = 0; i < 21; ++i) {
        file_fill(file, char(i), i == 20 ? FILE_SIZE : 4096);
        file_backup_make(file_wide, backups_wide);
    }
    char seed = 100;
    for (auto _ : state) {
        state.PauseTiming();
        file_fill(file, seed++, FILE_SIZE);
        state.ResumeTiming();
        if (!file_backup_make(file_wide, backups_wide)) {
            state.SkipWithError("a backup failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FILE_SIZE));
}
BENCHMARK(BM_BackupFullSeries)->Unit(benchmark::kMillisecond)->Iterations(bench_size(5, 1));

} // namespace
