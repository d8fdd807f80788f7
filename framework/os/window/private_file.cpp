/*
 * Creates, reads and deletes small hand-over files in the private runtime folder. The sender's
 * path comes from private_file_create; the receiver passes it back with the same prefix to
 * private_file_take, or the sender drops it with private_file_remove. Both of these go through
 * open_checked, which first judges the path as text and then the opened file itself. No state is
 * kept between calls, and failures are reported through empty results or false.
 */
#include "framework/os/window/private_file.h"

#include "framework/os/window/message_registry.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

    bool is_name_character(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_';
    }

    bool prefix_is_plain(std::string_view prefix)
    {
        if (prefix.empty())
            return false;
        for (char c : prefix) {
            if (!is_name_character(c))
                return false;
        }
        return true;
    }

    bool write_all(int fd, std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t written = ::write(fd, bytes.data(), bytes.size());
            // A signal that interrupts the call before any byte is written is no failure, so the
            // same bytes are tried again.
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            // A write may take only part of the data; the view shrinks by that much and the loop
            // sends the rest.
            bytes.remove_prefix(std::size_t(written));
        }
        return true;
    }

    // The path is accepted only as <folder>/<prefix><unique part>, the unique part of name characters.
    bool path_is_ours(const std::string& path, std::string_view prefix)
    {
        if (!prefix_is_plain(prefix))
            return false;
        std::string folder = private_runtime_folder();
        // The unique part needs at least one character: with a folder of 10 characters and a
        // prefix of 4, a path of 15 is refused and one of 16 passes. This also keeps the index and
        // substr below in range.
        if (folder.empty() || path.size() <= folder.size() + 1 + prefix.size())
            return false;
        if (path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
            return false;
        std::string_view name = std::string_view(path).substr(folder.size() + 1);
        if (name.substr(0, prefix.size()) != prefix)
            return false;
        // Neither '/' nor '.' is a name character, so the name cannot lead into a subfolder or
        // back out through "..".
        for (char c : name) {
            if (!is_name_character(c))
                return false;
        }
        return true;
    }

    // Opens the file for reading when it is a regular file of ours with one link; -1 otherwise.
    int open_checked(const std::string& path, std::string_view prefix, struct stat& info)
    {
        if (!path_is_ours(path, prefix))
            return -1;
        // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK keeps the open
        // from hanging on a FIFO that has no writer.
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return -1;
        // The checks use the descriptor, so they describe the very file that will be read,
        // whatever the path names by then.
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()
            || info.st_nlink != 1) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

} // namespace

std::string private_file_create(std::string_view prefix, std::string_view bytes)
{
    if (!prefix_is_plain(prefix))
        return {};
    std::string folder = private_runtime_folder();
    if (folder.empty())
        return {};
    std::string path = folder + "/" + std::string(prefix) + "XXXXXX";
    int fd = mkostemp(path.data(), O_CLOEXEC); // O_EXCL and mode 0600
    if (fd < 0)
        return {};
    bool written = write_all(fd, bytes);
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0)
        written = false;
    if (!written) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

std::optional<std::string> private_file_take(
    const std::string& path, std::string_view prefix, std::size_t size_max)
{
    struct stat info { };
    int fd = open_checked(path, prefix, info);
    if (fd < 0)
        return std::nullopt;
    // The size is checked before the buffer is allocated, so size_max also bounds the memory used.
    if (std::size_t(info.st_size) > size_max) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes(std::size_t(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    ::close(fd);
    // A file that yields fewer bytes than fstat reported gives no result and is not deleted.
    if (done != bytes.size())
        return std::nullopt;
    ::unlink(path.c_str());
    return bytes;
}

bool private_file_remove(const std::string& path, std::string_view prefix)
{
    struct stat info { };
    int fd = open_checked(path, prefix, info);
    if (fd < 0)
        return false;
    ::close(fd);
    return ::unlink(path.c_str()) == 0;
}

} // namespace os
