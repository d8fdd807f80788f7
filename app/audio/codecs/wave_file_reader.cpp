/*
 * Finds the format and the sample data of a RIFF WAVE file by walking its chunks, then hands out
 * the data bytes. open_wide stops right after the header of the data chunk, so the file stands at
 * the first sample byte and read_some simply reads on from there. m_data_left counts down with
 * each read and keeps reading from running into a chunk behind the samples.
 */
#include "app/audio/codecs/wave_file_reader.h"

#include <cstring>

namespace {

constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// Built byte by byte, so neither the alignment of p nor the machine's byte order matters: 44 AC 00
// 00 gives 44100.
uint32_t wave_file_reader_le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

const char* wave_reader_error_text(int32_t code)
{
    switch (code) {
    case WAVE_ERROR_NONE:
        return "Success";
    case WAVE_ERROR_CANNOT_OPEN:
        return "The file cannot be opened";
    case WAVE_ERROR_CANNOT_READ:
        return "The file cannot be read";
    case WAVE_ERROR_CHUNK_NOT_FOUND:
        return "A required chunk of the WAVE file is missing";
    default:
        return "Unknown";
    }
}

int32_t WaveFileReader::open_wide(const String& path)
{
    m_data_size = m_data_left = 0;
    m_file.close();
    if (m_file.open_wide(path, FILE_OPEN_EXISTING | FILE_NO_WRITE | FILE_SHARE_READ) != 0)
        return WAVE_ERROR_CANNOT_OPEN;
    const int64_t file_size = m_file.size64();
    uint8_t riff[12];
    if (!m_file.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return WAVE_ERROR_CHUNK_NOT_FOUND;
    bool have_format = false;
    int64_t position = 12;
    while (position + 8 <= file_size) {
        uint8_t chunk[8];
        if (!m_file.seek(int32_t(position)) || !m_file.read(chunk, 8))
            return WAVE_ERROR_CANNOT_READ;
        const uint32_t size = wave_file_reader_le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t format[40] = {};
            if (size < 16 || !m_file.read(format, int32_t(size < sizeof format ? size : sizeof format)))
                return WAVE_ERROR_CANNOT_READ;
            m_format.format_tag = le16(format);
            m_format.channels = le16(format + 2);
            m_format.samples_per_second = wave_file_reader_le32(format + 4);
            m_format.bits_per_sample = le16(format + 14);
            // The sub-format's tag takes bytes 24 and 25, hence the minimum of 26; a shorter chunk
            // keeps 0xFFFE as its tag.
            if (m_format.format_tag == WAVE_FORMAT_EXTENSIBLE && size >= 26)
                m_format.format_tag = le16(format + 24); // the sub-format's tag
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format)
                return WAVE_ERROR_CHUNK_NOT_FOUND;
            // A data chunk claiming more than the file holds (a recording cut short) gives what is there.
            const int64_t available = file_size - position - 8;
            m_data_size = uint32_t(int64_t(size) < available ? int64_t(size) : available);
            m_data_left = m_data_size;
            return WAVE_ERROR_NONE;
        }
        // An odd-sized chunk is followed by a pad byte: 5 bytes at position 12 put the next chunk
        // at 12 + 8 + 5 + 1 = 26. The sum is made in 64 bits, and the walk ends beyond INT32_MAX
        // because the seek above is given an int32_t.
        position += 8 + int64_t(size) + (size & 1);
        if (position > INT32_MAX)
            break;
    }
    return WAVE_ERROR_CHUNK_NOT_FOUND;
}

int32_t WaveFileReader::read_some(void* buffer, int32_t n)
{
    if (n <= 0 || m_data_left == 0)
        return 0;
    const int32_t want = uint32_t(n) < m_data_left ? n : int32_t(m_data_left);
    const int32_t got = m_file.read_some(buffer, want);
    // A failed read and an early end of file both give 0 and leave m_data_left as it was.
    if (got <= 0)
        return 0;
    m_data_left -= uint32_t(got);
    return got;
}
