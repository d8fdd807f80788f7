#pragma once

#include "app/audio/codecs/audio_format.h"
#include "framework/core/string.h"

#include <cstdint>
#include <memory>

class ByteReader;
class FileObject;

// The glue around libFLAC's stream decoder and encoder: FLAC to a 16-bit PCM WAV file, and interleaved
// PCM from any byte source to a FLAC file at compression level 8. Failures return false and leave their
// texts (lines ending in "\r\n") in messages(); neither direction leaves a partial output file behind,
// since both write a temporary file beside the destination and rename it over the destination only
// on success. One object serves one job at a time on one thread.
class FlacFileCodec {
public:
    FlacFileCodec();
    virtual ~FlacFileCodec();
    FlacFileCodec(const FlacFileCodec&) = delete;
    FlacFileCodec& operator=(const FlacFileCodec&) = delete;

    // Decodes input_path (UTF-16) into a WAV file. An empty output_path becomes the input path with the
    // extension ".wav"; a relative one is resolved against the input's folder. output_path receives
    // the path written.
    bool flac_decode(const String& input_path, String& output_path);

    // Encodes sample_frames frames of interleaved PCM from source into output_path (UTF-16). Formats:
    // 8-bit unsigned and 16-bit signed PCM, and 32-bit float (stored as 16 bits). A source that ends early
    // gives a file of the frames it delivered.
    bool flac_encode(
        ByteReader& source, const String& output_path, const WaveFormat& format, int64_t sample_frames);

    void progress_set(AudioProgressFunction function, void* user)
    {
        m_progress = function;
        m_progress_user = user;
    }

    // Error texts collected so far (narrow text, "\r\n" after each).
    const String& messages() const { return m_messages; }
    void messages_clear() { m_messages.clear(); }

    int64_t total_samples() const { return m_total_samples; }
    uint32_t sample_rate() const { return m_sample_rate; }
    uint32_t channels() const { return m_channels; }
    uint32_t bits_per_sample() const { return m_bits_per_sample; }
    uint32_t output_channels() const { return m_output_channels; }
    bool is_aborted() const { return m_aborted; }

    // The 44-byte header of a 16-bit PCM WAV file holding sample_frames frames.
    static void wav_header_make(
        uint8_t header[44], int64_t sample_frames, uint32_t channels, uint32_t sample_rate);

    // One decoded sample of the given size as a 16-bit sample: smaller sizes are scaled up, larger ones
    // rounded away from zero by half a step less one and clamped.
    static int16_t sample_to_16(int32_t value, uint32_t bits_per_sample);

protected:
    // Called once the stream info block of a decoded file has been read.
    virtual void stream_info_known() { }
    // Asked for every decoded frame and every encoder progress report; true stops the job.
    virtual bool abort_test(int64_t done, int64_t total, const String& text) { return false; }

private:
    struct Callbacks;
    friend struct Callbacks;

    // The WAV's channels: the stream's own, at least one and at most two.
    static constexpr uint32_t MIN_OUTPUT_CHANNELS = 1;
    static constexpr uint32_t MAX_OUTPUT_CHANNELS = 2;

    bool output_flush();
    bool header_write(uint32_t channels);

    FileObject* m_output = nullptr; // borrowed while decoding
    String m_messages;
    std::unique_ptr<uint8_t[]> m_buffer; // decoded bytes not yet written, while decoding
    int64_t m_buffered = 0;
    bool m_aborted = false;
    bool m_write_failed = false;
    bool m_header_written = false;
    int64_t m_total_samples = 0;
    int64_t m_frames_written = 0; // sample frames decoded into the WAV so far
    uint32_t m_sample_rate = 0;
    uint32_t m_channels = 0;
    uint32_t m_bits_per_sample = 0;
    uint32_t m_output_channels = 0;
    AudioProgressFunction m_progress = nullptr;
    void* m_progress_user = nullptr;
};
