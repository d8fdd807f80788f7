#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <functional>
#include <vector>

class SongLibrary;

// Normalize Song Filenames without its windows: cleaner names proposed for the songs' files, and the
// renaming of the proposals the user kept, which rewrites the rows, the stored playlists and the
// playlist box.

// The case styles, by their ids.
enum NameCase : int32_t {
    NAME_CASE_UPPER = 1,
    NAME_CASE_LOWER = 2,
    NAME_CASE_TITLE = 3,
    NAME_CASE_SENTENCE = 4
};

struct NormalizeOptions {
    bool change_case = false;
    int32_t case_style = NAME_CASE_TITLE;
    bool underscores = false;
    bool no_tracks = false;
    bool lower_extension = true;
    bool reduce_spaces = true;
};

struct RenameProposal {
    int32_t row = 0;
    String folder; // the file's folder, without a trailing separator
    String old_name; // the file's name as it is
    String new_name; // editable in the preview
    bool ignore = false;
};

// The proposed name of one file name (UTF-16).
String filename_normalize(const String& name_wide, const NormalizeOptions& options);

// Told the fraction done; false aborts.
using NormalizeProgress = std::function<bool(double fraction)>;

// A proposal for each visible row (only those with `selected` true when given) with one path whose name
// changes. A row of several paths, or a path without a file name, is left alone.
std::vector<RenameProposal> filenames_normalize_propose(const SongLibrary& library,
    const NormalizeOptions& options, const std::vector<bool>* selected, const NormalizeProgress& progress);

struct RenameRunCounts {
    int32_t renamed = 0, failed = 0;
    bool aborted = false;
};

// Renames the files of the proposals not ignored, never over another file, and writes the log lines
// (UTF-16, between the caller's header and footer). A renamed file's row and every playlist line that
// named it take the new path.
RenameRunCounts renames_apply(SongLibrary& library, const std::vector<RenameProposal>& proposals,
    const NormalizeProgress& progress, String& log_wide);
