#pragma once

#include "framework/core/string.h"

#include <vector>

// An environment variable as UTF-16, taken as it is; a value longer than 65,534 units counts as missing.
String environment_value_get_wide(const char* name);

// The absolute entries of a colon-separated folder list in an environment variable (XDG_CONFIG_DIRS,
// XDG_DATA_DIRS), each without a trailing '/'; the fallback list when the variable is unset or empty.
std::vector<String> environment_folder_list_get_wide(const char* name, const char16_t* fallback);

// The Program Files kind that a lookup uses on a system of the given width: on a 64-bit system the
// 64-bit-where-present kind is the 64-bit one and the 32-bit kind the program's own view; on a 32-bit
// system every kind is the program's own view.
int32_t program_files_kind_for_system(int32_t kind, bool system_64bit);
