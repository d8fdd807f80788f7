#pragma once

#include "framework/core/string.h"
#include "framework/os/types.h"

#include <cstdint>
#include <string>
#include <vector>

// Shell operations: opening documents, folders and addresses with the user's own programs (xdg-open),
// running programs, and a few services of the session (its id, the user's name, the windows of the
// desktop). Nothing here builds a command line for a shell: every program is started with an argument
// vector, so a file name arrives as exactly one argument whatever it holds.
//
// There is no elevation on Linux: the verb "runas" and the elevated flag of system_program_run fail
// with ERROR_CALL_NOT_IMPLEMENTED, and a refused open is never retried as administrator.

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;

// Starts a program from its argument vector (UTF-8) in a working folder (empty: the current one), without
// waiting. Tests install a fake to see the vector; the default starts it with process_run_argv.
using ShellRunner = bool (*)(const std::vector<std::string>& arguments, const std::string& working_folder);
ShellRunner shell_runner_set(ShellRunner runner); // null restores the default; gives the previous one

// Opens a file, folder or address. A file that is a program (a regular file the user may execute) is run
// with its parameters, split by the command-line rules; anything else goes to xdg-open as one argument.
// A file or folder name that is not a safe path text (path_text_is_safe: a NUL or another control
// character) is refused with ERROR_INVALID_NAME before anything runs.
// Verbs: none, "open", "edit" and "explore" open; "runas" is refused; any other verb fails with
// ERROR_NOT_SUPPORTED. Narrow texts: the file and folder in the path form, parameters and verb ANSI.
bool shell_execute(
    const String& file, const String& parameters, const String& folder, const String& verb, int show);
bool shell_execute_wide(
    const String& file, const String& parameters, const String& folder, const String& verb, int show);
bool shell_open(const String& file);
bool shell_open_show(const String& file, const String& folder, int show);
bool shell_open_wide(const String& file, const String& folder, int show);
// Opens a web or mail address ("http:", "https:", "mailto:"; narrow ANSI text) with the desktop's opener,
// the address as its one argument: never run as a program, whatever files the working folder holds.
// False, with ERROR_INVALID_PARAMETER, for any other text.
bool shell_address_open(const String& address);
bool shell_edit(const String& file, const String& folder, int show);
bool shell_edit_wide(const String& file, const String& folder, int show);

inline constexpr uint32_t FOLDER_EXPLORE_OPEN = 0x10000;
inline constexpr uint32_t FOLDER_EXPLORE_REMOVE_FILE_NAME = 0x800000;
// Opens a folder in the file manager: ERROR_DIRECTORY for a path that is not valid, ERROR_PATH_NOT_FOUND
// for a folder that does not exist.
bool folder_explore(const String& path, uint32_t flags);
bool folder_explore_narrow(const String& path, uint32_t flags);

inline constexpr uint32_t SYSTEM_PROGRAM_ELEVATED = 0x1;
inline constexpr uint32_t SYSTEM_PROGRAM_NATIVE = 0x2; // no file-system redirection here: ignored
// Runs "program parameters" (split at the first blank) in the folder, "/usr/bin" when none is given.
bool system_program_run(const String& command_line, const String& folder, uint32_t flags);

// The multiple-file result of an open dialog: the first file's full path, then each further file as a bare
// name (or, with FILE_DIALOG_FULL_PATHS, a full path), separated by ';' (or "\r\n" with
// FILE_DIALOG_LINE_BREAKS). UTF-16.
inline constexpr uint32_t FILE_DIALOG_SAVE = 0x1;
inline constexpr uint32_t FILE_DIALOG_MULTIPLE = 0x2;
inline constexpr uint32_t FILE_DIALOG_CREATE = 0x4;
inline constexpr uint32_t FILE_DIALOG_MUST_EXIST = 0x8;
inline constexpr uint32_t FILE_DIALOG_FULL_PATHS = 0x10;
inline constexpr uint32_t FILE_DIALOG_LINE_BREAKS = 0x20;
inline constexpr uint32_t FILE_DIALOG_NO_RECENT = 0x40;
String file_dialog_selection_join_wide(
    const String& folder, const std::vector<String>& names, uint32_t flags);

// The session of a process (0: this one): its session id; 0 when it cannot be read.
uint32_t session_id_get(int32_t process_id);
// The user's login name, UTF-16; empty when it cannot be told.
String user_name_get_wide();

// The windows of the desktop (X11 window ids): the top-level client windows the window manager lists, or
// the children of a parent. Null windows are skipped.
class WindowEnumerateCallback {
public:
    virtual ~WindowEnumerateCallback() = default;
    virtual void window_found(uint64_t window) = 0;
};
// False when there is no display.
bool windows_enumerate(WindowEnumerateCallback& callback, uint64_t parent);
// Shows the desktop (all windows minimised) or brings the windows back, through the window manager.
bool windows_minimize_all(bool minimize);

// ---- System icons and the taskbar ----

// The system icons by their Windows ids. They are the program's own pictures: the message icons of the
// drawing layer and, for the application and the system's logo, the program's icon.
inline constexpr int32_t IDI_APPLICATION = 32512;
inline constexpr int32_t IDI_HAND = 32513; // also IDI_ERROR
inline constexpr int32_t IDI_ERROR = IDI_HAND;
inline constexpr int32_t IDI_QUESTION = 32514;
inline constexpr int32_t IDI_EXCLAMATION = 32515; // also IDI_WARNING
inline constexpr int32_t IDI_WARNING = IDI_EXCLAMATION;
inline constexpr int32_t IDI_ASTERISK = 32516; // also IDI_INFORMATION
inline constexpr int32_t IDI_INFORMATION = IDI_ASTERISK;
inline constexpr int32_t IDI_WINLOGO = 32517;
inline constexpr int32_t IDI_SHIELD = 32518;

// A system icon, shared and kept for the whole run (never destroy it); none for an unknown id, and for
// IDI_SHIELD: the shield marks a step that needs elevation, which does not exist here.
os::IconHandle system_icon_load(int32_t name);
// The drawing layer makes the icons from its pictures and installs the loader at start-up; without it
// every id gives none. Null removes it; gives the previous one.
using SystemIconLoader = os::IconHandle (*)(int32_t name);
SystemIconLoader system_icon_loader_set(SystemIconLoader loader);

// Releases the taskbar's objects at shutdown. The desktop has no taskbar list object to talk to (the
// taskbar's progress display is not available on Linux), so there is nothing to release.
void taskbar_objects_release();
