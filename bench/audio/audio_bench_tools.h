/*
 * Synthesises repeatable test sound and stores it as WAV. bench_music_wav fills a buffer of
 * interleaved left and right samples, then bench_wav_write puts a 44-byte header before it. Both
 * fix the rate at 44100, so a change to one needs the other changed too.
 */
#pragma once

#include "bench/platform/bench_tools.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// A WAV file of 16-bit stereo 44.1 kHz PCM.
inline void bench_wav_write(const std::string& path, const void* pcm, size_t bytes)
{
    const uint32_t data = uint32_t(bytes);
    std::ofstream out(path, std::ios::binary);
    auto le = [&](uint32_t value, int count) {
        for (int b = 0; b < count; ++b)
            out.put(char(value >> (8 * b)));
    };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    le(36 + data, 4);
    out.write("WAVEfmt ", 8);
    le(16, 4);
    le(1, 2);
    le(2, 2);
    le(44100, 4);
    le(44100 * 4, 4);
    le(4, 2);
    le(16, 2);
    out.write("data", 4);
    le(data, 4);
    out.write(static_cast<const char*>(pcm), std::streamsize(data));
}

// A WAV file of `seconds` of stereo 44.1 kHz 16-bit sound that is not trivial to compress: chords whose
// notes change every half second, with a little noise.
inline void bench_music_wav(const std::string& path, int seconds)
{
    const int rate = 44100;
    const int frames = rate * seconds;
    std::vector<int16_t> samples(size_t(frames) * 2);
    uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i) {
        const int bar = i / (rate / 2);
        double left = 0, right = 0;
        for (int voice = 0; voice < 4; ++voice) {
            // Semitones above 110 Hz, wrapped below two octaves: bar 1, voice 1 gives 12, so 220
            // Hz.
            const double hertz = 110.0 * std::pow(2.0, ((bar * 7 + voice * 5) % 24) / 12.0);
            const double phase = 2 * M_PI * hertz * i / rate;
            left += std::sin(phase) * (0.6 + 0.4 * std::sin(i * 1e-4 + voice));
            right += std::sin(phase * 1.003) * (0.6 + 0.4 * std::cos(i * 1e-4 + voice));
        }
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (int32_t(noise >> 16) - 32768) / 32768.0 * 0.02;
        // Four voices of at most 1.0 average to 1.0; with 0.02 of hiss the peak is 20400, which
        // fits int16_t.
        samples[2 * size_t(i)] = int16_t(std::lround((left / 4 + hiss) * 20000));
        samples[2 * size_t(i) + 1] = int16_t(std::lround((right / 4 - hiss) * 20000));
    }
    bench_wav_write(path, samples.data(), samples.size() * 2);
}
