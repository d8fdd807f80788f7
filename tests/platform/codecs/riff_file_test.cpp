/*
 * Tests the RIFF reader and writer on WAVE files from three sources: files written through
 * RIFF_File, files written by Python, and byte strings put together by hand. The small builders at
 * the top make chunks with correct sizes and padding, so a test can compare a written file byte
 * for byte or damage one chunk on purpose. Reading follows a fixed order: open the file, open its
 * data chunk, which also delivers the format, then read up to the end of the data. The last test
 * makes the calls with no file open.
 */
#include "framework/platform/codecs/riff_file.h"
#include "tests/platform/codecs/python_check.h"
#include "tests/platform/platform_test_folder.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <string>

namespace riff_file_test {

namespace {

    // The bytes are cut out by shifts, lowest first, so the result does not depend on the byte
    // order of the host: le32(4) is 04 00 00 00.
    std::string le32(uint32_t v)
    {
        return std::string { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
    }

    std::string le16(uint16_t v)
    {
        return std::string { char(v), char(v >> 8) };
    }

    // The size field counts the data without its pad byte. "INFOodd" has 7 bytes, so the field
    // says 7, one zero byte follows, and the chunk takes 8 + 7 + 1 = 16 bytes. The id must be four
    // characters long.
    std::string chunk(const std::string& id, const std::string& data)
    {
        return id + le32(uint32_t(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
    }

    // Gives the 16 bytes of a plain format chunk, without the extra-size field. For 2 channels of
    // 16 bits a frame is 2 * 16 / 8 = 4 bytes, and at 22050 frames a second that makes 88200 bytes
    // a second.
    std::string pcm_format(uint16_t channels, uint32_t rate, uint16_t bits)
    {
        const uint16_t align = uint16_t(channels * bits / 8);
        return le16(1) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
    }

    // The RIFF size counts the four bytes of "WAVE" and the body, but not the 8 bytes of "RIFF"
    // and the size itself.
    std::string wave_file(const std::string& body)
    {
        return "RIFF" + le32(uint32_t(4 + body.size())) + "WAVE" + body;
    }

    // Writes a WAVE file the way the CD ripper does: RIFF form, "fmt " chunk, "data" chunk, sizes patched
    // on the way out.
    void write_wave(const String& path, const WAVEFORMATEX& format, const std::string& samples)
    {
        RIFF_File file;
        ASSERT_EQ(file.open_wide(path, MMIO_CREATE), 0);
        MMCKINFO riff = mmckinfo_for_type("WAVE");
        // The RIFF chunk encloses the other two, so it is created first and ascended last; its
        // size is known only when both are complete.
        ASSERT_EQ(file.chunk_create(riff, MMIO_CREATERIFF), 0);
        MMCKINFO fmt = mmckinfo_for_id("fmt ");
        ASSERT_EQ(file.chunk_create(fmt, 0), 0);
        // Only the first 16 bytes of the structure are written, which leaves out cbSize, so the
        // chunk equals what pcm_format builds.
        ASSERT_EQ(file.write_raw(&format, 16), 16);
        ASSERT_EQ(file.chunk_ascend(fmt), 0);
        MMCKINFO data = mmckinfo_for_id("data");
        ASSERT_EQ(file.chunk_create(data, 0), 0);
        ASSERT_EQ(file.write_raw(samples.data(), int32_t(samples.size())), int32_t(samples.size()));
        // Leaving the chunk settles its size and adds the pad byte after an odd count, so nothing
        // more may be written to it afterwards.
        ASSERT_EQ(file.chunk_ascend(data), 0);
        ASSERT_EQ(file.chunk_ascend(riff), 0);
        ASSERT_EQ(file.close(0), 0);
    }

} // namespace

TEST(RiffRecords, FourCharacterCodesAndPcmFormat)
{
    // The first letter is the lowest byte: "d" is 0x64, "a" 0x61 and "t" 0x74, which gives
    // 0x61746164.
    EXPECT_EQ(mmckinfo_for_id("data").ckid, 0x61746164u);
    EXPECT_EQ(mmckinfo_for_type("WAVE").fccType, fourcc('W', 'A', 'V', 'E'));
    EXPECT_EQ(mmckinfo_for_type("WAVE").ckid, 0u);
    // Short strings are filled up with blanks to four characters, and longer ones are cut after
    // the fourth, as "wavefile" shows.
    EXPECT_EQ(fourcc_from_string("ab", MMIO_TOUPPER).ckid, fourcc('A', 'B', ' ', ' '));
    EXPECT_EQ(fourcc_from_string("wavefile", 0).ckid, fourcc('w', 'a', 'v', 'e'));
    WAVEFORMATEX format;
    // A nonzero value is put in first, so the 0 expected below proves that the setter clears the
    // field.
    format.cbSize = 7;
    // The arguments are rate, bits and channels. A frame is 4 bytes, so a second takes 44100 * 4 =
    // 176400.
    wave_format_pcm_set(format, 44100, 16, 2);
    EXPECT_EQ(format.wFormatTag, 1);
    EXPECT_EQ(format.nBlockAlign, 4);
    EXPECT_EQ(format.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(format.cbSize, 0);
    EXPECT_EQ(text_of(wave_error_text(MMIOERR_CHUNKNOTFOUND)), "The file is not in RIFF format.");
    RIFF_File file;
    file.form_type_from_string("avi", MMIO_TOUPPER);
    EXPECT_EQ(file.chunk().fccType, fourcc('A', 'V', 'I', ' '));
}

TEST(RiffFile, WritesTheWaveHeaderByteForByteAndPythonReadsIt)
{
    TestFolder folder;
    WAVEFORMATEX format;
    wave_format_pcm_set(format, 22050, 16, 2);
    const std::string samples = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b"; // odd: a pad byte follows
    write_wave(folder.wide("out.wav"), format, samples);
    // The RIFF size is 4 for "WAVE", 24 for the format chunk with its header, 8 for the data
    // header, 11 for the samples and 1 for the pad byte: 48.
    const std::string expected = "RIFF" + le32(4 + 24 + 8 + 11 + 1) + "WAVE"
        + chunk("fmt ", pcm_format(2, 22050, 16)) + chunk("data", samples);
    EXPECT_EQ(folder.read("out.wav"), expected);
    const std::string good = folder.at("good.wav");
    // Eight bytes are two whole frames of four, which is the frame count Python must report.
    // Eleven bytes would end inside a frame.
    std::string even = samples.substr(0, 8);
    write_wave(folder.wide("good.wav"), format, even);
    // The script flushes because print goes through a text buffer, while the samples go straight
    // to the byte stream below it; without the flush the samples could come out first.
    EXPECT_EQ(python_run("import sys, wave\n"
                         "w = wave.open(sys.argv[1].replace('in', 'in'), 'rb')\n"
                         "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n"
                         "sys.stdout.flush()\n"
                         "sys.stdout.buffer.write(w.readframes(100))\n",
                  folder.read("good.wav")),
        "2 2 22050 2\n" + even);
}

TEST(RiffFile, ReadsWhatPythonWritesAndStopsAtTheDataEnd)
{
    TestFolder folder;
    // The script copies the finished file into the test folder because python_run deletes its
    // input file before it returns.
    python_run("import sys, wave\n"
               "w = wave.open(sys.argv[1], 'wb')\n"
               "w.setnchannels(1); w.setsampwidth(1); w.setframerate(8000)\n"
               "w.writeframes(bytes(range(10)))\n"
               "w.close()\n"
               "open('"
            + folder.at("py.wav") + "', 'wb').write(open(sys.argv[1], 'rb').read())\n",
        "");
    RIFF_File file;
    ASSERT_EQ(file.open(folder.narrow("py.wav")), 0);
    WAVEFORMATEX format;
    ASSERT_EQ(file.data_open_format(&format), 0);
    EXPECT_EQ(format.nSamplesPerSec, 8000u);
    EXPECT_EQ(file.frame_size(), 1u);
    EXPECT_EQ(file.frame_count(), 10u);
    EXPECT_EQ(file.data_size(), 10u);
    char buffer[64] = {};
    EXPECT_TRUE(file.read_exact(buffer, 4));
    // The length is given because the expected text starts with a zero byte, which would end a
    // plain C string at once.
    EXPECT_EQ(std::string(buffer, 4), std::string("\0\1\2\3", 4));
    // Ten bytes less the four already read leaves six, though 64 were asked for. At the end
    // read_some gives 0, while read_exact fails if a single byte is missing.
    EXPECT_EQ(file.read_some(buffer, 64), 6);
    EXPECT_EQ(file.read_position(), 10u);
    EXPECT_EQ(file.read_some(buffer, 64), 0);
    EXPECT_FALSE(file.read_exact(buffer, 1));
    // Closing the data rewinds, so the data can be opened again.
    EXPECT_EQ(file.data_close(), 0);
    String bytes;
    ASSERT_EQ(file.data_open(&bytes), 0);
    // The format is handed over with its extra-size field even though the file holds only 16
    // bytes: 16 + 2 = 18.
    EXPECT_EQ(bytes.length(), 18);
    EXPECT_EQ(file.read_some(buffer, 3), 3);
}

// Unknown chunks, odd ones included, must be stepped over with their pad byte. With no channels
// the frame size is 0, and the frame count must be 0 without a division by it. A data chunk that
// claims 0xFFFFFFF0 bytes still opens and reports that many frames, but reads give only the two
// bytes present.
TEST(RiffFile, FindsChunksPastOthersAndRefusesWhatIsNoWave)
{
    TestFolder folder;
    const std::string list = chunk("LIST", "INFOodd"); // odd size, padded
    const struct {
        const char* name;
        std::string bytes;
        int result;
        uint32_t frames;
    } rows[] = {
        { "extra chunks",
            wave_file(list + chunk("fmt ", pcm_format(1, 8000, 8)) + list + chunk("data", "abcd")), 0, 4 },
        { "extensible format",
            wave_file(chunk("fmt ", pcm_format(1, 8000, 16) + le16(2) + "xy") + chunk("data", "abcd")), 0,
            2 },
        { "no channels", wave_file(chunk("fmt ", pcm_format(0, 8000, 16)) + chunk("data", "abcd")), 0, 0 },
        { "not riff", "this is plain text, not a wave file", MMIOERR_CHUNKNOTFOUND, 0 },
        { "avi form", "RIFF" + le32(4) + "AVI ", MMIOERR_CHUNKNOTFOUND, 0 },
        { "no data", wave_file(chunk("fmt ", pcm_format(1, 8000, 8))), MMIOERR_CHUNKNOTFOUND, 0 },
        { "hostile chunk size", wave_file("junk" + le32(0xFFFFFFF0) + "fmt "), MMIOERR_CHUNKNOTFOUND, 0 },
        { "hostile data size",
            wave_file(chunk("fmt ", pcm_format(1, 8000, 8)) + "data" + le32(0xFFFFFFF0) + "ab"), 0,
            0xFFFFFFF0 },
        { "empty", "", MMIOERR_CHUNKNOTFOUND, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        folder.write("x.wav", row.bytes);
        RIFF_File file;
        // Opening succeeds for each row, even for an empty file; whether it is a WAVE file is
        // decided by data_open.
        ASSERT_EQ(file.open(folder.narrow("x.wav")), 0);
        String format;
        EXPECT_EQ(file.data_open(&format), row.result);
        EXPECT_EQ(file.is_data_open(), row.result == 0);
        EXPECT_EQ(file.frame_count(), row.frames);
        if (std::string(row.name) == "extensible format") {
            // 16 bytes of format, 2 of extra size and the 2 extra bytes "xy".
            EXPECT_EQ(format.length(), 20);
        }
        char buffer[16];
        if (row.result == 0) {
            // Never more than the file holds, whatever the chunk claims.
            EXPECT_LE(file.read_some(buffer, 16), 4);
            // The first read must already have taken the whole of the data, since no row holds
            // more than four bytes of it.
            EXPECT_EQ(file.read_some(buffer, 16), 0);
        }
    }
}

// The failure value differs by call: 1 from the file and chunk calls, -1 from raw reads and
// writes, and 0 from read_some, so a loop that reads while the count is positive ends at once. For
// data_open just a nonzero result is required.
TEST(RiffFile, WithoutAFileEveryCallFails)
{
    RIFF_File file;
    // Inside this test the name hides the chunk() helper from above.
    MMCKINFO chunk;
    char buffer[4];
    EXPECT_EQ(file.close(0), 1);
    EXPECT_EQ(file.chunk_descend(chunk, nullptr, 0), 1);
    EXPECT_EQ(file.chunk_ascend(chunk), 1);
    EXPECT_EQ(file.chunk_create(chunk, 0), 1);
    EXPECT_EQ(file.read_raw(buffer, 4), -1);
    EXPECT_EQ(file.write_raw(buffer, 4), -1);
    EXPECT_EQ(file.read_some(buffer, 4), 0);
    EXPECT_NE(file.data_open(nullptr), 0);
    TestFolder folder;
    // A file that does not exist gives the same 1 as a call without a file.
    EXPECT_EQ(file.open(folder.narrow("missing.wav")), 1);
}

} // namespace riff_file_test
