/*
 * Builds small MP3 files byte by byte and compares the analyzer's report with offsets and counts
 * that follow from the layout. The helpers produce frames and tags, the tests join them with
 * append, and report_of scans the result and turns the report into ASCII. One test fixes a whole
 * report, another decodes single headers, and a table of odd layouts lists lines that must or must
 * not appear. The remaining tests go through files on disk, one of them made by the lame tool.
 * Expected offsets are sums of exact lengths, so changing a helper shifts them.
 */
#include "app/audio/codecs/mp3_analyzer.h"
#include "framework/core/memory_stream.h"
#include "tests/app/audio/audio_fixtures.h"

#include <gtest/gtest.h>

namespace mp3_analyzer_test {

using namespace audio_test;

namespace {

    // MPEG 1 Layer III, 44.1 kHz, joint stereo, original, no CRC.
    Bytes frame(uint8_t bitrate_index, bool padding = false, uint8_t fill = 0x55)
    {
        // Bit rates in kbps by header index. Callers must pass 1 to 14: index 0 gives a length of
        // 0, with no room for the four header bytes, and 15 lies past the table.
        const int bitrates[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
        // Length in bytes, rounded down: index 9 gives 144000 * 128 / 44100 = 417 and index 10
        // gives 522, each one more with padding. Many expected offsets below are built from these
        // two numbers.
        const int length = 144000 * bitrates[bitrate_index] / 44100 + (padding ? 1 : 0);
        // The default fill of 0x55 keeps 0xFF out of the frame body, so a search for the next
        // header cannot stop inside it.
        Bytes out(size_t(length), fill);
        out[0] = 0xFF;
        out[1] = 0xFB;
        out[2] = uint8_t(bitrate_index << 4 | (padding ? 2 : 0));
        out[3] = 0x44;
        return out;
    }

    // The first frame of a LAME file: an Info header 36 bytes in, the LAME extension after it.
    Bytes info_frame(uint32_t frames, uint32_t bytes, uint32_t quality)
    {
        Bytes out = frame(9);
        // Stores a number with its highest byte first, the order used in the Info header.
        auto be = [&](size_t at, uint32_t value) {
            for (int i = 0; i < 4; ++i)
                out[at + i] = uint8_t(value >> (24 - 8 * i));
        };
        std::memcpy(&out[36], "Info", 4);
        // All four flag bits are set, so all four fields follow: frames at 44, bytes at 48, the
        // 100-byte seek table at 52 and quality at 152. The LAME extension therefore starts at 152
        // + 4 = 156.
        be(40, 0x0F);
        be(44, frames);
        be(48, bytes);
        for (int i = 0; i < 100; ++i)
            out[52 + i] = uint8_t(i);
        be(152, quality);
        // The golden report shows these bytes decoded. For example, 170 becomes a lowpass of 17000
        // Hz, 0x24 0x06 0x60 splits into two 12-bit delays, 0x240 = 576 and 0x660 = 1632, and 0x30
        // 0x39 ends the music size of 12,345.
        const uint8_t lame[36]
            = { 'L', 'A', 'M', 'E', '3', '.', '1', '0', '0', 0x13, 170, 0, 0, 0, 0, 0x33, 0xFB, 0x00, 0x00,
                  0x2F, 128, 0x24, 0x06, 0x60, 0x4C, 0xFE, 0x08, 0x01, 0x00, 0x00, 0x30, 0x39, 0, 0, 0, 0 };
        std::memcpy(&out[156], lame, 36);
        return out;
    }

    void append(Bytes& out, const Bytes& more)
    {
        out.insert(out.end(), more.begin(), more.end());
    }

    void append(Bytes& out, const std::string& more)
    {
        out.insert(out.end(), more.begin(), more.end());
    }

    // Fields sit at fixed places in 128 bytes, so a title may have at most 30 characters before it
    // runs into the artist at 33. The zero left at 125 marks byte 126 as a track number instead of
    // comment text. The artist ends in spaces, which the report must trim.
    Bytes id3v1(const char* title, uint8_t track, uint8_t genre)
    {
        Bytes tag(128, 0);
        std::memcpy(&tag[0], "TAG", 3);
        std::memcpy(&tag[3], title, std::strlen(title));
        std::memcpy(&tag[33], "Artist  ", 8);
        std::memcpy(&tag[63], "Album", 5);
        std::memcpy(&tag[93], "1999", 4);
        std::memcpy(&tag[97], "Comment", 7);
        tag[126] = track;
        tag[127] = genre;
        return tag;
    }

    // The scan has to come first, since the report describes its result. Characters beyond ASCII
    // turn into '?', so the text can be compared as a plain string.
    std::string report_of(Mp3Analyzer& analyzer, const Bytes& bytes)
    {
        EXPECT_TRUE(analyzer.buffer_scan(bytes.data(), int64_t(bytes.size())));
        MemoryStream out;
        EXPECT_TRUE(analyzer.report_write(out));
        std::string text;
        for (int32_t i = 0; i + 1 < out.size(); i += 2) {
            const char16_t unit = char16_t(out.data()[i] | out.data()[i + 1] << 8);
            text.push_back(unit < 0x80 ? char(unit) : '?');
        }
        return text;
    }

} // namespace

TEST(Mp3Analyzer, GoldenReportOfAFileWithEveryKindOfTag)
{
    // The size byte of 20 leaves out the 10 header bytes, so the tag takes 30. The Info frame
    // starts there, which puts its header at 30 + 36 = 66 and the LAME part at 30 + 156 = 186.
    Bytes file = { 'I', 'D', '3', 3, 0, 0x40, 0, 0, 0, 20 };
    file.resize(30, 0);
    append(file, info_frame(9, 5000, 78));
    // These frames start at 30 + 417 = 447. The third is padded to 418 bytes, so they end at 447 +
    // 6 * 417 + 1 = 2950, where the damage begins; the last one starts at 2533.
    for (int i = 0; i < 6; ++i)
        append(file, frame(9, i == 2));
    append(file, Bytes(5, 0x00)); // damage: resynchronised on the next header
    // Audio resumes at 2955 and ends at 2955 + 522 + 417 = 3894. The report counts 8 good frames
    // and 1 bad one, without the Info frame, and averages the good ones: (7 * 128 + 160) / 8 = 132
    // kbps.
    append(file, frame(10));
    append(file, frame(9));
    // APE tag header: version 2000, size 50 (item and footer), one item.
    Bytes ape = { 'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X', 0xD0, 0x07, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
        0xA0 };
    // The stated size leaves out the 32-byte header, so the tag takes 82 bytes and the lyrics
    // start at 3894 + 82 = 3976.
    ape.resize(32 + 50, 0);
    append(file, ape);
    const std::string lyrics = "LYRICSBEGININD0000210LYR00005hello";
    append(file, lyrics);
    // The size field has six digits, so four zeros go before the two-digit 34. With the 15 bytes
    // added here the tag is 49 long, and the ID3v1 tag starts at 4025. The reported 23 bytes are
    // 34 less the 11 of LYRICSBEGIN.
    append(file, std::string("0000") + std::to_string(lyrics.size()) + "LYRICS200");
    append(file, id3v1("Title", 4, 17));

    Mp3Analyzer analyzer;
    const std::string expected
        = "              Duration: 0:00\r\n"
          "                Frames: 9\r\n"
          "            Bad frames: 1 (11%)\r\n"
          "First bad frame offset: 2950\r\n"
          "  First bad frame sig.: 00000000\r\n"
          "               CBR/VBR: VBR\r\n"
          "          Bit rate/avg: 132 kbps\r\n"
          "          Bit rate/min: 128 kbps\r\n"
          "          Bit rate/max: 160 kbps\r\n"
          "           Sample rate: 44100 Hz.\r\n"
          "      Copyright frames: 0\r\n"
          "       Original frames: 8\r\n"
          "            CRC frames: 0\r\n"
          "      Version 1 frames: 8\r\n"
          "      Version 2 frames: 0\r\n"
          "    Version 2.5 frames: 0\r\n"
          "        Layer 1 frames: 0\r\n"
          "        Layer 2 frames: 0\r\n"
          "        Layer 3 frames: 8\r\n"
          "         Stereo frames: 0\r\n"
          "   Joint Stereo frames: 8\r\n"
          "    Dual Stereo frames: 0\r\n"
          "           Mono frames: 0\r\n"
          "  Emphasis/none frames: 8\r\n"
          " Emphasis/50-15 frames: 0\r\n"
          "  Emphasis/CCIT frames: 0\r\n"
          "\r\nID3v1 TAG\r\n"
          "   Offset in file: 4025\r\n"
          "         Tag size: 128\r\n"
          "            Title: Title\r\n"
          "           Artist: Artist\r\n"
          "            Album: Album\r\n"
          "            Track: 4\r\n"
          "             Year: 1999\r\n"
          "         Comments: Comment\r\n"
          "            Genre: 17 Rock\r\n"
          "\r\nID3v2 TAG\r\n"
          "   Offset in file: 0\r\n"
          "         Tag size: 30\r\n"
          "      Tag version: ID3v2.3.0\r\n"
          "  Extended header: Yes\r\n"
          "     Experimental: No\r\n"
          "\r\nLyrics3v2 TAG\r\n"
          "   Offset in file: 3976\r\n"
          "             Size: 23 bytes\r\n"
          "        Corrupted: No\r\n"
          "\r\nAPE TAG\r\n"
          "   Offset in file: 3894\r\n"
          "             Size: 82 bytes\r\n"
          "      Tag Version: 2.0\r\n"
          "            Items: 1\r\n"
          "\r\nXING TAG\r\n"
          "   Offset in file: 66\r\n"
          "           Frames: 9\r\n"
          "        File size: 5000\r\n"
          "          Quality: 78%\r\n"
          "      VBR quality: 2 (0-9, 0=best)\r\n"
          "Quality algorithm: 2 (0-9, 0=best)\r\n"
          "\r\nLAME TAG\r\n"
          "   Offset in file: 186\r\n"
          "          Encoder: LAME3.100\r\n"
          "     Tag revision: 1\r\n"
          "         Bit rate: 128\r\n"
          "          Lowpass: 17000 Hz.\r\n"
          "    Bit rate type: VBR/old\r\n"
          "       Gain1 type: Radio\r\n"
          " Gain1 originator: Simple RMS Average\r\n"
          " Gain1 adjustment: -50.7\r\n"
          "       Gain2 type: None\r\n"
          "   nspsytune used: No\r\n"
          "   safejoint used: Yes\r\n"
          "       nogap/next: No\r\n"
          "   nogap/previous: No\r\n"
          " ATH formula type: 15\r\n"
          "      Delay/start: 576 samples\r\n"
          "        Delay/end: 1632 samples\r\n"
          "    Noise shaping: 0\r\n"
          "      Stereo mode: Joint Stereo\r\n"
          "  Unwise settings: No\r\n"
          " Source samples/s: 44100\r\n"
          "             Gain: -3.0 dB\r\n"
          "Surround encoding: DPL\r\n"
          "       Music size: 12,345 bytes\r\n"
          "\r\nPROBLEMS DETECTED\r\n"
          "Missing frame at 2950. Previous frame at 2533 was supposed to be 417 bytes.\r\n";
    EXPECT_EQ(report_of(analyzer, file), expected);
}

TEST(Mp3Analyzer, FrameHeadersGiveTheStandardsSizes)
{
    // Holds the three bytes after 0xFF and the values expected from decode. A sample_rate or
    // samples of 0 means that the field is not compared; bitrate and length are compared in each
    // row.
    struct Row {
        uint8_t b1, b2, b3;
        bool valid;
        int bitrate, sample_rate, samples, length;
    };
    const Row rows[] = {
        { 0xFB, 0x90, 0x44, true, 128, 44100, 1152, 417 }, // MPEG 1 Layer III
        { 0xFB, 0x92, 0x44, true, 128, 44100, 1152, 418 },
        { 0xFF, 0x90, 0x00, true, 288, 44100, 384, 312 }, // Layer I: slots of 4 bytes
        { 0xFF, 0x92, 0x00, true, 288, 44100, 384, 316 },
        { 0xFD, 0x94, 0x00, true, 160, 48000, 1152, 480 }, // Layer II
        { 0xF3, 0x84, 0xC0, true, 64, 24000, 576, 192 }, // MPEG 2 Layer III
        { 0xE3, 0x88, 0xC0, true, 64, 8000, 576, 576 }, // MPEG 2.5 Layer III
        { 0xEB, 0x90, 0x00, false, -1, 0, 0, 0 }, // reserved version
        { 0xF9, 0x90, 0x00, false, -1, 0, 0, 0 }, // reserved layer
        { 0xFB, 0xF0, 0x00, false, -1, 44100, 1152, 0 }, // bit-rate index 15
        { 0xFB, 0x00, 0x00, false, 0, 44100, 1152, 0 }, // free format
        { 0xFB, 0x9C, 0x00, false, 128, -1, 1152, 0 }, // sample-rate index 3
        { 0xFB, 0x90, 0x02, false, 128, 44100, 1152, 417 }, // reserved emphasis
        { 0xDB, 0x90, 0x00, false, 128, 44100, 1152, 417 }, // sync bits missing
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(
            testing::Message() << std::hex << int(row.b1) << ' ' << int(row.b2) << ' ' << int(row.b3));
        MpegFrameHeader header;
        header.bytes[0] = 0xFF;
        header.bytes[1] = row.b1;
        header.bytes[2] = row.b2;
        header.bytes[3] = row.b3;
        EXPECT_EQ(header.decode(), row.valid);
        EXPECT_EQ(header.bitrate, row.bitrate);
        if (row.sample_rate) {
            EXPECT_EQ(header.sample_rate, row.sample_rate);
        }
        if (row.samples) {
            EXPECT_EQ(header.samples, row.samples);
        }
        EXPECT_EQ(header.length, row.length);
    }
    // The lowest bit of 0xFA is clear, which means that a 2-byte CRC follows the 4 header bytes.
    // Five bytes are one too few, and six are just enough.
    const uint8_t crc_cut[5] = { 0xFF, 0xFA, 0x90, 0x44, 0x00 };
    MpegFrameHeader header;
    EXPECT_FALSE(header.read(crc_cut, 5, 0)) << "a protected header needs its CRC bytes";
    const uint8_t crc_whole[6] = { 0xFF, 0xFA, 0x90, 0x44, 0x12, 0x34 };
    EXPECT_TRUE(header.read(crc_whole, 6, 0));
    EXPECT_TRUE(header.protection);
}

TEST(Mp3Analyzer, EdgeCasesOfTheWalk)
{
    auto frames_of = [](int n, uint8_t index = 9) {
        Bytes out;
        for (int i = 0; i < n; ++i)
            append(out, frame(index));
        return out;
    };
    Bytes id3_then_audio = { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0 };
    append(id3_then_audio, frames_of(3));
    // Four zero bytes stand between the 10-byte tag and the audio, so there is no header at offset
    // 10 and the walk reports a bad frame there.
    Bytes id3_then_padding = { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    append(id3_then_padding, frames_of(3));
    // The header states 3 frames but the bytes of 4, since its own frame belongs to the size and
    // not to the count. A quality of 0 must leave the quality line out of the report.
    Bytes xing_first = info_frame(3, 4 * 417, 0);
    append(xing_first, frames_of(3));
    Bytes into_id3v1 = frames_of(3);
    // The third frame starts at 834 and should run to 1251, but the tag now begins at 1151, which
    // gives the reported truncation of 100 bytes.
    into_id3v1.resize(into_id3v1.size() - 100);
    append(into_id3v1, id3v1("Cut", 1, 255));
    Bytes lyrics1 = frames_of(2);
    // This version carries no size, so its start can only be found by looking for LYRICSBEGIN. The
    // 11 + 10 + 9 = 30 bytes move the ID3v1 tag to 834 + 30 = 864, and the reported 21 leaves out
    // the 9-byte end marker.
    append(lyrics1, std::string("LYRICSBEGINsome wordsLYRICSEND"));
    append(lyrics1, id3v1("Both", 2, 0));
    Bytes bad_lyrics2 = frames_of(2);
    // A length of 999999 would start the tag before the beginning of this 849-byte file, so the
    // report must call it corrupt and show no tag section.
    append(bad_lyrics2, std::string("999999LYRICS200"));
    Bytes huge_sizes = frames_of(1);
    // Each size byte carries 7 bits, so four times 0x7F is 268435455, and the header adds 10. The
    // report prints the claimed size although the file ends right after the header.
    append(huge_sizes, Bytes { 'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F });
    Bytes huge_ape = frames_of(1);
    // The claimed size plus the 32-byte header is 4,294,967,327, which no longer fits in 32 bits,
    // so the sum must be made in a wider type.
    append(huge_ape, Bytes { 'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X', 0xD0, 7, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF });
    huge_ape.resize(huge_ape.size() + 16, 0);
    Bytes music_match = frames_of(2);
    {
        Bytes tag(8192, 0);
        const size_t e = tag.size();
        tag[e - 68] = 0x10; // X and Y equal: the tag is 7,868 + 324 bytes
        tag[e - 56] = 0x10;
        std::memcpy(&tag[e - 48], "Brava Software Inc.             ", 32);
        std::memcpy(&tag[e - 16], "3.00", 4);
        append(music_match, tag);
    }
    // The marker text and version match the real tag above, so the analyzer may not accept a tag
    // on these alone. The 100 bytes then count as damage after the only frame, at 417.
    Bytes bogus_music_match = frames_of(1);
    {
        Bytes tag(100, 0);
        tag[100 - 68] = 0x10; // sizes that would start the tag before the file
        std::memcpy(&tag[100 - 48], "Brava Software Inc.             ", 32);
        std::memcpy(&tag[100 - 16], "3.00", 4);
        append(bogus_music_match, tag);
    }
    // The frames follow the 12 bytes of the RIFF start directly, without chunk headers, and those
    // 12 bytes must not be reported as a missing frame.
    Bytes riff = { 'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E' };
    append(riff, frames_of(2));
    // The average is (128 + 128 + 160) / 3 = 138.67 kbps, which the report rounds down to 138.
    Bytes mixed = frames_of(2);
    append(mixed, frame(10));
    Bytes mono_mpeg2 = frames_of(1);
    {
        Bytes f(192, 0);
        // A 192-byte MPEG 2 mono frame at 24000 Hz, placed after an MPEG 1 frame, so both version
        // and sample rate change at 417. The average rate is (44100 + 24000) / 2 = 34050.
        f[0] = 0xFF, f[1] = 0xF3, f[2] = 0x84, f[3] = 0xC0;
        append(mono_mpeg2, f);
    }

    // Texts in present and absent are substrings that may match anywhere in the report. Ending one
    // in a line break stops "Frames: 1" from also matching a count of 10.
    struct Row {
        const char* name;
        Bytes bytes;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Row rows[] = {
        { "empty", {}, { "Duration: 0:00\r\n", "Frames: 0\r\n" }, { "Bad frames", "PROBLEMS" } },
        { "no valid frame", Bytes(300, 0x00),
            { "Frames: 1\r\n", "Bad frames: 1 (100%)", "Audio: no valid frames\r\n",
                "Missing frame at 0.\r\n" },
            { "CBR/VBR", "Sample rate" } },
        { "ID3v2 then audio", id3_then_audio, { "Frames: 3\r\n", "Bad frames: 0 (0%)", "Tag size: 10\r\n" },
            { "Missing" } },
        { "ID3v2 then padding", id3_then_padding,
            { "First bad frame offset: 10 (following the ID3V2 tag)\r\n", "Missing frame at 10.\r\n" }, {} },
        { "CBR", frames_of(4), { "CBR/VBR: CBR\r\n", "              Bit rate: 128 kbps\r\n" },
            { "Bit rate/avg" } },
        { "Xing frame not counted", xing_first, { "Frames: 3\r\n", "\r\nXING TAG\r\n", "\r\nLAME TAG\r\n" },
            { "Quality:", "Missing" } },
        { "into the ID3v1 tag", into_id3v1, { " Last frame truncation: 100 bytes\r\n", "Genre: 255 \r\n" },
            {} },
        { "Lyrics3 v1 and ID3v1", lyrics1,
            { "\r\nID3v1 TAG\r\n   Offset in file: 864\r\n",
                "\r\nLyrics3v1 TAG\r\n   Offset in file: 834\r\n", "Size: 21 bytes\r\n" },
            { "Missing" } },
        { "corrupt Lyrics3 v2", bad_lyrics2, { "The Lyrics3v2 tag ending at 849 is corrupt.\r\n" },
            { "Lyrics3v2 TAG" } },
        { "huge ID3v2 size", huge_sizes, { "Frames: 1\r\n", "Tag size: 268435465\r\n" }, {} },
        { "huge APE size", huge_ape, { "Size: 4,294,967,327 bytes\r\n" }, {} },
        { "MusicMatch", music_match,
            { "\r\nMusicMatch TAG\r\n   Offset in file: 834\r\n         Tag size: 8192\r\n      Tag version: "
              "3.00\r\n",
                "Frames: 2\r\n" },
            { "Missing" } },
        { "MusicMatch with sizes outside the file", bogus_music_match, { "Missing frame at 417." },
            { "MusicMatch TAG" } },
        { "RIFF wrapper", riff, { "Frames: 2\r\n" }, { "Missing" } },
        { "VBR", mixed, { "CBR/VBR: VBR\r\n", "Bit rate/avg: 138 kbps\r\n" }, { "              Bit rate:" } },
        { "changes", mono_mpeg2,
            { "The frame at 417 changes the sample rate from 44100 to 24000.\r\n",
                "The frame at 417 changes the MPEG version from MPEG 1 to MPEG 2.\r\n",
                "Sample rate: 24000-44100 Hz.\r\n", "Sample rate/avg: 34050 Hz.\r\n" },
            {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mp3Analyzer analyzer;
        const std::string report = report_of(analyzer, row.bytes);
        for (const std::string& text : row.present)
            EXPECT_NE(report.find(text), std::string::npos) << "missing: " << text << "\nin:\n" << report;
        for (const std::string& text : row.absent)
            EXPECT_EQ(report.find(text), std::string::npos) << "unexpected: " << text << "\nin:\n" << report;
    }
}

TEST(Mp3Analyzer, AnLameFileCountsTheFramesItsInfoHeaderGives)
{
    TestFolder folder;
    file_put(folder.at("sine.wav"), wav_file(sine_pcm16(44100 * 3, 2, 44100), 2, 44100, 16));
    ASSERT_EQ(run_tool({ "lame", "--quiet", "-V2", folder.at("sine.wav"), folder.at("sine.mp3") }), 0);
    Mp3Analyzer analyzer;
    MemoryStream out;
    // One analyzer scans three times here, twice by path and then from memory in report_of. The
    // checks read the last report, so nothing from the earlier scans may remain in its counts or
    // duration.
    ASSERT_TRUE(analyzer.file_analyze(folder.wide("sine.mp3"), out));
    ASSERT_TRUE(analyzer.file_scan(folder.wide("sine.mp3")));
    const Bytes bytes = file_bytes(folder.at("sine.mp3"));
    const std::string report = report_of(analyzer, bytes);
    EXPECT_NE(report.find("Duration: 0:03\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Bad frames: 0 (0%)"), std::string::npos) << report;
    EXPECT_NE(report.find("Encoder: LAME3.100"), std::string::npos) << report;
    const size_t xing = report.find("XING TAG");
    ASSERT_NE(xing, std::string::npos);
    // Takes the analyzer's "Frames: " line without its line end and then looks for the same text
    // behind the XING TAG heading, where the header's own count stands.
    const std::string counted = report.substr(
        report.find("Frames: "), report.find("\r\n", report.find("Frames: ")) - report.find("Frames: "));
    EXPECT_NE(report.find(counted, xing), std::string::npos) << "the Info header counts the frames we count";
    EXPECT_EQ(report.find("PROBLEMS"), std::string::npos) << report;
}

TEST(Mp3Analyzer, FileAnalyzeWritesTheFileLinesFirst)
{
    TestFolder folder;
    auto text_of = [](MemoryStream& out) {
        std::string text;
        // Keeps the low byte of each character, so the comparison with the folder path below needs
        // that path to be ASCII.
        for (int32_t i = 0; i + 1 < out.size(); i += 2)
            text.push_back(char(out.data()[i]));
        return text;
    };
    Mp3Analyzer analyzer;
    MemoryStream missing;
    // A missing file is not a failed call: the result is true and the error appears as a line of
    // the report.
    EXPECT_TRUE(analyzer.file_analyze(folder.wide("none.mp3"), missing));
    EXPECT_EQ(text_of(missing),
        "                  File: " + folder.at("none.mp3") + "\r\nError - file does not exist.\r\n");
    MemoryStream quiet;
    // The flag removes the File line alone; the error line, and the Size line of an existing file,
    // remain.
    EXPECT_TRUE(analyzer.file_analyze(folder.wide("none.mp3"), quiet, Mp3Analyzer::ANALYZE_NO_FILE_LINE));
    EXPECT_EQ(text_of(quiet), "Error - file does not exist.\r\n");
    file_put(folder.at("one.mp3"), frame(9));
    MemoryStream present;
    EXPECT_TRUE(analyzer.file_analyze(folder.wide("one.mp3"), present, Mp3Analyzer::ANALYZE_NO_FILE_LINE));
    // With a start position of 0, rfind can match only at the beginning, so the Size line must be
    // the very first text.
    EXPECT_EQ(text_of(present).rfind("                  Size: ", 0), 0u) << text_of(present);
    EXPECT_NE(text_of(present).find("Frames: 1\r\n"), std::string::npos);
}

} // namespace mp3_analyzer_test
