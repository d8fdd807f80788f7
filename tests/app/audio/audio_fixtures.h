#pragma once

// Fixtures the audio tests make for themselves: sine-wave PCM, WAV files around it, byte readers over
// memory, and a way to run the reference command-line tools (flac, lame, mpg123) on them.

#include "framework/core/byte_stream.h"
#include "framework/core/string.h"
#include "tests/platform/platform_test_folder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace audio_test {

using Bytes = std::vector<uint8_t>;

// Interleaved 16-bit little-endian PCM: a sine of `hertz` on channel 0, a different one on the others.
inline Bytes sine_pcm16(int32_t frames, int32_t channels, int32_t rate, double hertz = 440.0)
{
    Bytes out;
    out.reserve(size_t(frames) * channels * 2);
    for (int32_t i = 0; i < frames; ++i) {
        for (int32_t c = 0; c < channels; ++c) {
            const double phase = 2.0 * M_PI * hertz * (c + 1) * i / rate;
            const int16_t value = int16_t(std::lround(12000.0 * std::sin(phase)));
            out.push_back(uint8_t(value));
            out.push_back(uint8_t(uint16_t(value) >> 8));
        }
    }
    return out;
}

inline void put_le(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

inline uint32_t get_le(const Bytes& in, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(in.at(at + i)) << (8 * i);
    return value;
}

// A canonical WAV file around PCM data.
inline Bytes wav_file(const Bytes& data, int32_t channels, int32_t rate, int32_t bits, uint16_t tag = 1)
{
    Bytes out;
    const uint32_t align = uint32_t(channels * bits / 8);
    out.insert(out.end(), { 'R', 'I', 'F', 'F' });
    put_le(out, uint32_t(36 + data.size()), 4);
    out.insert(out.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    put_le(out, 16, 4);
    put_le(out, tag, 2);
    put_le(out, uint32_t(channels), 2);
    put_le(out, uint32_t(rate), 4);
    put_le(out, uint32_t(rate) * align, 4);
    put_le(out, align, 2);
    put_le(out, uint32_t(bits), 2);
    out.insert(out.end(), { 'd', 'a', 't', 'a' });
    put_le(out, uint32_t(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline Bytes file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void file_put(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline String wide(const std::string& text)
{
    return String(std::u16string(text.begin(), text.end()).c_str());
}

// A reader over bytes in memory that hands out at most `piece` bytes per read_some.
class BytesReader : public ByteReader {
public:
    explicit BytesReader(Bytes bytes, int32_t piece = 1 << 30)
        : m_bytes(std::move(bytes))
        , m_piece(piece)
    {
    }
    bool read(void* buffer, int32_t n) override { return read_some(buffer, n) == n; }
    int32_t read_some(void* buffer, int32_t n) override
    {
        const size_t left = m_bytes.size() - m_at;
        size_t take = size_t(n) < left ? size_t(n) : left;
        take = take < size_t(m_piece) ? take : size_t(m_piece);
        if (take > 0)
            std::memcpy(buffer, m_bytes.data() + m_at, take);
        m_at += take;
        return int32_t(take);
    }

private:
    Bytes m_bytes;
    int32_t m_piece;
    size_t m_at = 0;
};

// The names in a test folder, sorted.
inline std::vector<std::string> folder_names(const TestFolder& folder)
{
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs a program found on PATH with its arguments (no shell); its exit status, or -1.
inline int run_tool(std::initializer_list<std::string> arguments, const std::string& output_file = "")
{
    std::vector<std::string> copies(arguments);
    std::vector<char*> argv;
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_file.empty() ? "/dev/null" : output_file.c_str(),
        O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace audio_test
