#include "app/playlist/guarded_file.h"

#include "app/library/song_text.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The digits that make a run's file name its own.
constexpr size_t RUN_DIGITS = 12;

// A UTF-16 text as the bytes the system takes in a name; false for one it cannot hold.
bool native_of(std::u16string_view text, std::string& out)
{
    String native;
    if (!path_wide_to_native(wide_string(text), native))
        return false;
    out.assign(native.data(), size_t(native.length()));
    return true;
}

// RUN_DIGITS lower-case hexadecimal digits from the system's random source (the clock and the process
// where it gives none).
std::string run_digits_draw()
{
    unsigned char random[RUN_DIGITS / 2] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const uint64_t mixed
            = (uint64_t(now.tv_nsec) << 20) ^ uint64_t(now.tv_sec) ^ (uint64_t(::getpid()) << 40);
        for (size_t i = 0; i < sizeof random; ++i)
            random[i] = static_cast<unsigned char>(mixed >> (8 * i));
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string digits;
    for (const unsigned char byte : random) {
        digits += HEX[byte >> 4];
        digits += HEX[byte & 15];
    }
    return digits;
}

// The folder (UTF-16) opened for the steps that work in it; -1 with the last error set.
int folder_open(const String& folder_wide)
{
    String native;
    if (!path_wide_to_native(folder_wide, native)) {
        last_error_set(ERROR_INVALID_NAME);
        return -1;
    }
    const int folder = ::open(native.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        last_error_set_from_errno();
    return folder;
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

bool guarded_run_file_create(const String& folder_wide, std::u16string_view stem,
    std::u16string_view extension, std::string_view bytes, String& out_path, String& error)
{
    std::string stem_native;
    std::string extension_native;
    if (!native_of(stem, stem_native) || !native_of(extension, extension_native)) {
        error = String(file_error_text(FILE_ERROR_INVALID_NAME));
        return false;
    }
    const int folder = folder_open(folder_wide);
    if (folder < 0) {
        error = last_error_text_get();
        return false;
    }
    // A name taken already (by a file, a link or anything else) is never touched: other digits are drawn.
    constexpr int TRIES = 64;
    std::string name;
    std::string digits;
    int handle = -1;
    for (int attempt = 0; attempt < TRIES && handle < 0; ++attempt) {
        digits = run_digits_draw();
        name = stem_native + "-" + digits + extension_native;
        handle = ::openat(
            folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (handle < 0 && errno != EEXIST)
            break;
    }
    if (handle < 0) {
        last_error_set_from_errno();
        error = last_error_text_get();
        ::close(folder);
        return false;
    }
    bool written = bytes_write(handle, bytes);
    if (::close(handle) != 0 && written) {
        last_error_set_from_errno();
        written = false;
    }
    if (!written) {
        error = last_error_text_get();
        (void)::unlinkat(folder, name.c_str(), 0);
    }
    ::close(folder);
    if (!written)
        return false;
    out_path = path_join_wide(folder_wide,
        wide_string(std::u16string(stem) + u"-" + std::u16string(digits.begin(), digits.end())
            + std::u16string(extension)));
    return true;
}

bool guarded_run_file_name_is(
    std::string_view name, std::string_view stem, std::span<const std::u16string_view> extensions)
{
    if (stem.empty() || name.substr(0, stem.size()) != stem)
        return false;
    name.remove_prefix(stem.size());
    const auto extension_is = [&](std::string_view rest) {
        return std::any_of(extensions.begin(), extensions.end(), [&](std::u16string_view extension) {
            return rest.size() == extension.size()
                && std::equal(rest.begin(), rest.end(), extension.begin(), [](char byte, char16_t unit) {
                       return char16_t(static_cast<unsigned char>(byte)) == unit;
                   });
        });
    };
    if (extension_is(name))
        return true;
    if (name.size() <= RUN_DIGITS + 1 || name[0] != '-')
        return false;
    const std::string_view digits = name.substr(1, RUN_DIGITS);
    return std::all_of(digits.begin(), digits.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    }) && extension_is(name.substr(1 + RUN_DIGITS));
}

int32_t guarded_run_files_expire(const String& folder_wide, std::u16string_view stem,
    std::span<const std::u16string_view> extensions, size_t kept, int64_t age_seconds)
{
    std::string stem_native;
    if (!native_of(stem, stem_native) || stem_native.empty())
        return 0;
    const int folder = folder_open(folder_wide);
    if (folder < 0)
        return 0;
    // The listing reads through a descriptor of its own; removing works in the folder opened above.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        ::close(folder);
        return 0;
    }
    struct Found {
        std::string name;
        timespec modified;
    };
    std::vector<Found> found;
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name(entry->d_name);
        if (!guarded_run_file_name_is(name, stem_native, extensions))
            continue;
        struct stat info { };
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != user)
            continue;
        found.push_back({ std::string(name), info.st_mtim });
    }
    ::closedir(entries);
    // Newest first.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.modified.tv_sec != b.modified.tv_sec)
            return a.modified.tv_sec > b.modified.tv_sec;
        if (a.modified.tv_nsec != b.modified.tv_nsec)
            return a.modified.tv_nsec > b.modified.tv_nsec;
        return a.name > b.name;
    });
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    int32_t removed = 0;
    for (size_t i = kept; i < found.size(); ++i) {
        if (int64_t(now.tv_sec) - int64_t(found[i].modified.tv_sec) < age_seconds)
            continue;
        // Looked at again right before: a name that has become a link or another file meanwhile stays.
        struct stat info { };
        if (::fstatat(folder, found[i].name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode) || info.st_uid != user
            || info.st_mtim.tv_sec != found[i].modified.tv_sec
            || info.st_mtim.tv_nsec != found[i].modified.tv_nsec)
            continue;
        removed += ::unlinkat(folder, found[i].name.c_str(), 0) == 0;
    }
    ::close(folder);
    return removed;
}
