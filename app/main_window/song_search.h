#pragma once
// Searching the Song Table's File texts with a search request (quick search, Search/Next): from a row,
// forwards or backwards, wrapping around, passing hidden rows. Rows are display positions.

#include "framework/core/string.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// ---- Search and Replace over the Song Table ----

// What the engine asks of its owner while it runs. Rows are display positions.
struct SongReplaceHooks {
    // Writes a row's new File text.
    std::function<void(int32_t position, const String& text_wide)> text_set;
    // Moves a song's file (Auto-rename): false with the system's error text.
    std::function<bool(const String& from_wide, const String& to_wide, String& error_wide)> file_move;
    // Every playlist line naming `from` (ignoring case) now names `to`.
    std::function<void(const String& from_wide, const String& to_wide)> playlists_follow;
    // (rows done, rows): false aborts the run. May be empty.
    std::function<bool(int32_t done, int32_t total)> progress;
    // Prompt on replace: the interactive replace on the row; its result (a SearchResult) and, when it
    // changed the row, the new text. Empty: no prompting even when the request asks for it.
    std::function<int32_t(int32_t position, String& text_wide)> prompt;
    // A failed move while prompting: shows the message; true ends the whole run.
    std::function<bool(const String& message_wide, bool replace_all)> failure_show;
};

struct SongReplaceOutcome {
    int32_t count = 0; // rows that matched (search) or were changed (replace)
    int32_t last_row = -1; // the last of them
    bool aborted = false; // the progress hook stopped the run
    std::u16string failures; // "Failed to change ..." lines of the moves that failed
    std::vector<std::pair<String, String>> failed_moves; // (old, new) of each of them
};

// Runs the request from `current` by `step` over the visible rows, wrapping, at most once round: a search
// stops at the first match; a replacement changes the File texts (every occurrence in a row), and with
// auto_rename moves each song's file to its new path. A file that cannot be moved keeps its row's old
// text, so the table never names a file that is not there, and the playlists stay as they were for it.
// Without "Replace all" the run stops after the first changed row. `current` ends at the last row visited.
SongReplaceOutcome song_search_replace_run(SearchSpec& spec, const SongSearchRows& rows, int32_t& current,
    int32_t step, bool auto_rename, const SongReplaceHooks& hooks);

// The failure line of a move: "Failed to change \"old\" to \"new\": error\r\n".
std::u16string song_rename_failure_text(
    const String& from_wide, const String& to_wide, const String& error_wide);
