#pragma once
// What the finder and the folder walk share.

#include "framework/platform/file_finder.h"

#include <cstddef>

namespace file_finder_detail {

// False for the names a finder never reports: empty, "." and "..". Every other name the system holds is
// reported, whatever it holds (only '/' and NUL cannot be part of one).
bool name_is_reportable(const char* name);
// An entry of a names-and-types walk: no size, times or read-only attribute.
void fill_entry_typed(FileInfoW& entry, const char* name, size_t length, bool is_directory);

} // namespace file_finder_detail
