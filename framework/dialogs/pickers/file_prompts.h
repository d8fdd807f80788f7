#pragma once
// File and folder prompts: the free functions every part of the program calls around file work.
// Each checks, explores, creates, opens, chooses or reports, shows any problem itself in a message
// window and answers a plain result, so that callers only test a bool. Paths are UTF-16 Strings unless
// a function is the _narrow variant (the narrow path form, converted with path_to_wide).
//
// The owner may be null (the message then has no owner); `icon`, when given, becomes the message
// window's icon.

#include "framework/containers/deque.h"
#include "framework/core/string.h"

#include <cstdint>

class CommandImage;
class WindowBase;

// Operation flags of the functions that open or explore.
inline constexpr uint32_t PROMPT_NO_CREATE
    = 0x200000; // a missing folder is reported, not offered for creation
inline constexpr uint32_t PROMPT_SILENT = 0x400000; // no message when the shell operation fails
// file_delete_confirm: no message for a missing file.
inline constexpr uint32_t DELETE_CONFIRM_QUIET_MISSING = 0x1;
// files_choose_matching: take the newest match without asking; a '?' counts as '*'.
inline constexpr uint32_t CHOOSE_NEWEST = 0x1;
inline constexpr uint32_t CHOOSE_QUESTION_AS_STAR = 0x2;
// file_created_report: play the program's "file created" sound first.
inline constexpr uint32_t CREATED_REPORT_SOUND = 0x1;
inline constexpr int32_t SOUND_FILE_CREATED = 3450;
// export_report: the mark for "no compression figure".
inline constexpr double EXPORT_NO_COMPRESSION = -1.7e308;

// The flags of file_dialog_show used across the program.
inline constexpr uint32_t FILE_DIALOG_SHOW_OPEN = 64;
inline constexpr uint32_t FILE_DIALOG_SHOW_OPEN_EXISTING = 72;
inline constexpr uint32_t FILE_DIALOG_SHOW_SAVE = 65;
inline constexpr uint32_t FILE_DIALOG_SHOW_OPEN_SEVERAL = 90;
inline constexpr uint32_t FILE_DIALOG_SHOW_OPEN_SEVERAL_LINES = 122;

// True when the path is not blank and of legal folder syntax.
bool folder_path_check(WindowBase* owner, const String& folder, CommandImage* icon);
// True when the folder was created.
bool folder_create_checked(WindowBase* owner, const String& folder);
// True when the folder exists, or was created when the user asked for it.
bool folder_ensure_exists(WindowBase* owner, const String& folder, CommandImage* icon);
// True when the shell opened the folder.
bool folder_explore_checked(WindowBase* owner, const String& folder, uint32_t flags);
bool folder_explore_checked_narrow(WindowBase* owner, const String& folder, uint32_t flags);
// Expands the pattern ("*.*" when empty) in the folder into `files` (emptied first unless the expansion
// flags hold 0x10); true when the folder was searched (with 0x400: and something was found).
bool folder_files_collect(WindowBase* owner, const String& folder, Deque<String>& files, uint32_t flags,
    const String& pattern, CommandImage* icon);
// Asks whether the file is to be deleted: true when it must NOT be (the caller deletes it on false).
bool file_delete_confirm(
    WindowBase* owner, const String& path, const String& caption, CommandImage* icon, uint32_t flags);
// True when the shell opened the file with its program.
bool file_open_checked(WindowBase* owner, const String& path, uint32_t flags, CommandImage* icon);
bool file_open_checked_narrow(WindowBase* owner, const String& path, uint32_t flags, CommandImage* icon);
// Resolves a wildcard path to one file (asking the user when several match); true when the path now
// names one file. An empty caption or prompt gives the default.
bool files_choose_matching(WindowBase* owner, String& path, uint32_t flags, const String& caption,
    const String& prompt, CommandImage* icon);
// Reports a created file and offers to open it or its folder. An empty message gives the default.
void file_created_report(WindowBase* owner, const String& path, const String& caption, const String& message,
    CommandImage* icon, uint32_t flags);
// Reports an exported file (records: -1 for none; compression: EXPORT_NO_COMPRESSION for none) and
// offers to open it or its folder. Empty message and caption give the defaults. Always true.
bool export_report(WindowBase* owner, const String& path, const String& message, const String& caption,
    CommandImage* icon, double compression, int64_t records);
// Expands a multi-line file specification into `files`, showing its problems; true when the caller may
// go on.
bool file_spec_check(WindowBase* owner, const String& spec, Deque<String>& files, uint32_t flags,
    const String& default_folder, CommandImage* icon);
// Tells the owner's controls that a system dialog runs, then runs the open or save dialog
// (file_dialog_run); true when the user chose a file, with the result in `path`.
bool file_dialog_show(WindowBase* owner, uint32_t flags, String& path, const String& filter,
    const String& default_extension, const String& caption);
