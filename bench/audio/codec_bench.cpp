// A 60-second WAV file to FLAC at level 8 (FlacFileCodec against flac -8) and to MP3 at VBR quality 2
// (LameEncoder against lame -V2), and a 60-second FLAC file made once with flac -5 back to WAV
// (FlacFileCodec::flac_decode against flac -d), all writing into the same folder. Each side is a process
// of its own, started and waited for the same way: ours is bench_worker, which does the program's work
// through the program's libraries, so the figures compare whole processes (start, library loading,
// work, writing the file, exit). The two decoders do different extra work: flac -d checks the file's MD5
// signature, which flac_decode does not, while flac_decode writes a temporary file and syncs it to disk
// before renaming it over the WAV.
// Figures (optimised build, 5 interleaved repetitions pinned to two cores of an 8-core VM under a load of
// 5-10; median, min-max): FLAC -8 ours 313 ms (303-333) against flac 272 ms (262-282), 1.15x; decoding
// 97 ms (90-110) against flac -d 81 ms (77-85), 1.20x (the worker's start loads the program's libraries
// and its output is synced to the disk); MP3 -V2 574 ms (497-609) against lame 592 ms (554-644), 0.97x.
#include "bench/audio/audio_bench_tools.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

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

void flac_with_codec(benchmark::State& state)
{
    const std::string wav = folder().path() + "/music.wav";
    const std::string flac = folder().path() + "/ours.flac";
    for (auto _ : state)
        if (!bench_run({ TEMBROLA_BENCH_WORKER, "flac-encode", wav, flac }))
            state.SkipWithError("encoding failed");
}

void flac_with_tool(benchmark::State& state)
{
    const std::string wav = folder().path() + "/music.wav";
    const std::string flac = folder().path() + "/tool.flac";
    for (auto _ : state)
        if (!bench_run({ "flac", "-8", "-s", "-f", "-o", flac, wav }))
            state.SkipWithError("flac failed");
}

void mp3_with_encoder(benchmark::State& state)
{
    const std::string wav = folder().path() + "/music.wav";
    const std::string mp3 = folder().path() + "/ours.mp3";
    for (auto _ : state)
        if (!bench_run({ TEMBROLA_BENCH_WORKER, "mp3-encode", wav, mp3 }))
            state.SkipWithError("encoding failed");
}

void mp3_with_tool(benchmark::State& state)
{
    const std::string wav = folder().path() + "/music.wav";
    const std::string mp3 = folder().path() + "/tool.mp3";
    for (auto _ : state)
        if (!bench_run({ "lame", "--quiet", "-V2", wav, mp3 }))
            state.SkipWithError("lame failed");
}

void flac_decode_with_codec(benchmark::State& state)
{
    const std::string flac = folder().path() + "/music.flac";
    const std::string wav = folder().path() + "/ours.wav";
    for (auto _ : state)
        if (!bench_run({ TEMBROLA_BENCH_WORKER, "flac-decode", flac, wav }))
            state.SkipWithError("decoding failed");
}

void flac_decode_with_tool(benchmark::State& state)
{
    const std::string flac = folder().path() + "/music.flac";
    const std::string wav = folder().path() + "/tool.wav";
    for (auto _ : state)
        if (!bench_run({ "flac", "-d", "-s", "-f", "-o", wav, flac }))
            state.SkipWithError("flac -d failed");
}

BENCHMARK(flac_with_codec)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(3, 1));
BENCHMARK(flac_with_tool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(3, 1));
BENCHMARK(flac_decode_with_codec)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(5, 1));
BENCHMARK(flac_decode_with_tool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(5, 1));
BENCHMARK(mp3_with_encoder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(2, 1));
BENCHMARK(mp3_with_tool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(2, 1));

} // namespace
