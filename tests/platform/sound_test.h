#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// Sound tests play on ALSA's null device: the ALSA configuration of the test process points "default" at
// it, so libcanberra and our own playback work without a sound card.
inline void alsa_null_default_use()
{
    const std::string file = std::filesystem::temp_directory_path().string() + "/cv-sound-null-"
                             + std::to_string(getpid()) + ".conf";
    std::ofstream(file) << "pcm.!default { type null }\n";
    setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + file).c_str(), 1);
}

// A RIFF WAVE image of 16-bit mono silence.
inline std::vector<uint8_t> wave_image_make(uint32_t rate, uint32_t frames)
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
    const uint32_t data_bytes = frames * 2;
    out.insert(out.end(), { 'R', 'I', 'F', 'F' });
    u32(36 + data_bytes);
    out.insert(out.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.insert(out.end(), { 'd', 'a', 't', 'a' });
    u32(data_bytes);
    out.resize(out.size() + data_bytes, 0);
    return out;
}
