#pragma once

#include "framework/platform/sound.h"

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
    wave_image_build(rate, 1, 16, nullptr, frames * 2, out);
    return out;
}
