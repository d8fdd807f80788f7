#pragma once

#include <cstdint>

class String;

// File result codes: the small error vocabulary of FileObject::open and the whole-file operations.
// 0 is success; every other code is a failure. Codes 11, 14, 15, 17, 18 and 22 are produced by other
// parts (record files, erasing, directory creation) and only share the table.
enum FileResult : int32_t {
    FILE_OK = 0,
    FILE_ERROR_UNKNOWN = 1,
    FILE_ERROR_INVALID_NAME = 2,
    FILE_ERROR_NOT_FOUND = 3,
    FILE_ERROR_DIRECTORY_MISSING = 4,
    FILE_ERROR_LOCKED = 5,
    FILE_ERROR_READ_INTO_MEMORY = 6,
    FILE_ERROR_WRITE = 7,
    FILE_ERROR_TOO_MANY_OPEN = 8,
    FILE_ERROR_INVALID_PARAMETER = 9,
    FILE_ERROR_EXISTS = 10,
    FILE_ERROR_TOO_MANY_INDEXED = 11,
    FILE_ERROR_ACCESS_DENIED = 12,
    FILE_ERROR_READ_ONLY = 13,
    FILE_ERROR_CORRUPTED = 14,
    FILE_ERROR_DELETION = 15,
    FILE_ERROR_TOO_LARGE = 16,
    FILE_ERROR_ABORTED = 17,
    FILE_ERROR_DIRECTORY_CREATE = 18,
    FILE_ERROR_NETWORK_PATH = 19,
    FILE_ERROR_NOT_READY = 20,
    FILE_ERROR_NO_DRIVE = 21,
    FILE_ERROR_ERASE_VERIFY = 22,
};

// The text of a code; any code outside 0..22 gives the text of code 1.
const char* file_error_text(int32_t code);
String file_error_text_wide(int32_t code);
