#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <functional>
#include <vector>

// Copy Selected Songs without its window: the songs' files copied into one folder, optionally in folders
// of their album and artist, with the answer to an existing different file asked, remembered or given.

struct CopySongsOptions {
    bool album = false; // "Retain album folder"
    bool artist = false; // "Retain artist folder"
    bool artist_added = false; // "Add artist to filename"
    bool overwrite = false; // "Overwrite existing files"
    bool no_tracks = false; // "Remove track numbers"
};

enum class DuplicateAnswer : int32_t { Skip = 0, Overwrite = 1, KeepBoth = 2, Abort = 3 };

struct CopySongsCounts {
    int32_t copied = 0, failed = 0, identical = 0, skipped = 0, overwritten = 0, kept_both = 0;
    int64_t total_size = 0;
    bool aborted = false;
};

// Asked for a target that exists and differs (source, target); `always` set keeps the answer for the run.
using DuplicateAsk
    = std::function<DuplicateAnswer(const String& source_wide, const String& target_wide, bool& always)>;
// Told each file's name and the fraction done; false aborts the run.
using CopyProgress = std::function<bool(const String& name_wide, double fraction)>;

// The next numbered name of a file name: "x.mp3" -> "x(2).mp3", "x(2).mp3" -> "x(3).mp3".
String numbered_name_next(const String& name_wide);
// The target path of one song file (its name with the options applied, in its folders).
String song_copy_target(const String& target_folder_wide, const String& file_name_wide,
    const String& album_wide, const String& artist_wide, const CopySongsOptions& options);

// The list sorted as the window shows it: ignoring case first, then exactly, then by position.
void copy_list_sort(std::vector<String>& entries_wide);

// Copies the files of the entries (each a whole "File" text) into the target folder and writes the log
// lines (UTF-16) between the caller's header and footer: one block per file, then the totals.
void songs_copy_run(const std::vector<String>& entries_wide, const String& target_folder_wide,
    const CopySongsOptions& options, const DuplicateAsk& ask, const CopyProgress& progress, String& log_wide,
    CopySongsCounts& counts);
