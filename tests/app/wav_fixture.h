#pragma once
// A short WAV file for the tests that convert or play one: 16-bit stereo at 44.1 kHz, a square wave of
// about 440 Hz.

#include <cstdint>
#include <fstream>
#include <string>

inline void tone_wav_write(const std::string& path, int32_t milliseconds)
{
    const uint32_t frames = uint32_t(44100 * milliseconds / 1000);
    std::string bytes;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        bytes.push_back(char(v));
        bytes.push_back(char(v >> 8));
    };
    bytes += "RIFF";
    put32(36 + frames * 4);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(2);
    put32(44100);
    put32(44100 * 4);
    put16(4);
    put16(16);
    bytes += "data";
    put32(frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const uint16_t sample = (i / 50) % 2 ? 3000 : uint16_t(-3000);
        put16(sample);
        put16(sample);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}
