// Finding every file under a generated tree of 100,000 files in 5,000 folders: the recursive scan
// (names, attributes, sizes and times of every entry) against find(1) listing the same files.
#include "bench/bench_smoke.h"
#include "bench/platform/bench_tools.h"
#include "framework/containers/deque.h"
#include "framework/platform/file_finder.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int TOP_FOLDERS = 50;
// With the smaller value the tree shrinks to 50 x 2 = 100 folders and 2,000 files; the expected
// counts below are computed from the same constants and follow.
const int FOLDERS_EACH = bench_size(100, 2); // 50 x 100 = 5,000 folders that hold files
constexpr int FILES_EACH = 20; // 5,000 x 20 = 100,000 files

// Built once, on the first call, and shared by all the benchmarks here. Each folder is made before
// what it holds, since mkdir creates a single level.
const BenchFolder& tree()
{
    static const BenchFolder folder = [] {
        BenchFolder made("cv-find-bench");
        for (int top = 0; top < TOP_FOLDERS; ++top) {
            std::string top_path = made.path() + "/artist" + std::to_string(top);
            mkdir(top_path.c_str(), 0755);
            for (int sub = 0; sub < FOLDERS_EACH; ++sub) {
                std::string sub_path = top_path + "/album" + std::to_string(sub);
                mkdir(sub_path.c_str(), 0755);
                for (int file = 0; file < FILES_EACH; ++file) {
                    std::string file_path = sub_path + "/track" + std::to_string(file) + ".mp3";
                    // The files stay empty, as names and metadata are what the scans look at. Each
                    // descriptor is closed at once so that they do not pile up to the process's
                    // limit.
                    int fd = open(file_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    if (fd >= 0)
                        close(fd);
                }
            }
        }
        return made;
    }();
    return folder;
}

void scan_every_file(benchmark::State& state)
{
    String pattern = bench_wide(tree().path() + "/*.*");
    for (auto _ : state) {
        Deque<FileInfoW> entries;
        directory_scan_wide(pattern, entries, SCAN_RECURSIVE | SCAN_NO_MESSAGES);
        // Only files may be counted: folders among the entries would push the total past 50 x 100
        // x 20 = 100,000.
        if (entries.count() != TOP_FOLDERS * FOLDERS_EACH * FILES_EACH)
            state.SkipWithError("wrong number of files");
        benchmark::DoNotOptimize(entries.count());
    }
}

// Collects names alone instead of full entries. Every file made ends in .mp3, so the narrower
// pattern must still give the same total.
void list_every_file(benchmark::State& state)
{
    String pattern = bench_wide(tree().path() + "/*.mp3");
    for (auto _ : state) {
        Deque<String> names;
        directory_list_wide(pattern, names, SCAN_RECURSIVE | SCAN_NO_MESSAGES);
        if (names.count() != TOP_FOLDERS * FOLDERS_EACH * FILES_EACH)
            state.SkipWithError("wrong number of files");
    }
}

void find_type_f(benchmark::State& state)
{
    for (auto _ : state)
        if (!bench_run({ "find", tree().path(), "-type", "f" }))
            state.SkipWithError("find failed");
}

// Printing size (%s) and modification time (%T@) makes find fetch each file's metadata, which
// brings its work closer to that of scan_every_file.
void find_with_sizes_and_times(benchmark::State& state)
{
    for (auto _ : state)
        if (!bench_run({ "find", tree().path(), "-type", "f", "-printf", "%s %T@ %p\n" }))
            state.SkipWithError("find failed");
}

// Wall time again, so that the rounds spent waiting for find compare fairly with the scans done in
// this process.
BENCHMARK(scan_every_file)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(10, 1));
BENCHMARK(list_every_file)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(10, 1));
BENCHMARK(find_type_f)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(10, 1));
BENCHMARK(find_with_sizes_and_times)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench_size(10, 1));

} // namespace
