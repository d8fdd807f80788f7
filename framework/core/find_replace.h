#pragma once

#include "framework/core/string.h"

#include <cstdint>

// One find-and-replace request for String::find_replace_job (narrow) and find_replace_job_wide (UTF-16:
// find, replacement and preview then hold UTF-16 text, positions are units).
//
// Besides the FindFlags of the search, the engine reads: 0x4 each '?' of the replacement takes the
// character that the corresponding '?' of the find text matched; 0x8 first only (the result is the
// position of the one replacement, or -1); 0x20 backwards (literal texts only); 0x80000 the find text is a
// wildcard pattern and the replacement a replacement pattern whose stars take the text matched by the
// pattern's stars.
struct FindReplaceJob;

// Asked before each replacement with the occurrence's position and length (job.preview holds the text
// that would be put in); returns true to decline this occurrence.
using FindReplaceCallback = bool (*)(String& target, FindReplaceJob& job, int32_t position, int32_t length);

constexpr FindFlags FIND_REPLACE_FIRST_ONLY = 0x8;

struct FindReplaceJob {
    FindFlags flags = 0;
    int32_t start = 0; // where the first search begins
    int32_t reserved_end = 0x7fffffff;
    int32_t skip = 0; // occurrences passed over before replacing begins
    int32_t limit = 0x7fffffff; // at most this many occurrences are handled; 0 or less does nothing
    FindReplaceCallback callback = nullptr;
    int32_t reserved_user = 0;
    String find;
    String replacement;
    String preview;
    bool decline_all = false; // every occurrence is declined without asking the callback
    int32_t reserved_state = 0;
    int32_t last_position = -1; // where the last replacement went, an index into the final text
    uint8_t reserved_byte = 0;
};
