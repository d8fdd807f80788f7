#pragma once

#include "app/library/song_table.h"
#include "framework/core/string.h"
#include "framework/platform/thread_base.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

// Three library tools that keep the Song Table in step with the disk: Find All Songs (a search of
// folders for music files on a thread of its own), Find Duplicate Songs (files identical byte for byte)
// and the table check (Validate, or Discard Nonexistent Songs). A file's identity is its exact path, as
// the file system has it; two names of one file (links) are one file.

inline constexpr const char* FIND_ALL_TYPES_DEFAULT = "mp2,mp3,wma,aac,flac,m4a,mpc,ogg,wav,dsf,dff";
inline constexpr int32_t FIND_ALL_LOG_MAX = 400000;
inline constexpr int32_t FIND_ALL_PROGRESS_EVERY = 64;
inline constexpr int32_t FIND_ALL_PROGRESS_CODE = 1;

// The filter of a file dialog that picks songs: "Song Files (*.mp2;*.mp3;...)" with the default types,
// then "All Files (*.*)".
const String& song_files_filter();
// The places searched when the user named none: the mount points of the fixed (data) file systems, then
// the user's music folder with a trailing '/'; one a line, each line ending in CR LF but the last.
String find_all_default_locations();
// The folder lines, trimmed, blank ones left out; a line that is exactly "//server" becomes the mount
// points of that server's mounted shares (special shares, whose names end in '$', left out). False with
// the server's name when a server has none mounted.
bool find_all_folders_expand(const String& text_wide, std::vector<String>& folders, String& failed_server);
// The extensions of a "File types" text: split at ',', trimmed, lower case; empty parts left out.
std::vector<std::u16string> find_all_types_parse(const String& types_wide);
// Whether a path lies in a waste folder whose files are never added: a "recycled" folder, the user's
// own Trash (user_trash: the folder the program moves files to, $XDG_DATA_HOME/Trash), any home's
// ~/.local/share/Trash, and ".Trash" / ".Trash-<uid>" at a mount point.
bool find_all_path_is_trash(std::u16string_view path, std::u16string_view user_trash);

class FindAllTask : public ThreadBase {
public:
    std::vector<String> folders;
    std::unordered_set<std::u16string> extensions; // lower case
    // The paths already in the Song Table (looked up by view).
    struct PathHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view path) const { return std::hash<std::u16string_view> {}(path); }
    };
    std::unordered_set<std::u16string, PathHash, std::equal_to<>> known;
    std::vector<String> found; // new song paths
    std::u16string log; // one new path a line
    bool log_truncated = false;
    // Songs of a wanted type that cannot be rows: their paths hold a ';', which joins a row's files
    // (left_out), or a line break, which would split the song into two lines of a playlist.
    std::vector<String> left_out;
    std::vector<String> left_out_line_break;
    // One line for each folder that could not be searched at all, with the reason.
    std::u16string folders_not_searched;
    std::atomic<int64_t> examined { 0 };
    std::atomic<int64_t> already { 0 };

    void types_set(const String& types_wide);
    // The paths of every row; pump (may be null) every 1,024 rows answers false to stop.
    bool known_fill(const SongTable& table, const std::function<bool()>& pump);
    // The search itself: false when it was aborted.
    bool search();
    void run() override;
    // The report: the counts (or, without new songs, the text of no new song), then the folders not
    // searched and the songs left out, then the log.
    String report_text() const;
    String nothing_found_text() const;
    // Whether the report has more to say than the text of no new song.
    bool has_notes() const
    {
        return !left_out.empty() || !left_out_line_break.empty() || !folders_not_searched.empty();
    }
    // One file met by the search: by its full path, or by its folder and name.
    void file_met(const String& path_wide);
    void entry_met(const String& directory_wide, const String& name_wide);

private:
    // Whether a file's extension is one of the types.
    bool type_wanted(std::u16string_view path_or_name) const;
    // A file of a wanted type outside the waste folders: left out when its path cannot be a row's,
    // else song_met.
    void song_or_left_out(String path_wide);
    // A song: counted, and kept unless known.
    void song_met(String path_wide);

    // Notes a line for each folder that cannot be searched (it does not exist, or cannot be read).
    void folders_check();

    std::u16string m_user_trash; // the user's own Trash, without a trailing '/'
    String m_trash_folder_checked; // the folder whose waste test is remembered
    bool m_trash_folder_known = false;
    bool m_trash_folder = false;
};

// ---- Find Duplicate Songs ----
struct DuplicateEntry {
    String path; // UTF-16, resolved
    int32_t row = -1;
};

enum class DuplicateChoice : int32_t { DELETE_1, DELETE_2, SKIP, STOP, CLOSED };

class DuplicateSearch {
public:
    // Groups by file size (above 0) of every path of the rows that show; progress (row, rows) answers
    // false to abort (then false).
    bool groups_build(const SongTable& table, const std::function<bool(int32_t, int32_t)>& progress);
    int32_t group_count() const { return int32_t(m_groups.size()); }

    // Compares the pairs of each group; identical ones go to ask. progress (group, groups) answers false
    // to abort. False when the dialog was closed (nothing is to be deleted then).
    bool compare(
        const std::function<DuplicateChoice(const DuplicateEntry& file1, const DuplicateEntry& file2)>& ask,
        const std::function<bool(int32_t, int32_t)>& progress);
    bool identical_met = false;
    bool aborted = false;
    std::vector<DuplicateEntry> marked;

    // Deletes the marked files (rows from the highest down), updating their rows, and writes the log's
    // lines; keep_going (may be null) answers false to stop. Counts of the deleted and failed files.
    void marked_delete(SongTable& table, std::u16string& log, int32_t& deleted, int32_t& failed,
        const std::function<bool()>& keep_going);

private:
    // The files of a group kept open from their first bytes to their comparison in full, at most; the
    // pieces those are compared in, and the buffer for two pieces, kept from pair to pair.
    static constexpr size_t OPEN_FILES_MAX = 256;
    static constexpr int32_t COMPARE_PIECE = 65536;
    std::vector<std::vector<DuplicateEntry>> m_groups;
    std::vector<char> m_compare_buffer;
};

// The "File" text of a row without one of its paths (compared after resolving): the other paths joined
// with ';', blanks and a trailing ';' trimmed. The paths after the first stay as written unless the first
// one is the path removed, then they are written in full.
String song_file_without_path(const String& file_wide, const String& path_wide);

// ---- The table check ----
enum class TableCheckMode : int32_t { VALIDATE = 0, DISCARD = 1 };

struct TableCheckResult {
    bool stopped = false; // Validate met a problem
    int32_t row = -1; // ... at this row
    int32_t column = 0; // ... and column
    std::u16string message; // ... with this message (empty: the system's error sound instead)
    int32_t removed = 0; // Discard: rows removed
    bool aborted = false;
    std::u16string log; // Discard's lines
};

// Visits each row once from the row after `position` (wrapping), which is updated as the check goes: a
// stop leaves it at the row, a discarded row steps it back one. Rows hidden by the filter, and bad ones
// unless play_bad, take no part. progress (visited, rows) answers false to abort.
TableCheckResult song_table_check(SongTable& table, TableCheckMode mode, bool play_bad, bool one_rating,
    int32_t& position, const std::function<bool(int32_t, int32_t)>& progress);
