#pragma once

#include "framework/core/string.h"
#include "framework/platform/com_instance.h"

#include <cstdint>
#include <string>
#include <vector>

// The system's standard folders and the framework's own two data folders.
//
// The standard folders are the XDG base and user folders of the account that runs the program. Each is
// found by a fixed chain: the desktop's own setting (an XDG environment variable, or an entry of
// $XDG_CONFIG_HOME/user-dirs.dirs), then the default the XDG rules give, built from the home folder, so
// a lookup always yields an absolute path. Relative settings are ignored, as the XDG rules require.
// Every lookup gives a UTF-16 path without a trailing '/' (the _wide function); its narrow twin
// converts that result to the narrow path form.
//
// Where the Windows folders had no counterpart here: the all-users documents and music are the user's
// own; the Start menu and its programs are $XDG_DATA_HOME/applications (menus are flat); the Start-up
// folder is $XDG_CONFIG_HOME/autostart; "Program Files" is the install prefix the program runs from and
// "Common Files" its share folder, both read-only; the system folder is the system's library folder.

// Folder numbers of shell_folder_get_wide (the ones the chains below use).
inline constexpr int32_t CSIDL_PROGRAMS = 2;
inline constexpr int32_t CSIDL_PERSONAL = 5;
inline constexpr int32_t CSIDL_STARTUP = 7;
inline constexpr int32_t CSIDL_STARTMENU = 11;
inline constexpr int32_t CSIDL_MYMUSIC = 13;
inline constexpr int32_t CSIDL_DESKTOPDIRECTORY = 16;
inline constexpr int32_t CSIDL_APPDATA = 26;
inline constexpr int32_t CSIDL_LOCAL_APPDATA = 28;
inline constexpr int32_t CSIDL_COMMON_APPDATA = 35;
inline constexpr int32_t CSIDL_PROFILE = 40;
inline constexpr int32_t CSIDL_INTERNET_CACHE = 32;
inline constexpr int32_t CSIDL_PROGRAM_FILES = 38;
inline constexpr int32_t CSIDL_PROGRAM_FILES_COMMON = 43;

// Known-folder ids of known_folder_get_wide (the ones the chains below use). The system has one native
// kind, so the 64-bit folders are the native ones.
inline constexpr Guid FOLDERID_ProgramFiles { 0x905E63B6, 0xC1BF, 0x494E,
    { 0xB2, 0x9C, 0x65, 0xB7, 0x32, 0xD3, 0xD2, 0x1A } };
inline constexpr Guid FOLDERID_ProgramFilesX64 { 0x6D809377, 0x6AF0, 0x444B,
    { 0x89, 0x57, 0xA3, 0x77, 0x3F, 0x02, 0x20, 0x0E } };
inline constexpr Guid FOLDERID_ProgramFilesCommon { 0xF7F1ED05, 0x9F6D, 0x47A2,
    { 0xAA, 0xAE, 0x29, 0xD3, 0x17, 0xC6, 0xF0, 0x66 } };
inline constexpr Guid FOLDERID_ProgramFilesCommonX64 { 0x6365D5A7, 0x0F0D, 0x45E5,
    { 0x87, 0xF6, 0x0D, 0xA5, 0x6B, 0x6A, 0x4F, 0x7D } };

// ---- Sources: each gives an empty String when it has nothing ----
// The desktop's setting for a folder number: the XDG variable or user-dirs entry, when absolute; for
// CSIDL_PROGRAM_FILES and CSIDL_PROGRAM_FILES_COMMON the install prefix and its share folder.
String shell_folder_get_wide(int32_t csidl);
// The folder of a known-folder id: the same folder its folder-number twin gives; empty for an id not
// listed above.
String known_folder_get_wide(const Guid& folder_id);
// The Explorer "Shell Folders" values by name ("AppData", "Personal", "My Music", "Desktop", "Startup",
// "Programs", "Start Menu", "Common AppData", "Common Documents", "CommonMusic"), answered from the
// folders below; empty for any other name. The all-users flag picks nothing different: the all-users
// values are named apart.
String shell_folder_registry_get_wide(const String& value_name, bool all_users);
// The Windows settings "ProgramFilesDir" and "CommonFilesDir"; empty for any other name.
String windows_setting_registry_get_wide(const String& value_name);

// ---- Standard folders ----
String app_data_directory_get_wide(); // $XDG_CONFIG_HOME, else ~/.config
String app_data_directory_get();
String common_app_data_directory_get_wide(); // the first of $XDG_CONFIG_DIRS, else /etc/xdg
String common_app_data_directory_get();
String data_directory_get_wide(); // $XDG_DATA_HOME, else ~/.local/share
String cache_directory_get_wide(); // $XDG_CACHE_HOME, else ~/.cache
String documents_directory_get_wide(); // XDG_DOCUMENTS_DIR, else ~/Documents
String documents_directory_get();
String common_documents_directory_get_wide();
String music_directory_get_wide(); // XDG_MUSIC_DIR, else ~/Music
String music_directory_get();
String common_music_directory_get_wide();
String desktop_directory_get_wide(); // XDG_DESKTOP_DIR, else ~/Desktop
String programs_directory_get_wide();
String start_menu_directory_get_wide();
String startup_directory_get_wide();
String system_directory_get_wide();
String system_directory_get();
String system_x86_directory_get_wide();
String system_x86_directory_get();
String profile_directory_get_wide(); // $HOME, else the account's home folder, else "/"
String profiles_directory_get_wide();

// Kinds of the Program Files and Common Files lookups. The system has one native kind, so every kind
// gives the same folder.
inline constexpr int32_t PROGRAM_FILES_32 = 1;
inline constexpr int32_t PROGRAM_FILES_64 = 2;
inline constexpr int32_t PROGRAM_FILES_NATIVE = 3;
inline constexpr int32_t PROGRAM_FILES_64_WHERE_PRESENT = 4;
// The kind as the running system understands it (program_files_kind_for_system); the lookups below
// call it first.
void program_files_kind_normalise(int32_t& kind);
String program_files_directory_get_wide(int32_t kind);
String program_files_directory_get(int32_t kind);
String common_files_directory_get_wide(int32_t kind);
String common_files_directory_get(int32_t kind);

// ---- Folders of the maker and the product: created with their parents before they are returned; a
// failure to create is not reported ----
// $XDG_DATA_HOME joined with the maker's name.
String app_data_maker_directory_get_wide();
String app_data_maker_directory_get();
// The maker's folder joined with the product's name.
String app_data_product_directory_get_wide();
String app_data_product_directory_get();
// The user's documents joined with the maker's name.
String documents_maker_directory_get_wide();
String documents_maker_directory_get();

// ---- The framework's data folders (narrow path form; empty until set) ----
String user_data_directory_get();
void user_data_directory_set(const String& path);
String shared_data_directory_get();
String shared_data_directory_get_wide();
void shared_data_directory_set(const String& path);
// The framework's start-up: the per-user folder is the application data folder joined with "Corvane";
// the shared folder is the Common Files folder joined with "Corvane", created at once when it can be.
void framework_directories_setup();

// ---- Shortcuts: desktop entry files ----
// Writes a desktop entry that starts the target with the arguments: all texts UTF-16, the link path a
// String the call may change (shortcut_extension_ensure). Flags 2 (minimised) and 4 (maximised) have
// no counterpart in a desktop entry and are ignored. False with the last error set when the target is
// empty, a text holds a line break or another control character but the tab, or a byte that is not UTF-8
// (a lone U+DC80..U+DCFF), or the file cannot be written.
bool shortcut_create(String& link_path, const String& target, const String& arguments,
    const String& working_folder, const String& icon, uint32_t flags);
// The same with the arguments as a list: each is one argument of the command, whatever it holds (blanks,
// double quotes, '$'), quoted and escaped by the desktop-entry rules.
bool shortcut_create_arguments(String& link_path, const String& target, const std::vector<String>& arguments,
    const String& working_folder, const String& icon);
// Whether a desktop entry can hold the text (UTF-16): no line break or other control character but the
// tab, and no unit that stands for a byte that is not UTF-8.
bool desktop_entry_can_hold(const String& text);
// Writes a desktop entry that file managers offer among the programs for files of the MIME types ("Open
// With"); it stays out of the menus. Its command starts the target with the arguments before (each one
// quoted), then the opened file's path glued to file_prefix (letters, digits, '-' and '/' only), then the
// arguments after. False with the last error set when a text holds a line break or another character an
// entry cannot carry (as for shortcut_create), the prefix or a MIME type holds anything else, no type is
// given or the file cannot be written.
bool open_with_entry_create(const String& entry_path, const String& name, const String& target,
    const std::vector<String>& before, const String& file_prefix, const std::vector<String>& after,
    const std::vector<std::string>& mime_types);
// Appends ".desktop" unless the path already contains it anywhere, compared without regard to case.
void shortcut_extension_ensure(String& link_path);
