// Copying a 1 GB file: file_copy_wide (through a temporary file beside the target, renamed into
// place) against cp(1) on the same file in the same folder.
#include "bench/bench_smoke.h"
#include "bench/platform/bench_tools.h"
#include "framework/platform/file_operations.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Both sizes are whole multiples of the 1 MiB block that folder() writes (1024 blocks or 4), so
// the loop there ends exactly at this size.
const int64_t FILE_SIZE = bench_size(int64_t(1) << 30, int64_t(4) << 20);

// The static local runs the lambda on the first call only, so both benchmarks share one
// source.bin. Each calls this before its loop, which keeps the writing of the source out of the
// timing.
const BenchFolder& folder()
{
    static const BenchFolder made = [] {
        BenchFolder bench("cv-copy-bench");
        std::string path = bench.path() + "/source.bin";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char> block(size_t(1) << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 2654435761u >> 13);
        for (int64_t written = 0; written < FILE_SIZE; written += int64_t(block.size())) {
            block[0] = char(written >> 20); // no two blocks alike
            if (write(fd, block.data(), block.size()) != ssize_t(block.size()))
                break;
        }
        close(fd);
        return bench;
    }();
    return made;
}

void copy_with_file_copy(benchmark::State& state)
{
    String source = bench_wide(folder().path() + "/source.bin");
    std::string target = folder().path() + "/copy.bin";
    String target_wide = bench_wide(target);
    for (auto _ : state) {
        if (!file_copy_wide(source, target_wide, 0))
            state.SkipWithError("copy failed");
        // Removing the target lets every round create a new file; otherwise later rounds would
        // meet the copy left by the one before. The clock is paused because freeing a file this
        // large takes time of its own.
        state.PauseTiming();
        unlink(target.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * FILE_SIZE);
}

void copy_with_cp(benchmark::State& state)
{
    std::string source = folder().path() + "/source.bin";
    std::string target = folder().path() + "/copy.bin";
    for (auto _ : state) {
        if (!bench_run({ "cp", source, target }))
            state.SkipWithError("cp failed");
        state.PauseTiming();
        unlink(target.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * FILE_SIZE);
}

// Wall time is compared because cp does its work in another process, whose CPU time would not show
// up in this one's.
BENCHMARK(copy_with_file_copy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(5, 1));
BENCHMARK(copy_with_cp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(5, 1));

} // namespace
