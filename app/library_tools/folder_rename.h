#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <vector>

class SongLibrary;
class SongTable;

// Rename/Move Folder without its window: the plan (which rows change and what the drive will see), the
// check that the plan still fits the table, the move on the drive and the rewriting of the rows, the
// stored playlists and the playlist box. Folders match by exact path, as the file system compares names:
// "/Music" never takes in "/music/x.mp3" or "/Music2/x.mp3".

struct FolderChange {
    int32_t row = 0;
    String old_file; // the row's "File" text when planned
    String new_file;
};

enum class FolderPreviewResult { Ready, Same, Illegal, Missing };

struct FolderRenamePlan {
    String old_folder, new_folder; // without trailing separators
    bool old_exists = false;
    bool new_inside_old = false;
    bool old_inside_new = false;
    std::vector<FolderChange> changes;
    String text; // the preview text, UTF-16
};

inline constexpr const char* FOLDER_SAME_TEXT = "The old and new folders cannot be the same.";
inline constexpr const char* FOLDER_ILLEGAL_TEXT = "The new folder is not legal syntax.";
inline constexpr const char* FOLDER_MISSING_TEXT
    = "The folder does not exist on the drive and does not appear in the Song Table.";
inline constexpr const char* FOLDER_CHECK_FAILED_TEXT
    = " performs a check before starting this operation.  That check has failed.  Recommend you click the "
      "\"Preview "
      "Changes\" button and try again.";

// Builds the plan for the two folder texts (UTF-16); its message text for anything but Ready.
FolderPreviewResult folder_rename_preview(
    const SongTable& table, const String& old_text_wide, const String& new_text_wide, FolderRenamePlan& plan);
const char* folder_preview_result_text(FolderPreviewResult result);
// Whether every planned row still holds the text it was planned from.
bool folder_rename_plan_is_current(const SongTable& table, const FolderRenamePlan& plan);
// Moves the folder on the drive: 0 done, 2 only part moved, 3 the new folder not created, 1 or 4 to 6
// failed (directory_move_wide's codes). A new folder inside the old one is reached by moving the old one
// aside under a name of its own first, so nothing is ever moved into itself.
int32_t folder_rename_move(const FolderRenamePlan& plan);
// Writes the planned texts into the rows, then every playlist line that is an old path becomes the new
// one, in the stored playlists and the playlist box.
void folder_rename_apply(SongLibrary& library, const FolderRenamePlan& plan);
