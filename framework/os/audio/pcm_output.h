#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// PCM playback on an ALSA device ("default" reaches the desktop's sound server; "null" swallows
// everything). Interleaved little-endian frames: unsigned 8-bit, or signed 16, 24 (in 3 bytes) or 32-bit.
// One object plays on one thread at a time.

struct PcmFormat {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
};

class PcmOutput {
public:
    PcmOutput() = default;
    ~PcmOutput();
    PcmOutput(const PcmOutput&) = delete;
    PcmOutput& operator=(const PcmOutput&) = delete;

    // False, with the reason in error_text(), when the device or the format is refused.
    bool open(const char* device, const PcmFormat& format);
    // Writes whole frames, waiting while the device's buffer is full; false on an error it cannot recover.
    bool write(const void* frames, size_t frame_count);
    void drain(); // waits until everything written has played
    void drop(); // stops at once
    void close();
    bool is_open() const { return m_handle != nullptr; }
    size_t frame_bytes() const { return m_frame_bytes; }
    const std::string& error_text() const { return m_error; }

private:
    void* m_handle = nullptr;
    size_t m_frame_bytes = 0;
    std::string m_error;
};
