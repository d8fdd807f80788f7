/*
 * Tests the conversion between WAV audio and FLAC files in both directions. Samples are encoded
 * from memory or built directly with libFLAC, decoded to a WAV file in a temporary folder, and
 * compared with expected bytes or values; the flac command line tool serves as an independent
 * second opinion. Further tests cover the reduction to 16 bits, formats that are refused, sources
 * that end early and jobs that are stopped. Several finish by listing the folder, because a job
 * must leave no stray file behind.
 */
#include "app/audio/codecs/flac_file_codec.h"
#include "tests/app/audio/audio_fixtures.h"

#include <FLAC/stream_encoder.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace flac_file_codec_test {

using namespace audio_test;

namespace {

    // A FLAC file of any sample size made straight through libFLAC. Written as a stream without seeking,
    // so with know_length false its stream info keeps a total sample count of 0.
    Bytes flac_of(
        const std::vector<int32_t>& interleaved, uint32_t channels, uint32_t bits, bool know_length = true)
    {
        // The encoder hands its output to the callback, which appends to this buffer through the
        // client pointer. Without a seek callback libFLAC cannot go back to correct the stream
        // info, so the estimate given here is what stays in the file.
        Bytes out;
        FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
        FLAC__stream_encoder_set_channels(encoder, channels);
        FLAC__stream_encoder_set_bits_per_sample(encoder, bits);
        FLAC__stream_encoder_set_sample_rate(encoder, 44100);
        FLAC__stream_encoder_set_compression_level(encoder, 0);
        // libFLAC counts samples per channel, so the interleaved total is divided by the channel
        // count.
        const uint32_t frames = uint32_t(interleaved.size() / channels);
        FLAC__stream_encoder_set_total_samples_estimate(encoder, know_length ? frames : 0);
        auto write = [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t,
                         uint32_t, void* client) {
            auto* target = static_cast<Bytes*>(client);
            target->insert(target->end(), buffer, buffer + bytes);
            return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
        };
        EXPECT_EQ(FLAC__stream_encoder_init_stream(encoder, write, nullptr, nullptr, nullptr, &out),
            FLAC__STREAM_ENCODER_INIT_STATUS_OK);
        EXPECT_TRUE(FLAC__stream_encoder_process_interleaved(encoder, interleaved.data(), frames));
        // Finishing writes out the samples still held in the encoder, so it has to happen before
        // the encoder is deleted and the buffer is used.
        EXPECT_TRUE(FLAC__stream_encoder_finish(encoder));
        FLAC__stream_encoder_delete(encoder);
        return out;
    }

    std::vector<int16_t> wav_samples(const Bytes& wav)
    {
        std::vector<int16_t> out;
        // The samples begin after the 44-byte header. The i + 1 test keeps a single trailing byte
        // from being read as half a sample.
        for (size_t i = 44; i + 1 < wav.size(); i += 2)
            out.push_back(int16_t(get_le(wav, i, 2)));
        return out;
    }

    // Needs at least the 44 bytes of the header; the iterator would otherwise pass the end.
    Bytes pcm_of(const Bytes& wav)
    {
        return Bytes(wav.begin() + 44, wav.end());
    }

    // A negative frame count means all of the data: its size divided by the block align. Passing a
    // larger count imitates a source that promises more than it has.
    bool encode(
        FlacFileCodec& codec, const Bytes& pcm, const String& path, WaveFormat format, int64_t frames = -1)
    {
        BytesReader reader(pcm, 777); // pieces that split frames
        if (frames < 0)
            frames = int64_t(pcm.size()) / format.block_align();
        return codec.flac_encode(reader, path, format, frames);
    }

} // namespace

TEST(FlacFileCodec, PcmToFlacToWavIsByteIdenticalAndMatchesTheFlacTool)
{
    TestFolder folder;
    const Bytes pcm = sine_pcm16(3 * 44100, 2, 44100); // more than the decoder buffers before writing
    FlacFileCodec codec;
    ASSERT_TRUE(encode(codec, pcm, folder.wide("song.flac"), WaveFormat {}));
    EXPECT_EQ(run_tool({ "flac", "-t", "-s", folder.at("song.flac") }), 0)
        << "the flac tool rejects our file";

    // An empty output path asks for a name derived from the input, and the path chosen is handed
    // back in the same string.
    String wav_path;
    ASSERT_TRUE(codec.flac_decode(folder.wide("song.flac"), wav_path)) << codec.messages().data();
    EXPECT_TRUE(wav_path.equals(folder.wide("song.wav")));
    const Bytes ours = file_bytes(folder.at("song.wav"));
    EXPECT_EQ(ours, wav_file(pcm, 2, 44100, 16)) << "the 44-byte header or the samples differ";

    ASSERT_EQ(run_tool({ "flac", "-d", "-s", "-f", "-o", folder.at("tool.wav"), folder.at("song.flac") }), 0);
    // Only the samples are compared with the tool's result, so its header may differ from ours.
    EXPECT_EQ(pcm_of(file_bytes(folder.at("tool.wav"))), pcm_of(ours));
    EXPECT_EQ(folder_names(folder), (std::vector<std::string> { "song.flac", "song.wav", "tool.wav" }));
}

TEST(FlacFileCodec, FlacFromTheToolDecodesAndRelativeOutputResolvesBesideTheInput)
{
    TestFolder folder;
    const Bytes pcm = sine_pcm16(5000, 1, 22050);
    file_put(folder.at("in.wav"), wav_file(pcm, 1, 22050, 16));
    ASSERT_EQ(run_tool({ "flac", "-8", "-s", "-f", "-o", folder.at("mono.flac"), folder.at("in.wav") }), 0);
    FlacFileCodec codec;
    // A bare file name is placed in the folder of the input, not in the working directory, and
    // comes back as a full path.
    String out = u"out.wav";
    ASSERT_TRUE(codec.flac_decode(folder.wide("mono.flac"), out));
    EXPECT_TRUE(out.equals(folder.wide("out.wav")));
    const Bytes wav = file_bytes(folder.at("out.wav"));
    EXPECT_EQ(get_le(wav, 32, 2), 2u) << "a mono WAV has block align 2";
    EXPECT_EQ(wav, wav_file(pcm, 1, 22050, 16));
}

TEST(FlacFileCodec, SampleSizesBecomeSixteenBits)
{
    struct Row {
        int32_t value;
        uint32_t bits;
        int16_t expected;
    };
    // Going down to 16 bits, half a step (128 at 24 bits, 8 at 20 bits) still gives 0 and one more
    // gives 1. Negative values move away from zero sooner: -1 gives -1 and -130 gives -2. Smaller
    // sizes are scaled up, by 256 for 8 bits and by 16 for 12 bits, so their largest values, 32512
    // and 32752, stay below 32767.
    const Row rows[] = {
        { 255, 24, 1 },
        { 128, 24, 0 },
        { -1, 24, -1 },
        { -130, 24, -2 },
        { 129, 24, 1 },
        { 0, 24, 0 },
        { 0, 20, 0 }, // silence stays silent
        { 8388607, 24, 32767 },
        { -8388608, 24, -32768 }, // the largest values clamp instead of wrapping
        { -128, 8, -32768 },
        { 127, 8, 32512 },
        { 1, 8, 256 },
        { 2047, 12, 32752 },
        { -1, 12, -16 },
        { 9, 20, 1 },
        { 8, 20, 0 },
        { -8, 20, -1 },
        { -10, 20, -2 },
        { 524287, 20, 32767 },
        { -32768, 16, -32768 },
        { 1234, 16, 1234 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.value << " at " << row.bits << " bits");
        EXPECT_EQ(FlacFileCodec::sample_to_16(row.value, row.bits), row.expected);
    }
}

TEST(FlacFileCodec, EightTwelveTwentyAndTwentyFourBitFilesGiveTheirSamples)
{
    TestFolder folder;
    struct Row {
        uint32_t bits;
        uint32_t channels;
        std::vector<int32_t> samples; // interleaved
        std::vector<int16_t> expected;
    };
    const Row rows[] = {
        { 8, 1, { 0, 1, -128, 127 }, { 0, 256, -32768, 32512 } },
        { 12, 2, { 0, 16, -2048, 2047 }, { 0, 256, -32768, 32752 } },
        { 20, 1, { 0, 9, -10, 524287 }, { 0, 1, -2, 32767 } },
        { 24, 1, { 255, 128, -1, -130 }, { 1, 0, -1, -2 } },
        { 24, 2, { 255, 128, -1, -130 }, { 1, 0, -1, -2 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.bits << " bits, " << row.channels << " channels");
        // The rows share one input name, so from the second row on the decoder has to replace the
        // in.wav of the row before.
        file_put(folder.at("in.flac"), flac_of(row.samples, row.channels, row.bits));
        FlacFileCodec codec;
        String out;
        ASSERT_TRUE(codec.flac_decode(folder.wide("in.flac"), out)) << codec.messages().data();
        const Bytes wav = file_bytes(folder.at("in.wav"));
        // Four samples of two bytes make 8 bytes in every row, as four mono frames or two stereo
        // frames.
        EXPECT_EQ(get_le(wav, 40, 4), 8u) << "the header promises the samples written";
        EXPECT_EQ(wav_samples(wav), row.expected);
    }
}

TEST(FlacFileCodec, SixChannelsGiveTheFirstTwoAndAnUnknownLengthIsPatched)
{
    TestFolder folder;
    std::vector<int32_t> samples;
    for (int32_t i = 0; i < 3000; ++i)
        for (int32_t c = 0; c < 6; ++c)
            samples.push_back(i * 10 + c);
    file_put(folder.at("six.flac"), flac_of(samples, 6, 16, false));
    FlacFileCodec codec;
    String out;
    ASSERT_TRUE(codec.flac_decode(folder.wide("six.flac"), out)) << codec.messages().data();
    EXPECT_EQ(codec.total_samples(), 0) << "the stream info gave no length";
    const Bytes wav = file_bytes(folder.at("six.wav"));
    ASSERT_EQ(wav.size(), 44u + 3000 * 2 * 2);
    // With no length in the stream info, the sizes can only be known after decoding. 3000 frames
    // of two 16-bit channels are 12000 bytes of data, and the RIFF size adds the 36 header bytes
    // that follow its own field.
    EXPECT_EQ(get_le(wav, 4, 4), 3000u * 4 + 36);
    EXPECT_EQ(get_le(wav, 40, 4), 3000u * 4);
    EXPECT_EQ(get_le(wav, 22, 2), 2u);
    const auto pcm = wav_samples(wav);
    EXPECT_EQ(pcm[2 * 2999], 29990);
    EXPECT_EQ(pcm[2 * 2999 + 1], 29991);
}

TEST(FlacFileCodec, EncodedSampleFormatsDecodeToTheirValues)
{
    TestFolder folder;
    auto floats = [](std::initializer_list<float> values) {
        Bytes out;
        for (float v : values) {
            // Copies the bit pattern of the float, which is then stored in little-endian order as
            // a WAV file holds it.
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            put_le(out, bits, 4);
        }
        return out;
    };
    struct Row {
        const char* name;
        WaveFormat format;
        Bytes pcm;
        std::vector<int16_t> expected; // as the decoder gives them at 16 bits
    };
    // Samples of 8 bits are unsigned in WAV, so 0x80 is silence, 0x00 the lowest value and 0x81
    // one step up, which gives 256. Floats are limited to the range -1 to 1 and multiplied by
    // 32767 with the fraction cut off: 0.5 gives 16383 and -1 gives -32767.
    const Row rows[] = {
        { "8-bit", { 1, 1, 8000, 8 }, { 0x80, 0x00, 0xFF, 0x81 }, { 0, -32768, 32512, 256 } },
        { "float", { 3, 1, 8000, 32 }, floats({ 1.0f, -1.0f, 0.5f, 2.0f, -7.5f, -0.00001f }),
            { 32767, -32767, 16383, 32767, -32767, 0 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FlacFileCodec codec;
        ASSERT_TRUE(encode(codec, row.pcm, folder.wide("f.flac"), row.format)) << codec.messages().data();
        String out;
        ASSERT_TRUE(codec.flac_decode(folder.wide("f.flac"), out));
        EXPECT_EQ(wav_samples(file_bytes(folder.at("f.wav"))), row.expected);
    }
}

TEST(FlacFileCodec, RefusedFormatsSayWhy)
{
    TestFolder folder;
    struct Row {
        WaveFormat format;
        const char* message;
    };
    const Row rows[] = {
        { { 3, 2, 44100, 16 }, "Unknown audio data format 3" },
        { { 1, 2, 44100, 32 }, "The audio data is 32-bit but not in floating point format." },
        { { 1, 2, 44100, 24 }, "A bits-per-sample of 24 is not supported.\r\n" },
    };
    for (const Row& row : rows) {
        FlacFileCodec codec;
        // Four frames need at most 32 of the 96 bytes, so the data is sufficient and the refusal
        // comes from the format alone.
        EXPECT_FALSE(encode(codec, Bytes(96), folder.wide("x.flac"), row.format, 4));
        EXPECT_STREQ(codec.messages().data(), row.message);
    }
    // A refused format must not even leave an empty output file.
    EXPECT_TRUE(folder_names(folder).empty());
}

TEST(FlacFileCodec, ASourceEndingEarlyKeepsTheFramesDelivered)
{
    TestFolder folder;
    const Bytes pcm = sine_pcm16(3000, 2, 44100);
    FlacFileCodec codec;
    // Promises 10000 frames while the source holds 3000. Running out early counts as success, and
    // the stream info must then tell the real number, which the decoder reports below.
    ASSERT_TRUE(encode(codec, pcm, folder.wide("short.flac"), WaveFormat {}, 10000));
    String out;
    ASSERT_TRUE(codec.flac_decode(folder.wide("short.flac"), out));
    EXPECT_EQ(codec.total_samples(), 3000);
    EXPECT_EQ(file_bytes(folder.at("short.wav")), wav_file(pcm, 2, 44100, 16));
}

namespace {

    // Stops a decode through the virtual hook, once the number of finished frames reaches
    // abort_at.
    struct AbortingCodec : FlacFileCodec {
        int64_t abort_at = 0;
        bool abort_test(int64_t done, int64_t total, const String&) override { return done >= abort_at; }
    };

    // Progress callback that counts its calls in the int behind the pointer and asks for a stop
    // every time.
    bool stop_now(int64_t, int64_t, void* calls)
    {
        ++*static_cast<int*>(calls);
        return true;
    }

} // namespace

// Covers both ways of stopping a job, the callback while encoding and the virtual hook while
// decoding, and also input that is broken or absent. In each case where an output file already
// exists, it must keep its old content.
TEST(FlacFileCodec, AbortedOrFailedJobsLeaveNoPartialFileAndKeepTheOldOne)
{
    TestFolder folder;
    const Bytes pcm = sine_pcm16(44100, 2, 44100);
    folder.write("old.flac", "previous");
    folder.write("old.wav", "previous");
    {
        FlacFileCodec codec;
        int calls = 0;
        codec.progress_set(stop_now, &calls);
        EXPECT_FALSE(encode(codec, pcm, folder.wide("old.flac"), WaveFormat {}));
        // At least one call shows that the encode failed because of the callback and not for some
        // other reason.
        EXPECT_GE(calls, 1);
    }
    EXPECT_EQ(file_bytes(folder.at("old.flac")), Bytes({ 'p', 'r', 'e', 'v', 'i', 'o', 'u', 's' }));
    {
        FlacFileCodec codec;
        ASSERT_TRUE(encode(codec, pcm, folder.wide("new.flac"), WaveFormat {}));
    }
    {
        AbortingCodec codec;
        // The input has 44100 frames, so the stop falls in the middle of the work, after part of
        // the audio has been decoded.
        codec.abort_at = 4096;
        String out = u"old.wav";
        EXPECT_FALSE(codec.flac_decode(folder.wide("new.flac"), out));
        EXPECT_STREQ(codec.messages().data(), "Aborted by the user.\r\n");
    }
    {
        folder.write("bad.flac", std::string(5000, 'x'));
        FlacFileCodec codec;
        // Names the existing file as output again: input that is no FLAC must not destroy it
        // either.
        String out = u"old.wav";
        EXPECT_FALSE(codec.flac_decode(folder.wide("bad.flac"), out));
        EXPECT_FALSE(codec.messages().is_empty());
        String missing;
        EXPECT_FALSE(codec.flac_decode(folder.wide("missing.flac"), missing));
    }
    EXPECT_EQ(file_bytes(folder.at("old.wav")), Bytes({ 'p', 'r', 'e', 'v', 'i', 'o', 'u', 's' }));
    // The exact list rules out leftovers: no temporary file and no missing.wav from the input that
    // does not exist.
    EXPECT_EQ(
        folder_names(folder), (std::vector<std::string> { "bad.flac", "new.flac", "old.flac", "old.wav" }));
}

} // namespace flac_file_codec_test
