#pragma once

#include "framework/containers/deque.h"
#include "framework/containers/flat_vector.h"
#include "framework/core/string.h"

#include <cstdint>

// File specification lists: a text of lines, each a path, a wildcard pattern or several patterns
// separated by ';', optionally relative to a default folder, optionally recursive (" /s" at the end).
// Expanding one gives the existing files it names and a report of every problem, written for the user.
//
// Duplicates are the same name exactly: names that differ only in case are different files here.

// Flags of the expansion. 0x1, 0x2, 0x4, 0x4000 and 0x80000 also go to the scan (ScanFlags).
enum FileSpecFlags : uint32_t {
    FILE_SPEC_DIRECTORIES = 0x1, // folders too; a line ending in '/' without ';' names the folder
    FILE_SPEC_RECURSIVE = 0x2,
    FILE_SPEC_BARE_NAMES = 0x4,
    FILE_SPEC_NO_EXTENSIONS = 0x8,
    FILE_SPEC_APPEND = 0x10,
    FILE_SPEC_ASCENDING = 0x20,
    FILE_SPEC_BY_DATE = 0x40,
    FILE_SPEC_BY_NAME = 0x80,
    FILE_SPEC_NO_LINE_NUMBERS = 0x100,
    FILE_SPEC_ALLOW_DUPLICATES = 0x200,
    FILE_SPEC_REPORT_EMPTY = 0x400,
    FILE_SPEC_CLEAR_REPORT = 0x800,
    FILE_SPEC_CLEAR_LINE_INDICES = 0x2000,
    FILE_SPEC_NO_MESSAGES = 0x4000,
    FILE_SPEC_QUIET_NO_MATCH = 0x8000,
    FILE_SPEC_COMMENTS = 0x40000,
    FILE_SPEC_SKIP_SHELL_FILES = 0x80000,
};

// Every output but names is optional (null). line_indices gets, for each file found, the 0-based
// index of its line; bases the folder its line was resolved against; total_size is set to the size
// of the files found.
void file_spec_list_expand(const String& spec_text, Deque<String>& names, const String& default_folder,
    String* report, FlatVector<int32_t>* line_indices, int64_t* total_size, uint32_t flags,
    Deque<String>* bases);
// UTF-16 text, names and folders; the report stays narrow.
void file_spec_list_expand_wide(const String& spec_text, Deque<String>& names, const String& default_folder,
    String* report, FlatVector<int32_t>* line_indices, int64_t* total_size, uint32_t flags,
    Deque<String>* bases);

// Copies every named file into the folder (flags as file_copy, plus 0x2: create the folder first,
// 0x10: stop at the first failure); true when every copy succeeded.
bool file_list_copy(Deque<String>& names, const String& target_folder, uint32_t flags, String* report);
// Expands the text and copies the files, unless the report is not empty and copy_flags holds 0x8.
bool file_spec_list_copy(const String& spec_text, const String& target_folder, uint32_t copy_flags,
    const String& default_folder, String* report, uint32_t expansion_flags);
