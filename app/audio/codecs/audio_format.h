#pragma once

#include <cstdint>

// The shape of interleaved PCM handed to the encoders: the WAVEFORMATEX fields they read.
struct WaveFormat {
    uint16_t format_tag = 1; // WAVE_FORMAT_PCM, or WAVE_FORMAT_IEEE_FLOAT for 32-bit float samples
    uint16_t channels = 2;
    uint32_t samples_per_second = 44100;
    uint16_t bits_per_sample = 16;

    int32_t block_align() const { return channels * ((bits_per_sample + 7) / 8); }
};

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;

// Progress of a long coding job: (done, total, user data); true asks the job to stop.
using AudioProgressFunction = bool (*)(int64_t done, int64_t total, void* user);
