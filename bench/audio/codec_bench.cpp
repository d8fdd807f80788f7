// A 60-second WAV file to FLAC at level 8 (FlacFileCodec against flac -8) and to MP3 at VBR quality 2
// (LameEncoder against lame -V2), and a 60-second FLAC file made once with flac -5 back to WAV
// (FlacFileCodec::flac_decode against flac -d), all writing into the same folder. Each side is a process
// of its own, started through peak_launcher and timed from its fork to its end: ours is bench_worker,
// which does the program's work through the program's libraries (loading the system's libraries at their
// first use, as the program does), so the figures compare whole processes (start, library loading, work,
// writing the file, exit). Counters: cpu_ms, the process's CPU time (user and system); peak_mb, its own
// peak resident memory.
// Like with like: ours writes a new file beside the target, syncs it to the disk and renames it over the
// target (then syncs the folder), so that a crash leaves the user either the old file or the whole new
// one, never a cut one under the name asked for. The tools do not sync; each tool's round therefore
// starts without its output file and ends with its output and folder synced, inside its time and CPU
// time. flac -d also checks the file's MD5 signature, which flac_decode does not.
// Figures (optimised build, 7 interleaved repetitions on an 8-core VM under a load of 17-19 from other
// builds; median, min-max; ratios of medians taken side by side in the same run):
//   FLAC to WAV  ours 212 ms (160-295), 80 ms of CPU; flac -d then synced 238 ms (210-341), 93 ms of CPU:
//                0.89x the time, 0.86x the CPU
//   FLAC -8      ours 771 ms (579-821), 303 ms of CPU; flac -8 then synced 800 ms (588-883), 303 ms of
//                CPU: 0.96x the time, 1.00x the CPU
//   MP3 -V2      ours 1,274 ms (992-1,684), 549 ms of CPU; lame -V2 then synced 1,481 ms (1,126-1,668),
//                656 ms of CPU: 0.86x the time
// Run: codec_bench --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
#include "bench/audio/audio_bench_tools.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const BenchFolder& folder()
{
    static const BenchFolder made = [] {
        BenchFolder bench("tb-codec-bench");
        bench_music_wav(bench.path() + "/music.wav", 60);
        bench_run(
            { "flac", "-5", "-s", "-f", "-o", bench.path() + "/music.flac", bench.path() + "/music.wav" });
        return bench;
    }();
    return made;
}

// CPU time of this thread (user and system).
double thread_cpu_seconds()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A file and the folder that names it, synced to the disk.
bool file_and_folder_sync(const std::string& path)
{
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int folder
        = open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = file >= 0 && folder >= 0 && fsync(file) == 0 && fsync(folder) == 0;
    if (file >= 0)
        close(file);
    if (folder >= 0)
        close(folder);
    return synced;
}

// Rounds of one command, each a process of its own timed from its fork to its end; output (when given) is
// removed before each round, outside the time, so that every round writes a new file. With durable, the
// output and its folder are synced to the disk once the process has ended, inside the time and the CPU
// time: the tool then leaves its file as safe from a crash as ours leaves its own.
void child_rounds(
    benchmark::State& state, const std::vector<std::string>& command, const std::string& output, bool durable)
{
    double cpu_seconds = 0;
    long peak_kb = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        if (!output.empty())
            std::filesystem::remove(output);
        const BenchChild run = bench_run_launched(TEMBROLA_PEAK_LAUNCHER, command);
        if (!run.exited_with(0)) {
            state.SkipWithError("the program failed");
            return;
        }
        double seconds = run.seconds;
        double cpu = run.cpu_seconds;
        if (durable) {
            const auto started = std::chrono::steady_clock::now();
            const double cpu_before = thread_cpu_seconds();
            if (!file_and_folder_sync(output)) {
                state.SkipWithError("the output could not be synced");
                return;
            }
            cpu += thread_cpu_seconds() - cpu_before;
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        }
        state.SetIterationTime(seconds);
        cpu_seconds += cpu;
        peak_kb = std::max(peak_kb, run.peak_kb);
        ++runs;
    }
    if (runs > 0) {
        state.counters["cpu_ms"] = cpu_seconds * 1000.0 / double(runs);
        state.counters["peak_mb"] = double(peak_kb) / 1024.0;
    }
}

void flac_with_codec(benchmark::State& state)
{
    const std::string wav = folder().path() + "/music.wav";
    const std::string flac = folder().path() + "/ours.flac";
    child_rounds(state, { TEMBROLA_BENCH_WORKER, "flac-encode", wav, flac }, flac, false);
}

// flac -8 beside ours: ours syncs the file it writes (before it takes its name), so the tool's is synced too.
void flac_with_tool(benchmark::State& state)
{
    const std::string wav = folder().path() + "/music.wav";
    const std::string flac = folder().path() + "/tool.flac";
    child_rounds(state, { "/usr/bin/flac", "-8", "-s", "-f", "-o", flac, wav }, flac, true);
}

void mp3_with_encoder(benchmark::State& state)
{
    const std::string wav = folder().path() + "/music.wav";
    const std::string mp3 = folder().path() + "/ours.mp3";
    child_rounds(state, { TEMBROLA_BENCH_WORKER, "mp3-encode", wav, mp3 }, mp3, false);
}

void mp3_with_tool(benchmark::State& state)
{
    const std::string wav = folder().path() + "/music.wav";
    const std::string mp3 = folder().path() + "/tool.mp3";
    child_rounds(state, { "/usr/bin/lame", "--quiet", "-V2", wav, mp3 }, mp3, true);
}

void flac_decode_with_codec(benchmark::State& state)
{
    const std::string flac = folder().path() + "/music.flac";
    const std::string wav = folder().path() + "/ours.wav";
    child_rounds(state, { TEMBROLA_BENCH_WORKER, "flac-decode", flac, wav }, wav, false);
}

void flac_decode_with_tool(benchmark::State& state)
{
    const std::string flac = folder().path() + "/music.flac";
    const std::string wav = folder().path() + "/tool.wav";
    child_rounds(state, { "/usr/bin/flac", "-d", "-s", "-f", "-o", wav, flac }, wav, true);
}

BENCHMARK(flac_with_codec)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench_size(3, 1));
BENCHMARK(flac_with_tool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench_size(3, 1));
BENCHMARK(flac_decode_with_codec)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(bench_size(5, 1));
BENCHMARK(flac_decode_with_tool)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(bench_size(5, 1));
BENCHMARK(mp3_with_encoder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench_size(2, 1));
BENCHMARK(mp3_with_tool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench_size(2, 1));

} // namespace
