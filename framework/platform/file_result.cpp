/*
 * Maps numeric file result codes to fixed English sentences, narrow or wide. The narrow lookup
 * checks the range before it converts the number to the enum, and the wide form converts that same
 * text, so both agree for every code.
 */
#include "framework/platform/file_result.h"

#include "framework/core/code_page.h"
#include "framework/core/string.h"

namespace {

// The returned pointers are string literals, so callers neither free them nor copy them to keep
// them. There is no default case; a value without a case falls out of the switch to nullptr.
const char* known_text(FileResult code)
{
    switch (code) {
    case FILE_OK:
        return "Success.";
    case FILE_ERROR_UNKNOWN:
        return "An unknown error occurred.";
    case FILE_ERROR_INVALID_NAME:
        return "The filename is invalid.";
    case FILE_ERROR_NOT_FOUND:
        return "The file was not found.";
    case FILE_ERROR_DIRECTORY_MISSING:
        return "The directory does not exist.";
    case FILE_ERROR_LOCKED:
        return "The file is locked by another application.";
    case FILE_ERROR_READ_INTO_MEMORY:
        return "Failed to read the file into memory.";
    case FILE_ERROR_WRITE:
        return "Failed to write data to the file.";
    case FILE_ERROR_TOO_MANY_OPEN:
        return "Too many files are already open.";
    case FILE_ERROR_INVALID_PARAMETER:
        return "An invalid parameter was used.";
    case FILE_ERROR_EXISTS:
        return "The file already exists.";
    case FILE_ERROR_TOO_MANY_INDEXED:
        return "Too many indexed files exist.";
    case FILE_ERROR_ACCESS_DENIED:
        return "Access denied.";
    case FILE_ERROR_READ_ONLY:
        return "The file's Read-Only attribute is set.";
    case FILE_ERROR_CORRUPTED:
        return "The file's contents are corrupted.";
    case FILE_ERROR_DELETION:
        return "Deletion failed.";
    case FILE_ERROR_TOO_LARGE:
        return "The file is too large to load into memory.";
    case FILE_ERROR_ABORTED:
        return "Aborted by the user.";
    case FILE_ERROR_DIRECTORY_CREATE:
        return "Failed to create the directory.";
    case FILE_ERROR_NETWORK_PATH:
        return "The network path is not valid.";
    case FILE_ERROR_NOT_READY:
        return "The device is not ready (usually because no disk is inserted).";
    case FILE_ERROR_NO_DRIVE:
        return "The drive does not exist.";
    case FILE_ERROR_ERASE_VERIFY:
        return "Erasure verification failed.";
    }
    return nullptr;
}

} // namespace

const char* file_error_text(int32_t code)
{
    // The enum runs without gaps from 0 to 22, so this check keeps nullptr from reaching callers:
    // -1 and 23 both take the branch. A code added after FILE_ERROR_ERASE_VERIFY needs this bound
    // moved as well as a new case.
    if (code < FILE_OK || code > FILE_ERROR_ERASE_VERIFY)
        return known_text(FILE_ERROR_UNKNOWN);
    return known_text(FileResult(code));
}

String file_error_text_wide(int32_t code)
{
    String wide;
    // The texts are plain ASCII, which code page 1252 maps to the same characters.
    multibyte_to_wide(file_error_text(code), 0x7fffffff, wide, CODE_PAGE_WINDOWS_1252);
    return wide;
}
