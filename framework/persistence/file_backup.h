#pragma once

#include "framework/containers/deque.h"
#include "framework/core/string.h"
#include "framework/platform/file_time.h"

#include <cstdint>

class FileCopyAhead;

class WindowBase;

// Numbered backups of files: before a project file is overwritten, and again after it is saved, a copy
// goes into the per-user backups folder, and older copies move down a series so that the last twenty
// versions stay available.
//
// A file's backups are named by a key made from its exact full path (its narrow path form written as
// upper-case hexadecimal pairs), so files of the same name in different folders, and files whose names
// differ only in case, never share a series. The newest backup is the key with ".bk0"; the series is
// ".bk1" (newest) to ".bk20" (oldest). The backups folder is this user's alone (backups_folder_ready),
// and the backups are readable by their owner only (0600).

inline constexpr int32_t BACKUP_KEY_LENGTH_MAX = 255;
inline constexpr int32_t BACKUP_SERIES_LEVELS = 20;
inline constexpr int32_t BACKUP_LEVELS_MAX = 999;

// False (key emptied) when the key would be 256 characters or more. The path is UTF-16.
bool backup_key_make(const String& path_wide, String& key);
// The backed-up file's path (narrow path form) from a backup's file name (narrow); empty when the name
// (without its extension) is not an even number of hexadecimal digits.
String backup_key_decode(const String& name);

// Makes the newest backup a copy of the file, pushing a different older copy into the numbered series
// first. True when the newest backup holds the file's content afterwards (nothing is written when it
// already did). UTF-16 paths; the _narrow form takes narrow path forms.
// With BACKUP_FILE_REPLACED the file is about to lose its name to a new file that replaces it (a save
// that writes a new file and renames it over the old one): the newest backup is then the file itself,
// given a second name in the backups folder, so its bytes are not copied; once the new file has taken
// the name, the backup is the old file's only name. Where a second name cannot be made (another file
// system), the file is copied.
// With a copy made ahead (ahead_backup_start) for this newest backup, that copy takes its place
// instead of a copy made now; one that failed leaves the copy to be made now.
inline constexpr uint32_t BACKUP_FILE_REPLACED = 0x1;
// The backup is read through reach_wide where it is given (a name that reaches the same file through its
// folder opened once: FolderFileReplacement::reach_path_wide), its series named after file_wide.
// Copies are the owner's alone (0600); the file's second name is made so once it is no longer the file
// (backup_newest_private).
bool file_backup_make(const String& file_wide, const String& folder_wide, uint32_t flags = 0,
    FileCopyAhead* ahead = nullptr, const String& reach_wide = String());
// The newest backup of the file made the owner's alone (0600): for a second name of a file that has just
// been replaced, whose permission bits it kept while it was the file. False where there is none.
bool backup_newest_private(const String& file_wide, const String& folder_wide);
// Whether the backups folder (UTF-16) may keep backups, made with create where it is missing: it and the
// "Project Backups" folder holding it, if that holds it, must be folders of this user's alone, never links
// (directory_private_ready); one open to others is closed to them (mode 0700) and one line on standard
// error says so. Refused otherwise: false with the last error set, the reason in refusal (UTF-8) and on
// one line of standard error (once for each folder in a process).
bool backups_folder_ready(const String& folder_wide, bool create, String* refusal);
bool file_backup_make_narrow(const String& file, const String& folder, uint32_t flags = 0);
// Starts the copy of the file open at the descriptor (under any name, its content that of file_wide
// once it has taken that name) that file_backup_make will make the newest backup of file_wide in the
// folder: made while the caller goes on, it is put in place by file_backup_make with the same copy
// handed to it. False, nothing started, where it cannot be made.
bool ahead_backup_start(
    const String& file_wide, const String& folder_wide, int descriptor, FileCopyAhead& ahead);

// Flags of file_backup_rotate.
inline constexpr uint32_t BACKUP_ALWAYS = 0x1; // skip the up-to-date test
inline constexpr uint32_t BACKUP_NAME_WITHOUT_EXTENSION = 0x8;
inline constexpr uint32_t BACKUP_REPORT_STEPS = 0x40; // progress texts and move/delete failures
inline constexpr uint32_t BACKUP_PROGRESS_WIDE = 0x80; // progress texts in UTF-16
// The file itself takes the place of ".bk1" by a rename, not a copy: it is gone afterwards (where it
// cannot be renamed, across file systems, it is copied and removed).
inline constexpr uint32_t BACKUP_MOVE_FILE = 0x100;
// The oldest backup takes a private name ("<name>.<process id>-<unique>tmp", the form file_backup_make's
// temporaries take, so one left by a killed process goes with the next backup of the file) and is deleted
// in a thread of its own (file_delete_behind_wide) while the series moves on.
inline constexpr uint32_t BACKUP_DELETE_OLDEST_BEHIND = 0x200;

// Results of file_backup_rotate.
inline constexpr int32_t BACKUP_DONE = 0;
inline constexpr int32_t BACKUP_FAILED = 1;
inline constexpr int32_t BACKUP_NOTHING_TO_DO = 2;
inline constexpr int32_t BACKUP_STOPPED = 3;

// Receives (steps done, levels, text, data); true stops the rotation.
using BackupProgress = bool (*)(int64_t done, int64_t levels, const String& text, void* data);

// Copies (with BACKUP_MOVE_FILE moves) the file to its base name with ".bk1" after moving the existing series
// down one place (the oldest, number levels, is deleted). The target folder may be empty (the file's own
// folder). Errors are appended to error_text (when given) after a line break is ensured at its end.
int32_t file_backup_rotate(const String& file_wide, const String& target_folder_wide, int32_t levels,
    uint32_t flags, String* error_text, BackupProgress progress, void* data);

// Moves the backups kept in an earlier backups folder (UTF-16) into the folder, each by a rename that
// keeps its name and times; a name the folder already holds is given the next free level of its series
// after the twenty it rotates (so that both copies stay listed). Other files stay where they are; the
// earlier folder goes once it is empty. The number of backups moved; nothing when there is no earlier
// folder, or when it is not a folder of this user's alone (backups_folder_ready); only plain files of
// this user's are moved, and they become the owner's alone (0600).
int32_t backups_earlier_adopt(const String& earlier_folder_wide, const String& folder_wide);

// The project application's backup of a project file (narrow path form): true when the file does not
// exist; with the program's backups folder set, a backup there; otherwise, unless no_fallback, a copy
// beside the file with the extension BAK. flags as of file_backup_make (the BAK copy is always a copy).
// With reach_wide the file is read through that name (see file_backup_make), and the BAK copy is made
// beside it there.
bool project_backup(const String& path, bool no_fallback, uint32_t flags = 0, FileCopyAhead* ahead = nullptr,
    const String& reach_wide = String());
// backup_newest_private in the program's backups folder.
bool project_backup_newest_private(const String& path);
// The copy of the file open at the descriptor, about to become the project file at path, started ahead
// for project_backup (see ahead_backup_start); only where the program's backups folder is set.
bool project_backup_ahead_start(const String& path, int descriptor, FileCopyAhead& ahead);

// One backup found in the backups folder.
struct BackupEntry {
    String backup_name; // the backup's file name (UTF-16)
    String original_path; // the backed-up file's path (narrow path form)
    int64_t size = 0;
    FileStamp modified; // the backup's last-write time (UTC)
};
CONTAINER_ELEMENT_NAME(BackupEntry, "struct BackupEntry");

// Lists the backups of the folder ("*.bk*"), oldest first. Beyond 1,000 files the oldest are deleted
// (the first failed deletion stops the deleting). Names that are no valid key are skipped; with an
// extension filter (UTF-16, without the dot; empty for all) only backups of files with that extension
// (ignoring case) are listed. True when any backup was listed.
bool backups_list(
    const String& folder_wide, const String& extension_filter_wide, Deque<BackupEntry>& entries);

// Deletes one backup of the folder by its file name (UTF-16); a backup already gone counts as deleted.
// False with the last error set otherwise.
bool backup_delete(const String& folder_wide, const String& backup_name_wide);

// Restores a backup over the target (UTF-16 paths): the target's current content is first backed up
// into the folder, then replaced; when the replacement fails, the previous target is put back and the
// backup stays. False with the last error set on failure.
bool backup_restore(const String& backup_wide, const String& target_wide, const String& folder_wide);

// ---- The Restore Backup dialog ----
// The dialog is a window of the controls layer, which installs it here at start-up; this layer only asks
// for it. The hook gets the owner window (may be null), the backups folder and the extension filter
// (narrow path forms, the filter without its dot, empty for all) and answers true with the path of the
// file it restored (narrow path form).
using BackupRestoreDialogHook = bool (*)(
    WindowBase* owner, const String& folder, const String& extension_filter, String& restored_path);
// Null removes the dialog: requests then restore nothing.
void backup_restore_dialog_hook_set(BackupRestoreDialogHook hook);
// Runs the installed dialog; false without one or when nothing was restored.
bool backup_restore_dialog_request(
    WindowBase* owner, const String& folder, const String& extension_filter, String& restored_path);
