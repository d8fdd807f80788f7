#pragma once

#include "framework/core/byte_stream.h"
#include "framework/core/string.h"

#include <cstdint>
#include <memory>

class FileObject;

// RIFF files (WAVE above all) read and written chunk by chunk, with the chunk operations of the
// multimedia file functions: descend into a chunk (optionally searching for it), ascend out of it
// (patching the size of a chunk that was created), create a chunk. As a ByteReader a RIFF_File reads
// the sample data of a WAVE file's "data" chunk once data_open has found it.
//
// Results are the multimedia result codes (MMSYSERR_NOERROR, MMIOERR_*); 1 when no file is open.

// Chunk record, 20 bytes, as the file functions fill it.
struct MMCKINFO {
    uint32_t ckid = 0; // chunk identifier
    uint32_t cksize = 0; // size of the data part
    uint32_t fccType = 0; // form type of a "RIFF" or "LIST" chunk
    uint32_t dwDataOffset = 0; // file offset of the data part
    uint32_t dwFlags = 0; // MMIO_DIRTY for a chunk created and not yet ascended from
};
static_assert(sizeof(MMCKINFO) == 20);

#pragma pack(push, 1)
// The wave format record, 18 bytes, little-endian in the file.
struct WAVEFORMATEX {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

inline constexpr uint32_t MMIO_READ = 0x0;
inline constexpr uint32_t MMIO_WRITE = 0x1;
inline constexpr uint32_t MMIO_READWRITE = 0x2;
inline constexpr uint32_t MMIO_CREATE = 0x1000;
inline constexpr uint32_t MMIO_TOUPPER = 0x10; // fourcc_from_string
inline constexpr uint32_t MMIO_FINDCHUNK = 0x10; // chunk_descend
inline constexpr uint32_t MMIO_FINDRIFF = 0x20;
inline constexpr uint32_t MMIO_FINDLIST = 0x40;
inline constexpr uint32_t MMIO_CREATERIFF = 0x20; // chunk_create
inline constexpr uint32_t MMIO_CREATELIST = 0x40;
inline constexpr uint32_t MMIO_DIRTY = 0x10000000;

inline constexpr int MMSYSERR_NOERROR = 0;
inline constexpr int MMIOERR_CANNOTOPEN = 259;
inline constexpr int MMIOERR_CANNOTREAD = 261;
inline constexpr int MMIOERR_CANNOTWRITE = 262;
inline constexpr int MMIOERR_CANNOTSEEK = 263;
inline constexpr int MMIOERR_CHUNKNOTFOUND = 265;

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

// Four characters as a chunk identifier, the first in the low byte.
constexpr uint32_t fourcc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16
        | uint32_t(uint8_t(d)) << 24;
}

MMCKINFO mmckinfo_for_id(const char* four_characters);
MMCKINFO mmckinfo_for_type(const char* four_characters);
// Up to four characters, padded with blanks; MMIO_TOUPPER upper-cases them.
MMCKINFO fourcc_from_string(const char* text, uint32_t flags);
void wave_format_pcm_set(
    WAVEFORMATEX& format, uint32_t samples_per_second, uint16_t bits_per_sample, uint16_t channels);
// "The file is not in RIFF format." for a chunk that was not found; a short text for the other codes.
String wave_error_text(int result);

class RIFF_File : public ByteReader {
public:
    RIFF_File();
    RIFF_File(const RIFF_File&) = delete;
    RIFF_File& operator=(const RIFF_File&) = delete;
    ~RIFF_File() override;

    // ---- Opening and closing: 0 or 1 ----
    int open(const String& path); // narrow path form, for reading
    int open_wide(const String& path, uint32_t flags); // MMIO_CREATE implies MMIO_READWRITE
    int close(uint32_t flags = 0);
    bool is_open() const { return m_file != nullptr; }

    // ---- Chunks ----
    int chunk_descend(MMCKINFO& chunk, const MMCKINFO* parent, uint32_t flags);
    int chunk_ascend(MMCKINFO& chunk);
    int chunk_create(MMCKINFO& chunk, uint32_t flags);
    void form_type_from_string(const char* text, uint32_t flags);
    MMCKINFO& chunk() { return m_chunk; }

    // ---- Raw reading and writing at the file position (the file functions' read and write) ----
    int read_raw(void* buffer, int32_t count); // bytes read; -1 without a file
    int write_raw(const void* bytes, int32_t count); // bytes written; -1 without a file or on failure

    // ---- WAVE ----
    bool format_read(String& format);
    int data_open(String* format);
    int data_open_format(WAVEFORMATEX* format);
    int data_close();
    bool read_exact(void* buffer, int32_t count);
    int32_t read_some(void* buffer, int32_t count) override;
    bool read(void* buffer, int32_t count) override { return read_exact(buffer, count); }

    const WAVEFORMATEX& format() const { return m_format; }
    bool is_data_open() const { return m_data_open; }
    uint32_t read_position() const { return m_read_position; }
    uint32_t data_size() const { return m_data_size; }
    uint32_t frame_count() const { return m_frame_count; }
    uint32_t frame_size() const { return m_frame_size; }

private:
    bool seek_to(int64_t position);

    std::unique_ptr<FileObject> m_file;
    bool m_data_open = false;
    uint32_t m_read_position = 0;
    uint32_t m_data_size = 0;
    WAVEFORMATEX m_format {};
    uint32_t m_frame_count = 0;
    uint32_t m_frame_size = 0;
    MMCKINFO m_chunk {};
};
