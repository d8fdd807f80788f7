#pragma once

#include "framework/containers/deque.h"
#include "framework/core/string.h"

#include <climits>
#include <cstdint>

class ByteWriter;

// One MPEG audio frame header as read from a file, with the values derived from its bits.
struct MpegFrameHeader {
    int64_t offset = 0;
    uint8_t bytes[4] = {};
    int version = 0; // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
    int layer = 0; // 0 reserved, 1 Layer III, 2 Layer II, 3 Layer I
    bool protection = false; // true: a 16-bit CRC follows (the bit is 0)
    int bitrate = 0; // kbit/s, -1 for a bad index
    int sample_rate = 0; // Hz, -1 for a bad index
    bool padding = false;
    int channel_mode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    bool copyright = false;
    bool original = false;
    int emphasis = 0;
    int samples = 0; // per frame
    int length = 0; // bytes of the whole frame
    int side_info_size = 0;

    // Reads the header at offset of data; false when the bytes there are not a valid header (or its CRC
    // bytes are missing).
    bool read(const uint8_t* data, int64_t size, int64_t at);
    // The derived values of the four bytes; false when they are not a valid header.
    bool decode();
};

struct MpegTagID3v1 {
    int64_t offset = 0;
    uint8_t bytes[128] = {};
};

struct MpegTagID3v2 {
    int64_t offset = 0;
    uint8_t header[10] = {};
    int64_t size() const; // the tag's size after its header
};

struct MpegTagMusicMatch {
    int64_t offset = 0;
    char version[5] = {};
    int64_t size = 0;
};

CONTAINER_ELEMENT_NAME(MpegTagID3v1, "MpegTagID3v1");
CONTAINER_ELEMENT_NAME(MpegTagID3v2, "MpegTagID3v2");
CONTAINER_ELEMENT_NAME(MpegTagMusicMatch, "MpegTagMusicMatch");

// Statistics of one scan.
struct Mp3Statistics {
    int32_t frames = 0; // valid frames counted plus missing-frame events
    int32_t bad_frames = 0;
    int64_t bitrate_sum = 0;
    int32_t bitrate_min = INT_MAX;
    int32_t bitrate_max = 0;
    int32_t copyright_frames = 0;
    int32_t original_frames = 0;
    int32_t crc_frames = 0;
    int64_t sample_rate_sum = 0;
    int32_t sample_rate_min = INT_MAX;
    int32_t sample_rate_max = 0;
    int64_t sample_sum = 0;
    int32_t versions[4] = {};
    int32_t layers[4] = {};
    int32_t emphases[4] = {};
    int32_t channel_modes[4] = {};
    int64_t duration_seconds = 0;
    int64_t first_bad_offset = -1;
    uint32_t first_bad_bytes = 0;
    int64_t audio_end = 0;
    int64_t overhang = 0;
};

// Reads an MP3 file into memory and reports on its structure: the tags at its end (ID3v1, MusicMatch,
// Lyrics3 v1 and v2), the tags met before and between frames (ID3v2, APE, a RIFF wrapper), every MPEG
// audio frame, the Xing/Info header of the first frame with its LAME extension, and the problems found.
// It never changes the file. Every offset and size read from the file is checked against the data
// before use. The report is UTF-16 text with "\r\n" line breaks.
class Mp3Analyzer {
public:
    Mp3Analyzer() = default;
    virtual ~Mp3Analyzer() = default;
    Mp3Analyzer(const Mp3Analyzer&) = delete;
    Mp3Analyzer& operator=(const Mp3Analyzer&) = delete;

    static constexpr uint32_t ANALYZE_NO_FILE_LINE = 0x1;

    // Reads path (UTF-16) and scans it; false, with nothing reported, when it cannot be read.
    bool file_scan(const String& path);
    // Scans bytes already in memory (copied).
    bool buffer_scan(const uint8_t* data, int64_t size);
    // Writes the report of the last scan as UTF-16 text.
    bool report_write(ByteWriter& writer, uint32_t flags = 0);
    // The File and Size lines, the scan and the report; false only when the scan fails.
    bool file_analyze(const String& path, ByteWriter& writer, uint32_t flags = 0);

    const Mp3Statistics& statistics() const { return m_stats; }
    const String& problems() const { return m_problems; } // UTF-16

protected:
    // Counts a valid frame into the statistics; true ends the scan as failed.
    virtual bool frame_counted(const MpegFrameHeader& header);
    // Asked after every counted frame; true ends the scan as failed.
    virtual bool abort_test(const MpegFrameHeader& header) { return false; }

private:
    void reset();
    void trailing_tags_find();
    bool frames_walk();
    bool has_bytes(int64_t at, int64_t count) const;
    bool bytes_equal(int64_t at, const char* text, int64_t count) const;
    void problem_add(const char16_t* format, ...);

    String m_data;
    const uint8_t* m_bytes = nullptr;
    int64_t m_size = 0;
    Mp3Statistics m_stats;
    String m_problems;

    Deque<MpegTagID3v1> m_id3v1;
    Deque<MpegTagID3v2> m_id3v2;
    Deque<MpegTagMusicMatch> m_music_match;
    int64_t m_lyrics1_offset = -1;
    String m_lyrics1_text;
    bool m_lyrics1_corrupt = false;
    int64_t m_lyrics2_offset = -1;
    String m_lyrics2_text;
    bool m_lyrics2_corrupt = false;
    bool m_ape_found = false;
    int64_t m_ape_offset = 0;
    uint8_t m_ape_header[32] = {};
    bool m_xing_found = false;
    int64_t m_xing_offset = 0;
    uint8_t m_xing[120] = {};
    bool m_lame_found = false;
    int64_t m_lame_offset = 0;
    uint8_t m_lame[36] = {};
};
