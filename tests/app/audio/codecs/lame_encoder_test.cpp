/*
 * Checks the LAME encoder from the configuration record it fills up to finished MP3 files on disk.
 * The tests without audio files read the record by byte offset, probe the limits of the setters
 * and feed the sample converters a few values. The others encode PCM into a TestFolder and judge
 * the result from outside: mpg123 decodes it, and Mp3Analyzer writes a report whose own frame
 * count must equal the one in the Info tag. Aborted runs and unusable sources are checked for what
 * they leave in the folder.
 */
#include "app/audio/codecs/lame_encoder.h"
#include "app/audio/codecs/lame_interface.h"
#include "app/audio/codecs/mp3_analyzer.h"
#include "framework/core/memory_stream.h"
#include "tests/app/audio/audio_fixtures.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lame_encoder_test {

using namespace audio_test;

namespace {

    // Returns the analyzer's report as narrow text. The report holds two bytes per character, low
    // byte first, so taking every second byte is enough for the ASCII labels and numbers searched
    // here. Leaving out the file line keeps paths with wider characters out of the text.
    std::string analysis_of(const String& path)
    {
        Mp3Analyzer analyzer;
        MemoryStream out;
        EXPECT_TRUE(analyzer.file_analyze(path, out, Mp3Analyzer::ANALYZE_NO_FILE_LINE));
        std::string text;
        for (int32_t i = 0; i + 1 < out.size(); i += 2)
            text.push_back(char(out.data()[i]));
        return text;
    }

    // The counted frames and the Info header's frame count of an analysis.
    std::pair<std::string, std::string> frame_counts(const std::string& report)
    {
        // Cuts from the label to the end of its line, giving text such as "Frames: 9". The search
        // is case-sensitive, so the capital F passes over "Bad frames: ".
        auto line_after = [&](size_t from, const char* label) {
            const size_t at = report.find(label, from);
            if (at == std::string::npos)
                return std::string("<none>");
            return report.substr(at, report.find("\r\n", at) - at);
        };
        const size_t xing = report.find("XING TAG");
        // The analyzer's own count stands before the tag sections, so a search from the start
        // finds it first, and one from XING TAG finds the header's. Without a tag the placeholder
        // differs from a count line, which makes the comparison fail.
        return { line_after(0, "Frames: "),
            xing == std::string::npos ? "<no Info tag>" : line_after(xing, "Frames: ") };
    }

} // namespace

TEST(LameEncoder, TheConfigurationRecordFollowsTheSettings)
{
    // The three values after the name are inputs, the rest is what the record must hold. A
    // stereo_mode of -1 gives the same n_mode as 1, and a one-channel source gives n_mode 3
    // although its stereo_mode of 0 yields 0 for two channels.
    struct Row {
        const char* name;
        int32_t vbr_method;
        int32_t stereo_mode;
        uint16_t channels;
        int32_t n_mode, bitrate, preset, enable_vbr, abr_bps;
    };
    const Row rows[] = {
        { "CBR stereo", -1, 1, 2, 1, 320, -1, 0, 0 },
        { "CBR joint by default", -1, -1, 2, 1, 320, -1, 0, 0 },
        { "mono source", -1, 0, 1, 3, 320, -1, 0, 0 },
        { "stereo mode 3", -1, 3, 2, 3, 320, -1, 0, 0 },
        { "VBR new", 2, 2, 2, 2, 128, -1, 1, 0 },
        { "ABR", 4, 0, 2, 0, 128, -1, 1, 200000 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LameEncoder encoder;
        encoder.vbr_method_set(row.vbr_method);
        encoder.stereo_mode_set(row.stereo_mode);
        // These settings are the same for each row, so differences in the record come from method,
        // mode and channels. The ABR rate reaches the record only with method 4, as 200 * 1000 =
        // 200000; the other rows expect 0.
        ASSERT_TRUE(encoder.abr_bitrate_set(200));
        ASSERT_TRUE(encoder.quality_set(2));
        ASSERT_TRUE(encoder.vbr_quality_set(4));
        BE_CONFIG config;
        // A nonzero fill exposes bytes that config_fill leaves unset, above all in the tail of
        // zeros checked last.
        std::memset(&config, 0xAA, sizeof config);
        encoder.config_fill(config, WaveFormat { 1, row.channels, 22050, 16 });
        const auto* bytes = reinterpret_cast<const uint8_t*>(&config);
        // Reading by offset from a byte copy, not by member name, also catches a change in the
        // packing or member order of the struct.
        const Bytes record(bytes, bytes + sizeof config);
        EXPECT_EQ(get_le(record, 0, 4), 256u);
        EXPECT_EQ(get_le(record, 4, 4), 1u);
        EXPECT_EQ(get_le(record, 8, 4), 331u);
        EXPECT_EQ(get_le(record, 12, 4), 22050u);
        EXPECT_EQ(int32_t(get_le(record, 20, 4)), row.n_mode);
        EXPECT_EQ(int32_t(get_le(record, 24, 4)), row.bitrate);
        EXPECT_EQ(get_le(record, 28, 4), 320u);
        EXPECT_EQ(int32_t(get_le(record, 32, 4)), row.preset);
        EXPECT_EQ(get_le(record, 36, 4), 1u);
        EXPECT_EQ(get_le(record, 52, 4), 1u) << "CRC on";
        EXPECT_EQ(get_le(record, 56, 4), 0u) << "no copyright bit";
        EXPECT_EQ(get_le(record, 64, 4), 1u) << "VBR header";
        EXPECT_EQ(int32_t(get_le(record, 68, 4)), row.enable_vbr);
        EXPECT_EQ(get_le(record, 72, 4), 4u);
        EXPECT_EQ(int32_t(get_le(record, 76, 4)), row.abr_bps);
        EXPECT_EQ(int32_t(get_le(record, 80, 4)), row.vbr_method);
        // Quality 2 is the low byte and 0xFF - 2 = 0xFD the high one. The zeros after it complete
        // the record: 94 + 237 = 331, the size stored at offset 8.
        EXPECT_EQ(get_le(record, 92, 2), 0xFD02u) << "quality and its complement";
        EXPECT_EQ(Bytes(record.begin() + 94, record.end()), Bytes(237, 0));
    }
}

TEST(LameEncoder, SettersTakeOnlyTheirRanges)
{
    LameEncoder encoder;
    // A refused value must leave the old one standing, here the default of 320. The constant rate
    // refuses 100, which the ABR rate accepts below.
    EXPECT_FALSE(encoder.cbr_bitrate_set(100));
    EXPECT_EQ(encoder.cbr_bitrate(), 320);
    EXPECT_TRUE(encoder.cbr_bitrate_set(192));
    EXPECT_EQ(encoder.cbr_bitrate(), 192);
    EXPECT_TRUE(encoder.abr_bitrate_set(100));
    EXPECT_EQ(encoder.abr_bitrate(), 100);
    EXPECT_FALSE(encoder.abr_bitrate_set(321));
    EXPECT_FALSE(encoder.quality_set(10));
    EXPECT_FALSE(encoder.vbr_quality_set(-1));
    EXPECT_FALSE(encoder.min_bitrate_set(33));
    // Valid indexes run from 0 to 13. An index on either side gives 0, which is no bit rate.
    EXPECT_EQ(LameEncoder::rate_at(0), 32);
    EXPECT_EQ(LameEncoder::rate_at(13), 320);
    EXPECT_EQ(LameEncoder::rate_at(14), 0);
    EXPECT_EQ(LameEncoder::rate_at(-1), 0);
    EXPECT_STREQ(lame_result_text(2), "lame_enc.dll does not exist");
    EXPECT_STREQ(lame_result_text(12), "Failed to read audio data from the source");
    EXPECT_STREQ(lame_result_text(13), "Unknown");
    EXPECT_TRUE(lame_result_text_wide(1).equals(String(u"Aborted by the user")));
    EXPECT_STREQ(encoder.version_text().data(), "3.100");
}

TEST(LameEncoder, EightBitWideningAndMonoMixDown)
{
    // Widening works in place, so 4 samples need a buffer of 8 bytes. Each becomes (value - 128) *
    // 256: 0x80 gives 0 and 0xFF gives 127 * 256 = 32512. A plain forward pass would overwrite
    // byte 1 before reading it.
    uint8_t bytes[8] = { 0x80, 0x00, 0xFF, 0x81 };
    LameEncoder::pcm8_widen(bytes, 4);
    int16_t widened[4];
    std::memcpy(widened, bytes, 8);
    EXPECT_EQ(widened[0], 0);
    EXPECT_EQ(widened[1], -32768);
    EXPECT_EQ(widened[2], 32512);
    EXPECT_EQ(widened[3], 256);
    // The count is in samples, not pairs: 6 go in and 3 come out at the front of the same buffer.
    // The second pair adds up to -65536, so the sum needs more than 16 bits before it is halved.
    int16_t stereo[6] = { 100, 300, -32768, -32768, 32767, -1 };
    EXPECT_EQ(LameEncoder::stereo_mix_down(stereo, 6), 3);
    EXPECT_EQ(stereo[0], 200);
    EXPECT_EQ(stereo[1], -32768);
    EXPECT_EQ(stereo[2], 16383);
}

TEST(LameEncoder, AnEncodedFileDecodesAndCarriesItsInfoTag)
{
    TestFolder folder;
    const Bytes pcm = sine_pcm16(44100, 2, 44100);
    struct Row {
        const char* name;
        int32_t vbr_method;
        int32_t stereo_mode;
        const char* kind;
    };
    const Row rows[] = {
        { "cbr.mp3", -1, 1, "CBR/VBR: CBR" },
        { "vbr.mp3", 2, 1, "CBR/VBR: VBR" },
        { "mono.mp3", -1, 3, "Mono frames: " },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LameEncoder encoder;
        encoder.vbr_method_set(row.vbr_method);
        encoder.stereo_mode_set(row.stereo_mode);
        ASSERT_TRUE(encoder.cbr_bitrate_set(128));
        ASSERT_TRUE(encoder.min_bitrate_set(32));
        ASSERT_TRUE(encoder.quality_set(5));
        BytesReader reader(pcm, 1000);
        ASSERT_EQ(encoder.encode(reader, int64_t(pcm.size()), WaveFormat {}, folder.wide(row.name)), LAME_OK);

        // mpg123 trims the encoder delay and padding from the LAME tag: exactly the frames given.
        ASSERT_EQ(run_tool({ "mpg123", "-q", "-w", folder.at("decoded.wav"), folder.at(row.name) }), 0);
        const Bytes decoded = file_bytes(folder.at("decoded.wav"));
        ASSERT_GE(decoded.size(), 44u);
        // The mono file decodes to one channel, so the divisor uses the channel count from the WAV
        // header: 2 bytes per sample times channels, after 44 header bytes.
        const uint32_t channels = get_le(decoded, 22, 2);
        EXPECT_EQ((decoded.size() - 44) / (2 * channels), 44100u);

        const std::string report = analysis_of(folder.wide(row.name));
        EXPECT_NE(report.find(row.kind), std::string::npos) << report;
        EXPECT_NE(report.find("\r\nLAME TAG\r\n"), std::string::npos) << report;
        const auto counts = frame_counts(report);
        EXPECT_EQ(counts.first, counts.second) << "the Info tag counts the frames written";
        EXPECT_EQ(report.find("PROBLEMS"), std::string::npos) << report;
    }
}

namespace {

    // Counts its calls through the pointer given to progress_set. Returning true makes encode stop
    // with LAME_ABORTED.
    bool stop_after_first(int64_t done, int64_t total, void* calls)
    {
        ++*static_cast<int*>(calls);
        return true;
    }

} // namespace

TEST(LameEncoder, AnAbortLeavesNoPartialFileAndTheOldOneStands)
{
    TestFolder folder;
    folder.write("old.mp3", "previous");
    const Bytes pcm = sine_pcm16(44100, 2, 44100);
    LameEncoder encoder;
    int calls = 0;
    encoder.progress_set(stop_after_first, &calls);
    BytesReader reader(pcm);
    EXPECT_EQ(
        encoder.encode(reader, int64_t(pcm.size()), WaveFormat {}, folder.wide("old.mp3")), LAME_ABORTED);
    // A single call shows that encode does not go on after the stop. The old bytes and the folder
    // listing then show that output neither replaced the file nor stayed beside it under another
    // name.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(file_bytes(folder.at("old.mp3")), Bytes({ 'p', 'r', 'e', 'v', 'i', 'o', 'u', 's' }));
    EXPECT_EQ(folder_names(folder), std::vector<std::string> { "old.mp3" });
}

TEST(LameEncoder, EmptySourcesEightBitSourcesAndUnusualNamesGetTheirInfoTag)
{
    TestFolder folder;
    const std::string odd_name
        = "\xE6\x97\xA5\xE6\x9C\xAC \xCE\xA9.mp3"; // outside every single-byte code page
    String odd_path;
    {
        const std::string full = folder.at(odd_name);
        std::u16string units;
        // Decodes UTF-8 into one UTF-16 unit per character, for sequences of up to three bytes; a
        // four-byte one would need a surrogate pair. E6 97 A5 gives 6, then 6 * 64 + 0x17 = 0x197,
        // then 0x65E5.
        for (size_t i = 0; i < full.size();) {
            const uint8_t c = uint8_t(full[i]);
            const int n = c < 0x80 ? 1 : (c < 0xE0 ? 2 : 3);
            char32_t value = n == 1 ? c : (n == 2 ? c & 0x1F : c & 0x0F);
            for (int k = 1; k < n; ++k)
                value = value << 6 | (uint8_t(full[i + k]) & 0x3F);
            units.push_back(char16_t(value));
            i += n;
        }
        odd_path = String(units.c_str());
    }
    // One second of 8-bit mono at 22050 Hz. Unsigned samples have their zero level at 128, and a
    // swing of 60 stays well inside 0 to 255.
    Bytes pcm8(22050);
    for (size_t i = 0; i < pcm8.size(); ++i)
        pcm8[i] = uint8_t(128 + 60 * std::sin(i * 0.05));
    struct Row {
        const char* name;
        Bytes pcm;
        WaveFormat format;
        String path;
    };
    const Row rows[] = {
        { "empty", {}, WaveFormat {}, folder.wide("empty.mp3") },
        { "8-bit mono", pcm8, WaveFormat { 1, 1, 22050, 8 }, folder.wide("eight.mp3") },
        { "name outside the code page", sine_pcm16(4410, 2, 44100), WaveFormat {}, odd_path },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LameEncoder encoder;
        BytesReader reader(row.pcm);
        // An empty source counts as success and must still produce a file with an Info tag.
        ASSERT_EQ(encoder.encode(reader, int64_t(row.pcm.size()), row.format, row.path), LAME_OK);
        const std::string report = analysis_of(row.path);
        EXPECT_NE(report.find("\r\nXING TAG\r\n"), std::string::npos) << report;
        const auto counts = frame_counts(report);
        EXPECT_EQ(counts.first, counts.second);
    }
    EXPECT_EQ(folder_names(folder), (std::vector<std::string> { "eight.mp3", "empty.mp3", odd_name }));
}

TEST(LameEncoder, WavFilesEncodeAndBadSourcesSayWhy)
{
    TestFolder folder;
    const Bytes pcm = sine_pcm16(8000, 1, 16000);
    file_put(folder.at("voice.wav"), wav_file(pcm, 1, 16000, 16));
    file_put(folder.at("deep.wav"), wav_file(Bytes(300, 0), 1, 16000, 24));
    folder.write("text.wav", "not a wave file at all");
    LameEncoder encoder;
    // With no name given, the output takes the source's name with the extension mp3, and its full
    // path comes back in out.
    String out;
    ASSERT_EQ(encoder.file_encode(folder.wide("voice.wav"), out), LAME_OK);
    EXPECT_TRUE(out.equals(folder.wide("voice.mp3")));
    EXPECT_EQ(encoder.source_status(), 0);
    EXPECT_EQ(run_tool({ "mpg123", "-q", "-t", folder.at("voice.mp3") }), 0);
    // A bare file name is placed in the folder of the source, and out again returns the full path.
    out = u"named.mp3";
    ASSERT_EQ(encoder.file_encode(folder.wide("voice.wav"), out), LAME_OK);
    EXPECT_TRUE(out.equals(folder.wide("named.mp3")));

    struct Row {
        const char* name;
        int32_t result;
        int32_t status;
    };
    // One encoder serves all rows, so deep.wav must report status 0 right after text.wav reported
    // 265: each call has to set the status anew. Both give LAME_NO_AUDIO, and only the status
    // tells them apart.
    const Row rows[] = {
        { "missing.wav", LAME_NO_SOURCE, 257 },
        { "text.wav", LAME_NO_AUDIO, 265 },
        { "deep.wav", LAME_NO_AUDIO, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        String none;
        EXPECT_EQ(encoder.file_encode(folder.wide(row.name), none), row.result);
        EXPECT_EQ(encoder.source_status(), row.status);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.at("deep.mp3")));
    EXPECT_FALSE(std::filesystem::exists(folder.at("text.mp3")));
}

} // namespace lame_encoder_test
