// Map of a rip: rip_all checks its preconditions, sets the drive speed and runs track_rip for every
// checked row. track_rip streams the reader straight into the encoder when nothing needs the whole track
// at once; otherwise it copies one or two passes into temporary files beside the destination, verifies
// the second against the first, filters spikes in the mapped file and encodes from it. Every encoder
// writes under a temporary name and renames only a complete file, so nothing partial is left behind.
#include "app/audio/cd/cd_ripper.h"
#include "app/audio/cd/cd_ripper_internal.h"
#include "app/audio/cd/cd_track_reader.h"
#include "app/audio/cd/rip_wav_writer.h"
#include "app/audio/codecs/flac_file_codec.h"
#include "app/audio/codecs/lame_encoder.h"
#include "app/audio/codecs/temporary_output.h"
#include "app/audio/tags/song_tag_file.h"
#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/os/utf.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/operation_log.h"
#include "framework/platform/path.h"
#include "framework/platform/ticks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace cd_ripper_internal;

namespace {

// A multiple of the 4-byte stereo frame, so a full block never ends in the middle of a frame.
constexpr int32_t COPY_BLOCK = 16384;
// Share of differing samples at which verify_pass gives up on merging the passes. Ten seconds of
// audio hold 882000 samples, so 6174 mismatches reach it.
constexpr double EXCESSIVE_MISMATCH_RATE = 0.007;
// Number of successfully ripped tracks, summed over all runs, from which rip_all may ask whether
// jitter correction can be turned off.
constexpr int32_t JITTER_PROMPT_RIPS = 40;

// A reader over bytes in memory (the mapped track).
class MemoryReader : public ByteReader {
public:
    // Only borrows the bytes, so the mapping must stay in place for as long as the reader is used.
    MemoryReader(const uint8_t* data, int64_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    // Succeeds only when all n bytes were there. A short read fails but has still moved the
    // position to the end.
    bool read(void* buffer, int32_t n) override { return read_some(buffer, n) == n; }
    int32_t read_some(void* buffer, int32_t n) override
    {
        // A negative request counts as zero and a large one is cut to what remains: with 100 bytes
        // left, asking for 16384 delivers 100, and the next call returns 0.
        const int64_t take = std::min<int64_t>(std::max(n, 0), m_size - m_at);
        if (take > 0)
            std::memcpy(buffer, m_data + m_at, size_t(take));
        m_at += take;
        return int32_t(take);
    }

private:
    const uint8_t* m_data;
    int64_t m_size;
    int64_t m_at = 0;
};

// Bridges the encoders' plain function pointer to the ripper. The user pointer must be the
// CdRipper itself, and a true result asks the encoder to stop.
bool progress_thunk(int64_t done, int64_t total, void* user)
{
    return static_cast<CdRipper*>(user)->progress_report(done, total);
}

// Reads one little-endian 16-bit sample: bytes 34 12 give 0x1234, FF FF give -1. The index counts
// samples, not bytes, and since left and right alternate, the neighbour in the same channel is two
// away.
int16_t sample_at(const uint8_t* data, int64_t index)
{
    return int16_t(data[index * 2] | data[index * 2 + 1] << 8);
}

// Keeps the low 16 bits only. Callers store averages of 16-bit samples, which always fit.
void sample_put(uint8_t* data, int64_t index, int32_t value)
{
    data[index * 2] = uint8_t(value);
    data[index * 2 + 1] = uint8_t(uint32_t(value) >> 8);
}

const char16_t* path_text(const String& wide)
{
    return wide.data_wide();
}

// A count with ',' between groups of three digits.
String grouped(int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Works from the right so that earlier insertions don't shift later ones: 1234567 becomes
    // 1234,567 and then 1,234,567. Stopping at zero avoids a leading comma for 123.
    for (int64_t at = int64_t(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), ",");
    // The sign goes on last, otherwise it would be counted as a digit when grouping.
    if (value < 0)
        digits.insert(0, "-");
    return wide_of(os::utf8_to_utf16(digits));
}

} // namespace

// ---- Ripping ---------------------------------------------------------------------------------------

void CdRipper::log_append(const String& text)
{
    m_log.append(text);
}

// Sets which part of the current track's progress the next step fills, both values being fractions
// of that track. Must be called before the step reports anything.
void CdRipper::stage_set(double base, double span)
{
    m_stage_base = base;
    m_stage_span = span;
}

// The format needs exactly one integer placeholder, for the track number. The second line of the
// progress display, where track_rip put the destination, is emptied.
void CdRipper::progress_text(const char16_t* format, int32_t track)
{
    m_host.progress_text_set(string_format_wide(format, track), String());
}

// Maps a step's progress to its stage, then to the track, then to the whole rip. On the second of
// two tracks, halfway through a stage with base 0.8 and span 0.2, the bar is set to (0.1 + 0.8) *
// 0.5 + 0.5 = 0.95. A true result means stop.
bool CdRipper::progress_report(int64_t done, int64_t total)
{
    if (m_host.is_progress_aborted()) {
        // Remembered in the object because an encoder that was stopped only returns failure.
        // rip_all reads this flag to tell an abort from an ordinary error.
        m_aborted = true;
        return true;
    }
    // An unknown or zero total would divide by zero, so the bar then stays at the start of the
    // stage.
    const double share = total > 0 ? double(done) * m_stage_span / double(total) : 0;
    m_host.progress_bar_set((share + m_stage_base) * m_track_share + m_track_offset);
    return false;
}

// Everything that can refuse the rip comes first, before the drive speed is changed or the
// progress display opened, so the early returns have nothing to undo.
void CdRipper::rip_all()
{
    if (!m_cd_read)
        return;
    m_log.clear();
    m_summary.clear();
    if (destination_folder.is_empty()) {
        m_host.destination_error_show(
            String(u"Please specify the directory where the files should be written."));
        return;
    }
    if (!m_drive.open(device) || !m_drive.address_ensure()) {
        m_host.error_show(string_format_wide(
            u"Unable to access drive %s", device.is_empty() ? u"" : wide_of_utf8(device).data_wide()));
        return;
    }
    (void)m_drive.timeout_set(30);
    // Counts the selected tracks and gathers all files already present, so that the user answers
    // one overwrite question for the whole rip instead of one per track.
    int32_t checked = 0;
    String existing;
    for (const CdRipRow& row : m_rows) {
        if (!row.rip)
            continue;
        ++checked;
        if (!row.destination.is_empty() && file_exists_wide(row.destination)) {
            existing.append(row.destination);
            existing.append(String(u"\r\n"));
        }
    }
    if (checked == 0) {
        m_host.error_show(String(u"No tracks are selected for ripping."));
        return;
    }
    if (!existing.is_empty() && !m_host.overwrite_confirm(existing))
        return;

    // The limit is a multiple of single speed and is converted to the drive's unit. The speed is
    // read back afterwards because a drive may settle on another one than requested. A failure is
    // logged, but the rip goes on.
    if (options.speed_limit > 0) {
        log_append(string_format_wide(u"Setting drive speed to %dX...", options.speed_limit));
        const int32_t status = m_drive.set_speed(options.speed_limit * CD_SPEED_1X, CD_SPEED_MAXIMUM);
        if (status != SS_COMP)
            log_append(string_format_wide(u"FAILED, code %d: %hs\r\n\r\n", status, aspi_status_text(status)));
        else
            log_append(string_format_wide(
                u"OK (actual speed=%dX)\r\n\r\n", m_drive.read_speed_current() / CD_SPEED_1X));
    } else {
        (void)m_drive.set_speed(CD_SPEED_MAXIMUM, CD_SPEED_MAXIMUM);
    }

    m_host.progress_open();
    // The totals cover one run. m_aborted must be cleared too, or an abort in the previous run
    // would end this one after its first track.
    m_bytes_processed = 0;
    m_elapsed_ms = 0;
    m_jitter_errors = 0;
    m_jitter_corrections = 0;
    m_aborted = false;
    int32_t succeeded = 0;
    int32_t failed = 0;
    int32_t k = 0;
    bool aborted = false;
    for (CdRipRow& row : m_rows) {
        if (!row.rip)
            continue;
        // Every selected track gets an equal part of the bar, whatever its length. With four
        // tracks, the third has share 0.25 and offset 0.5.
        m_track_share = 1.0 / checked;
        m_track_offset = double(k++) / checked;
        stage_set(0, 1);
        if (track_rip(row))
            ++succeeded;
        else
            ++failed;
        // The track during which the user stopped has already been counted above. Tracks not
        // reached count neither as ripped nor as failed.
        if (m_aborted || m_host.is_progress_aborted()) {
            aborted = true;
            break;
        }
    }
    m_host.progress_close();
    if (aborted)
        m_summary.append(String(u"Rip aborted.\r\n\r\n"));
    // Guards the throughput division below against zero when the tracks took no measurable time.
    m_elapsed_ms = std::max<int64_t>(m_elapsed_ms, 1);
    (void)m_drive.set_speed(CD_SPEED_MAXIMUM, CD_SPEED_MAXIMUM);

    // Prefers the folder of the first row, since row destinations can lie elsewhere than
    // destination_folder, and falls back to the latter when that folder is empty or doesn't exist.
    String result_folder = m_rows.empty() ? String() : path_directory_get_wide(m_rows.front().destination);
    if (result_folder.is_empty() || !directory_exists_wide(result_folder))
        result_folder = destination_folder;
    const bool folder_exists = directory_exists_wide(result_folder);
    if (options.auto_explore && folder_exists)
        m_host.folder_explore(result_folder);
    if (options.auto_eject)
        eject();

    if (succeeded)
        m_summary.append(string_format_wide(u"%d tracks were ripped successfully.\r\n", succeeded));
    if (failed)
        m_summary.append(string_format_wide(u"%d tracks could not be ripped.\r\n", failed));
    log_append(string_format_wide(u"\r\nElapsed time: %s\r\nAudio bytes processed: %s\r\nThroughput: %s/sec",
        duration_text_format_wide(m_elapsed_ms).data_wide(),
        string_from_byte_size_wide(m_bytes_processed).data_wide(),
        string_from_byte_size_wide(m_bytes_processed * 1000 / m_elapsed_ms).data_wide()));
    // Jitter problems were seen, so correction is useful on this drive. Marking the question as
    // done keeps it from being asked below or in later runs.
    if (m_jitter_errors || m_jitter_corrections)
        options.jitter_prompt_done = true;
    // The elapsed-time text starts with a line break to set it apart from earlier messages.
    // Trimming removes that break when nothing was logged before it.
    std::u16string trimmed = u16_of(m_log);
    trim(trimmed);
    m_log = wide_of(trimmed);

    const bool warning = !m_log.is_empty() || failed || m_jitter_errors || m_jitter_corrections;
    // Ejecting or exploring brings the report up again; any other answer ends the loop. The folder
    // is checked anew each time, as it may have gone in the meantime.
    for (;;) {
        const RipReportAnswer answer
            = m_host.report_show(m_summary, m_log, warning, directory_exists_wide(result_folder));
        if (answer == RipReportAnswer::Eject)
            eject();
        else if (answer == RipReportAnswer::Explore)
            m_host.folder_explore(result_folder);
        else
            break;
    }

    options.total_rips += succeeded;
    if (!options.jitter_prompt_done && options.total_rips >= JITTER_PROMPT_RIPS) {
        // Set before the drive is queried, so this branch runs once at most, even if the drive
        // can't be opened or lacks the capability.
        options.jitter_prompt_done = true;
        CdCapabilities capabilities;
        // The tests run from left to right: the capabilities are requested only from an opened
        // drive, and the page is looked at only after the command completed.
        if (options.jitter && m_drive.open(device) && m_drive.capabilities(capabilities) == SS_COMP
            && (capabilities.page()[5] & 0x02) && m_host.jitter_off_ask(options.total_rips)) {
            options.jitter = false;
            m_host.jitter_off_told();
        }
    }
}

// Copies the reader to its end into a temporary file. The reader is stopped on every way out, so
// track_rip can start it again for the second pass. On an abort it returns false and sets aborted;
// on an error aborted stays as it was.
bool CdRipper::pass_copy(CdTrackReader& reader, const String& temporary, bool& aborted)
{
    FileObject file;
    if (temporary.is_empty() || file.open_wide(temporary, FILE_CREATE_ALWAYS | FILE_WIDE_PATH) != 0) {
        log_append(string_format_wide(u"Failed to create file \"%s\"\r\n\r\n%s", path_text(temporary),
            file.error_text_get_wide().data_wide()));
        reader.stop();
        return false;
    }
    const int64_t total = reader.total_bytes();
    int64_t done = 0;
    std::vector<uint8_t> block(COPY_BLOCK);
    bool ok = true;
    // A result of zero or less ends the copy. The bytes written are those delivered, so a last
    // block shorter than COPY_BLOCK adds no padding.
    for (int32_t got; (got = reader.read_some(block.data(), COPY_BLOCK)) > 0;) {
        if (!file.write(block.data(), got)) {
            log_append(string_format_wide(
                u"Failed to write audio data\r\n%s\r\n\r\n", last_error_text_get_wide().data_wide()));
            ok = false;
            break;
        }
        done += got;
        if (progress_report(done, total)) {
            aborted = true;
            break;
        }
    }
    reader.stop();
    file.close();
    // Done after the close. A write error leaves the file in place here, and track_rip removes it.
    if (aborted)
        temporary_output_discard(temporary);
    return ok && !aborted;
}

// Compares the passes sample by sample and repairs the first one in place through its mapping,
// while the second stays untouched on disk. An abort returns true with aborted set, so the caller
// has to check both.
bool CdRipper::verify_pass(
    const CdRipRow& row, const String& first, const String& second, bool& use_second, bool& aborted)
{
    progress_text(u"Verifying track %d", row.track);
    FileObject one;
    if (one.open_wide(first, FILE_OPEN_EXISTING | FILE_WIDE_PATH) != 0 || one.size64() <= 0 || !one.map()) {
        log_append(string_format_wide(
            u"Failed to open temporary file #1\r\n\r\n%s", one.error_text_get_wide().data_wide()));
        return false;
    }
    FileObject two;
    if (two.open_wide(second, FILE_OPEN_EXISTING | FILE_NO_WRITE | FILE_WIDE_PATH) != 0) {
        log_append(string_format_wide(
            u"Failed to open temporary file #2\r\n\r\n%s", two.error_text_get_wide().data_wide()));
        return false;
    }
    uint8_t* data = static_cast<uint8_t*>(one.map());
    // Uses the shorter pass and rounds down to whole 4-byte frames: lengths 10002 and 10007 give
    // 10000 bytes, or 2500 frames.
    const int64_t length = std::min(one.size64(), two.size64()) & ~int64_t(3);
    const int64_t frames = length / 4;
    stage_set(0.7, 0.05);
    int64_t mismatches = 0;
    std::vector<uint8_t> block(COPY_BLOCK);
    int64_t block_start = 0;
    int64_t block_end = 0;
    uint32_t last_report = tick_count_get();
    // The first and last frames are left out because a repair needs a neighbour on each side.
    for (int64_t frame = 1; frame + 1 < frames; ++frame) {
        const int64_t at = frame * 4;
        // Loads the next block of the second pass once the current frame lies beyond the loaded
        // part. Blocks start on a frame, the first at byte 4 and the next at 16388, so no frame is
        // split between two of them.
        if (at + 4 > block_end) {
            two.seek(int32_t(at));
            const int32_t want = int32_t(std::min<int64_t>(COPY_BLOCK, length - at));
            if (!two.read(block.data(), want))
                break;
            block_start = at;
            block_end = at + want;
            // Reported only when a block is loaded, and no more often than every 200 ms, to keep
            // the display from slowing the comparison.
            if (ticks_elapsed(last_report) >= 200) {
                last_report = tick_count_get();
                if (progress_report(at, length)) {
                    aborted = true;
                    return true;
                }
            }
        }
        for (int32_t channel = 0; channel < 2; ++channel) {
            const int64_t index = frame * 2 + channel;
            const int32_t p1 = sample_at(data, index);
            const int32_t p2 = sample_at(block.data() + (at - block_start), channel);
            if (p1 == p2)
                continue;
            // The previous sample may itself have been repaired a step earlier, while the next one
            // is still as the first pass read it.
            const int32_t previous = sample_at(data, index - 2);
            const int32_t next = sample_at(data, index + 2);
            // Takes the reading closer to the previous sample, the first pass winning a tie, and
            // smooths it with both neighbours. With previous 100, next 110 and readings 900 and
            // 105, it picks 105 and stores (100 + 110 + 105) / 3 = 105.
            const int32_t chosen = std::abs(p2 - previous) < std::abs(p1 - previous) ? p2 : p1;
            sample_put(data, index, (previous + next + chosen) / 3);
            ++mismatches;
        }
    }
    if (mismatches > 0) {
        // Two bytes per sample, so both channels are counted, and a frame that differs left and
        // right adds two mismatches.
        const int64_t samples = length / 2;
        const double percent = 100.0 * double(mismatches) / double(samples);
        char percent_text[32];
        std::snprintf(percent_text, sizeof percent_text, "%.3f", percent);
        log_append(string_format_wide(
            u"%s of %s samples (%hs%%) were mismatched during the verification of track %d.\r\n",
            grouped(mismatches).data_wide(), grouped(samples).data_wide(), percent_text, row.track));
        if (double(mismatches) / double(samples) >= EXCESSIVE_MISMATCH_RATE) {
            log_append(string_format_wide(
                u"The mismatch rate on track %d is excessive, probably due to misalignment.  "
                u"One pass will be used without modification.\r\n",
                row.track));
            // The first file has been altered by the repairs above, so only the second still holds
            // a pass as it was read.
            use_second = true;
        }
    }
    return true;
}

// Rips one row and returns true only when the encoder finished. Messages go to the log and the
// jitter counts to the run's totals, which rip_all evaluates at the end.
bool CdRipper::track_rip(CdRipRow& row)
{
    if (row.destination.is_empty())
        return false;
    const uint32_t start_tick = tick_count_get();
    m_host.progress_text_set(string_format_wide(u"Ripping track %d...", row.track), row.destination);
    m_host.messages_pump();

    CdTrackReader reader;
    reader.jitter_set(options.jitter);
    if (!reader.start(device, row.track)) {
        log_append(string_format_wide(
            u"Failed to open track %d\r\n%s\r\n\r\n", row.track, last_error_text_get_wide().data_wide()));
        return false;
    }
    (void)directory_create_for_file_wide(row.destination);

    bool ok = false;
    int32_t spikes = 0;
    int32_t unreadable = 0;
    // Verifying needs two passes, and spike removal needs the sample that follows and changes data
    // in place. The visualizer takes the whole track as one block. A plain rip needs none of this
    // and avoids the temporary files.
    const bool buffered
        = options.verify || options.remove_spikes || options.visualize_before || options.visualize_after;
    if (!buffered) {
        // The encoder pulls straight from the drive, so reading and encoding share the full stage
        // that rip_all set.
        ok = encode(reader, reader.total_bytes(), row);
        reader.stop();
        unreadable = reader.unreadable_sectors();
    } else {
        const String folder = path_directory_get_wide(row.destination);
        const String first = temp_file_name_get_wide(folder, String(u".tmp"), 1);
        String second;
        bool aborted = false;
        bool use_second = false;
        if (options.verify)
            progress_text(u"Reading track %d pass 1", row.track);
        // Stages of a buffered track: reading fills 0 to 0.7, split into two halves of 0.35 when
        // verifying. Verification then runs to 0.75, spike removal to 0.8 and encoding to 1.
        stage_set(0, options.verify ? 0.35 : 0.7);
        ok = pass_copy(reader, first, aborted);
        unreadable = reader.unreadable_sectors();
        if (ok && options.verify) {
            progress_text(u"Reading track %d pass 2", row.track);
            if (!reader.start(device, row.track)) {
                log_append(string_format_wide(u"Failed to open track %d\r\n%s\r\n\r\n", row.track,
                    last_error_text_get_wide().data_wide()));
                ok = false;
            } else {
                second = temp_file_name_get_wide(folder, String(u".tmp"), 1);
                stage_set(0.35, 0.35);
                ok = pass_copy(reader, second, aborted);
                unreadable = reader.unreadable_sectors();
                if (ok)
                    ok = verify_pass(row, first, second, use_second, aborted);
            }
        }
        // Both tests are needed, because verify_pass reports success when the user aborts it.
        if (ok && !aborted) {
            FileObject file;
            // The first file holds the repaired track. The second is used only after an excessive
            // mismatch rate.
            const String& chosen = use_second ? second : first;
            void* view = nullptr;
            // Opened for writing because spikes_remove changes samples through the mapping. A file
            // shorter than one frame is refused.
            if (file.open_wide(chosen, FILE_OPEN_EXISTING | FILE_WIDE_PATH) == 0 && file.size64() >= 4)
                view = file.map();
            if (!view) {
                log_append(string_format_wide(
                    u"Failed to open temporary file #1\r\n\r\n%s", file.error_text_get_wide().data_wide()));
                ok = false;
            } else {
                uint8_t* data = static_cast<uint8_t*>(view);
                const int64_t bytes = file.size64() & ~int64_t(3);
                // Must come before spike removal, which overwrites the same memory.
                if (options.visualize_before)
                    m_host.visualizer_show(data, bytes, "Pre-Processing");
                stage_set(0.75, 0.05);
                if (options.remove_spikes) {
                    progress_text(u"Removing spikes from track %d", row.track);
                    spikes = spikes_remove(data, bytes, spike_threshold());
                }
                if (options.visualize_after)
                    m_host.visualizer_show(data, bytes, "Post-Processing");
                progress_text(u"Encoding track %d", row.track);
                stage_set(0.8, 0.2);
                MemoryReader source(data, bytes);
                ok = encode(source, bytes, row);
                // Only after encode has returned, because source reads directly from this view.
                file.unmap();
            }
            file.close();
        }
        if (aborted)
            ok = false;
        // Reached after success, failure and abort alike. The second name is still empty when no
        // second pass was begun.
        temporary_output_discard(first);
        temporary_output_discard(second);
    }

    if (unreadable)
        log_append(
            string_format_wide(u"%d sectors could not be read on track %d.  The audio may be damaged.\r\n",
                unreadable, row.track));
    if (reader.jitter_errors())
        log_append(string_format_wide(
            u"%d jitter errors occurred while reading track %d.  The audio may be damaged.\r\n",
            reader.jitter_errors(), row.track));
    if (reader.jitter_corrections())
        log_append(string_format_wide(u"%d jitter corrections were necessary on track %d.\r\n",
            reader.jitter_corrections(), row.track));
    if (spikes)
        log_append(string_format_wide(u"%d spikes fixed on track %d.\r\n", spikes, row.track));
    // Added up over the tracks. A nonzero total makes rip_all show its report as a warning and
    // drop the jitter question.
    m_jitter_errors += reader.jitter_errors();
    m_jitter_corrections += reader.jitter_corrections();
    m_elapsed_ms += ticks_elapsed(start_tick);
    return ok;
}

// Replaces samples that stick out from both neighbours of their channel in the same direction by
// at least the threshold, and returns how many. At threshold 1000, the run 100, 5000, 200 becomes
// 100, 150, 200, while the step 100, 5000, 5100 stays.
int32_t CdRipper::spikes_remove(uint8_t* data, int64_t bytes, int32_t threshold)
{
    const int64_t frames = bytes / 4;
    // With fewer than three frames no sample has a neighbour on each side.
    if (frames < 3)
        return 0;
    int32_t spikes = 0;
    for (int64_t frame = 1; frame + 1 < frames; ++frame)
        for (int32_t channel = 0; channel < 2; ++channel) {
            const int64_t index = frame * 2 + channel;
            const int32_t s = sample_at(data, index);
            const int32_t d = sample_at(data, index - 2);
            const int32_t n = sample_at(data, index + 2);
            // The sign of the first difference selects the test for a peak or for a dip. The
            // second difference must have the same sign, which spares steep but genuine edges.
            const bool spike = s - d >= 0 ? (s - d >= threshold && s - n >= threshold)
                                          : (s - d <= -threshold && s - n <= -threshold);
            if (spike) {
                // Written in place, so the next frame is compared with the repaired value and not
                // with the spike.
                sample_put(data, index, (d + n) >> 1);
                ++spikes;
            }
        }
    return spikes;
}

// ---- Encoders --------------------------------------------------------------------------------------

bool CdRipper::encode(ByteReader& source, int64_t bytes, const CdRipRow& row)
{
    // Counted before encoding, so the reported amount and throughput include tracks whose encoding
    // fails.
    m_bytes_processed += bytes;
    bool ok = false;
    switch (encoder) {
    case RIP_ENCODER_WAV:
        ok = wav_encode(source, bytes, row.destination);
        break;
    case RIP_ENCODER_MP3:
        ok = mp3_encode(source, bytes, row);
        break;
    case RIP_ENCODER_FLAC:
        ok = flac_encode(source, bytes, row);
        break;
    default:
        break;
    }
    // Tags are written into the finished file, so they have to wait for the encoder. If tagging
    // fails, that is logged, but the track still counts as ripped.
    if (ok) {
        m_created.add(row.destination);
        tags_apply(row);
    }
    return ok;
}

bool CdRipper::wav_encode(ByteReader& source, int64_t bytes, const String& destination)
{
    // The writer gets the log itself and adds its own messages, so nothing is logged here on
    // failure.
    return rip_wav_write(source, bytes, destination, &progress_thunk, this, m_log);
}

bool CdRipper::mp3_encode(ByteReader& source, int64_t bytes, const CdRipRow& row)
{
    LameEncoder lame;
    (void)lame.dll_load();
    lame.progress_set(&progress_thunk, this);
    const int32_t rate = options.mp3_bitrate;
    // The one bitrate option plays a different part in each mode: the constant rate for -1, the
    // upper limit for 1 and 3, the average for 4. Other modes ignore it.
    switch (options.mp3_bitmode) {
    case -1:
        lame.cbr_bitrate_set(rate);
        break;
    case 1:
    case 3:
        lame.max_bitrate_set(rate);
        // Derives the lower limit from the upper one: 64 gives 32, 128 gives 80 and 192 gives 128.
        lame.min_bitrate_set(rate <= 80 ? 32 : rate <= 128 ? 80 : 128);
        break;
    case 4:
        lame.abr_bitrate_set(rate);
        break;
    default:
        break;
    }
    lame.vbr_method_set(options.mp3_bitmode);
    lame.quality_set(options.mp3_quality);
    lame.vbr_quality_set(options.mp3_vbr_quality);
    // -1 means no choice was made and leaves the encoder's own stereo mode in force.
    if (options.mp3_stereo != -1)
        lame.stereo_mode_set(options.mp3_stereo);
    lame.strict_iso_set(options.mp3_compatibility);
    const int32_t result = lame.encode(source, bytes, WaveFormat(), row.destination);
    if (result == LAME_OK)
        return true;
    log_append(string_format_wide(
        u"Failed to encode track %d, code %d: %hs\r\n", row.track, result, lame_result_text(result)));
    log_append(string_format_wide(u"Destination: %s\r\n\r\n", path_text(row.destination)));
    return false;
}

bool CdRipper::flac_encode(ByteReader& source, int64_t bytes, const CdRipRow& row)
{
    FlacFileCodec codec;
    codec.progress_set(&progress_thunk, this);
    // The codec wants the length in frames, not bytes: 40000 bytes are 10000 frames.
    if (codec.flac_encode(source, row.destination, WaveFormat(), bytes / 4))
        return true;
    std::u16string message
        = os::utf8_to_utf16(std::string_view(codec.messages().data(), size_t(codec.messages().length())));
    // Removes line breaks around the codec's text so that it fits into the one-line log entry.
    trim(message);
    log_append(
        string_format_wide(u"Failed to encode track %d: %s\r\n", row.track, wide_of(message).data_wide()));
    log_append(string_format_wide(u"Destination: %s\r\n\r\n", path_text(row.destination)));
    return false;
}

// Album, artist, year and genre come from the ripper and are the same for every track; number and
// title come from the row. Failures are only logged, since the audio file itself is complete.
void CdRipper::tags_apply(const CdRipRow& row)
{
    SongTagFile tags;
    if (!tags.open_wide(row.destination)) {
        log_append(
            string_format_wide(u"Failed to apply meta tags to %s\r\n\r\n", path_text(row.destination)));
        return;
    }
    tags.album_set_wide(album);
    tags.artist_set_wide(artist);
    const std::string year_text = os::utf16_to_utf8(u16_of(year));
    // Takes the leading digits and turns everything else into 0: "1999-05" gives 1999, while empty
    // text or "-5" gives 0.
    tags.year_set(uint32_t(std::max(0, std::atoi(year_text.c_str()))));
    tags.track_set(uint32_t(row.track));
    tags.genre_set_wide(genre);
    tags.title_set_wide(row.title);
    if (!tags.save())
        log_append(
            string_format_wide(u"Failed to apply meta tags to %s\r\n\r\n", path_text(row.destination)));
    tags.close();
}
