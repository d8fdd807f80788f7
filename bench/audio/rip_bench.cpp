// Ripping a 60-second track from the simulated drive (jitter detection on, no second pass, no spike
// filter: the reader streams straight into the encoder) to FLAC at level 8 against flac -8, and to MP3
// at VBR quality 2 against lame -V2, the tools reading the same PCM from a WAV file.
#include "app/audio/cd/cd_ripper.h"
#include "app/audio/cd/cd_simulated_drive.h"
#include "bench/audio/audio_bench_tools.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int32_t TRACK_SECTORS = 60 * 75;

struct Setup {
    BenchFolder folder { "tb-rip-bench" };
    SimulatedCdDrive drive;

    Setup()
    {
        drive.disc_build({ { TRACK_SECTORS }, { 75 } });
        drive.install();
        // The same PCM as a WAV file for the tools.
        const std::vector<uint8_t> pcm = drive.sectors_get(0, TRACK_SECTORS);
        bench_wav_write(folder.path() + "/track.wav", pcm.data(), pcm.size());
    }
};

Setup& setup()
{
    static Setup made;
    return made;
}

// A ripper with the first track checked and the other options off that need the whole track.
std::unique_ptr<CdRipper> ripper_for(CdRipperHost& host, int32_t encoder)
{
    auto ripper = std::make_unique<CdRipper>(host);
    ripper->device = "/dev/sr0";
    ripper->destination_folder = bench_wide(setup().folder.path());
    ripper->filename_format = u"ours [track]";
    ripper->encoder = encoder;
    ripper->options.verify = false;
    ripper->options.remove_spikes = false;
    ripper->options.auto_cddb = false;
    if (!ripper->cd_read(true))
        return nullptr;
    ripper->rows()[1].rip = false;
    return ripper;
}

// Rips track 1 once per iteration; an iteration that creates no file is an error.
void rip_loop(benchmark::State& state, CdRipper* ripper)
{
    if (!ripper) {
        state.SkipWithError("no disc");
        return;
    }
    for (auto _ : state) {
        const int32_t before = ripper->created_files().count();
        ripper->rip_all();
        if (ripper->created_files().count() != before + 1)
            state.SkipWithError("the rip failed");
    }
}

void rip_flac(benchmark::State& state)
{
    CdRipperHost host;
    auto ripper = ripper_for(host, RIP_ENCODER_FLAC);
    rip_loop(state, ripper.get());
}

void flac_tool(benchmark::State& state)
{
    const std::string wav = setup().folder.path() + "/track.wav";
    const std::string flac = setup().folder.path() + "/tool.flac";
    for (auto _ : state)
        if (!bench_run({ "flac", "-8", "-s", "-f", "-o", flac, wav }))
            state.SkipWithError("flac failed");
}

void rip_mp3(benchmark::State& state)
{
    CdRipperHost host;
    auto ripper = ripper_for(host, RIP_ENCODER_MP3);
    if (ripper) {
        // -V2: new VBR at quality 2 with LAME's default algorithm quality.
        ripper->options.mp3_bitmode = 3;
        ripper->options.mp3_vbr_quality = 2;
        ripper->options.mp3_quality = 3;
    }
    rip_loop(state, ripper.get());
}

void mp3_tool(benchmark::State& state)
{
    const std::string wav = setup().folder.path() + "/track.wav";
    const std::string mp3 = setup().folder.path() + "/tool.mp3";
    for (auto _ : state)
        if (!bench_run({ "lame", "--quiet", "-V2", wav, mp3 }))
            state.SkipWithError("lame failed");
}

BENCHMARK(rip_flac)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(3, 1));
BENCHMARK(flac_tool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(3, 1));
BENCHMARK(rip_mp3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(2, 1));
BENCHMARK(mp3_tool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_size(2, 1));

} // namespace
