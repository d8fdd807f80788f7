/*
 * Keeps one error number per thread, translates errno values into the same number space, and makes
 * the text for a number in narrow or UTF-16 form. A failing operation stores a code, directly or
 * through errno, and its caller reads it afterwards on the same thread. The texts for showing form
 * a chain: the narrow one is converted from the wide one, which in turn is converted from the
 * plain lookup in last_error_text. Finding the folder for temporary files is a separate job that
 * consults the environment and the file system.
 */
#include "framework/platform/last_error.h"

#include "framework/core/code_page.h"
#include "framework/core/string.h"
#include "framework/platform/path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Each thread starts at 0, which is ERROR_SUCCESS, and sees only its own codes, so a failure has
// to be read on the thread where it happened.
thread_local uint32_t t_last_error = 0;

struct ErrorText {
    uint32_t code;
    const char* text;
};

// Searched from the top by last_error_text, so the order of rows is free as long as no code has
// two of them. A code without a row still gets a text: ERROR_NETNAME_DELETED (64) comes out as
// "Unknown error 64."
constexpr ErrorText ERROR_TEXTS[] = {
    { ERROR_SUCCESS, "The operation completed successfully." },
    { ERROR_FILE_NOT_FOUND, "The system cannot find the file specified." },
    { ERROR_PATH_NOT_FOUND, "The system cannot find the path specified." },
    { ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file." },
    { ERROR_ACCESS_DENIED, "Access is denied." },
    { ERROR_INVALID_HANDLE, "The handle is invalid." },
    { ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command." },
    { ERROR_INVALID_DRIVE, "The system cannot find the drive specified." },
    { ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive." },
    { ERROR_NOT_READY, "The device is not ready." },
    { ERROR_WRITE_FAULT, "The system cannot write to the specified device." },
    { ERROR_READ_FAULT, "The system cannot read from the specified device." },
    { ERROR_SHARING_VIOLATION,
        "The process cannot access the file because it is being used by another process." },
    { ERROR_LOCK_VIOLATION,
        "The process cannot access the file because another process has locked a portion of the file." },
    { ERROR_HANDLE_EOF, "Reached the end of the file." },
    { ERROR_NOT_SUPPORTED, "The request is not supported." },
    { ERROR_BAD_NETPATH, "The network path was not found." },
    { ERROR_NO_NETWORK, "The network is not present or not started." },
    { ERROR_FILE_EXISTS, "The file exists." },
    { ERROR_INVALID_PASSWORD, "Incorrect password." },
    { ERROR_INVALID_PARAMETER, "The parameter is incorrect." },
    { ERROR_DISK_FULL, "There is not enough space on the disk." },
    { ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system." },
    { ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small." },
    { ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect." },
    { ERROR_DIR_NOT_EMPTY, "The directory is not empty." },
    { ERROR_BAD_PATHNAME, "The specified path is invalid." },
    { ERROR_BUSY, "The requested resource is in use." },
    { ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists." },
    { ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered." },
    { ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long." },
    { ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved." },
    { ERROR_DIRECTORY, "The directory name is invalid." },
    { ERROR_REQUEST_ABORTED, "The request was aborted." },
    { E_UNEXPECTED, "Catastrophic failure" },
    { ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system." },
    { ERROR_FILE_CHANGED, "The file was changed by another program meanwhile." },
    { ERROR_MOD_NOT_FOUND, "The specified module could not be found." },
    { ERROR_PROC_NOT_FOUND, "The specified procedure could not be found." },
    { ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file." },
    { ERROR_MORE_DATA, "More data is available." },
    { ERROR_NO_MORE_ITEMS, "No more data is available." },
    { ERROR_BADDB, "The configuration registry database is corrupt." },
    { ERROR_BADKEY, "The configuration registry key is invalid." },
    { ERROR_CANTWRITE, "The configuration registry key could not be written." },
    { ERROR_REGISTRY_CORRUPT,
        "The registry is corrupted. The structure of one of the files containing registry "
        "data is corrupted, or the system's memory image of the file is corrupted, or the file "
        "could not be recovered because the alternate copy or log was absent or corrupted." },
    { ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion." },
    { ERROR_INVALID_MSGBOX_STYLE, "Invalid message box style." },
    { ERROR_CANCELLED, "The operation was canceled by the user." },
};

} // namespace

// Reading does not reset the word; a code stays until the thread sets another one or clears it, so
// it means something only right after an operation that reported failure.
uint32_t last_error_get()
{
    return t_last_error;
}

void last_error_set(uint32_t code)
{
    t_last_error = code;
}

// The one table from errno to the error vocabulary. ENOENT is "file not found"; callers that can tell
// a missing folder from a missing file (the parent does not exist) turn it into ERROR_PATH_NOT_FOUND.
uint32_t last_error_from_errno(int error_number)
{
    // Several errno values share one answer, so the mapping cannot be reversed: EPERM and EROFS
    // both become 5. On Linux EWOULDBLOCK equals EAGAIN and EOPNOTSUPP equals ENOTSUP, so adding a
    // case for either twin would be a duplicate label and would not compile.
    switch (error_number) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EAGAIN:
        return ERROR_SHARING_VIOLATION;
    case EIO:
        return ERROR_WRITE_FAULT;
    case ENOTSUP:
        return ERROR_NOT_SUPPORTED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENOSYS:
        return ERROR_CALL_NOT_IMPLEMENTED;
    case ENAMETOOLONG:
        return ERROR_INVALID_NAME; // a name or path longer than the system takes
    case EILSEQ:
        return ERROR_INVALID_NAME;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
    case ETXTBSY:
        return ERROR_BUSY;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
        return ERROR_NOT_READY;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ESTALE:
        return ERROR_BAD_NETPATH;
    default:
        // The errno value stays recoverable: EPIPE, 32 on Linux, becomes 0x20000020, and
        // last_error_text subtracts the base again to ask the C library for its text.
        return LAST_ERROR_ERRNO_BASE + uint32_t(error_number);
    }
}

// Any later library call may change errno, so this belongs straight after the failed call, ahead
// of clean-up such as closing a file.
uint32_t last_error_set_from_errno()
{
    t_last_error = last_error_from_errno(errno);
    return t_last_error;
}

String last_error_text(uint32_t code)
{
    String text;
    // Only the 4,096 numbers from the base upwards are taken as kept errno values. E_UNEXPECTED
    // (0x8000FFFF) lies above that window and goes on to the table.
    if (code >= LAST_ERROR_ERRNO_BASE && code < LAST_ERROR_ERRNO_BASE + 4096) {
        char buffer[256];
        // This is the GNU form of strerror_r: it returns the text and may leave the buffer unused,
        // so the returned pointer is the one to read. That pointer may also lead into the buffer,
        // which is why the text is formatted into the String before the block ends.
        const char* message = strerror_r(int(code - LAST_ERROR_ERRNO_BASE), buffer, sizeof buffer);
        text.assign_format("%s.", message);
        return text;
    }
    for (const ErrorText& entry : ERROR_TEXTS) {
        if (entry.code == code) {
            text = entry.text;
            return text;
        }
    }
    text.assign_format("Unknown error %u.", code);
    return text;
}

String last_error_text_get()
{
    return last_error_text(t_last_error);
}

// Goes through error_text_get_wide, so it is empty while the last error is 0, whereas
// last_error_text_get then gives the success sentence.
String last_error_text_get_wide()
{
    return error_text_get_wide(t_last_error);
}

void last_error_clear()
{
    t_last_error = ERROR_SUCCESS;
}

void last_error_set_invalid_parameter()
{
    t_last_error = ERROR_INVALID_PARAMETER;
}

// Converts the wide text instead of looking the code up itself, so the special handling of 0 and
// 86 holds here too.
String error_text_get(uint32_t code)
{
    String wide = error_text_get_wide(code);
    String narrow;
    string_wide_to_multibyte(wide, narrow, CP_ACP, "?", 0);
    return narrow;
}

String error_text_get_wide(uint32_t code)
{
    String wide;
    if (code == ERROR_SUCCESS)
        return wide;
    if (code == ERROR_INVALID_PASSWORD) {
        wide = String(u"Incorrect password.");
        return wide;
    }
    // The texts are ASCII, or UTF-8 from the C library.
    String text = last_error_text(code);
    multibyte_to_wide(text.data(), text.length(), wide, CODE_PAGE_UTF8);
    // The trim works on UTF-16 units and therefore has to follow the conversion.
    wide.trim_end_wide();
    return wide;
}

String temp_directory_get()
{
    const char* value = getenv("TMPDIR");
    struct stat info;
    String text;
    // Looking at the first character also turns down an empty value and a relative path, whose
    // meaning would change with the current folder. stat follows symbolic links, so a link to a
    // folder is accepted.
    if (value && value[0] == '/' && stat(value, &info) == 0 && S_ISDIR(info.st_mode)) {
        text = value;
        // The length test keeps the root folder as "/"; "/var/tmp//" loses both slashes and
        // becomes "/var/tmp".
        while (text.length() > 1 && text.byte_at(text.length() - 1) == '/')
            text.remove_end(1);
    } else {
        text = "/tmp";
    }
    // Environment text is UTF-8; the narrow path form marks it unless it is plain ASCII.
    bool ascii = true;
    // A single byte of 0x80 or more is enough to need the mark: "/tmp/é" becomes "|/tmp/é", while
    // "/tmp" stays as it is.
    for (int32_t i = 0; i < text.length(); ++i)
        ascii = ascii && text.byte_at(i) < 0x80;
    if (!ascii)
        text.prepend_cstrs("|", nullptr);
    return text;
}

// Converts the narrow result, mark included, so the choice of folder is made in one place for both
// forms.
String temp_directory_get_wide()
{
    String wide;
    path_to_wide(temp_directory_get(), wide);
    return wide;
}
