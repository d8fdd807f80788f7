// The scan runs in three steps over the file's bytes in memory:
//   trailing_tags_find  peels ID3v1, MusicMatch and Lyrics3 tags off the end, round after round, and so
//                       fixes where the audio ends;
//   frames_walk         jumps from frame header to frame header up to that end, steps over ID3v2, APE
//                       and RIFF blocks, and resynchronises byte by byte after damage;
//   report_write        turns the statistics and tag records into the text report.
#include "app/audio/codecs/mp3_analyzer.h"

#include "app/audio/tags/song_tag_file.h"
#include "framework/core/byte_stream.h"
#include "framework/core/code_page.h"
#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/platform/file_operations.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Bit rates in kbit/s by index: MPEG 1 Layers I, II, III; MPEG 2 and 2.5 Layer I; Layers II and III.
constexpr int BITRATES[5][16] = {
    { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1 },
    { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1 },
    { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1 },
    { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1 },
    { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1 },
};
// Indexed by the raw version bits of the header (0 is MPEG 2.5, 2 is MPEG 2, 3 is MPEG 1). Row 1
// is the reserved value and only keeps the index direct.
constexpr int SAMPLE_RATES[4][3]
    = { { 11025, 12000, 8000 }, { 0, 0, 0 }, { 22050, 24000, 16000 }, { 44100, 48000, 32000 } };

// How far back from LYRICSEND the start marker of a Lyrics3v1 tag is searched, as that tag stores
// no size.
constexpr int32_t LYRICS3_V1_WINDOW = 5100;
constexpr char MUSIC_MATCH_SYNC[] = "18273645";
// Padded with blanks to the 32 bytes that trailing_tags_find compares; a changed length would
// break the match.
constexpr char MUSIC_MATCH_SIGNATURE[] = "Brava Software Inc.             ";

// Built byte by byte, so it works at any alignment and on any host byte order. The MusicMatch and
// APE fields are read with it; the Xing and LAME fields use be32.
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Takes the raw two-bit field, not a version number. Value 1 is reserved and gets an empty text.
const char16_t* version_name(int version)
{
    switch (version) {
    case 0:
        return u"MPEG 2.5";
    case 2:
        return u"MPEG 2";
    case 3:
        return u"MPEG 1";
    default:
        return u"";
    }
}

// The layer bits count backwards: 1 is Layer 3 and 3 is Layer 1.
const char16_t* layer_name(int layer)
{
    switch (layer) {
    case 1:
        return u"Layer 3";
    case 2:
        return u"Layer 2";
    case 3:
        return u"Layer 1";
    default:
        return u"";
    }
}

// Trimmed narrow text of the ANSI code page, as UTF-16.
String ansi_field(const uint8_t* bytes, int32_t count)
{
    // The field ends at its first zero byte or at its full width, as a filled tag field has no
    // terminator. Blanks are then cut from both ends, so an all-blank field gives start == end and
    // an empty text.
    int32_t end = 0;
    while (end < count && bytes[end] != 0)
        ++end;
    int32_t start = 0;
    while (start < end && bytes[start] == ' ')
        ++start;
    while (end > start && bytes[end - 1] == ' ')
        --end;
    String out;
    multibyte_to_wide(reinterpret_cast<const char*>(bytes + start), end - start, out, 0);
    return out;
}

} // namespace

// Splits the four bytes already in the header into fields and derives rate, samples and length
// from them. The fields are set even when the result is false, so use them only after true.
bool MpegFrameHeader::decode()
{
    const uint8_t b1 = bytes[1], b2 = bytes[2], b3 = bytes[3];
    version = (b1 >> 3) & 3;
    layer = (b1 >> 1) & 3;
    protection = (b1 & 1) == 0;
    const int bitrate_index = b2 >> 4;
    const int rate_index = (b2 >> 2) & 3;
    padding = (b2 >> 1) & 1;
    channel_mode = b3 >> 6;
    copyright = (b3 >> 3) & 1;
    original = (b3 >> 2) & 1;
    emphasis = b3 & 3;

    bitrate = -1;
    if (version != 1 && layer != 0) {
        const int table = version == 3 ? 3 - layer : (layer == 3 ? 3 : 4);
        bitrate = BITRATES[table][bitrate_index];
    }
    sample_rate = rate_index == 3 || version == 1 ? -1 : SAMPLE_RATES[version][rate_index];
    samples = layer == 3 ? 384 : (layer == 2 ? 1152 : (layer == 1 ? (version == 3 ? 1152 : 576) : 0));
    const int slot = layer == 3 ? 4 : 1;
    const int coefficient = layer == 3 ? 12000 : (layer == 1 && version != 3 ? 72000 : 144000);
    // The division must truncate before padding is added. For MPEG 1 Layer III at 128 kbit/s and
    // 44,100 Hz, 144000 * 128 / 44100 gives 417 bytes, or 418 with padding.
    length = sample_rate > 0 && bitrate > 0 ? slot * (coefficient * bitrate / sample_rate + (padding ? 1 : 0))
                                            : 0;
    // Depends on version and mono or not. frames_walk adds it to the 4 header bytes to find the
    // Xing or Info block in the first frame.
    side_info_size = version == 3 ? (channel_mode == 3 ? 17 : 32) : (channel_mode == 3 ? 9 : 17);
    // Eleven set sync bits alone are common in random data, so reserved values are refused as
    // well. Rate index 0 (no stated bit rate) and 15 also fail, because no length follows from
    // them. A true result promises length > 0, which keeps frames_walk moving forward.
    return bytes[0] == 0xFF && b1 >= 0xE0 && version != 1 && layer != 0 && emphasis != 2 && bitrate > 0
        && length > 0;
}

bool MpegFrameHeader::read(const uint8_t* data, int64_t size, int64_t at)
{
    // Comparing with size - 4 also covers data shorter than a header: the limit turns negative and
    // each offset is refused.
    if (at < 0 || at > size - 4)
        return false;
    offset = at;
    std::memcpy(bytes, data + at, 4);
    if (!decode())
        return false;
    // A protected frame has a 16-bit CRC after its header, so two more bytes must be there.
    return !protection || at <= size - 6;
}

int64_t MpegTagID3v2::size() const
{
    // Each size byte carries 7 bits, with the top bit unused so that the size cannot look like a
    // frame sync. The bytes 00 00 02 01 give 2 * 128 + 1 = 257. The 10 header bytes are not
    // included, so callers add them.
    return int64_t(header[6] & 0x7F) << 21 | int64_t(header[7] & 0x7F) << 14 | int64_t(header[8] & 0x7F) << 7
        | int64_t(header[9] & 0x7F);
}

// Forgets the previous scan so that one analyzer can scan several files. The raw Xing, LAME and
// APE bytes stay as they are; their found flags decide whether they are read.
void Mp3Analyzer::reset()
{
    m_stats = Mp3Statistics();
    m_problems.clear();
    m_id3v1.clear();
    m_id3v2.clear();
    m_music_match.clear();
    m_lyrics1_offset = m_lyrics2_offset = -1;
    m_lyrics1_text.clear();
    m_lyrics2_text.clear();
    m_lyrics1_corrupt = m_lyrics2_corrupt = false;
    m_ape_found = m_xing_found = m_lame_found = false;
    m_ape_offset = m_xing_offset = m_lame_offset = 0;
}

bool Mp3Analyzer::has_bytes(int64_t at, int64_t count) const
{
    // Subtracting from m_size instead of adding at + count keeps huge sizes from the file from
    // overflowing. Negative offsets are refused, so callers may pass end - 128 without checking
    // end first.
    return at >= 0 && count >= 0 && at <= m_size && count <= m_size - at;
}

bool Mp3Analyzer::bytes_equal(int64_t at, const char* text, int64_t count) const
{
    return has_bytes(at, count) && std::memcmp(m_bytes + at, text, size_t(count)) == 0;
}

// Adds to one running text and puts in no line end: a message can be built from several calls, and
// the last one supplies the "\r\n". Text arguments for %s must be UTF-16.
void Mp3Analyzer::problem_add(const char16_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    m_problems.append(string_format_wide_v(format, arguments));
    va_end(arguments);
}

// False means either that the file could not be read or that the walk was stopped. Damaged audio
// is not a failure; it shows in the statistics and the problem text.
bool Mp3Analyzer::file_scan(const String& path)
{
    String data;
    if (file_read_all_wide(path, data) != 0)
        return false;
    m_data.take(data);
    // The pointer must be fetched after take, when m_data holds the bytes of this file.
    m_bytes = reinterpret_cast<const uint8_t*>(m_data.data());
    m_size = m_data.length();
    reset();
    // Has to run before frames_walk, which reads the audio end it stores, and after reset, which
    // would wipe the tags it finds.
    trailing_tags_find();
    return frames_walk();
}

bool Mp3Analyzer::buffer_scan(const uint8_t* data, int64_t size)
{
    // The length is narrowed to int32_t for the string below, so larger buffers are refused rather
    // than cut.
    if (size < 0 || size >= INT32_MAX)
        return false;
    // The scan works on its own copy, so the caller may release the buffer afterwards.
    m_data.assign_bytes(data, int32_t(size));
    m_bytes = reinterpret_cast<const uint8_t*>(m_data.data());
    m_size = size;
    reset();
    trailing_tags_find();
    return frames_walk();
}

// Moves end backwards over each tag it recognises and repeats until a round removes nothing,
// because tags can be stacked in different orders. A Lyrics3 tag before an ID3v1 tag, for example,
// becomes visible only once the last 128 bytes are off.
void Mp3Analyzer::trailing_tags_find()
{
    int64_t end = m_size;
    for (;;) {
        const int64_t round_start = end;
        if (bytes_equal(end - 128, "TAG", 3)) {
            MpegTagID3v1* tag = m_id3v1.add_ptr(nullptr);
            tag->offset = end - 128;
            std::memcpy(tag->bytes, m_bytes + end - 128, 128);
            end -= 128;
        }
        // The signature begins the last 48 bytes of the tag, and the two offsets read below lie in
        // the 20 bytes before it. The second test makes sure those are inside the file.
        if (bytes_equal(end - 48, MUSIC_MATCH_SIGNATURE, 32) && has_bytes(end - 68, 68)) {
            char version[5] = {};
            std::memcpy(version, m_bytes + end - 16, 4);
            const int64_t x = le32(m_bytes + end - 68);
            const int64_t y = le32(m_bytes + end - 56);
            // The distance used for versions up to 3.0, and for later ones when none of the three
            // candidates has the sync text at its place.
            int64_t distance = 7868;
            if (std::atof(version) > 3.0) {
                for (int64_t candidate : { 7936, 8004, 8132 }) {
                    if (bytes_equal(end - 48 - candidate - 276, MUSIC_MATCH_SYNC, 8)) {
                        distance = candidate;
                        break;
                    }
                }
            }
            // With equal offsets x and y and distance 7868, size is 7868 + 324 = 8192 and start
            // lies 8448 bytes before end. If the sync text is found there, size grows to 8448; if
            // not, start moves 256 bytes forward. Either way end - start equals size.
            int64_t size = y + distance - x + 324;
            int64_t start = end - 48 - 208 - size;
            if (bytes_equal(start, MUSIC_MATCH_SYNC, 8))
                size += 256;
            else
                start += 256;
            // The sizes come from the file: a tag that would start outside it is not taken.
            if (size > 0 && start >= 0 && start < end) {
                MpegTagMusicMatch* tag = m_music_match.add_ptr(nullptr);
                tag->offset = start;
                std::memcpy(tag->version, version, 5);
                tag->size = size;
                end = start;
            }
        }
        if (bytes_equal(end - 9, "LYRICS200", 9) && has_bytes(end - 15, 6)) {
            int64_t n = 0;
            bool digits = true;
            for (int i = 0; i < 6; ++i) {
                const uint8_t c = m_bytes[end - 15 + i];
                digits = digits && c >= '0' && c <= '9';
                n = n * 10 + (c - '0');
            }
            // The six digits count the bytes from LYRICSBEGIN up to the digits themselves; the 15
            // are those digits plus the 9-byte end marker.
            const int64_t start = end - n - 15;
            // Sizes below 11 cannot pass: the digits would then lie inside the 11 bytes compared
            // with LYRICSBEGIN. So n - 11 below is not negative.
            if (digits && has_bytes(start, n) && bytes_equal(start, "LYRICSBEGIN", 11)) {
                m_lyrics2_text.assign_bytes(m_bytes + start + 11, int32_t(n - 11));
                m_lyrics2_offset = start;
                m_lyrics2_corrupt = false;
                end = start;
            } else {
                m_lyrics2_text.clear();
                m_lyrics2_corrupt = true;
                problem_add(u"The Lyrics3v2 tag ending at %lld is corrupt.\r\n", (long long)end);
            }
        }
        if (bytes_equal(end - 9, "LYRICSEND", 9)) {
            // The window is cut at the start of the file, so a short file is searched from byte 0.
            const int64_t window_start = end - 9 - LYRICS3_V1_WINDOW > 0 ? end - 9 - LYRICS3_V1_WINDOW : 0;
            const int64_t window_end = end - 9;
            const void* found
                = memmem(m_bytes + window_start, size_t(window_end - window_start), "LYRICSBEGIN", 11);
            if (found) {
                const int64_t at = static_cast<const uint8_t*>(found) - m_bytes;
                m_lyrics1_text.assign_bytes(m_bytes + at, int32_t(window_end - at));
                m_lyrics1_offset = at;
                m_lyrics1_corrupt = false;
                end = at;
                // Starts a new round at once, as other tags may end where this one began.
                continue;
            }
            m_lyrics1_text.clear();
            m_lyrics1_corrupt = true;
            problem_add(u"The Lyrics3v1 tag ending at %lld is corrupt.\r\n", (long long)end);
        }
        if (end == round_start)
            break;
    }
    m_stats.audio_end = end;
}

// Walks from byte 0 to the audio end. Each pass handles one thing at position: a frame, a known
// block or a damaged stretch, and then moves position forward. Returns false only when
// frame_counted or abort_test stops it, in which case overhang and duration are not computed.
bool Mp3Analyzer::frames_walk()
{
    const int64_t audio_end = m_stats.audio_end;
    int64_t position = 0;
    bool have_reference = false;
    bool have_previous = false;
    MpegFrameHeader reference;
    int64_t previous_offset = 0;
    int previous_length = 0;
    bool ended = false;
    while (position < audio_end && !ended) {
        MpegFrameHeader header;
        // The header is checked against the whole file, not the audio end, so a last frame that
        // runs into the trailing tags is still counted.
        if (!header.read(m_bytes, m_size, position)) {
            if (bytes_equal(position, "RIFF", 4)) {
                // The RIFF block is not parsed: the walk jumps to the next 0xFF byte. That byte
                // need not begin a frame; the next pass tests it like any other position.
                const void* sync = std::memchr(m_bytes + position, 0xFF, size_t(m_size - position));
                if (!sync)
                    break;
                position = static_cast<const uint8_t*>(sync) - m_bytes;
                continue;
            }
            if (bytes_equal(position, "APETAGEX", 8) && has_bytes(position, 32)) {
                m_ape_found = true;
                m_ape_offset = position;
                std::memcpy(m_ape_header, m_bytes + position, 32);
                // The size is widened before the addition, so position grows by at least 32 and
                // the loop cannot stand still on a damaged tag.
                position += int64_t(le32(m_ape_header + 12)) + 32; // sizes are unsigned
                continue;
            }
            if (bytes_equal(position, "ID3", 3) && has_bytes(position, 10)) {
                MpegTagID3v2* tag = m_id3v2.add_ptr(nullptr);
                tag->offset = position;
                std::memcpy(tag->header, m_bytes + position, 10);
                position += tag->size() + 10;
                continue;
            }
            // A damaged stretch counts once, whatever its length, and in both counters. The number
            // of good frames is therefore always frames - bad_frames.
            ++m_stats.frames;
            ++m_stats.bad_frames;
            problem_add(u"Missing frame at %lld.", (long long)position);
            if (have_previous)
                problem_add(u" Previous frame at %lld was supposed to be %d bytes.",
                    (long long)previous_offset, previous_length);
            problem_add(u"\r\n");
            // Only the first damage is kept for the report. Near the end of the file fewer than
            // four bytes may be left; the rest of the signature stays zero.
            if (m_stats.first_bad_offset < 0) {
                uint8_t first[4] = {};
                std::memcpy(first, m_bytes + position, size_t(m_size - position < 4 ? m_size - position : 4));
                m_stats.first_bad_offset = position;
                m_stats.first_bad_bytes = le32(first);
            }
            int64_t next = position + 1;
            for (;;) {
                // memchr skips quickly to the next 0xFF, and a full header check then decides. A
                // byte that fails moves the search on by one, so a sync directly after it is still
                // found.
                const void* sync
                    = next < m_size ? std::memchr(m_bytes + next, 0xFF, size_t(m_size - next)) : nullptr;
                if (!sync) {
                    ended = true;
                    break;
                }
                next = static_cast<const uint8_t*>(sync) - m_bytes;
                MpegFrameHeader candidate;
                if (candidate.read(m_bytes, m_size, next))
                    break;
                ++next;
            }
            position = next;
            continue;
        }

        const bool first = !have_reference;
        bool xing_frame = false;
        if (first) {
            // The block follows the 4 header bytes and the side information: at byte 36 of an MPEG
            // 1 stereo frame, at byte 21 of a mono one. "Info" is the name used in constant bit
            // rate files.
            const int64_t xing_at = header.offset + header.side_info_size + 4;
            if (has_bytes(xing_at, 120)
                && (bytes_equal(xing_at, "Xing", 4) || bytes_equal(xing_at, "Info", 4))) {
                m_xing_found = xing_frame = true;
                m_xing_offset = xing_at;
                std::memcpy(m_xing, m_bytes + xing_at, 120);
                // The encoder's data follows the 120-byte block: 4 + 32 + 120 puts it at byte 156
                // of an MPEG 1 stereo frame.
                const int64_t lame_at = header.offset + header.side_info_size + 124;
                if (has_bytes(lame_at, 36) && bytes_equal(lame_at, "LAME", 4)) {
                    m_lame_found = true;
                    m_lame_offset = lame_at;
                    std::memcpy(m_lame, m_bytes + lame_at, 36);
                }
            }
        }
        // A Xing or Info frame holds no music. Counting it would lengthen the duration, and a bit
        // rate of its own would make a constant-rate file look like VBR. It still serves as the
        // reference and as the previous frame.
        if (!(first && xing_frame)) {
            if (frame_counted(header) || abort_test(header))
                return false;
        }
        if (first) {
            reference = header;
            have_reference = true;
        } else {
            // Later frames are compared with the first valid frame, not with their neighbour, so
            // after a lasting change each further frame is reported.
            if (header.sample_rate != reference.sample_rate)
                problem_add(u"The frame at %lld changes the sample rate from %d to %d.\r\n",
                    (long long)header.offset, reference.sample_rate, header.sample_rate);
            if (header.version != reference.version)
                problem_add(u"The frame at %lld changes the MPEG version from %s to %s.\r\n",
                    (long long)header.offset, version_name(reference.version), version_name(header.version));
            if (header.layer != reference.layer)
                problem_add(u"The frame at %lld changes the MPEG layer from %s to %s.\r\n",
                    (long long)header.offset, layer_name(reference.layer), layer_name(header.layer));
        }
        have_previous = true;
        previous_offset = header.offset;
        previous_length = header.length;
        // The next header is expected exactly at the end of this frame. If none is there, the next
        // pass reports the gap using the previous offset and length saved above.
        position = header.offset + header.length;
        if (position > m_size)
            break;
    }
    // Positive when the last frame claims more bytes than lie before the audio end; report_write
    // shows only that case.
    m_stats.overhang = position - audio_end;

    const int64_t good = int64_t(m_stats.frames) - m_stats.bad_frames;
    // The average sample rate is sample_rate_sum / good, so samples divided by it become good *
    // sample_sum / sample_rate_sum. For 1,000 frames of 1,152 samples at 44,100 Hz that is 1000 *
    // 1152000 / 44100000 = 26 whole seconds. With no counted frame the sum is 0 and the division
    // is skipped.
    m_stats.duration_seconds
        = m_stats.sample_rate_sum != 0 ? good * m_stats.sample_sum / m_stats.sample_rate_sum : 0;
    return true;
}

// Adds one valid frame to the sums, limits and histograms. The result false tells frames_walk to
// go on; true would stop the scan.
bool Mp3Analyzer::frame_counted(const MpegFrameHeader& header)
{
    Mp3Statistics& s = m_stats;
    ++s.frames;
    s.bitrate_sum += header.bitrate;
    s.bitrate_min = header.bitrate < s.bitrate_min ? header.bitrate : s.bitrate_min;
    s.bitrate_max = header.bitrate > s.bitrate_max ? header.bitrate : s.bitrate_max;
    s.copyright_frames += header.copyright;
    s.original_frames += header.original;
    s.crc_frames += header.protection;
    s.sample_rate_sum += header.sample_rate;
    s.sample_rate_min = header.sample_rate < s.sample_rate_min ? header.sample_rate : s.sample_rate_min;
    s.sample_rate_max = header.sample_rate > s.sample_rate_max ? header.sample_rate : s.sample_rate_max;
    s.sample_sum += header.samples;
    // The histograms are indexed by raw two-bit header values, so an index lies in 0..3.
    // report_write translates them into names.
    ++s.versions[header.version];
    ++s.layers[header.layer];
    ++s.emphases[header.emphasis];
    ++s.channel_modes[header.channel_mode];
    return false;
}

// Writes the file and size lines before scanning, so they are already in the output if the scan
// fails and false is returned.
bool Mp3Analyzer::file_analyze(const String& path, ByteWriter& writer, uint32_t flags)
{
    if (!(flags & ANALYZE_NO_FILE_LINE))
        stream_write_format_wide(writer, u"                  File: %s\r\n", path.data_wide());
    const int64_t size = file_size_get_wide(path);
    if (size < 0) {
        stream_write_format_wide(writer, u"Error - file does not exist.\r\n");
        // A missing file counts as a finished report: the error line is the result, and the caller
        // gets true.
        return true;
    }
    stream_write_format_wide(
        writer, u"                  Size: %s\r\n", string_from_byte_size_wide(size).data_wide());
    if (!file_scan(path))
        return false;
    return report_write(writer, flags);
}

// Writes from the stored results alone and reads no audio bytes. Sections for tags appear only
// when the scan found them, even if there were no frames at all.
bool Mp3Analyzer::report_write(ByteWriter& w, uint32_t flags)
{
    const Mp3Statistics& s = m_stats;
    const int64_t good = int64_t(s.frames) - s.bad_frames;
    stream_write_format_wide(w, u"              Duration: %lld:%02lld\r\n",
        (long long)(s.duration_seconds / 60), (long long)(s.duration_seconds % 60));
    stream_write_format_wide(w, u"                Frames: %d\r\n", s.frames);
    if (s.frames > 0) {
        // Multiplied in 64 bits, as a large count times 100 could overflow 32 bits. The percentage
        // is truncated: 3 bad of 200 frames shows 1%.
        stream_write_format_wide(w, u"            Bad frames: %d (%d%%)\r\n", s.bad_frames,
            int(int64_t(s.bad_frames) * 100 / s.frames));
        if (s.first_bad_offset >= 0) {
            // True if the damage starts on the byte right behind the last listed ID3v2 tag. A tag
            // at offset 0 with size 257 ends at 267, so a first bad offset of 267 gets the note.
            const bool after_id3v2 = m_id3v2.count() > 0
                && s.first_bad_offset
                    == m_id3v2.at(m_id3v2.count() - 1)->offset + m_id3v2.at(m_id3v2.count() - 1)->size() + 10;
            stream_write_format_wide(w, u"First bad frame offset: %lld%s\r\n", (long long)s.first_bad_offset,
                after_id3v2 ? u" (following the ID3V2 tag)" : u"");
            stream_write_format_wide(w, u"  First bad frame sig.: %08X\r\n", s.first_bad_bytes);
        }
        if (good < 1) {
            // Only damaged data: no rate or average can be had from it.
            stream_write_format_wide(w, u"                 Audio: no valid frames\r\n");
        } else {
            // Judged by the counted frames alone: one frame with another bit rate is enough for
            // VBR. At least one good frame exists here, so the divisions by good below are valid.
            const bool cbr = s.bitrate_min == s.bitrate_max;
            stream_write_format_wide(w, u"               CBR/VBR: %s\r\n", cbr ? u"CBR" : u"VBR");
            if (cbr) {
                stream_write_format_wide(w, u"              Bit rate: %d kbps\r\n", s.bitrate_min);
            } else {
                // The mean per frame, truncated: frames of 128, 192 and 320 kbit/s give 640 / 3 =
                // 213.
                stream_write_format_wide(
                    w, u"          Bit rate/avg: %d kbps\r\n", int(s.bitrate_sum / good));
                stream_write_format_wide(w, u"          Bit rate/min: %d kbps\r\n", s.bitrate_min);
                stream_write_format_wide(w, u"          Bit rate/max: %d kbps\r\n", s.bitrate_max);
            }
            if (s.sample_rate_min == s.sample_rate_max) {
                stream_write_format_wide(w, u"           Sample rate: %d Hz.\r\n", s.sample_rate_min);
            } else {
                stream_write_format_wide(
                    w, u"           Sample rate: %d-%d Hz.\r\n", s.sample_rate_min, s.sample_rate_max);
                stream_write_format_wide(
                    w, u"       Sample rate/avg: %.0f Hz.\r\n", double(s.sample_rate_sum) / double(good));
            }
            // Pairs each label with its raw header value, which explains the uneven indexes:
            // version 1 is 3 and layer 1 is 3. Emphasis 2 is missing because decode refuses it.
            const struct {
                const char16_t* label;
                int32_t count;
            } counts[] = {
                { u"      Copyright frames", s.copyright_frames },
                { u"       Original frames", s.original_frames },
                { u"            CRC frames", s.crc_frames },
                { u"      Version 1 frames", s.versions[3] },
                { u"      Version 2 frames", s.versions[2] },
                { u"    Version 2.5 frames", s.versions[0] },
                { u"        Layer 1 frames", s.layers[3] },
                { u"        Layer 2 frames", s.layers[2] },
                { u"        Layer 3 frames", s.layers[1] },
                { u"         Stereo frames", s.channel_modes[0] },
                { u"   Joint Stereo frames", s.channel_modes[1] },
                { u"    Dual Stereo frames", s.channel_modes[2] },
                { u"           Mono frames", s.channel_modes[3] },
                { u"  Emphasis/none frames", s.emphases[0] },
                { u" Emphasis/50-15 frames", s.emphases[1] },
                { u"  Emphasis/CCIT frames", s.emphases[3] },
            };
            for (const auto& count : counts)
                stream_write_format_wide(w, u"%s: %d\r\n", count.label, count.count);
        }
        if (s.overhang > 0)
            stream_write_format_wide(w, u" Last frame truncation: %lld bytes\r\n", (long long)s.overhang);
    }

    // The tag fields have fixed widths and need no terminator, so each one is passed to ansi_field
    // with its byte count.
    for (int32_t i = 0; i < m_id3v1.count(); ++i) {
        const MpegTagID3v1& tag = *m_id3v1.at(i);
        const uint8_t* b = tag.bytes;
        stream_write_format_wide(w, u"\r\nID3v1 TAG\r\n");
        stream_write_format_wide(w, u"   Offset in file: %lld\r\n", (long long)tag.offset);
        stream_write_format_wide(w, u"         Tag size: %d\r\n", 128);
        stream_write_format_wide(w, u"            Title: %s\r\n", ansi_field(b + 3, 30).data_wide());
        stream_write_format_wide(w, u"           Artist: %s\r\n", ansi_field(b + 33, 30).data_wide());
        stream_write_format_wide(w, u"            Album: %s\r\n", ansi_field(b + 63, 30).data_wide());
        stream_write_format_wide(w, u"            Track: %d\r\n", int(b[126]));
        stream_write_format_wide(w, u"             Year: %s\r\n", ansi_field(b + 93, 4).data_wide());
        stream_write_format_wide(w, u"         Comments: %s\r\n", ansi_field(b + 97, 28).data_wide());
        stream_write_format_wide(w, u"            Genre: %d %s\r\n", int(b[127]),
            SongTagFile::genre_name_wide(b[127]).data_wide());
    }
    for (int32_t i = 0; i < m_id3v2.count(); ++i) {
        const MpegTagID3v2& tag = *m_id3v2.at(i);
        stream_write_format_wide(w, u"\r\nID3v2 TAG\r\n");
        stream_write_format_wide(w, u"   Offset in file: %lld\r\n", (long long)tag.offset);
        // size() leaves out the 10-byte header; the report gives the whole tag.
        stream_write_format_wide(w, u"         Tag size: %lld\r\n", (long long)(tag.size() + 10));
        stream_write_format_wide(
            w, u"      Tag version: ID3v2.%d.%d\r\n", int(tag.header[3]), int(tag.header[4]));
        stream_write_format_wide(w, u"  Extended header: %s\r\n", bool_text_wide(tag.header[5] & 0x40));
        stream_write_format_wide(w, u"     Experimental: %s\r\n", bool_text_wide(tag.header[5] & 0x20));
    }
    for (int32_t i = 0; i < m_music_match.count(); ++i) {
        const MpegTagMusicMatch& tag = *m_music_match.at(i);
        String version;
        // strlen is bounded because only four of the five bytes are filled and the last stays
        // zero.
        multibyte_to_wide(tag.version, int(std::strlen(tag.version)), version, 0);
        stream_write_format_wide(w, u"\r\nMusicMatch TAG\r\n");
        stream_write_format_wide(w, u"   Offset in file: %lld\r\n", (long long)tag.offset);
        stream_write_format_wide(w, u"         Tag size: %lld\r\n", (long long)tag.size);
        stream_write_format_wide(w, u"      Tag version: %s\r\n", version.data_wide());
    }
    if (!m_lyrics1_text.is_empty()) {
        stream_write_format_wide(w, u"\r\nLyrics3v1 TAG\r\n");
        stream_write_format_wide(w, u"   Offset in file: %lld\r\n", (long long)m_lyrics1_offset);
        stream_write_format_wide(w, u"             Size: %s bytes\r\n",
            string_from_int64_grouped_wide(m_lyrics1_text.length()).data_wide());
        stream_write_format_wide(w, u"        Corrupted: %s\r\n", bool_text_wide(m_lyrics1_corrupt));
    }
    if (!m_lyrics2_text.is_empty()) {
        stream_write_format_wide(w, u"\r\nLyrics3v2 TAG\r\n");
        stream_write_format_wide(w, u"   Offset in file: %lld\r\n", (long long)m_lyrics2_offset);
        stream_write_format_wide(w, u"             Size: %s bytes\r\n",
            string_from_int64_grouped_wide(m_lyrics2_text.length()).data_wide());
        stream_write_format_wide(w, u"        Corrupted: %s\r\n", bool_text_wide(m_lyrics2_corrupt));
    }
    if (m_ape_found) {
        stream_write_format_wide(w, u"\r\nAPE TAG\r\n");
        stream_write_format_wide(w, u"   Offset in file: %lld\r\n", (long long)m_ape_offset);
        stream_write_format_wide(w, u"             Size: %s bytes\r\n",
            string_from_int64_grouped_wide(int64_t(le32(m_ape_header + 12)) + 32).data_wide());
        // The version is stored in thousandths: 2000 is shown as 2.0.
        stream_write_format_wide(w, u"      Tag Version: %.1f\r\n", le32(m_ape_header + 8) / 1000.0);
        stream_write_format_wide(w, u"            Items: %u\r\n", le32(m_ape_header + 16));
    }
    if (m_xing_found) {
        // Xing fields are big-endian, unlike those of the APE tag. Quality takes the last four of
        // the 120 saved bytes.
        const uint32_t quality = be32(m_xing + 116);
        stream_write_format_wide(w, u"\r\nXING TAG\r\n");
        stream_write_format_wide(w, u"   Offset in file: %lld\r\n", (long long)m_xing_offset);
        stream_write_format_wide(w, u"           Frames: %u\r\n", be32(m_xing + 8));
        stream_write_format_wide(
            w, u"        File size: %s\r\n", string_from_int64_grouped_wide(be32(m_xing + 12)).data_wide());
        if (quality != 0) {
            stream_write_format_wide(w, u"          Quality: %u%%\r\n", quality);
            if (m_lame_found) {
                // LAME packs two settings into one number: 100 - 10 * VBR quality - algorithm
                // quality. For 78, 10 - (78 + 9) / 10 gives VBR quality 2 and (100 - 78) % 10
                // gives algorithm quality 2. The first means nothing at a constant rate, so it is
                // shown for VBR only.
                if (s.bitrate_min != s.bitrate_max)
                    stream_write_format_wide(
                        w, u"      VBR quality: %d (0-9, 0=best)\r\n", int(10 - (int64_t(quality) + 9) / 10));
                stream_write_format_wide(
                    w, u"Quality algorithm: %d (0-9, 0=best)\r\n", int((100 - int64_t(quality)) % 10));
            }
        }
    }
    if (m_lame_found) {
        const uint8_t* e = m_lame;
        // The tables have an entry for each value their bit fields can take, 16 for four bits and
        // 8 for three, so no range check is needed on bytes from the file.
        static const char16_t* const RATE_TYPES[16] = { u"Unknown", u"CBR", u"ABR", u"VBR/old", u"VBR/MTRH",
            u"VBR/MT", u"VBR/other", u"Unknown", u"CBR 2-pass", u"ABR 2-pass", u"Unknown", u"Unknown",
            u"Unknown", u"Unknown", u"Unknown", u"Unknown" };
        static const char16_t* const STEREO[8] = { u"Mono", u"Stereo", u"Dual Channel", u"Joint Stereo",
            u"Force", u"Auto", u"Intensity", u"Unknown" };
        static const char16_t* const SOURCE_RATES[4] = { u"<= 32000", u"44100", u"48000", u"> 48000" };
        static const char16_t* const GAIN_TYPES[8] = { u"None", u"Radio", u"Audiophile", u"Unknown",
            u"Unknown", u"Unknown", u"Unknown", u"Unknown" };
        static const char16_t* const ORIGINATORS[8] = { u"None", u"Artist", u"User", u"My Model",
            u"Simple RMS Average", u"Unknown", u"Unknown", u"Unknown" };
        static const char16_t* const SURROUND[8]
            = { u"None", u"DPL", u"DPL2", u"Ambisonic", u"Unknown", u"Unknown", u"Unknown", u"Unknown" };
        String encoder;
        // The encoder name fills exactly 9 bytes and may have no terminator, so the length is
        // given.
        multibyte_to_wide(reinterpret_cast<const char*>(e), 9, encoder, 0);
        stream_write_format_wide(w, u"\r\nLAME TAG\r\n");
        stream_write_format_wide(w, u"   Offset in file: %lld\r\n", (long long)m_lame_offset);
        stream_write_format_wide(w, u"          Encoder: %s\r\n", encoder.data_wide());
        stream_write_format_wide(w, u"     Tag revision: %d\r\n", e[9] >> 4);
        // One byte cannot hold higher rates, so 255 stands for everything above it.
        if (e[20] == 255)
            stream_write_format_wide(w, u"         Bit rate: 256+\r\n");
        else
            stream_write_format_wide(w, u"         Bit rate: %d\r\n", int(e[20]));
        stream_write_format_wide(w, u"          Lowpass: %d Hz.\r\n", e[10] * 100);
        stream_write_format_wide(w, u"    Bit rate type: %s\r\n", RATE_TYPES[e[9] & 15]);
        // Replay gain fields are big-endian: name in bits 13-15, originator in 10-12, sign in 9, and the
        // adjustment in tenths of a dB in bits 0-8.
        for (int g = 0; g < 2; ++g) {
            // The word 0x2E3F splits into type 1 (Radio), originator 3 (My Model), sign bit set
            // and value 63, shown as -6.3. The second field lies two bytes after the first.
            const uint32_t word = uint32_t(e[15 + 2 * g]) << 8 | e[16 + 2 * g];
            const uint32_t type = word >> 13 & 7;
            stream_write_format_wide(w, u"       Gain%d type: %s\r\n", g + 1, GAIN_TYPES[type]);
            // Type 0 means no gain is stored, so originator and adjustment would have no meaning.
            if (type != 0) {
                const double adjustment = (word & 0x1FF) * 0.1 * ((word & 0x200) ? -1 : 1);
                stream_write_format_wide(
                    w, u" Gain%d originator: %s\r\n", g + 1, ORIGINATORS[word >> 10 & 7]);
                stream_write_format_wide(w, u" Gain%d adjustment: %.1f\r\n", g + 1, adjustment);
            }
        }
        stream_write_format_wide(w, u"   nspsytune used: %s\r\n", bool_text_wide(e[19] & 0x10));
        stream_write_format_wide(w, u"   safejoint used: %s\r\n", bool_text_wide(e[19] & 0x20));
        stream_write_format_wide(w, u"       nogap/next: %s\r\n", bool_text_wide(e[19] & 0x40));
        stream_write_format_wide(w, u"   nogap/previous: %s\r\n", bool_text_wide(e[19] & 0x80));
        stream_write_format_wide(w, u" ATH formula type: %d\r\n", e[19] & 15);
        // Two 12-bit numbers share three bytes, with the middle byte split between them. The bytes
        // 24 04 B0 give a start delay of 0x240 = 576 and an end delay of 0x4B0 = 1200 samples.
        stream_write_format_wide(w, u"      Delay/start: %d samples\r\n", e[21] << 4 | e[22] >> 4);
        stream_write_format_wide(w, u"        Delay/end: %d samples\r\n", (e[22] & 15) << 8 | e[23]);
        // This byte holds four values: noise shaping in bits 0-1, stereo mode in 2-4, the unwise
        // flag in 5 and the source rate in 6-7. 0x4D gives noise shaping 1, Joint Stereo, no
        // unwise settings and 44100.
        stream_write_format_wide(w, u"    Noise shaping: %d\r\n", e[24] & 3);
        stream_write_format_wide(w, u"      Stereo mode: %s\r\n", STEREO[e[24] >> 2 & 7]);
        stream_write_format_wide(w, u"  Unwise settings: %s\r\n", bool_text_wide(e[24] & 0x20));
        stream_write_format_wide(w, u" Source samples/s: %s\r\n", SOURCE_RATES[e[24] >> 6]);
        stream_write_format_wide(w, u"             Gain: %.1f dB\r\n", int8_t(e[25]) * 1.5);
        // The surround type sits in bits 11-13 of the big-endian word; the mask keeps the two bits
        // above it out of the index.
        stream_write_format_wide(
            w, u"Surround encoding: %s\r\n", SURROUND[(uint32_t(e[26]) << 8 | e[27]) >> 11 & 7]);
        stream_write_format_wide(
            w, u"       Music size: %s bytes\r\n", string_from_int64_grouped_wide(be32(e + 28)).data_wide());
    }
    if (!m_problems.is_empty()) {
        stream_write_format_wide(w, u"\r\nPROBLEMS DETECTED\r\n");
        // The messages already carry their line ends, so the text goes out as it is, without
        // passing through a format string.
        w.write(m_problems.data(), m_problems.length());
    }
    return true;
}
