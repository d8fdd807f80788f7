#include "app/library_tools/mp3_conversion.h"

#include "app/audio/codecs/flac_file_codec.h"
#include "app/audio/codecs/lame_encoder.h"
#include "app/audio/tags/song_tag_file.h"
#include "app/library/song_files.h"
#include "app/library/song_table.h"
#include "app/library/song_text.h"
#include "framework/core/code_page.h"
#include "framework/core/number_text.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/operation_log.h"
#include "framework/platform/path.h"
#include "framework/platform/ticks.h"

#include <cstdio>
#include <string>

namespace {

constexpr double DECODE_SHARE = 0.07;

std::u16string ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::u16string rate_text(int64_t wav_size, int64_t compressed_size)
{
    const double rate = wav_size > 0 ? double(wav_size - compressed_size) * 100.0 / double(wav_size) : 0.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f%%", rate);
    return ascii(buffer);
}

std::u16string elapsed_since(uint32_t start)
{
    return std::u16string(wide_view(duration_text_format_wide(int64_t(tick_count_get() - start))));
}

// The progress of one file's share of the run; remembers a stop request for the rest of the run.
struct Share {
    const Mp3ConversionProgress* progress = nullptr;
    bool* stop = nullptr;
    double start = 0, width = 0;
    uint32_t last_tick = 0;
    bool reported = false;
    bool throttled = false; // the decoder's reports pass at most every 250 ms

    bool report(int64_t done, int64_t total)
    {
        if (*stop)
            return true;
        if (throttled) {
            const uint32_t now = tick_count_get();
            if (reported && now - last_tick < 250)
                return false;
            reported = true;
            last_tick = now;
        }
        const double fraction = total > 0 ? double(done) / double(total) : 0.0;
        if (*progress && (*progress)(start + width * fraction))
            *stop = true;
        return *stop;
    }
    static bool callback(int64_t done, int64_t total, void* user)
    {
        return static_cast<Share*>(user)->report(done, total);
    }
};

// The decoder with the run's observer: the stream properties into its text, its reports into the share.
class ObservedDecoder : public FlacFileCodec {
public:
    explicit ObservedDecoder(Share& share)
        : m_share(share)
    {
    }
    String text;

protected:
    void stream_info_known() override
    {
        text = flac_stream_text(sample_rate(), channels(), bits_per_sample(), total_samples());
    }
    bool abort_test(int64_t done, int64_t total, const String&) override
    {
        return m_share.report(done, total);
    }

private:
    Share& m_share;
};

} // namespace

String flac_stream_text(
    uint32_t sample_rate, uint32_t channels, uint32_t bits_per_sample, int64_t total_samples)
{
    std::string text = "    Sample rate: " + std::to_string(sample_rate) + " Hz\r\n       Channels: "
        + std::to_string(channels) + "\r\nBits per sample: " + std::to_string(bits_per_sample) + "\r\n";
    if (sample_rate != 0) {
        const int64_t seconds = total_samples / int64_t(sample_rate);
        char buffer[64];
        std::snprintf(
            buffer, sizeof buffer, "       Duration: %d:%02d\r\n", int(seconds / 60), int(seconds % 60));
        text += buffer;
    }
    return wide_string(ascii(text));
}

Mp3ConversionCounts mp3_conversion_run(const Mp3ConversionRequest& request, SongTable* table,
    const Mp3ConversionProgress& progress, const Mp3ConversionFileShown& shown, String& log_wide)
{
    Mp3ConversionCounts counts;
    std::u16string log;
    LameEncoder encoder;
    (void)encoder.dll_load();
    encoder.vbr_method_set(0);
    (void)encoder.vbr_quality_set(2);
    log += u"LAME encoder version ";
    const String version = encoder.version_text(); // narrow text
    log += ascii(std::string(version.data(), size_t(version.length())));
    log += u"\r\n";
    bool stop = false;
    const size_t n = request.sources.size();
    for (size_t index = 0; index < n && !counts.aborted; ++index) {
        const String& source = request.sources[index];
        if (shown)
            shown(source);
        Share share { &progress, &stop, double(index) / double(n), 1.0 / double(n) };
        const std::u16string extension = wide_lower(wide_view(path_extension_get_wide(source)));
        const bool is_flac = extension == u"flac";
        if (!is_flac && extension != u"wav") {
            if (request.specific_files) {
                log += u"\r\n";
                log += wide_view(source);
                log += u"\r\nUnsupported file type: ";
                log += wide_view(path_extension_get_wide(source));
                log += u"\r\n";
            }
            continue;
        }
        log += u"\r\n";
        log += wide_view(source);
        log += u"\r\n";
        String mp3_path = source;
        path_extension_replace_wide(mp3_path, u"mp3");
        if (file_exists_wide(mp3_path)) {
            ++counts.failed;
            log += u"Failed: ";
            log += wide_view(mp3_path);
            log += u" already exists.\r\n";
            continue;
        }
        String wav_path = source; // the file that is encoded
        String intermediate; // a FLAC's decoded WAV, ours to delete
        int64_t flac_size = 0;
        if (is_flac) {
            intermediate = temp_file_beside_get_wide(source, String(u".wav"));
            if (intermediate.is_empty()) {
                log += u"Failed to decode FLAC.\r\n";
                log += wide_trim(wide_view(last_error_text_get_wide()));
                log += u"\r\n";
                continue;
            }
            Share decoding = share;
            decoding.width = share.width * DECODE_SHARE;
            decoding.throttled = true;
            ObservedDecoder decoder(decoding);
            const uint32_t started = tick_count_get();
            String written = intermediate;
            if (!decoder.flac_decode(source, written)) {
                log += u"Failed to decode FLAC.\r\n";
                String messages;
                if (string_multibyte_to_wide(decoder.messages(), messages, 0))
                    log += wide_view(messages);
                if (decoder.is_aborted() || stop)
                    log += u"Aborted by the user.\r\n";
                (void)file_delete_wide(intermediate, 0);
                continue;
            }
            log += wide_view(decoder.text);
            log += u"FLAC decode successful.  ";
            log += elapsed_since(started);
            log += u"\r\n";
            flac_size = file_size_get_wide(source);
            wav_path = intermediate;
            share.start += decoding.width;
            share.width -= decoding.width;
        }
        // The MP3 is written under a fresh name and takes its own only if that is still free.
        const String fresh = temp_file_beside_get_wide(mp3_path, String(u".mp3"));
        int32_t result = fresh.is_empty() ? LAME_CREATE_FAILED : LAME_OK;
        const uint32_t started = tick_count_get();
        if (result == LAME_OK) {
            encoder.progress_set(&Share::callback, &share);
            String output = fresh;
            result = stop ? LAME_ABORTED : encoder.file_encode(wav_path, output);
            encoder.progress_set(nullptr, nullptr);
        }
        if (result == LAME_OK && !song_file_move_wide(fresh, mp3_path, 0)) {
            ++counts.failed;
            log += u"Failed: ";
            log += wide_trim(wide_view(last_error_text_get_wide()));
            log += u"\r\n";
            (void)file_delete_wide(fresh, 0);
            if (!intermediate.is_empty())
                (void)file_delete_wide(intermediate, 0);
            continue;
        }
        if (result != LAME_OK) {
            ++counts.failed;
            log += u"Failed, code ";
            log += ascii(std::to_string(result));
            log += u": ";
            log += wide_view(lame_result_text_wide(result));
            log += u"\r\n";
            if (!fresh.is_empty())
                (void)file_delete_wide(fresh, 0);
            if (!intermediate.is_empty())
                (void)file_delete_wide(intermediate, 0);
            if (result == LAME_ABORTED)
                counts.aborted = true;
            continue;
        }
        ++counts.converted;
        log += u"MP3 encode successful.  ";
        log += elapsed_since(started);
        log += u"\r\n";
        const int64_t wav_size = file_size_get_wide(wav_path);
        if (is_flac) {
            if (!SongTagFile::tags_copy(source, mp3_path))
                log += u"Failed to copy meta tags.\r\n";
            log += u"FLAC size:  ";
            log += wide_view(string_from_byte_size_wide(flac_size));
            log += u"   Compression rate: ";
            log += rate_text(wav_size, flac_size);
            log += u"\r\n";
            if (!file_delete_wide(intermediate, 0)) {
                log += u"Failed to delete intermediate file: ";
                log += wide_trim(wide_view(last_error_text_get_wide()));
                log += u"\r\n";
            }
        }
        log += u"MP3 size: ";
        log += wide_view(string_from_byte_size_wide(file_size_get_wide(mp3_path)));
        log += u"   Compression rate: ";
        log += rate_text(wav_size, file_size_get_wide(mp3_path));
        log += u"\r\n";
        if (request.replace_in_table && table && table->row_find(mp3_path) < 0) {
            int32_t row = table->row_find(source);
            if (row < 0) {
                table->add(mp3_path);
                row = table->count() - 1;
            } else {
                table->row(row).file = mp3_path;
            }
            if (counts.first_changed_row < 0 || row < counts.first_changed_row)
                counts.first_changed_row = row;
        }
    }
    log += u"\r\n\r\nSuccessfully converted ";
    log += ascii(std::to_string(counts.converted));
    log += u" songs.\r\n";
    if (counts.failed) {
        log += u"\r\nFailed to convert ";
        log += ascii(std::to_string(counts.failed));
        log += u" songs.\r\n";
    }
    log_wide.append_wide(log.data(), int32_t(log.size()));
    return counts;
}

Mp3ConversionCounts mp3_conversion_run_logged(const Mp3ConversionRequest& request, SongTable* table,
    const Mp3ConversionProgress& progress, const Mp3ConversionFileShown& shown, String& log_wide)
{
    operation_log_header_append(u"Convert To MP3", log_wide, 0);
    const Mp3ConversionCounts counts = mp3_conversion_run(request, table, progress, shown, log_wide);
    operation_log_footer_append_now(log_wide, OPERATION_LOG_NO_BLANK_LINES);
    return counts;
}
