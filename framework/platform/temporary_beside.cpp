// Temporary files that replace a target: each is named after its target and the process writing it,
// ".<target name>.<process id>-<six random characters><suffix>", in the target's folder, and readable by
// its owner only (0600) until it takes the target's name. A process killed while it wrote leaves its
// file behind; the next writer of the same target finds it by the name, sees that the process is gone
// and that nobody has the file open for writing (a copy of the program on another machine sharing the
// folder announces its writing through the platform's open-file-description locks), and removes it.
// Files of live processes, files being written, files of other users, and anything that is not a plain
// file are left alone.
#include "framework/platform/file_operations.h"
#include "framework/platform/file_operations_internal.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace file_operations_detail {

namespace {

    // Names stay below the system's 255 bytes with the process id, the random part and a suffix.
    constexpr size_t TARGET_NAME_MOST = 200;

    bool is_process_gone(pid_t pid)
    {
        return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
    }

    std::string path_in(const std::string& folder, const std::string& name)
    {
        return (folder == "/" ? std::string() : folder) + "/" + name;
    }

    // A name in the folder as the calls relative to `at` take it: the whole path with AT_FDCWD, else
    // the name alone.
    std::string name_at(int at, const std::string& folder, const std::string& name)
    {
        return at == AT_FDCWD ? path_in(folder, name) : name;
    }

    // The folder's entries: by its path with AT_FDCWD, else through the open folder itself.
    DIR* folder_list(int at, const std::string& folder)
    {
        if (at == AT_FDCWD)
            return ::opendir(folder.c_str());
        const int listing = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* directory = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (!directory && listing >= 0)
            ::close(listing);
        return directory;
    }

} // namespace

void target_split(const std::string& target, std::string& folder, std::string& prefix)
{
    const size_t slash = target.rfind('/');
    folder = slash == std::string::npos ? std::string(".")
        : slash == 0                    ? std::string("/")
                                        : target.substr(0, slash);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.size() > TARGET_NAME_MOST)
        name.resize(TARGET_NAME_MOST);
    prefix = "." + name + ".";
}

int temp_file_marked_create(const std::string& folder, const std::string& prefix, const std::string& suffix,
    const struct stat* target, mode_t mode_new, std::string& out)
{
    return temp_file_marked_create_at(AT_FDCWD, folder, prefix, suffix, target, mode_new, out);
}

int temp_file_marked_create_at(int at, const std::string& folder, const std::string& prefix,
    const std::string& suffix, const struct stat* target, mode_t mode_new, std::string& out)
{
    temp_files_stale_remove_at(at, folder, prefix, suffix);
    static const char LETTERS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint32_t bits = random_word();
        std::string unique;
        for (int i = 0; i < 6; ++i) {
            unique.push_back(LETTERS[bits % 62]);
            bits /= 62;
            if (bits == 0)
                bits = random_word();
        }
        out = name_at(at, folder, prefix + std::to_string(getpid()) + "-" + unique + suffix);
        // Replacing a file, the copy is the owner's alone until it replaces the target (file_replace_wide
        // gives it the target's permission bits then).
        const int fd
            = ::openat(at, out.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, target ? 0600 : mode_new);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

int temp_file_beside_create(
    const std::string& target, const std::string& suffix, mode_t mode_new, std::string& out)
{
    std::string folder;
    std::string prefix;
    target_split(target, folder, prefix);
    struct stat info { };
    const bool exists = ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const int fd = temp_file_marked_create(folder, prefix, suffix, exists ? &info : nullptr, mode_new, out);
    if (fd >= 0 && g_failure_hook.load()
        && injected_failure(FileStep::TempMade, path_detail::wide_of_native(out.data(), out.size()))) {
        ::close(fd);
        ::unlink(out.c_str());
        errno = EIO;
        return -1;
    }
    return fd;
}

std::string file_link_beside(const std::string& file, const std::string& target, int64_t min_size)
{
    struct stat info { };
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1
        || int64_t(info.st_size) < min_size)
        return std::string();
    std::string name;
    const int fd = temp_file_beside_create(target, ".tmp", 0600, name);
    if (fd < 0)
        return std::string();
    ::close(fd);
    // The empty temporary only reserved the name: the link takes it.
    if (::unlink(name.c_str()) == 0 && ::link(file.c_str(), name.c_str()) == 0)
        return name;
    (void)::unlink(name.c_str());
    return std::string();
}

String temp_file_beside_open_wide(
    const String& target_wide, const String& suffix_wide, uint32_t mode_new, int& descriptor)
{
    descriptor = -1;
    std::string target;
    std::string suffix = ".tmp";
    if (!path_detail::native_of(target_wide, target) || target.empty()
        || (!suffix_wide.is_empty() && !path_detail::native_of(suffix_wide, suffix))) {
        last_error_set(ERROR_INVALID_NAME);
        return String();
    }
    std::string created;
    descriptor = temp_file_beside_create(target, suffix, mode_t(mode_new), created);
    if (descriptor < 0) {
        last_error_set_from_errno();
        return String();
    }
    return path_detail::wide_of_native(created.data(), created.size());
}

int temp_files_stale_remove(const std::string& folder, const std::string& prefix, const std::string& suffix)
{
    return temp_files_stale_remove_at(AT_FDCWD, folder, prefix, suffix);
}

int temp_files_stale_remove_at(
    int at, const std::string& folder, const std::string& prefix, const std::string& suffix)
{
    DIR* directory = folder_list(at, folder);
    if (!directory)
        return 0;
    int removed = 0;
    const uid_t user = ::getuid();
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0
            || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // "<process id>-<six characters>" between the prefix and the suffix.
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        const size_t dash = middle.find('-');
        if (dash == std::string::npos || dash == 0 || dash > 10 || middle.size() - dash - 1 != 6
            || middle.find_first_not_of("0123456789") != dash)
            continue;
        const pid_t pid = pid_t(std::atol(middle.c_str()));
        if (pid == ::getpid() || !is_process_gone(pid))
            continue;
        struct stat info { };
        const std::string path = name_at(at, folder, name);
        if (::fstatat(at, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != user)
            continue;
        // A writer whose process this system cannot see (another machine, another process namespace)
        // still holds its writing lock.
        const int fd = ::openat(at, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        const bool written = writing_held_by_other(fd);
        ::close(fd);
        if (!written && ::unlinkat(at, path.c_str(), 0) == 0)
            ++removed;
    }
    ::closedir(directory);
    return removed;
}

} // namespace file_operations_detail

String temp_file_beside_get_wide(const String& target_wide, const String& suffix_wide, uint32_t mode_new)
{
    int fd = -1;
    String created
        = file_operations_detail::temp_file_beside_open_wide(target_wide, suffix_wide, mode_new, fd);
    if (fd >= 0)
        ::close(fd);
    return created;
}

String file_link_beside_wide(const String& file_wide, const String& target_wide, int64_t min_size)
{
    std::string file;
    std::string target;
    if (!path_detail::native_of(file_wide, file) || !path_detail::native_of(target_wide, target)
        || file.empty() || target.empty())
        return String();
    const std::string name = file_operations_detail::file_link_beside(file, target, min_size);
    return name.empty() ? String() : path_detail::wide_of_native(name.data(), name.size());
}

String temp_file_beside_get(const String& target, const char* suffix, uint32_t mode_new)
{
    String wide;
    String suffix_wide;
    if (!file_operations_detail::narrow_to_wide(target, wide))
        return String();
    if (suffix)
        suffix_wide = path_detail::wide_of_native(suffix, std::strlen(suffix));
    String out;
    wide_to_path(temp_file_beside_get_wide(wide, suffix_wide, mode_new), out, PATH_CODE_PAGE_MARKED);
    return out;
}

String temp_file_marked_get_wide(
    const String& folder_wide, const String& prefix_wide, const String& suffix_wide, uint32_t mode)
{
    std::string folder;
    std::string prefix;
    std::string suffix;
    if (!path_detail::native_of(folder_wide, folder) || folder.empty()
        || !path_detail::native_of(prefix_wide, prefix) || !path_detail::native_of(suffix_wide, suffix)
        || prefix.find('/') != std::string::npos || suffix.find('/') != std::string::npos) {
        last_error_set(ERROR_INVALID_NAME);
        return String();
    }
    std::string created;
    const int fd = file_operations_detail::temp_file_marked_create(
        folder, prefix, suffix, nullptr, mode_t(mode), created);
    if (fd < 0) {
        last_error_set_from_errno();
        return String();
    }
    ::close(fd);
    return path_detail::wide_of_native(created.data(), created.size());
}
