#pragma once

#include "app/audio/codecs/audio_format.h"
#include "framework/core/byte_stream.h"
#include "framework/platform/file_object.h"

#include <cstdint>

// Wave error codes of opening and reading a RIFF WAVE file (the multimedia I/O numbering).
inline constexpr int32_t WAVE_ERROR_NONE = 0;
inline constexpr int32_t WAVE_ERROR_CANNOT_OPEN = 257;
inline constexpr int32_t WAVE_ERROR_CANNOT_READ = 260;
inline constexpr int32_t WAVE_ERROR_CHUNK_NOT_FOUND = 265;

const char* wave_reader_error_text(int32_t code);

// Reads the sample data of a RIFF WAVE file: open finds the "fmt " and "data" chunks, then reads give the
// bytes of the data chunk and stop at its end. Chunk sizes are checked against the file.
class WaveFileReader : public ByteReader {
public:
    // A wave error code; WAVE_ERROR_NONE when the format and the data chunk were found.
    int32_t open_wide(const String& path);
    void close() { m_file.close(); }

    const WaveFormat& format() const { return m_format; }
    uint32_t data_size() const { return m_data_size; }

    bool read(void* buffer, int32_t n) override { return read_some(buffer, n) == n; }
    int32_t read_some(void* buffer, int32_t n) override;

private:
    FileObject m_file;
    WaveFormat m_format;
    uint32_t m_data_size = 0;
    uint32_t m_data_left = 0;
};
