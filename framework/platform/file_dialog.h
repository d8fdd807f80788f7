#pragma once

#include "framework/core/string.h"
#include "framework/os/types.h"

#include <cstdint>
#include <string>
#include <vector>

// The standard dialogs that ask the user for files and folders. Linux has no system-wide dialog call:
// the desktop's own chooser (the GTK file chooser) is run as the program "zenity", started with an
// argument vector (never a shell) while the calling thread keeps its windows painted and drops their
// input, as a modal dialog does. The chooser prints the chosen paths on its standard output; closing
// it without a choice (exit code 1) is a cancel.
//
// Texts and paths are UTF-16. The flags of file_dialog_run are the FILE_DIALOG_ flags of shell.h.
//
// The chooser is a separate program: its window cannot be reached from here, so the set-up callback
// of the folder chooser (folder_browse_callback) has no part in it; what that callback did is handed
// over on the command line instead (the instruction as the title, the initial folder to start in).

// Runs the chooser: the argument vector (UTF-8, the program first); fills its standard output and its
// exit code. False, with the last error, when it could not be started. Tests install a fake.
using ChooserRunner
    = bool (*)(const std::vector<std::string>& arguments, std::string& output, int32_t& exit_code);
ChooserRunner chooser_runner_set(ChooserRunner runner); // null restores the default; gives the previous one

inline constexpr const char* CHOOSER_PROGRAM = "zenity";
// Standard output beyond this is not read: the chooser is taken to have failed.
inline constexpr size_t CHOOSER_OUTPUT_LIMIT = 4 * 1024 * 1024;

// Folder-browse flags: the low 16 bits choose the root folder (1 the computer's file system "/", 2 the
// user's programs, 3 the programs of all users, anything else the desktop folder); the root is the
// start when no folder is given, and the base of relative paths.
inline constexpr uint32_t FOLDER_BROWSE_ROOT_MASK = 0xFFFF;
inline constexpr uint32_t FOLDER_BROWSE_ROOT_COMPUTER = 1;
inline constexpr uint32_t FOLDER_BROWSE_ROOT_PROGRAMS = 2;
inline constexpr uint32_t FOLDER_BROWSE_ROOT_COMMON_PROGRAMS = 3;
inline constexpr uint32_t FOLDER_BROWSE_PLAIN = 0x20000; // the chooser has one look: ignored
inline constexpr uint32_t FOLDER_BROWSE_EDIT_BOX = 0x40000; // the chooser always has one: ignored
inline constexpr uint32_t FOLDER_BROWSE_RELATIVE = 0x80000; // paths in and out relative to the root
// The folder of the root flags.
String folder_browse_root_get_wide(uint32_t flags);

// Asks for a folder, starting at `path` (or its nearest existing ancestor), with the instruction as the
// dialog's title. True with the chosen folder in `path`; false, `path` untouched, when cancelled
// (ERROR_CANCELLED) or when the chooser cannot run.
bool folder_browse(os::WindowHandle owner, String& path, const String& instruction, uint32_t flags);

// Asks for a file to open or save, starting at `path` (a folder, or a file whose name is offered). The
// filter is the list of "name|patterns" pairs, separated by '|' or by zero units ("Text files|*.txt;*.log|
// All files|*.*"); patterns match without regard to case. On save, a name chosen without an extension
// gets `default_extension` (given without its dot). True with the result in `path` (several files joined
// as file_dialog_selection_join_wide does); false, `path` untouched, when cancelled (ERROR_CANCELLED)
// or when the chooser cannot run. An empty title gives "Open" or "Save".
bool file_dialog_run(os::WindowHandle owner, uint32_t flags, String& path, const String& filter,
    const String& default_extension, const String& title);
// The same for files to open (the SAVE and CREATE flags are ignored), each chosen file's full path an
// entry of `files` as the chooser gave it: a name that holds a ';' stays one file. False, `files`
// untouched, when cancelled or when the chooser cannot run.
bool file_dialog_files_run(os::WindowHandle owner, uint32_t flags, const String& start, const String& filter,
    const String& title, std::vector<String>& files);
