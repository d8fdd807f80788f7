#include "app/playlist/guarded_file.h"

#include "framework/platform/file_object.h"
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

} // namespace

String guarded_file_refusal(const String& path_wide, const GuardedFileKind& kind)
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
    const int handle = ::open(native.data(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

bool guarded_file_replace(
    const String& path_wide, std::string_view bytes, const GuardedFileKind& kind, String& error)
{
    error = guarded_file_refusal(path_wide, kind);
    if (!error.is_empty())
        return false;
    FileObject file;
    const int32_t opened = file.open_wide(path_wide, FILE_NAME_TEMP_BESIDE | FILE_NO_READ);
    bool written = opened == FILE_OK && file.write_block(bytes.data(), int32_t(bytes.size())) && file.flush();
    error = file.error_text_get();
    const String temporary = opened == FILE_OK ? file.path_wide() : String();
    written = file.close() && written;
    String replace_error;
    if (written && !file_replace_wide(path_wide, temporary, &replace_error, 0)) {
        written = false;
        error = replace_error;
    }
    if (!written && !temporary.is_empty())
        file_delete_wide(temporary, 0);
    return written;
}
