#pragma once

#include "app/audio/codecs/audio_format.h"
#include "framework/core/string.h"

#include <cstdint>

class ByteReader;
struct BE_CONFIG;

// Result codes of LameEncoder; lame_result_text gives their texts.
inline constexpr int32_t LAME_OK = 0;
inline constexpr int32_t LAME_ABORTED = 1;
inline constexpr int32_t LAME_NO_LIBRARY = 2;
inline constexpr int32_t LAME_MISSING_FUNCTION = 3;
inline constexpr int32_t LAME_NO_SOURCE = 4;
inline constexpr int32_t LAME_NO_AUDIO = 5;
inline constexpr int32_t LAME_CREATE_FAILED = 6;
inline constexpr int32_t LAME_WRITE_FAILED = 7;
inline constexpr int32_t LAME_OPEN_STREAM_FAILED = 8;
inline constexpr int32_t LAME_CLOSE_STREAM_FAILED = 9;
inline constexpr int32_t LAME_ENCODE_FAILED = 10;
inline constexpr int32_t LAME_OUT_OF_MEMORY = 11;
inline constexpr int32_t LAME_READ_FAILED = 12;

const char* lame_result_text(int32_t code);
String lame_result_text_wide(int32_t code);

// Encodes 8- or 16-bit PCM (mono or stereo) into an MP3 file through the LAME encoder interface
// (lame_interface.h), adding the Info/VBR tag at the end. The object holds the encoder settings; every
// failure is a result code. The MP3 is written under a temporary name beside the destination and takes
// its name only when complete, Info tag included, so a failed or aborted encoding leaves no partial file.
// One object is used on one thread; the progress function runs on it.
class LameEncoder {
public:
    LameEncoder() = default;
    ~LameEncoder() = default;
    LameEncoder(const LameEncoder&) = delete;
    LameEncoder& operator=(const LameEncoder&) = delete;

    // The encoder library is linked in: loading fills the entry points from it and always succeeds.
    int32_t dll_load(const char* path = nullptr);

    int32_t encode(
        ByteReader& source, int64_t total_bytes, const WaveFormat& format, const String& output_path);
    // The output path in the narrow path form.
    int32_t encode_to(
        ByteReader& source, int64_t total_bytes, const WaveFormat& format, const String& output_path);
    // Encodes a WAV file (UTF-16 path). An empty output_path becomes the WAV path with the extension ".mp3",
    // a relative one is resolved against the WAV's folder; output_path receives the path written.
    int32_t file_encode(const String& wav_path, String& output_path);
    // The wave error code of the last file_encode's source (0 when it opened and read).
    int32_t source_status() const { return m_source_status; }
    // "major.minor" of the encoder engine; empty when it gives no version.
    String version_text();

    // ---- Settings ----
    static constexpr int32_t RATE_COUNT = 14;
    static int32_t rate_at(int32_t index); // the MPEG-1 Layer III rates; 0 outside 0..13
    static bool is_valid_rate(int32_t kbps);

    bool quality_set(int32_t quality); // 0..9, 0 best
    bool vbr_quality_set(int32_t quality); // 0..9, 0 best
    bool cbr_bitrate_set(int32_t kbps); // a table rate
    bool max_bitrate_set(int32_t kbps); // a table rate
    bool min_bitrate_set(int32_t kbps); // a table rate
    bool abr_bitrate_set(int32_t kbps); // 32..320
    void stereo_mode_set(int32_t mode)
    {
        m_stereo_mode = mode;
    } // 0 stereo, 1 joint, 2 dual, 3 mono; -1 joint
    void vbr_method_set(int32_t method)
    {
        m_vbr_method = method;
    } // -1 CBR, 0 default, 1 old, 2 new, 3 MTRH, 4 ABR
    void strict_iso_set(bool on) { m_strict_iso = on; }
    void progress_set(AudioProgressFunction function, void* user)
    {
        m_progress = function;
        m_progress_user = user;
    }
    int32_t cbr_bitrate() const { return m_cbr_bitrate; }
    int32_t abr_bitrate() const { return m_abr_bitrate; }

    // The configuration record for a source of the given format.
    void config_fill(BE_CONFIG& config, const WaveFormat& format) const;

    // 8-bit unsigned samples widened in place to 16-bit signed (the buffer holds room for 2 x n bytes).
    static void pcm8_widen(uint8_t* buffer, int32_t n);
    // Interleaved stereo samples mixed down in place to mono by averaging; the new sample count.
    static int32_t stereo_mix_down(int16_t* samples, int32_t count);

private:
    struct EntryPoints;
    const EntryPoints* m_entry = nullptr;

    int32_t m_sample_rate = 0;
    int32_t m_stereo_mode = 1;
    int32_t m_quality = 0;
    int32_t m_cbr_bitrate = 320;
    int32_t m_preset = -1;
    int32_t m_vbr_method = -1;
    int32_t m_vbr_quality = 0;
    int32_t m_max_bitrate = 320;
    int32_t m_min_bitrate = 128;
    int32_t m_abr_bitrate = 320;
    bool m_strict_iso = false;
    bool m_no_reservoir = false;
    bool m_crc_off = false;
    AudioProgressFunction m_progress = nullptr;
    void* m_progress_user = nullptr;
    int32_t m_source_status = 0;
};
