// An asynchronous sound_play of a WAVE image in memory on ALSA's null device: the time until the call
// returns, with the sound before it stopped (reference: under 5 ms).
#include "framework/platform/sound.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

void BM_SoundPlayAsync(benchmark::State& state)
{
    sound_device_set("null");
    std::vector<uint8_t> image;
    wave_image_build(44100, 2, 16, nullptr, 44100 / 2 * 4, image); // half a second of stereo silence
    for (auto _ : state)
        benchmark::DoNotOptimize(sound_play(image.data(), SOUND_MEMORY, 0));
    sound_stop();
}
BENCHMARK(BM_SoundPlayAsync)->Unit(benchmark::kMicrosecond);

} // namespace
