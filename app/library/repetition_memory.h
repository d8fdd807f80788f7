#pragma once

#include "framework/containers/deque.h"
#include "framework/containers/hash_table.h"
#include "framework/core/string.h"

#include <cstdint>
#include <string_view>

struct AppOptions;
class SettingsArchive;

// What keeps songs, artists, albums and song names from coming back too soon, saved with the project:
// "RP" the recently chosen files (lower-case first paths, oldest first), "RA" recent artist or album
// folders and "RN" recent song names (both oldest first). The limits come from the options at each use.
class RepetitionMemory {
public:
    static constexpr int32_t FILE_BUCKETS = 626;

    RepetitionMemory();

    // The recent-files limit: 0 without PreventRepetition, the "Norepeat" number with a custom count,
    // else the smaller of 400 and a tenth of the table's rows.
    static int32_t file_limit_get(const AppOptions& options, int32_t song_count);
    void files_trim(const AppOptions& options, int32_t song_count);
    void file_record(const String& path_wide, const AppOptions& options, int32_t song_count);
    // True when the path is remembered; an empty path counts as recent.
    bool file_test(const String& path_wide) const;
    bool file_test_view(std::u16string_view path) const;
    // The key a path is remembered by, appended to key: the path in lower case, unit by unit.
    static void file_key_append(std::u16string_view path, std::u16string& key);
    // file_test_view for a key already made by file_key_append.
    bool file_test_key(std::u16string_view key) const;
    // True when the song's artist or album folder or its name was chosen too recently; when it is not,
    // they are recorded.
    bool album_name_test(const String& path_wide, const AppOptions& options);

    bool is_empty() const;
    void reset();
    // "Files:", then the remembered paths, "Album/Artist:" and the folders, "Song name:" and the names.
    String text_get() const;

    // Loading empties the memory first; "RP" keeps its 626 buckets.
    void serialize(SettingsArchive& archive);

    HashTable<bool, String>& files() { return m_files; }
    Deque<String>& folders() { return m_folders; }
    Deque<String>& names() { return m_names; }

private:
    HashTable<bool, String> m_files;
    Deque<String> m_folders;
    Deque<String> m_names;
    mutable String m_key; // the lower-case key of the last test, kept to spare an allocation per test
};
