// An asynchronous sound_play of a WAVE image in memory on ALSA's null device: the time until the call
// returns, with the sound before it stopped (reference: under 5 ms).
#include "framework/platform/sound.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> wave_image(uint32_t rate, uint32_t frames)
{
    std::vector<uint8_t> out;
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    const auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    out.insert(out.end(), { 'R', 'I', 'F', 'F' });
    u32(36 + frames * 4);
    out.insert(out.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    out.insert(out.end(), { 'd', 'a', 't', 'a' });
    u32(frames * 4);
    out.resize(out.size() + frames * 4, 0);
    return out;
}

void BM_SoundPlayAsync(benchmark::State& state)
{
    sound_device_set("null");
    const std::vector<uint8_t> image = wave_image(44100, 44100 / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(sound_play(image.data(), SOUND_MEMORY, 0));
    sound_stop();
}
BENCHMARK(BM_SoundPlayAsync)->Unit(benchmark::kMicrosecond);

} // namespace
