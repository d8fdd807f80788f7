#pragma once

#include <cstdint>

// Character-set names as mail and XML declare them ("windows-1252", "latin1", "UTF-8" and hundreds of
// aliases) and the Windows code pages they stand for.

struct CharsetName {
    const char* name;
    int code_page;
};

inline constexpr int32_t CHARSET_NAME_COUNT = 537; // for 152 code pages
extern const CharsetName CHARSET_NAMES[CHARSET_NAME_COUNT];

// The entry of a name, ASCII letter case ignored; null for an unknown name. The lookup table is built on
// the first call and kept until the program ends.
const CharsetName* charset_entry_find(const char* name);
// The name's code page, or -1 for an unknown name (the caller falls back to its default).
int charset_code_page_get(const char* name);
