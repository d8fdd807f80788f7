#include "app/audio/codecs/lame_encoder.h"

#include "app/audio/codecs/lame_interface.h"
#include "app/audio/codecs/temporary_output.h"
#include "app/audio/codecs/wave_file_reader.h"
#include "framework/core/byte_stream.h"
#include "framework/core/format.h"
#include "framework/platform/file_object.h"
#include "framework/platform/path.h"

#include <cstring>
#include <vector>

namespace {

constexpr int32_t RATES[LameEncoder::RATE_COUNT]
    = { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };

// Closes an encoding stream on every way out of encode.
struct StreamCloser {
    HBE_STREAM stream = 0;
    BE_ERR (*close)(HBE_STREAM) = nullptr;
    ~StreamCloser()
    {
        if (stream)
            close(stream);
    }
    BE_ERR release()
    {
        const HBE_STREAM handle = stream;
        stream = 0;
        return close(handle);
    }
};

// A setter's common end: the value is kept only when it was accepted.
bool setting_take(bool accepted, int32_t& member, int32_t value)
{
    if (accepted)
        member = value;
    return accepted;
}

} // namespace

// The seven entry points of the encoder library.
struct LameEncoder::EntryPoints {
    BE_ERR (*init_stream)(const BE_CONFIG*, uint32_t*, uint32_t*, HBE_STREAM*);
    BE_ERR (*encode_chunk)(HBE_STREAM, uint32_t, const int16_t*, uint8_t*, uint32_t*);
    BE_ERR (*deinit_stream)(HBE_STREAM, uint8_t*, uint32_t*);
    BE_ERR (*close_stream)(HBE_STREAM);
    BE_ERR (*write_vbr_header)(const char*);
    BE_ERR (*write_info_tag)(HBE_STREAM, const char*);
    void (*version)(BE_VERSION*);
};

const char* lame_result_text(int32_t code)
{
    switch (code) {
    case LAME_OK:
        return "Success";
    case LAME_ABORTED:
        return "Aborted by the user";
    case LAME_NO_LIBRARY:
        return "lame_enc.dll does not exist";
    case LAME_MISSING_FUNCTION:
        return "lame_enc.dll does not contain a required function";
    case LAME_NO_SOURCE:
        return "The source file does not exist";
    case LAME_NO_AUDIO:
        return "The source file does not contain audio data";
    case LAME_CREATE_FAILED:
        return "Failed to create the target file";
    case LAME_WRITE_FAILED:
        return "Failed to write data to the target file";
    case LAME_OPEN_STREAM_FAILED:
        return "Failed to open the encoding stream";
    case LAME_CLOSE_STREAM_FAILED:
        return "Failed to close the encoding stream";
    case LAME_ENCODE_FAILED:
        return "Failed to encode a chunk";
    case LAME_OUT_OF_MEMORY:
        return "Out of memory";
    case LAME_READ_FAILED:
        return "Failed to read audio data from the source";
    default:
        return "Unknown";
    }
}

String lame_result_text_wide(int32_t code)
{
    String out;
    out.assign_widened_cstr(lame_result_text(code));
    return out;
}

int32_t LameEncoder::dll_load(const char*)
{
    static const EntryPoints BUILT_IN = { beInitStream, beEncodeChunk, beDeinitStream, beCloseStream,
        beWriteVBRHeader, beWriteInfoTag, beVersion };
    if (!m_entry)
        m_entry = &BUILT_IN;
    return LAME_OK;
}

int32_t LameEncoder::rate_at(int32_t index)
{
    return index >= 0 && index < RATE_COUNT ? RATES[index] : 0;
}

bool LameEncoder::is_valid_rate(int32_t kbps)
{
    for (int32_t rate : RATES)
        if (rate == kbps)
            return true;
    return false;
}

bool LameEncoder::quality_set(int32_t quality)
{
    return setting_take(quality >= 0 && quality <= 9, m_quality, quality);
}

bool LameEncoder::vbr_quality_set(int32_t quality)
{
    return setting_take(quality >= 0 && quality <= 9, m_vbr_quality, quality);
}

bool LameEncoder::cbr_bitrate_set(int32_t kbps)
{
    return setting_take(is_valid_rate(kbps), m_cbr_bitrate, kbps);
}

bool LameEncoder::max_bitrate_set(int32_t kbps)
{
    return setting_take(is_valid_rate(kbps), m_max_bitrate, kbps);
}

bool LameEncoder::min_bitrate_set(int32_t kbps)
{
    return setting_take(is_valid_rate(kbps), m_min_bitrate, kbps);
}

bool LameEncoder::abr_bitrate_set(int32_t kbps)
{
    return setting_take(kbps >= 32 && kbps <= 320, m_abr_bitrate, kbps);
}

void LameEncoder::config_fill(BE_CONFIG& config, const WaveFormat& format) const
{
    std::memset(&config, 0, sizeof config);
    config.dwConfig = BE_CONFIG_LAME;
    config.dwStructVersion = 1;
    config.dwStructSize = sizeof config;
    config.dwSampleRate = m_sample_rate ? uint32_t(m_sample_rate) : format.samples_per_second;
    config.dwReSampleRate = 0;
    config.nMode = format.channels == 1 || m_preset == 3 ? 3 : (m_stereo_mode == -1 ? 1 : m_stereo_mode);
    config.dwBitrate = uint32_t(m_vbr_method == -1 ? m_cbr_bitrate : m_min_bitrate);
    config.dwMaxBitrate = uint32_t(m_max_bitrate);
    config.nPreset = m_vbr_method == -1 || m_vbr_method == 4 ? -1 : m_preset;
    config.dwMpegVersion = 1;
    config.bCRC = m_crc_off ? 0 : 1;
    config.bWriteVBRHeader = 1;
    config.bEnableVBR = m_vbr_method != -1 ? 1 : 0;
    config.nVBRQuality = m_vbr_quality;
    config.dwVbrAbr_bps = m_vbr_method == 4 ? uint32_t(m_abr_bitrate) * 1000 : 0;
    config.nVbrMethod = m_vbr_method;
    config.bNoRes = m_no_reservoir;
    config.bStrictIso = m_strict_iso;
    config.nQuality = uint16_t((m_quality & 0xFF) | (~m_quality & 0xFF) << 8);
}

void LameEncoder::pcm8_widen(uint8_t* buffer, int32_t n)
{
    for (int32_t i = n - 1; i >= 0; --i) {
        const uint16_t value = uint16_t(buffer[i] * 256 - 32768);
        buffer[2 * i] = uint8_t(value);
        buffer[2 * i + 1] = uint8_t(value >> 8);
    }
}

int32_t LameEncoder::stereo_mix_down(int16_t* samples, int32_t count)
{
    const int32_t pairs = count / 2;
    for (int32_t i = 0; i < pairs; ++i)
        samples[i] = int16_t((int32_t(samples[2 * i]) + samples[2 * i + 1]) >> 1);
    return pairs;
}

int32_t LameEncoder::encode(
    ByteReader& source, int64_t total_bytes, const WaveFormat& format, const String& output_path)
{
    const int32_t loaded = dll_load();
    if (loaded != LAME_OK)
        return loaded;
    // The encoder takes 16-bit samples of one or two channels; other sources would come out as noise.
    if ((format.bits_per_sample != 8 && format.bits_per_sample != 16) || format.channels < 1
        || format.channels > 2 || format.samples_per_second == 0)
        return LAME_NO_AUDIO;

    const String temporary = temporary_output_create(output_path);
    FileObject file;
    if (temporary.is_empty() || file.open_wide(temporary, FILE_CREATE_ALWAYS | FILE_NO_READ) != 0) {
        temporary_output_discard(temporary);
        return LAME_CREATE_FAILED;
    }
    auto fail = [&](int32_t code) {
        file.close();
        temporary_output_discard(temporary);
        return code;
    };

    BE_CONFIG config;
    config_fill(config, format);
    uint32_t chunk_samples = 0;
    uint32_t mp3_size = 0;
    StreamCloser stream { 0, m_entry->close_stream };
    if (m_entry->init_stream(&config, &chunk_samples, &mp3_size, &stream.stream) != BE_ERR_SUCCESSFUL
        || !stream.stream)
        return fail(LAME_OPEN_STREAM_FAILED);

    std::vector<uint8_t> mp3(mp3_size);
    std::vector<uint8_t> pcm(size_t(chunk_samples) * 2);
    const int32_t chunk_bytes = int32_t(format.bits_per_sample == 8 ? chunk_samples : chunk_samples * 2);
    const bool mix_down = format.channels == 2 && config.nMode == 3;
    int64_t done = 0;
    for (;;) {
        int32_t n = 0;
        while (n < chunk_bytes) {
            const int32_t got = source.read_some(pcm.data() + n, chunk_bytes - n);
            if (got <= 0)
                break;
            n += got;
        }
        if (n <= 0)
            break;
        int32_t samples = n / 2;
        if (format.bits_per_sample == 8) {
            pcm8_widen(pcm.data(), n);
            samples = n;
        }
        auto* pcm16 = reinterpret_cast<int16_t*>(pcm.data());
        if (mix_down)
            samples = stereo_mix_down(pcm16, samples);
        uint32_t written = 0;
        if (m_entry->encode_chunk(stream.stream, uint32_t(samples), pcm16, mp3.data(), &written)
            != BE_ERR_SUCCESSFUL)
            return fail(LAME_ENCODE_FAILED);
        if (written && !file.write(mp3.data(), int32_t(written)))
            return fail(LAME_WRITE_FAILED);
        done += n;
        if (m_progress && total_bytes != 0 && m_progress(done, total_bytes, m_progress_user))
            return fail(LAME_ABORTED);
    }
    uint32_t written = 0;
    if (m_entry->deinit_stream(stream.stream, mp3.data(), &written) != BE_ERR_SUCCESSFUL)
        return fail(LAME_CLOSE_STREAM_FAILED);
    if (written && !file.write(mp3.data(), int32_t(written)))
        return fail(LAME_WRITE_FAILED);
    const HBE_STREAM handle = stream.stream;
    stream.release();
    if (!file.close())
        return fail(LAME_WRITE_FAILED);

    // The tag goes into the file by its system name, which every path has: no name is lost on the way.
    String native;
    if (!path_wide_to_native(temporary, native))
        return fail(LAME_WRITE_FAILED);
    const BE_ERR tagged = m_entry->write_info_tag ? m_entry->write_info_tag(handle, native.data())
                                                  : m_entry->write_vbr_header(native.data());
    if (tagged != BE_ERR_SUCCESSFUL)
        return fail(LAME_WRITE_FAILED);
    String messages;
    return temporary_output_commit(temporary, output_path, messages) ? LAME_OK : LAME_CREATE_FAILED;
}

int32_t LameEncoder::encode_to(
    ByteReader& source, int64_t total_bytes, const WaveFormat& format, const String& output_path)
{
    String wide;
    if (!path_to_wide(output_path, wide))
        return LAME_CREATE_FAILED;
    return encode(source, total_bytes, format, wide);
}

int32_t LameEncoder::file_encode(const String& wav_path, String& output_path)
{
    m_source_status = 0;
    WaveFileReader reader;
    const int32_t status = reader.open_wide(wav_path);
    if (status != WAVE_ERROR_NONE) {
        m_source_status = status;
        return status == WAVE_ERROR_CANNOT_OPEN ? LAME_NO_SOURCE : LAME_NO_AUDIO;
    }
    if (output_path.is_empty()) {
        output_path = wav_path;
        path_extension_replace_wide(output_path, u".mp3");
    } else {
        path_resolve_wide(output_path, path_directory_get_wide(wav_path), 0);
    }
    const int32_t result = encode(reader, reader.data_size(), reader.format(), output_path);
    reader.close();
    return result;
}

String LameEncoder::version_text()
{
    if (dll_load() != LAME_OK || !m_entry->version)
        return String();
    BE_VERSION version;
    m_entry->version(&version);
    return string_format("%u.%02u", unsigned(version.byMajorVersion), unsigned(version.byMinorVersion));
}
