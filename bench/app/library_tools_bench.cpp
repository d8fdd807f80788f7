// The library tools that search and convert, each against its reference in the same run:
//   - Find All Songs over a generated tree of 100,000 files (1,000 album folders of 90 songs and 10
//     other files) against `find DIR -type f -iname '*.mp3'` on the same tree: within 1.5 times;
//   - Find Duplicate Songs over a folder of 10,000 files (one in ten a copy of another), as a process of
//     its own (bench_worker, which loads the system's libraries at their first use as the program does),
//     against the duplicate finders jdupes and fdupes on the same folder, each a whole process that lists
//     the folder, groups the files, compares them and prints the groups; before anything is timed, ours
//     and jdupes must print the same groups. Each is started through peak_launcher: counters cpu_ms (its
//     CPU time) and peak_mb (its own peak resident memory). Figures (optimised build, 8-core VM shared
//     with other builds; median, min-max), once the files whose first 4 KB match another's were kept open
//     and compared from there and a copy met again was known from the copies already found equal: two
//     runs of 15 interleaved repetitions at a load of 11-14: ours 146 ms (122-360), 128 ms of CPU, against
//     jdupes' 152 ms (133-389), 144 ms of CPU (0.96x); ours 174 ms (130-207), 170 ms of CPU, against
//     216 ms (143-248), 214 ms of CPU (0.80x); two more runs at a load of 13-15: 0.99x (1.19x the CPU)
//     and 0.94x (0.87x); peak 11.5-12.0 MB against 3.5-3.6 MB. The program before that
//     change in a run between the first two: 183 ms against jdupes' 189 ms (0.97x). Ours, jdupes and the
//     program before as whole processes in turn, 31 rounds at a load of 14-18: median of the pair ratios
//     0.84x jdupes (0.21-2.44, ahead in 19 rounds of 31), 0.87x its CPU; the program before 0.95x (ahead
//     in 16); 31 more rounds at a load of 10-11: 0.91x (0.58-1.35, ahead in 20), 0.85x the CPU, the
//     program before 1.00x. Under such a load a single run's spread is wider than the difference: read
//     the ratio from many interleaved runs. Earlier (7 interleaved, load 17-20): 966 ms (572-1,208)
//     against jdupes' 1,030 ms, 0.94x; fdupes runs about 1.5 times jdupes' time;
//   - Convert To MP3 of ten 60-second FLAC files, as a process of its own (bench_worker), against `flac -d`
//     piped into `lame -V2` for the same files: within 1.2 times one file at a time (argument 1), and on a
//     pool of two threads (argument 2) at least 1.8 times as fast as one at a time when two processors
//     are free.
// Run from an optimised build with interleaved repetitions (see the README).
#include "app/library/song_finder.h"
#include "app/library/song_table.h"
#include "bench/app/duplicates_fixture.h"
#include "bench/audio/audio_bench_tools.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// The fixtures: 100 artists of 10 albums of 90 songs, 10,000 files of which one in ten is a copy, and
// 60-second songs to convert (small ones in the small-data mode).
const int ARTISTS = bench_size(100, 2);
const int DUPLICATE_FILES = bench_size(10000, 200);
const int SONG_SECONDS = bench_size(60, 2);

// ---- Find All Songs ----

const BenchFolder& tree()
{
    static const BenchFolder made = [] {
        BenchFolder bench("tb-find-all-bench");
        char name[64];
        for (int artist = 0; artist < ARTISTS; ++artist)
            for (int album = 0; album < 10; ++album) {
                std::snprintf(name, sizeof name, "/Artist %03d/Album %02d", artist, album);
                const std::string folder = bench.path() + name;
                fs::create_directories(folder);
                for (int song = 0; song < 100; ++song) {
                    if (song < 90)
                        std::snprintf(
                            name, sizeof name, "/%02d - Song %d.%s", song, song, song % 9 ? "mp3" : "MP3");
                    else
                        std::snprintf(name, sizeof name, "/cover %d.jpg", song);
                    std::ofstream(folder + name);
                }
            }
        return bench;
    }();
    return made;
}

void find_all_songs(benchmark::State& state)
{
    const String root = bench_wide(tree().path());
    for (auto _ : state) {
        FindAllTask task;
        task.folders = { root };
        task.types_set(String(u"mp3"));
        if (!task.search() || task.found.size() != size_t(ARTISTS) * 10 * 90)
            state.SkipWithError("the search did not find every song");
        benchmark::DoNotOptimize(task.found.data());
    }
}
BENCHMARK(find_all_songs)->Unit(benchmark::kMillisecond)->UseRealTime();

void find_all_reference_find(benchmark::State& state)
{
    const std::string root = tree().path();
    for (auto _ : state)
        if (!bench_run({ "find", root, "-type", "f", "-iname", "*.mp3" }))
            state.SkipWithError("find failed");
}
BENCHMARK(find_all_reference_find)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Find Duplicate Songs ----

const BenchFolder& duplicates_folder()
{
    static const BenchFolder made = [] {
        BenchFolder bench("tb-duplicates-bench");
        bench_support::duplicates_folder_fill(bench.path(), DUPLICATE_FILES);
        return bench;
    }();
    return made;
}

// Groups printed one file a line, a blank line after each group, as sets.
std::set<std::set<std::string>> groups_read(const std::string& text)
{
    std::set<std::set<std::string>> groups;
    std::set<std::string> group;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        if (!line.empty()) {
            group.insert(line);
        } else if (!group.empty()) {
            groups.insert(group);
            group.clear();
        }
    }
    if (!group.empty())
        groups.insert(group);
    return groups;
}

// Ours and jdupes find the same groups of identical files in the folder, and some: checked once, before
// anything is timed.
bool same_groups_found()
{
    static const bool same = [] {
        const std::string& folder = duplicates_folder().path();
        const auto ours = groups_read(bench_output({ TEMBROLA_BENCH_WORKER, "find-duplicates", folder }));
        const auto tool = groups_read(bench_output({ "jdupes", "-q", folder }));
        return !ours.empty() && ours == tool;
    }();
    return same;
}

// Rounds of one whole process on the duplicates folder, each timed from its fork to its end; counters:
// its CPU time (user and system) and its own peak resident memory.
void duplicate_rounds(benchmark::State& state, const std::vector<std::string>& command)
{
    if (!same_groups_found()) {
        state.SkipWithError("ours and jdupes found different groups");
        return;
    }
    double cpu_seconds = 0;
    long peak_kb = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const BenchChild run = bench_run_launched(TEMBROLA_PEAK_LAUNCHER, command);
        if (!run.exited_with(0)) {
            state.SkipWithError("the search failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        cpu_seconds += run.cpu_seconds;
        peak_kb = std::max(peak_kb, run.peak_kb);
        ++runs;
    }
    if (runs > 0) {
        state.counters["cpu_ms"] = cpu_seconds * 1000.0 / double(runs);
        state.counters["peak_mb"] = double(peak_kb) / 1024.0;
    }
}

void find_duplicate_songs(benchmark::State& state)
{
    duplicate_rounds(state, { TEMBROLA_BENCH_WORKER, "find-duplicates", duplicates_folder().path() });
}
BENCHMARK(find_duplicate_songs)->Unit(benchmark::kMillisecond)->UseManualTime();

// The peers, as a user runs them on a folder: every file of it, duplicates listed on standard output.
void find_duplicates_jdupes(benchmark::State& state)
{
    duplicate_rounds(state, { "/usr/bin/jdupes", "-q", duplicates_folder().path() });
}
BENCHMARK(find_duplicates_jdupes)->Unit(benchmark::kMillisecond)->UseManualTime();

void find_duplicates_fdupes(benchmark::State& state)
{
    duplicate_rounds(state, { "/usr/bin/fdupes", "-q", duplicates_folder().path() });
}
BENCHMARK(find_duplicates_fdupes)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- Convert To MP3 ----

const BenchFolder& flac_folder()
{
    static const BenchFolder made = [] {
        BenchFolder bench("tb-convert-bench");
        bench_music_wav(bench.path() + "/music.wav", SONG_SECONDS);
        for (int i = 0; i < 10; ++i)
            bench_run({ "flac", "-5", "-s", "-f", "-o", bench.path() + "/song " + std::to_string(i) + ".flac",
                bench.path() + "/music.wav" });
        fs::remove(bench.path() + "/music.wav");
        return bench;
    }();
    return made;
}

void mp3s_remove()
{
    for (int i = 0; i < 10; ++i)
        fs::remove(flac_folder().path() + "/song " + std::to_string(i) + ".mp3");
}

void convert_to_mp3(benchmark::State& state)
{
    std::vector<std::string> command { TEMBROLA_BENCH_WORKER, "convert-to-mp3",
        std::to_string(state.range(0)) };
    for (int i = 0; i < 10; ++i)
        command.push_back(flac_folder().path() + "/song " + std::to_string(i) + ".flac");
    for (auto _ : state) {
        state.PauseTiming();
        mp3s_remove();
        state.ResumeTiming();
        if (!bench_run(command))
            state.SkipWithError("the conversion failed");
    }
    mp3s_remove();
}
BENCHMARK(convert_to_mp3)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void convert_reference_flac_lame(benchmark::State& state)
{
    flac_folder(); // made before the timing
    for (auto _ : state)
        for (int i = 0; i < 10; ++i) {
            const std::string base = flac_folder().path() + "/song " + std::to_string(i);
            // The paths reach the shell as positional parameters, never as part of the command text.
            if (!bench_run({ "sh", "-c", "flac -d -c -s \"$1\" | lame --quiet -V2 - \"$2\"", "sh",
                    base + ".flac", base + ".tool.mp3" }))
                state.SkipWithError("flac | lame failed");
        }
}
BENCHMARK(convert_reference_flac_lame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
