#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <functional>
#include <vector>

class SongTable;

// Convert To MP3 without its windows: FLAC and WAV files turned into MP3 files beside them, the tags of
// FLAC sources carried over, the Song Table optionally pointed at the new files, and a log of each file.
//
// Nothing of the user's is ever replaced or removed: a FLAC is decoded into an intermediate WAV under a
// fresh name of its own (made with O_EXCL beside the source), the MP3 is written under a fresh name and
// takes its final name only when that name is free; a source whose MP3 already exists is logged as
// failed and left alone.

struct Mp3ConversionCounts {
    int32_t converted = 0, failed = 0;
    bool aborted = false; // the encoder was stopped: the run ended early
    int32_t first_changed_row = -1; // the smallest Song Table row changed, -1 for none
};

// Told the fraction of the whole run done (0..1); true asks the run to stop. A stop request stays in
// force for the rest of the run.
using Mp3ConversionProgress = std::function<bool(double fraction)>;
// Told the name of each file as its turn comes.
using Mp3ConversionFileShown = std::function<void(const String& path_wide)>;

struct Mp3ConversionRequest {
    std::vector<String> sources; // UTF-16 paths
    bool specific_files = false; // the list came from the "Files" box: other types are logged
    bool replace_in_table = false;
    int32_t workers = 0; // the files converted at a time; 0 for one per processor the run may use
};

// The stream-property lines of a FLAC source ("    Sample rate: %u Hz\r\n" ...), UTF-16.
String flac_stream_text(
    uint32_t sample_rate, uint32_t channels, uint32_t bits_per_sample, int64_t total_samples);

// Runs the conversion and writes the log between the caller's header and footer (UTF-16), starting with
// the encoder's version line. table may be null when replace_in_table is off. The files are converted on
// a pool of threads, several at a time; progress and shown are called on the caller's thread only, the
// log lists the files in the order of the sources and the table is changed in that order at the end. A
// stop request cuts short the files in hand, which leave nothing behind, and starts no other.
Mp3ConversionCounts mp3_conversion_run(const Mp3ConversionRequest& request, SongTable* table,
    const Mp3ConversionProgress& progress, const Mp3ConversionFileShown& shown, String& log_wide);

// The whole operation log of a run: the operation-log header ("Convert To MP3"), the run's lines as
// mp3_conversion_run writes them, and the footer with the time the run took.
Mp3ConversionCounts mp3_conversion_run_logged(const Mp3ConversionRequest& request, SongTable* table,
    const Mp3ConversionProgress& progress, const Mp3ConversionFileShown& shown, String& log_wide);
