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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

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

class ConversionRun;

// One file's share of the run's progress: its fraction done, from its stages' reports.
struct ConversionShare {
    ConversionRun* run = nullptr;
    size_t index = 0;
    double start = 0, width = 1; // the stage's part of the file
    bool heard = false; // the stage has reported once

    bool report(int64_t done, int64_t total);
    bool stopped() const;
    static bool callback(int64_t done, int64_t total, void* user)
    {
        return static_cast<ConversionShare*>(user)->report(done, total);
    }
    // The next stage: the file's fraction from here to start + width.
    void stage(double next_start, double next_width)
    {
        start = next_start;
        width = next_width;
        heard = false;
    }
};

// The decoder with the run's observer: the stream properties into its text, its reports into the share.
class ObservedDecoder : public FlacFileCodec {
public:
    explicit ObservedDecoder(ConversionShare& share)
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
    ConversionShare& m_share;
};

// What one file's conversion left for the run: its lines of the log and its outcome.
struct ConversionOutcome {
    std::u16string log;
    bool converted = false, failed = false;
    bool stopped = false; // cut short by a stop request, or never started because of one (as it stands
                          // until the file runs)
};

// Converts one source with the worker's encoder.
ConversionOutcome file_convert(
    const String& source, bool specific_files, LameEncoder& encoder, ConversionShare& share)
{
    ConversionOutcome outcome;
    std::u16string& log = outcome.log;
    const std::u16string extension = wide_lower(wide_view(path_extension_get_wide(source)));
    const bool is_flac = extension == u"flac";
    if (!is_flac && extension != u"wav") {
        if (specific_files) {
            log += u"\r\n";
            log += wide_view(source);
            log += u"\r\nUnsupported file type: ";
            log += wide_view(path_extension_get_wide(source));
            log += u"\r\n";
        }
        return outcome;
    }
    log += u"\r\n";
    log += wide_view(source);
    log += u"\r\n";
    String mp3_path = source;
    path_extension_replace_wide(mp3_path, u"mp3");
    if (file_exists_wide(mp3_path)) {
        outcome.failed = true;
        log += u"Failed: ";
        log += wide_view(mp3_path);
        log += u" already exists.\r\n";
        return outcome;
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
            return outcome;
        }
        share.stage(0, DECODE_SHARE);
        ObservedDecoder decoder(share);
        const uint32_t started = tick_count_get();
        String written = intermediate;
        if (!decoder.flac_decode(source, written)) {
            log += u"Failed to decode FLAC.\r\n";
            String messages;
            if (string_multibyte_to_wide(decoder.messages(), messages, 0))
                log += wide_view(messages);
            if (decoder.is_aborted() || share.stopped()) {
                log += u"Aborted by the user.\r\n";
                outcome.stopped = true;
            }
            (void)file_delete_wide(intermediate, 0);
            return outcome;
        }
        log += wide_view(decoder.text);
        log += u"FLAC decode successful.  ";
        log += elapsed_since(started);
        log += u"\r\n";
        flac_size = file_size_get_wide(source);
        wav_path = intermediate;
        share.stage(DECODE_SHARE, 1.0 - DECODE_SHARE);
    }
    // The MP3 is written under a fresh name and takes its own only if that is still free.
    const String fresh = temp_file_beside_get_wide(mp3_path, String(u".mp3"));
    int32_t result = fresh.is_empty() ? LAME_CREATE_FAILED : LAME_OK;
    const uint32_t started = tick_count_get();
    if (result == LAME_OK) {
        encoder.progress_set(&ConversionShare::callback, &share);
        String output = fresh;
        result = share.report(0, 0) ? LAME_ABORTED : encoder.file_encode(wav_path, output);
        encoder.progress_set(nullptr, nullptr);
    }
    if (result == LAME_OK && !song_file_move_wide(fresh, mp3_path, 0)) {
        outcome.failed = true;
        log += u"Failed: ";
        log += wide_trim(wide_view(last_error_text_get_wide()));
        log += u"\r\n";
        (void)file_delete_wide(fresh, 0);
        if (!intermediate.is_empty())
            (void)file_delete_wide(intermediate, 0);
        return outcome;
    }
    if (result != LAME_OK) {
        outcome.failed = true;
        log += u"Failed, code ";
        log += ascii(std::to_string(result));
        log += u": ";
        log += wide_view(lame_result_text_wide(result));
        log += u"\r\n";
        if (!fresh.is_empty())
            (void)file_delete_wide(fresh, 0);
        if (!intermediate.is_empty())
            (void)file_delete_wide(intermediate, 0);
        outcome.stopped = result == LAME_ABORTED;
        return outcome;
    }
    outcome.converted = true;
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
    return outcome;
}

// The run's files on a pool of worker threads, watched from the caller's thread, which alone calls the
// progress and file-shown functions. Files start in the order of the sources; sources of one MP3 name
// (the same file twice, or a FLAC and a WAV of one name) are converted one after the other in their
// order, so that the first takes the name and the later ones find it taken, as in a run of one thread.
class ConversionRun {
public:
    explicit ConversionRun(const Mp3ConversionRequest& request)
        : m_request(request)
        , m_outcomes(request.sources.size(), ConversionOutcome { {}, false, false, true })
        , m_fractions(request.sources.size())
        , m_after(request.sources.size(), -1)
        , m_done(request.sources.size(), false)
    {
        std::vector<String> mp3s(request.sources.size());
        for (size_t i = 0; i < mp3s.size(); ++i) {
            mp3s[i] = request.sources[i];
            path_extension_replace_wide(mp3s[i], u"mp3");
            for (size_t j = i; j-- > 0;)
                if (mp3s[j] == mp3s[i]) {
                    m_after[i] = int64_t(j);
                    break;
                }
        }
    }

    const ConversionOutcome& outcome(size_t index) const { return m_outcomes[index]; }
    bool stopped() const { return m_stop.load(); }

    void convert_all(
        size_t workers, const Mp3ConversionProgress& progress, const Mp3ConversionFileShown& shown)
    {
        const size_t n = m_request.sources.size();
        workers = std::max<size_t>(1, std::min(workers, n));
        std::vector<std::thread> pool;
        for (size_t i = 0; i < workers; ++i)
            pool.emplace_back([this] { work(); });
        size_t told = 0; // files shown so far
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            m_changed.wait_for(hold, std::chrono::milliseconds(REPORT_MS),
                [&] { return m_asking || m_claimed > told || m_idle == workers; });
            const bool asking = m_asking, finished = m_idle == workers;
            const size_t claimed = m_claimed;
            const bool heard = m_heard;
            hold.unlock();
            for (; told < claimed; ++told)
                if (shown)
                    shown(m_request.sources[told]);
            // The progress is told once a file has reported, and for every first report of a stage.
            if (progress && heard && !finished && !m_stop.load()) {
                double fraction = 0;
                for (const auto& done : m_fractions)
                    fraction += done.load(std::memory_order_relaxed);
                if (progress(std::min(1.0, fraction / double(n))))
                    m_stop.store(true);
            }
            hold.lock();
            m_changed.notify_all(); // a worker waiting for an earlier file of its name sees a stop
            if (asking) {
                m_asking = false;
                ++m_answered;
            }
            if (finished && !m_asking)
                break;
        }
        hold.unlock();
        for (auto& thread : pool)
            thread.join();
    }

    // A report of a file's stage; true asks the file to stop. The first report of each stage waits until
    // the caller's thread has told the progress function of it, so that a stop asked on that report reaches
    // the file before it goes further; later reports only leave their fraction.
    bool report(ConversionShare& share, double fraction)
    {
        m_fractions[share.index].store(share.start + share.width * fraction, std::memory_order_relaxed);
        if (m_stop.load() || share.heard)
            return m_stop.load();
        share.heard = true;
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [&] { return !m_asking; });
        m_asking = true;
        m_heard = true;
        const uint64_t ticket = m_answered + 1;
        m_changed.notify_all();
        m_changed.wait(hold, [&] { return m_answered >= ticket; });
        return m_stop.load();
    }

private:
    static constexpr int REPORT_MS = 50;

    void work()
    {
        LameEncoder encoder;
        (void)encoder.dll_load();
        encoder.vbr_method_set(0);
        (void)encoder.vbr_quality_set(2);
        std::unique_lock<std::mutex> hold(m_lock);
        while (m_claimed < m_request.sources.size() && !m_stop.load()) {
            const size_t index = m_claimed++;
            m_changed.notify_all();
            const int64_t after = m_after[index];
            m_changed.wait(hold, [&] { return after < 0 || m_done[size_t(after)] || m_stop.load(); });
            hold.unlock();
            if (m_stop.load()) {
                m_outcomes[index].stopped = true;
            } else {
                ConversionShare share { this, index };
                m_outcomes[index]
                    = file_convert(m_request.sources[index], m_request.specific_files, encoder, share);
                m_fractions[index].store(1.0, std::memory_order_relaxed);
            }
            hold.lock();
            m_done[index] = true;
            m_changed.notify_all();
        }
        ++m_idle;
        m_changed.notify_all();
    }

    const Mp3ConversionRequest& m_request;
    std::vector<ConversionOutcome> m_outcomes;
    std::vector<std::atomic<double>> m_fractions; // each file's fraction done
    std::vector<int64_t> m_after; // the earlier source of the same MP3 name, -1 for none
    std::vector<bool> m_done; // under m_lock
    std::atomic<bool> m_stop { false };
    std::mutex m_lock;
    std::condition_variable m_changed;
    size_t m_claimed = 0; // sources taken by a worker, in order
    size_t m_idle = 0; // workers that found nothing more to do
    bool m_asking = false; // a first report waits for its answer
    bool m_heard = false; // some file has reported
    uint64_t m_answered = 0;
};

bool ConversionShare::stopped() const
{
    return run->stopped();
}

bool ConversionShare::report(int64_t done, int64_t total)
{
    return run->report(*this, total > 0 ? double(done) / double(total) : 0.0);
}

size_t workers_default()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return size_t(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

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
    {
        LameEncoder encoder;
        (void)encoder.dll_load();
        log += u"LAME encoder version ";
        const String version = encoder.version_text(); // narrow text
        log += ascii(std::string(version.data(), size_t(version.length())));
        log += u"\r\n";
    }
    ConversionRun conversion(request);
    if (!request.sources.empty())
        conversion.convert_all(
            request.workers > 0 ? size_t(request.workers) : workers_default(), progress, shown);
    bool cut = false;
    for (size_t index = 0; index < request.sources.size(); ++index) {
        const ConversionOutcome& outcome = conversion.outcome(index);
        log += outcome.log;
        counts.converted += outcome.converted;
        counts.failed += outcome.failed;
        cut = cut || outcome.stopped;
        if (!outcome.converted)
            continue;
        const String& source = request.sources[index];
        String mp3_path = source;
        path_extension_replace_wide(mp3_path, u"mp3");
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
    counts.aborted = conversion.stopped() && cut;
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
