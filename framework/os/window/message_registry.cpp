/*
 * Maps names to numbers by their line index in a shared text file, with two in-memory maps in
 * front of it. A look-up takes g_message_registry_lock, tries a map, and only on a miss locks the
 * file, reads it whole into the maps and tries again. New names are appended under the exclusive
 * file lock, so two processes cannot claim one index. Since a number is a line position, removing
 * or reordering finished lines would renumber the names after them.
 */
#include "framework/os/window/message_registry.h"

#include "framework/os/window/messages.h"

#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace os {

namespace {

    constexpr std::size_t NAME_LENGTH_MAX = 255;
    constexpr std::size_t TABLE_ENTRIES_MAX = REGISTERED_MESSAGE_LAST - REGISTERED_MESSAGE_FIRST + 1;
    // 16384 numbers (0xC000 to 0xFFFF inclusive) times 256 bytes gives 4194304; the + 1 is the
    // line break.
    constexpr std::size_t TABLE_FILE_SIZE_MAX = TABLE_ENTRIES_MAX * (NAME_LENGTH_MAX + 1);

    // Guards both maps and the path override. table_path and message_registry_table_read take no
    // lock on it themselves: the caller must hold it.
    std::mutex g_message_registry_lock;
    std::string g_message_registry_path_override;
    // Names known to this process: folded to lower case for look-up, as registered for reading back.
    std::unordered_map<std::string, std::uint32_t> g_ids;
    std::unordered_map<std::uint32_t, std::string> g_names;

    // Folds A-Z only and ignores the locale, so that every process derives the same key; other
    // bytes, such as UTF-8 letters, stay as they are.
    std::string fold(std::string_view name)
    {
        std::string folded(name);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        return folded;
    }

} // namespace

int shared_table_open(const std::string& path, std::size_t size_max, int lock_kind)
{
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    struct stat info { };
    // Checks the open descriptor, not the path, so the answers concern the very file that will be
    // used. Without LOCK_NB in lock_kind, flock waits for other holders; closing the descriptor
    // releases the lock.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()
        || std::size_t(info.st_size) > size_max || flock(fd, lock_kind) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

namespace {
    std::mutex g_folder_lock; // apart from g_message_registry_lock: the table path is found while
                              // g_message_registry_lock is held
    std::string g_folder_override;
} // namespace

void private_runtime_folder_set(const std::string& folder)
{
    {
        // The inner scope ends before g_message_registry_lock is taken. table_path acquires the
        // two in the opposite order, so holding both here could deadlock.
        std::lock_guard guard(g_folder_lock);
        g_folder_override = folder;
    }
    std::lock_guard guard(g_message_registry_lock);
    g_ids.clear();
    g_names.clear();
}

std::string private_runtime_folder()
{
    {
        std::lock_guard guard(g_folder_lock);
        if (!g_folder_override.empty())
            return g_folder_override;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info { };
    if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == getuid() && (info.st_mode & 022) == 0)
        return runtime;
    std::string folder = "/tmp/corvane-" + std::to_string(getuid());
    // The result is ignored because the folder usually exists already; the checks below judge
    // whatever is there. lstat does not follow a link, so a link fails S_ISDIR.
    mkdir(folder.c_str(), 0700);
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()
        || (info.st_mode & 077) != 0)
        return {};
    return folder;
}

namespace {

    std::string table_path()
    {
        if (!g_message_registry_path_override.empty())
            return g_message_registry_path_override;
        std::string folder = private_runtime_folder();
        return folder.empty() ? std::string() : folder + "/corvane-registered-names";
    }

    // Opens and locks the table file; -1 when it cannot be used safely.
    int table_open(int lock_kind)
    {
        std::string path = table_path();
        return path.empty() ? -1 : shared_table_open(path, TABLE_FILE_SIZE_MAX, lock_kind);
    }

    // Reads every line of the table into the caches; returns the number of lines.
    std::size_t message_registry_table_read(int fd)
    {
        std::string content;
        char buffer[4096];
        lseek(fd, 0, SEEK_SET);
        for (;;) {
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            content.append(buffer, std::size_t(got));
            if (content.size() > TABLE_FILE_SIZE_MAX)
                break;
        }
        std::size_t index = 0;
        std::size_t start = 0;
        while (index < TABLE_ENTRIES_MAX) {
            std::size_t end = content.find('\n', start);
            if (end == std::string::npos)
                break; // an unfinished last line is a writer that failed half-way; it does not count
            std::string name(std::string_view(content).substr(start, end - start));
            std::uint32_t id = REGISTERED_MESSAGE_FIRST + std::uint32_t(index);
            // emplace keeps the first number when a folded name occurs twice, and makes reading
            // the same lines again harmless. Line index 2 gives 0xC002.
            g_ids.emplace(fold(name), id);
            g_names[id] = name;
            ++index;
            start = end + 1;
        }
        return index;
    }

    bool name_is_acceptable(std::string_view name)
    {
        return !name.empty() && name.size() <= NAME_LENGTH_MAX && name.find('\n') == std::string_view::npos
            && name.find('\0') == std::string_view::npos;
    }

} // namespace

std::uint32_t name_register(std::string_view name)
{
    if (!name_is_acceptable(name))
        return 0;
    std::string folded = fold(name);
    std::lock_guard guard(g_message_registry_lock);
    if (auto it = g_ids.find(folded); it != g_ids.end())
        return it->second;
    int fd = table_open(LOCK_EX);
    if (fd < 0)
        return 0;
    std::size_t count = message_registry_table_read(fd);
    std::uint32_t id = 0;
    // Another process may have added the name since the maps were filled, so look again now that
    // the file is locked.
    if (auto it = g_ids.find(folded); it != g_ids.end()) {
        id = it->second;
    } else if (count < TABLE_ENTRIES_MAX) {
        // Drop an unfinished line left by a failed writer before appending.
        off_t size = lseek(fd, 0, SEEK_END);
        std::string line = std::string(name) + '\n';
        std::string content;
        content.resize(std::size_t(size));
        // With "Foo\nBa" the last break is at 3, so 4 bytes are kept and the new name starts at
        // offset 4. Appending without this would merge it into the broken line.
        if (size > 0 && pread(fd, content.data(), content.size(), 0) == size && content.back() != '\n') {
            std::size_t keep = content.rfind('\n');
            if (ftruncate(fd, keep == std::string::npos ? 0 : off_t(keep + 1)) != 0) {
                close(fd);
                return 0;
            }
            size = lseek(fd, 0, SEEK_END);
        }
        // A short write returns 0 and caches nothing; the unfinished line it leaves is dropped by
        // the next append.
        if (pwrite(fd, line.data(), line.size(), size) == ssize_t(line.size())) {
            id = REGISTERED_MESSAGE_FIRST + std::uint32_t(count);
            g_ids.emplace(folded, id);
            g_names[id] = std::string(name);
        }
    }
    close(fd);
    return id;
}

std::optional<std::string> registered_name_get(std::uint32_t id)
{
    if (id < REGISTERED_MESSAGE_FIRST || id > REGISTERED_MESSAGE_LAST)
        return std::nullopt;
    std::lock_guard guard(g_message_registry_lock);
    if (auto it = g_names.find(id); it != g_names.end())
        return it->second;
    // Misses are not remembered, so asking for an unknown number reads the file each time.
    int fd = table_open(LOCK_SH);
    if (fd < 0)
        return std::nullopt;
    message_registry_table_read(fd);
    close(fd);
    if (auto it = g_names.find(id); it != g_names.end())
        return it->second;
    return std::nullopt;
}

bool is_registered(std::uint32_t id)
{
    return registered_name_get(id).has_value();
}

void message_registry_path_set(const std::string& path)
{
    std::lock_guard guard(g_message_registry_lock);
    g_message_registry_path_override = path;
    g_ids.clear();
    g_names.clear();
}

} // namespace os
