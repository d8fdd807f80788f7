#pragma once
// Searching the Song Table's File texts with a search request (quick search, Search/Next): from a row,
// forwards or backwards, wrapping around, passing hidden rows. Rows are display positions.

#include <cstdint>
#include <functional>

#include "framework/core/string.h"

class SearchSpec;

struct SongSearchRows {
    int32_t count = 0;
    // The File text (UTF-16) and whether the row is hidden, by display position.
    std::function<String(int32_t)> text;
    std::function<bool(int32_t)> hidden;
};

// Advances from `current` by `step` (+1 or -1), wrapping around the row count, at most `count` times, and
// answers the first visible row whose text matches the request; -1 when none does or the request is
// empty or invalid. `current` may be -1 (before the first row).
int32_t song_search_next(SearchSpec& spec, const SongSearchRows& rows, int32_t current, int32_t step);

// Whether the text holds a match of the request.
bool song_search_matches(SearchSpec& spec, const String& text_wide);

// A quick-search text with nothing but blanks, tabs and line breaks in it asks for nothing.
bool song_search_text_is_blank(const String& text_wide);
