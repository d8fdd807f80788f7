#pragma once

#include <cstdint>

class String;

// The thread's last-error word. Operations that answer with a bool leave the reason here, as numbers of
// the Windows error vocabulary that callers and stored texts rely on. Failures of the C library are
// turned into these numbers in one place (last_error_from_errno); an errno without a counterpart is kept
// as LAST_ERROR_ERRNO_BASE plus its value so that its text can still be given.

inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr uint32_t ERROR_INVALID_DRIVE = 15;
inline constexpr uint32_t ERROR_NOT_SAME_DEVICE = 17;
inline constexpr uint32_t ERROR_NOT_READY = 21;
inline constexpr uint32_t ERROR_WRITE_FAULT = 29;
inline constexpr uint32_t ERROR_READ_FAULT = 30;
inline constexpr uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr uint32_t ERROR_LOCK_VIOLATION = 33;
inline constexpr uint32_t ERROR_HANDLE_EOF = 38;
inline constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
inline constexpr uint32_t ERROR_REM_NOT_LIST = 51;
inline constexpr uint32_t ERROR_BAD_NETPATH = 53;
inline constexpr uint32_t ERROR_NETNAME_DELETED = 64;
inline constexpr uint32_t ERROR_NETWORK_ACCESS_DENIED = 65;
inline constexpr uint32_t ERROR_BAD_NET_NAME = 67;
inline constexpr uint32_t ERROR_FILE_EXISTS = 80;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_INVALID_PASSWORD = 86;
inline constexpr uint32_t ERROR_DISK_FULL = 112;
inline constexpr uint32_t ERROR_CALL_NOT_IMPLEMENTED = 120;
inline constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr uint32_t ERROR_INVALID_NAME = 123;
inline constexpr uint32_t ERROR_DIR_NOT_EMPTY = 145;
inline constexpr uint32_t ERROR_BAD_PATHNAME = 161;
inline constexpr uint32_t ERROR_BUSY = 170;
inline constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr uint32_t ERROR_ENVVAR_NOT_FOUND = 203;
inline constexpr uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr uint32_t ERROR_FILE_TOO_LARGE = 223;
inline constexpr uint32_t ERROR_DIRECTORY = 267;
inline constexpr uint32_t ERROR_REQUEST_ABORTED = 1235;
inline constexpr uint32_t ERROR_NO_NET_OR_BAD_PATH = 1203;
inline constexpr uint32_t ERROR_NO_NETWORK = 1222;
inline constexpr uint32_t ERROR_CANT_RESOLVE_FILENAME = 1921;
// A file about to be replaced was changed by someone else since it was last looked at.
inline constexpr uint32_t ERROR_FILE_CHANGED = 1300001;
inline constexpr uint32_t E_UNEXPECTED = 0x8000FFFF;

// The codes of the registry store, dynamic libraries and resources.
inline constexpr uint32_t ERROR_MOD_NOT_FOUND = 126;
inline constexpr uint32_t ERROR_PROC_NOT_FOUND = 127;
inline constexpr uint32_t ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
inline constexpr uint32_t ERROR_MORE_DATA = 234;
inline constexpr uint32_t ERROR_NO_MORE_ITEMS = 259;
inline constexpr uint32_t ERROR_BADDB = 1009;
inline constexpr uint32_t ERROR_BADKEY = 1010;
inline constexpr uint32_t ERROR_CANTWRITE = 1013;
inline constexpr uint32_t ERROR_REGISTRY_CORRUPT = 1015;
inline constexpr uint32_t ERROR_KEY_DELETED = 1018;

// The codes of the standard dialogs and message boxes.
inline constexpr uint32_t ERROR_INVALID_MSGBOX_STYLE = 1158;
inline constexpr uint32_t ERROR_CANCELLED = 1223;

inline constexpr uint32_t LAST_ERROR_ERRNO_BASE = 0x20000000;

uint32_t last_error_get();
void last_error_set(uint32_t code);
// Maps an errno value to the error vocabulary (see the table in last_error.cpp).
uint32_t last_error_from_errno(int error_number);
// Sets the last error from errno and gives the new value.
uint32_t last_error_set_from_errno();

// The system's text of an error code, one sentence ending in a period, no line break.
String last_error_text(uint32_t code);
String last_error_text_get(); // of the current last error
String last_error_text_get_wide();

void last_error_clear();
void last_error_set_invalid_parameter();
// The text of a code for showing: empty for 0, "Incorrect password." for 86, otherwise the system's
// text without trailing white space. error_text_get gives it in the ANSI code page ('?' for what it
// lacks), error_text_get_wide in UTF-16.
String error_text_get(uint32_t code);
String error_text_get_wide(uint32_t code);

// The folder for temporary files: $TMPDIR when it names a folder, else "/tmp"; no trailing '/'.
String temp_directory_get_wide();
String temp_directory_get();
