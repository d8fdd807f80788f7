#include "app/playlist/guarded_file.h"

#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "a playlist", "an address file"; capitalised: "A playlist".
std::string noun_with_article(const GuardedFileKind& kind, bool capital)
{
    const char first = kind.noun[0];
    const bool vowel = first == 'a' || first == 'e' || first == 'i' || first == 'o' || first == 'u';
    std::string text = capital ? (vowel ? "An " : "A ") : (vowel ? "an " : "a ");
    return text + kind.noun;
}

// Why no file of the kind may be written at the path (see guarded_file_refusal), the file looked at in
// the folder opened for it (not yet open: opened here).
String refusal_in(const String& path_wide, const GuardedFileKind& kind, FolderFileReplacement& folder)
{
    const std::u16string_view path = wide_view(path_wide);
    const bool named = std::any_of(
        kind.extensions.begin(), kind.extensions.end(), [&](std::u16string_view end) {
            return path.size() > end.size() && wide_equals_nocase(path.substr(path.size() - end.size()), end);
        });
    if (!named)
        return String((noun_with_article(kind, true) + " is written only to a file whose name ends in "
            + kind.extensions_text + ".")
                          .c_str());
    String native;
    if (!path_wide_to_native(path_wide, native)
        || !path_text_is_safe(std::string_view(native.data(), size_t(native.length()))))
        return String(file_error_text(FILE_ERROR_INVALID_NAME));
    if (!folder.open_wide(path_wide))
        return last_error_text_get();
    const int handle = folder.read_open();
    if (handle < 0) {
        if (errno == ENOENT)
            return String();
        if (errno == ELOOP)
            return String(("The name is a symbolic link: " + noun_with_article(kind, false)
                + " is not written through one.")
                              .c_str());
        last_error_set_from_errno();
        return last_error_text_get();
    }
    struct stat info { };
    std::string bytes;
    const bool regular = ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
    // A large file is of the kind only by its header.
    const bool large = regular && info.st_size > int64_t(kind.check_max);
    if (regular) {
        bytes.resize(large ? kind.large_header.size() : size_t(info.st_size));
        const ssize_t got = bytes.empty() ? 0 : ::read(handle, bytes.data(), bytes.size());
        bytes.resize(got > 0 ? size_t(got) : 0);
    }
    ::close(handle);
    const bool of_kind = regular
        && (large ? !kind.large_header.empty() && bytes == kind.large_header : kind.bytes_are_kind(bytes));
    if (!of_kind)
        return String(
            ("The file there is not " + noun_with_article(kind, false) + ", so it is left as it is.")
                .c_str());
    return String();
}

// Writes all the bytes through the descriptor; false with the last error set.
bool bytes_write(int handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(handle, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            last_error_set_from_errno();
            return false;
        }
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

} // namespace

String guarded_file_refusal(const String& path_wide, const GuardedFileKind& kind)
{
    FolderFileReplacement folder;
    return refusal_in(path_wide, kind, folder);
}

bool guarded_file_replace(
    const String& path_wide, std::string_view bytes, const GuardedFileKind& kind, String& error)
{
    // The folder is opened once: the check, the new file and the rename all happen in that folder,
    // whatever a link on the path is changed to meanwhile.
    FolderFileReplacement folder;
    error = refusal_in(path_wide, kind, folder);
    if (!error.is_empty())
        return false;
    const int handle = folder.temporary_create();
    if (handle < 0) {
        error = last_error_text_get();
        return false;
    }
    const bool written = bytes_write(handle, bytes);
    if (!written)
        error = last_error_text_get();
    ::close(handle);
    if (written && folder.replace(&error))
        return true;
    // The new file that did not take the name is removed from the folder it was made in.
    folder.temporary_remove();
    return false;
}
