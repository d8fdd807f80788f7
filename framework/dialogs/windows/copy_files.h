#pragma once
// The copying behind Copy Files: each file of a list into a destination folder under a replacement
// rule, keeping the folders below the files' common root or not, with a log grouped by source folder.
// Names are compared exactly (the file systems are case-sensitive), and a file is never copied onto
// itself, also not through another name of the same file (a link).

#include "framework/core/string.h"

#include <cstdint>
#include <vector>

enum CopyReplaceMode : int32_t {
    COPY_REPLACE_NEVER = 0,
    COPY_REPLACE_IF_NEWER = 1,
    COPY_REPLACE_ALWAYS = 2,
};

struct CopyFilesCounts {
    int32_t copied = 0;
    int32_t errors = 0;
    int32_t unchanged = 0;
    int32_t target_newer = 0;
};

// The longest folder holding every file (UTF-16 full paths), with no trailing slash; empty when the
// files share nothing but the root.
String files_common_root(const std::vector<String>& files);

// Copies the files (UTF-16 full paths, taken in sorted order) and returns the log from the per-folder
// groups to the summary lines. abort_asked, when given, is asked before each file; true stops the run.
String files_copy_run(std::vector<String> files, const String& destination, int32_t mode, bool keep_structure,
    CopyFilesCounts& counts, bool (*abort_asked)(int32_t done, int32_t total) = nullptr);
