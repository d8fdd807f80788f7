#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <functional>
#include <vector>

class SongTable;

// The file tools of the Song Table that act on the songs' own files: moving a song's file without ever
// replacing another file, deleting the files of rows, and the rule for the folder a file left behind.
// Paths are UTF-16 and lossless: a name holding bytes that are not UTF-8 keeps them through every tool.

// Option bits of song_file_move_wide.
inline constexpr uint32_t SONG_MOVE_CREATE_FOLDERS = 0x1;

// Moves (renames) a song's file. An existing file at the new path is never replaced; the one target that
// may exist is the file itself under another spelling of the same name (a change of case on a file
// system that ignores case): the two names must then be the same file, same device and inode. False
// with the last error set (ERROR_FILE_EXISTS for another file in the way).
[[nodiscard]] bool song_file_move_wide(const String& from_wide, const String& to_wide, uint32_t options);

// The DirectoryDeletion choices: what becomes of a folder that a deleted or moved file left empty.
enum FolderDeletion : int32_t {
    FOLDER_DELETION_ALWAYS = 0,
    FOLDER_DELETION_NEVER = 1,
    FOLDER_DELETION_PROMPT = 2
};
enum class EmptyFolderOutcome { Left, Declined, Removed, Failed };
// Asked with the folder's path under FOLDER_DELETION_PROMPT; true removes it.
using EmptyFolderAsk = std::function<bool(const String& folder_wide)>;
// The rule for the folder of a file's path: nothing when that folder is missing or not empty; else by
// the mode. Failed leaves the reason in the last error.
EmptyFolderOutcome folder_empty_rule_apply(
    const String& file_path_wide, int32_t mode, const EmptyFolderAsk& ask);

// Where deleted song files go.
enum class SongDeletion { Permanent, Trash };

struct SongsDeleteResult {
    int32_t rows_removed = 0;
    int32_t files_deleted = 0;
    // "%s : %s\r\n\r\n" (path, the system's text) for each file that stayed, UTF-16.
    String failures;
};

// The question of the Delete File dialog for that many rows.
String songs_delete_question(int32_t rows, SongDeletion how);

// Deletes every file of the rows (each path of a row of several paths) and removes the rows whose files
// are all gone. A row with a file that could not be deleted stays, naming only the files that are still
// there. after_file runs after each deleted file with its path (the empty-folder rule).
SongsDeleteResult songs_delete(SongTable& table, std::vector<int32_t> rows, SongDeletion how,
    const std::function<void(const String& path_wide)>& after_file);
