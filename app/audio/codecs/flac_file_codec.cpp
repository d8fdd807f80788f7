#include "app/audio/codecs/flac_file_codec.h"

#include "app/audio/codecs/temporary_output.h"
#include "framework/core/byte_stream.h"
#include "framework/platform/file_object.h"
#include "framework/platform/path.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <vector>

namespace {

// The library's text of a status, from its table of texts found by name: the program binds the library's
// functions, not its data, and loads it at the first call of one (before any status can come back).
const char* flac_status_text(const char* table, unsigned status)
{
    const auto* texts = static_cast<const char* const*>(dlsym(RTLD_DEFAULT, table));
    return texts ? texts[status] : "unknown status";
}

// Decoded bytes are gathered in a buffer and written out whenever it holds more than the threshold; it
// has room for that much, the WAV header and the largest frame a stream can have, so that a frame is
// converted in one piece.
constexpr int64_t OUTPUT_FLUSH_THRESHOLD = 65535;
constexpr int64_t WAV_HEADER_BYTES = 44;
constexpr int64_t BYTES_PER_OUTPUT_SAMPLE = 2;
// The input is read through a buffer this large rather than in the library's small pieces.
constexpr size_t INPUT_BUFFER_BYTES = 256 * 1024;
constexpr int32_t ENCODE_BLOCK_FRAMES = 1020;
constexpr unsigned COMPRESSION_LEVEL = 8;

void put_le16(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

void put_le32(uint8_t* p, uint32_t value)
{
    put_le16(p, value & 0xFFFF);
    put_le16(p + 2, value >> 16);
}

// RIFF sizes are 32-bit: a longer stream keeps the largest size that fits.
uint32_t riff_size(int64_t bytes)
{
    return bytes > 0xFFFFFFFFLL ? 0xFFFFFFFFu : uint32_t(bytes);
}

// One frame's channels as interleaved little-endian 16-bit samples; convert gives a decoded value's
// 16-bit form. Stereo, the common case, has a loop of its own without the channel stride.
template <typename Convert>
void samples_interleave(
    const FLAC__int32* const sources[], uint32_t channels, uint32_t samples, uint8_t* out, Convert convert)
{
    if (channels == 2) {
        const FLAC__int32* left = sources[0];
        const FLAC__int32* right = sources[1];
        for (uint32_t i = 0; i < samples; ++i) {
            put_le16(out + 4 * size_t(i), uint16_t(convert(left[i])));
            put_le16(out + 4 * size_t(i) + 2, uint16_t(convert(right[i])));
        }
        return;
    }
    const size_t stride = size_t(channels) * BYTES_PER_OUTPUT_SAMPLE;
    for (uint32_t c = 0; c < channels; ++c) {
        const FLAC__int32* source = sources[c];
        uint8_t* p = out + BYTES_PER_OUTPUT_SAMPLE * c;
        for (uint32_t i = 0; i < samples; ++i)
            put_le16(p + stride * i, uint16_t(convert(source[i])));
    }
}

struct DecoderDeleter {
    void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};
struct EncoderDeleter {
    void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};

} // namespace

// The libFLAC callbacks, with the codec as client data.
struct FlacFileCodec::Callbacks {
    static constexpr int64_t OUTPUT_BUFFER_BYTES = OUTPUT_FLUSH_THRESHOLD + WAV_HEADER_BYTES
        + int64_t(FLAC__MAX_BLOCK_SIZE) * MAX_OUTPUT_CHANNELS * BYTES_PER_OUTPUT_SAMPLE;

    static FLAC__StreamDecoderWriteStatus write(
        const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* client)
    {
        auto& codec = *static_cast<FlacFileCodec*>(client);
        const int64_t first = frame->header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
            ? int64_t(frame->header.number.sample_number)
            : codec.m_frames_written;
        if (codec.abort_test(first, codec.m_total_samples, String())) {
            codec.m_messages.append_cstrs("Aborted by the user.\r\n", nullptr);
            codec.m_aborted = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        if (!codec.m_header_written && !codec.header_write(output_channels(frame->header.channels)))
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        const uint32_t channels = codec.m_output_channels;
        const uint32_t samples = frame->header.blocksize;
        const int64_t bytes = int64_t(samples) * channels * BYTES_PER_OUTPUT_SAMPLE;
        // A mono frame inside a stream that began in stereo repeats its one channel.
        const FLAC__int32* sources[MAX_OUTPUT_CHANNELS];
        const uint32_t present = frame->header.channels < channels ? frame->header.channels : channels;
        for (uint32_t c = 0; c < channels; ++c)
            sources[c] = buffer[c < present ? c : present - 1];
        uint8_t* out = codec.m_buffer.get() + codec.m_buffered;
        const uint32_t bits = frame->header.bits_per_sample;
        if (bits == 16)
            samples_interleave(sources, channels, samples, out, [](FLAC__int32 value) { return value; });
        else
            samples_interleave(sources, channels, samples, out,
                [bits](FLAC__int32 value) { return sample_to_16(value, bits); });
        codec.m_buffered += bytes;
        codec.m_frames_written += samples;
        if (codec.m_buffered > OUTPUT_FLUSH_THRESHOLD && !codec.output_flush())
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static uint32_t output_channels(uint32_t channels)
    {
        channels = channels < MIN_OUTPUT_CHANNELS ? MIN_OUTPUT_CHANNELS : channels;
        return channels > MAX_OUTPUT_CHANNELS ? MAX_OUTPUT_CHANNELS : channels;
    }

    static void metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client)
    {
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        auto& codec = *static_cast<FlacFileCodec*>(client);
        codec.m_total_samples = int64_t(block->data.stream_info.total_samples);
        codec.m_sample_rate = block->data.stream_info.sample_rate;
        codec.m_channels = block->data.stream_info.channels;
        codec.m_bits_per_sample = block->data.stream_info.bits_per_sample;
        codec.stream_info_known();
    }

    static void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
    {
        auto& codec = *static_cast<FlacFileCodec*>(client);
        codec.m_messages.append_cstrs(
            flac_status_text("FLAC__StreamDecoderErrorStatusString", status), "\r\n", nullptr);
    }

    static void progress(const FLAC__StreamEncoder*, FLAC__uint64, FLAC__uint64 samples_written, unsigned,
        unsigned, void* client)
    {
        auto& codec = *static_cast<FlacFileCodec*>(client);
        const int64_t done = int64_t(samples_written);
        if (codec.m_progress && codec.m_progress(done, codec.m_total_samples, codec.m_progress_user))
            codec.m_aborted = true;
        if (codec.abort_test(done, codec.m_total_samples, String()))
            codec.m_aborted = true;
    }
};

FlacFileCodec::FlacFileCodec() = default;
FlacFileCodec::~FlacFileCodec() = default;

void FlacFileCodec::wav_header_make(
    uint8_t header[44], int64_t sample_frames, uint32_t channels, uint32_t sample_rate)
{
    const int64_t data_bytes = sample_frames * channels * 2;
    std::memcpy(header, "RIFF", 4);
    put_le32(header + 4, riff_size(data_bytes + 36));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put_le32(header + 16, 16);
    put_le16(header + 20, 1);
    put_le16(header + 22, channels);
    put_le32(header + 24, sample_rate);
    put_le32(header + 28, sample_rate * channels * 2);
    put_le16(header + 32, channels * 2);
    put_le16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put_le32(header + 40, riff_size(data_bytes));
}

int16_t FlacFileCodec::sample_to_16(int32_t value, uint32_t bits_per_sample)
{
    if (bits_per_sample <= 16) {
        const uint32_t shift = bits_per_sample == 0 ? 0 : 16 - bits_per_sample;
        return int16_t(uint32_t(value) << shift);
    }
    const uint32_t shift = bits_per_sample - 16;
    const int64_t rounding = (int64_t(1) << (shift - 1)) - 1;
    // Rounded half towards zero on both sides; a zero sample stays zero, so digital silence stays silent.
    int64_t wide = value;
    wide = wide < 0 ? (wide - rounding) >> shift : (wide + rounding) >> shift;
    // The largest positive values round up past the 16-bit range.
    return int16_t(wide > 32767 ? 32767 : (wide < -32768 ? -32768 : wide));
}

bool FlacFileCodec::output_flush()
{
    if (m_buffered == 0 || m_write_failed)
        return !m_write_failed;
    if (!m_output || !m_output->write(m_buffer.get(), int32_t(m_buffered))) {
        m_messages.append_cstrs("Failed to write the WAV file.\r\n", nullptr);
        m_write_failed = true;
        return false;
    }
    m_buffered = 0;
    return true;
}

bool FlacFileCodec::header_write(uint32_t channels)
{
    m_output_channels = channels;
    uint8_t header[44];
    wav_header_make(header, m_total_samples, channels, m_sample_rate);
    std::memcpy(m_buffer.get() + m_buffered, header, sizeof header);
    m_buffered += sizeof header;
    m_header_written = true;
    return true;
}

bool FlacFileCodec::flac_decode(const String& input_path, String& output_path)
{
    m_aborted = false;
    m_write_failed = false;
    m_header_written = false;
    m_total_samples = 0;
    m_frames_written = 0;
    m_sample_rate = m_channels = m_bits_per_sample = m_output_channels = 0;

    // Declared before the decoder, which closes the input that reads through it.
    const auto input_buffer = std::make_unique_for_overwrite<char[]>(INPUT_BUFFER_BYTES);
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder(FLAC__stream_decoder_new());
    if (!decoder)
        return false;

    if (output_path.is_empty()) {
        output_path = input_path;
        path_extension_replace_wide(output_path, u".wav");
    } else {
        path_resolve_wide(output_path, path_directory_get_wide(input_path), 0);
    }
    const String temporary = temporary_output_create(output_path);
    FileObject file;
    if (temporary.is_empty() || file.open_wide(temporary, FILE_CREATE_ALWAYS | FILE_NO_READ) != 0) {
        m_messages.append_cstrs("Failed to create the WAV file.\r\n", nullptr);
        temporary_output_discard(temporary);
        return false;
    }
    m_buffer = std::make_unique_for_overwrite<uint8_t[]>(Callbacks::OUTPUT_BUFFER_BYTES);
    m_buffered = 0;
    m_output = &file;

    String native;
    FILE* input = path_wide_to_native(input_path, native) ? std::fopen(native.data(), "rb") : nullptr;
    if (input)
        std::setvbuf(input, input_buffer.get(), _IOFBF, INPUT_BUFFER_BYTES);
    bool result = false;
    FLAC__StreamDecoderInitStatus status = FLAC__STREAM_DECODER_INIT_STATUS_ERROR_OPENING_FILE;
    if (input)
        status = FLAC__stream_decoder_init_FILE(decoder.get(), input, Callbacks::write, Callbacks::metadata,
            Callbacks::error, this); // the decoder owns the FILE from here, also on failure
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        m_messages.append_cstrs("Error initializing decoder: ",
            flac_status_text("FLAC__StreamDecoderInitStatusString", status), "\r\n", nullptr);
    } else {
        result = FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
        if (!result && !m_aborted && !m_write_failed)
            m_messages.append_cstrs("Error decoding: ",
                FLAC__stream_decoder_get_resolved_state_string(decoder.get()), "\r\n", nullptr);
    }
    FLAC__stream_decoder_finish(decoder.get());
    decoder.reset();

    // A stream without frames still gets its header; one whose stream info gave no (or a wrong) sample
    // count gets the header of the samples actually written.
    if (result && !m_header_written && m_sample_rate != 0)
        result = header_write(Callbacks::output_channels(m_channels));
    if (result && m_header_written && m_frames_written != m_total_samples) {
        uint8_t header[44];
        wav_header_make(header, m_frames_written, m_output_channels, m_sample_rate);
        result = output_flush() && file.seek(0) && file.write(header, sizeof header);
    }
    if (result && !m_header_written) {
        m_messages.append_cstrs("The FLAC file holds no audio stream.\r\n", nullptr);
        result = false;
    }
    result = output_flush() && result;
    m_output = nullptr;
    result = file.close() && result;
    m_buffer.reset();
    if (!result) {
        temporary_output_discard(temporary);
        return false;
    }
    return temporary_output_commit(temporary, output_path, m_messages);
}

bool FlacFileCodec::flac_encode(
    ByteReader& source, const String& output_path, const WaveFormat& format, int64_t sample_frames)
{
    m_aborted = false;
    m_total_samples = sample_frames;
    const uint32_t bits = format.bits_per_sample;
    if (bits == 8 || bits == 16) {
        if (format.format_tag != WAVE_FORMAT_PCM) {
            m_messages.append_format("Unknown audio data format %d", int(format.format_tag));
            return false;
        }
    } else if (bits == 32) {
        if (format.format_tag != WAVE_FORMAT_IEEE_FLOAT) {
            m_messages.append_cstrs("The audio data is 32-bit but not in floating point format.", nullptr);
            return false;
        }
    } else {
        m_messages.append_format("A bits-per-sample of %d is not supported.\r\n", int(bits));
        return false;
    }
    if (format.channels < 1 || format.channels > FLAC__MAX_CHANNELS) {
        m_messages.append_format("A channel count of %d is not supported.\r\n", int(format.channels));
        return false;
    }

    std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder(FLAC__stream_encoder_new());
    if (!encoder) {
        m_messages.append_cstrs("Could not allocate encoder.\r\n", nullptr);
        return false;
    }
    const uint32_t stored_bits = bits == 32 ? 16 : bits;
    FLAC__stream_encoder_set_verify(encoder.get(), false);
    FLAC__stream_encoder_set_compression_level(encoder.get(), COMPRESSION_LEVEL);
    FLAC__stream_encoder_set_channels(encoder.get(), format.channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder.get(), stored_bits);
    FLAC__stream_encoder_set_sample_rate(encoder.get(), format.samples_per_second);
    FLAC__stream_encoder_set_total_samples_estimate(
        encoder.get(), uint64_t(sample_frames > 0 ? sample_frames : 0));

    const String temporary = temporary_output_create(output_path);
    String native;
    if (temporary.is_empty() || !path_wide_to_native(temporary, native)) {
        m_messages.append_cstrs("Could not initialize encoder: ",
            flac_status_text(
                "FLAC__StreamEncoderInitStatusString", FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR),
            nullptr);
        temporary_output_discard(temporary);
        return false;
    }
    const FLAC__StreamEncoderInitStatus status
        = FLAC__stream_encoder_init_file(encoder.get(), native.data(), Callbacks::progress, this);
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        m_messages.append_cstrs("Could not initialize encoder: ",
            flac_status_text("FLAC__StreamEncoderInitStatusString", status), nullptr);
        temporary_output_discard(temporary);
        return false;
    }

    const int32_t frame_bytes = format.block_align();
    const int32_t channels = format.channels;
    std::vector<uint8_t> bytes(size_t(ENCODE_BLOCK_FRAMES) * frame_bytes);
    std::vector<FLAC__int32> samples(size_t(ENCODE_BLOCK_FRAMES) * channels);
    bool failed = false;
    int64_t remaining = sample_frames;
    while (remaining > 0 && !m_aborted) {
        const int32_t want
            = int32_t(remaining < ENCODE_BLOCK_FRAMES ? remaining : ENCODE_BLOCK_FRAMES) * frame_bytes;
        int32_t got = 0;
        while (got < want) {
            const int32_t n = source.read_some(bytes.data() + got, want - got);
            if (n <= 0)
                break;
            got += n;
        }
        const int32_t frames = got / frame_bytes;
        if (frames == 0)
            break;
        const int32_t count = frames * channels;
        const uint8_t* in = bytes.data();
        if (bits == 8) {
            for (int32_t i = 0; i < count; ++i)
                samples[i] = FLAC__int32(in[i]) - 128;
        } else if (bits == 16) {
            for (int32_t i = 0; i < count; ++i)
                samples[i] = int16_t(uint16_t(in[2 * i] | in[2 * i + 1] << 8));
        } else {
            for (int32_t i = 0; i < count; ++i) {
                float value;
                std::memcpy(&value, in + 4 * i, 4);
                // Out-of-range floats are clipped rather than wrapped; NaN is silence.
                value = value > 1.0f ? 1.0f : (value < -1.0f ? -1.0f : value);
                samples[i] = std::isnan(value) ? 0 : FLAC__int32(value * 32767.0f);
            }
        }
        if (!FLAC__stream_encoder_process_interleaved(encoder.get(), samples.data(), unsigned(frames))) {
            m_messages.append_cstrs("Failed to process audio data.\r\n",
                FLAC__stream_encoder_get_resolved_state_string(encoder.get()), nullptr);
            failed = true;
            break;
        }
        remaining -= frames;
        if (got < want)
            break;
    }
    if (!FLAC__stream_encoder_finish(encoder.get())) {
        if (!failed)
            m_messages.append_cstrs("Failed to finish the encoding stream.\r\n",
                FLAC__stream_encoder_get_resolved_state_string(encoder.get()), nullptr);
        failed = true;
    }
    encoder.reset();
    if (failed || m_aborted) {
        temporary_output_discard(temporary);
        return false;
    }
    return temporary_output_commit(temporary, output_path, m_messages);
}
