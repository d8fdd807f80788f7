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
    // The hash the memory gives the key a path is remembered by (the path in lower case, unit by unit),
    // worked out without making the key. The empty path has EMPTY_KEY_HASH.
    static uint32_t file_key_hash(std::u16string_view path);
    static constexpr uint32_t EMPTY_KEY_HASH = 0x79E2BC9Du;
    // What a caller keeps of a path it tests again and again: its key's hash, and the two units of the key
    // before its last four (a name's last letters before its extension), by which most remembered keys of
    // that hash are told apart without the path (0 for a key shorter than six units).
    struct FileKeySummary {
        uint32_t hash = EMPTY_KEY_HASH;
        uint32_t tail = 0;
    };
    static FileKeySummary file_key_summary(std::u16string_view path);
    // False when no remembered key matches the summary: the path is not recent. True when one may.
    bool file_summary_may_be_recent(const FileKeySummary& summary) const;
    // file_test_view for a path whose summary file_key_summary gave.
    bool file_test_summarised(std::u16string_view path, const FileKeySummary& summary) const;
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
};
