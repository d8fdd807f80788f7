// Analysing 1,000 MP3 files (Mp3Analyzer::file_scan) against only reading their bytes.
#include "app/audio/codecs/mp3_analyzer.h"
#include "bench/audio/audio_bench_tools.h"
#include "bench/bench_smoke.h"
#include "framework/platform/file_operations.h"

#include <benchmark/benchmark.h>

namespace {

const int FILE_COUNT = bench_size(1000, 20);

const BenchFolder& folder()
{
    // Made on the first call and shared by both benchmarks. paths() makes that call before the
    // timed loops start, so encoding and copying stay out of the figures.
    static const BenchFolder made = [] {
        BenchFolder bench("tb-analyzer-bench");
        bench_music_wav(bench.path() + "/music.wav", 10);
        bench_run({ "lame", "--quiet", "-V2", bench.path() + "/music.wav", bench.path() + "/0.mp3" });
        // Only 0.mp3 is encoded. The copies start at 1, so the names run from 0 to FILE_COUNT - 1,
        // as paths() builds them.
        for (int i = 1; i < FILE_COUNT; ++i)
            std::filesystem::copy_file(
                bench.path() + "/0.mp3", bench.path() + "/" + std::to_string(i) + ".mp3");
        return bench;
    }();
    return made;
}

std::vector<String> paths()
{
    std::vector<String> out;
    for (int i = 0; i < FILE_COUNT; ++i)
        out.push_back(bench_wide(folder().path() + "/" + std::to_string(i) + ".mp3"));
    return out;
}

void analyze_files(benchmark::State& state)
{
    const std::vector<String> files = paths();
    for (auto _ : state) {
        for (const String& path : files) {
            // A new analyzer for each file, so nothing carries over from the previous one and its
            // construction is part of the measured time.
            Mp3Analyzer analyzer;
            if (!analyzer.file_scan(path))
                state.SkipWithError("scan failed");
            benchmark::DoNotOptimize(analyzer.statistics().frames);
        }
    }
}

void read_files(benchmark::State& state)
{
    const std::vector<String> files = paths();
    for (auto _ : state) {
        for (const String& path : files) {
            String bytes;
            if (file_read_all_wide(path, bytes) != 0)
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(bytes.data());
        }
    }
}

// With real time, waiting for the disk counts as well, which CPU time would leave out.
BENCHMARK(analyze_files)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(read_files)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
