// The library tools that search and convert, each against its reference in the same run:
//   - Find All Songs over a generated tree of 100,000 files (1,000 album folders of 90 songs and 10
//     other files) against `find DIR -type f -iname '*.mp3'` on the same tree: within 1.5 times;
//   - Find Duplicate Songs over a folder of 10,000 files (one in ten a copy of another), as a process of
//     its own (bench_worker), against the duplicate finders jdupes and fdupes on the same folder, each a
//     whole process that lists the folder, groups the files and compares them;
//   - Convert To MP3 of ten 60-second FLAC files, as a process of its own (bench_worker), against `flac -d`
//     piped into `lame -V2` for the same files: within 1.2 times one file at a time (argument 1), and on a
//     pool of two threads (argument 2) at least 1.8 times as fast as one at a time when two processors
//     are free.
// Run from an optimised build with interleaved repetitions (see the README).
#include "app/library/song_finder.h"
#include "app/library/song_table.h"
#include "bench/audio/audio_bench_tools.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>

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
        uint32_t seed = 2024;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        std::vector<std::string> contents;
        for (int i = 0; i < DUPLICATE_FILES; ++i) {
            std::string bytes;
            if (i % 10 == 9) {
                bytes = contents[next() % contents.size()]; // a copy of an earlier file
            } else {
                // Sizes from a few hundred values, so that files of one size are common.
                bytes.resize(16384 + (next() % 400) * 64);
                for (char& c : bytes)
                    c = char(next() >> 24);
            }
            contents.push_back(bytes);
            std::ofstream(bench.path() + "/song " + std::to_string(i) + ".mp3", std::ios::binary) << bytes;
        }
        return bench;
    }();
    return made;
}

void find_duplicate_songs(benchmark::State& state)
{
    const std::string& folder = duplicates_folder().path(); // made before the timing
    for (auto _ : state)
        if (!bench_run({ TEMBROLA_BENCH_WORKER, "find-duplicates", folder }))
            state.SkipWithError("the duplicates were not found");
}
BENCHMARK(find_duplicate_songs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peers, as a user runs them on a folder: every file of it, duplicates listed on standard output.
void find_duplicates_jdupes(benchmark::State& state)
{
    const std::string& folder = duplicates_folder().path(); // made before the timing
    for (auto _ : state)
        if (!bench_run({ "jdupes", "-q", folder }))
            state.SkipWithError("jdupes failed");
}
BENCHMARK(find_duplicates_jdupes)->Unit(benchmark::kMillisecond)->UseRealTime();

void find_duplicates_fdupes(benchmark::State& state)
{
    const std::string& folder = duplicates_folder().path(); // made before the timing
    for (auto _ : state)
        if (!bench_run({ "fdupes", "-q", folder }))
            state.SkipWithError("fdupes failed");
}
BENCHMARK(find_duplicates_fdupes)->Unit(benchmark::kMillisecond)->UseRealTime();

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
