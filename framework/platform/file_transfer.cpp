#include "framework/core/code_page.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_operations_internal.h"
#include "framework/platform/file_result.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Deleting, copying, moving and replacing. Copies go through a temporary file beside the target
// (copy_into_place); moves rename and fall back to such a copy across file systems; replacements are
// one rename; the trash move follows the freedesktop trash layout (an info file reserves the name,
// then the file moves into files/).

using namespace path_detail;
using namespace file_operations_detail;

namespace {

// True when the whole of from was cloned into the empty file to: where the file system shares extents
// between files (a reflink), the copy shares the source's blocks until either file is written, which
// costs neither the bytes' reading and writing nor their room on the disk. Both files are at their
// start; elsewhere, and where the file system cannot clone, nothing is done.
bool clone_whole(int from, int to)
{
    struct stat target;
    if (::lseek(from, 0, SEEK_CUR) != 0 || ::lseek(to, 0, SEEK_CUR) != 0 || fstat(to, &target) != 0
        || target.st_size != 0)
        return false;
    if (::ioctl(to, FICLONE, from) != 0)
        return false;
    // The copy's position follows the bytes, as after a copy.
    return ::lseek(to, 0, SEEK_END) >= 0 && ::lseek(from, 0, SEEK_END) >= 0;
}

// Copies the bytes of one open file into another from their current positions: a clone where the file
// system makes one (see clone_whole), else the kernel copies (copy_file_range, then sendfile) where it
// can, else a buffer moves them.
bool copy_bytes(int from, int to, const String& target_wide)
{
    if (injected_failure(FileStep::CopyData, target_wide))
        return false;
    if (clone_whole(from, to))
        return true;
    bool kernel_copy = true;
    for (;;) {
        ssize_t n = kernel_copy ? copy_file_range(from, nullptr, to, nullptr, size_t(1) << 30, 0) : -1;
        if (n > 0)
            continue;
        if (n == 0)
            return true;
        if (kernel_copy
            && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                || errno == EBADF)) {
            kernel_copy = false;
            break;
        }
        if (errno == EINTR)
            continue;
        last_error_set_from_errno();
        return false;
    }
    std::string buffer(size_t(1) << 20, '\0');
    for (;;) {
        ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            last_error_set_from_errno();
            return false;
        }
        if (got == 0)
            return true;
        ssize_t done = 0;
        while (done < got) {
            ssize_t written = ::write(to, buffer.data() + done, size_t(got - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                last_error_set_from_errno();
                return false;
            }
            done += written;
        }
    }
}

// Copies source to target through a temporary file beside the target. The target keeps its old
// content until the complete copy takes its name. With fail_if_exists the last step refuses an
// existing target. Modes follow the source; times follow CopyFile: the modification time is kept.
bool copy_into_place(const std::string& source, const std::string& target, const String& target_wide,
    bool fail_if_exists, bool copy_owner)
{
    // Non-blocking, so that a named pipe never holds the copy waiting for a writer; only a regular file
    // is copied.
    int from = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (from < 0) {
        last_error_set(errno == ENOENT ? ERROR_FILE_NOT_FOUND
                : errno == ENXIO       ? ERROR_ACCESS_DENIED
                                       : last_error_from_errno(errno));
        return false;
    }
    struct stat info;
    const int status = fstat(from, &info);
    if (status != 0 || !S_ISREG(info.st_mode)) {
        last_error_set(status != 0 ? last_error_from_errno(errno) : ERROR_ACCESS_DENIED);
        ::close(from);
        return false;
    }
    // Reads of the copy wait for the disk as usual.
    fcntl(from, F_SETFL, fcntl(from, F_GETFL) & ~O_NONBLOCK);
    struct stat existing;
    bool replacing = stat(target.c_str(), &existing) == 0;
    if (replacing && fail_if_exists) {
        ::close(from);
        last_error_set(ERROR_FILE_EXISTS);
        return false;
    }
    if (replacing && S_ISDIR(existing.st_mode)) {
        ::close(from);
        last_error_set(ERROR_ACCESS_DENIED);
        return false;
    }
    if (replacing && existing.st_dev == info.st_dev && existing.st_ino == info.st_ino) {
        ::close(from);
        last_error_set(ERROR_SHARING_VIOLATION); // a file cannot be copied onto itself
        return false;
    }
    // The copy is written beside the target under a name of the process's own (0600 while it is written,
    // announced as being written), so that a copy killed half-way is found and removed by the next copy to
    // the same target (temporary_beside.cpp).
    std::string folder;
    std::string prefix;
    target_split(target, folder, prefix);
    std::string temp;
    int to = temp_file_marked_create(folder, prefix, ".tmp", nullptr, 0600, temp);
    if (to < 0) {
        last_error_set(errno == ENOENT ? ERROR_PATH_NOT_FOUND : last_error_from_errno(errno));
        ::close(from);
        return false;
    }
    writing_announce(to);
    bool ok = copy_bytes(from, to, target_wide);
    if (ok) {
        if (copy_owner && fchown(to, info.st_uid, info.st_gid) != 0) {
            // Ownership follows only where the process may give it away.
        }
        struct timespec times[2] = { info.st_atim, info.st_mtim };
        futimens(to, times);
        // An existing file is about to be replaced: its new content must be on the disk first.
        if (replacing && fsync(to) != 0) {
            last_error_set_from_errno();
            ok = false;
        }
    }
    if (ok && injected_failure(FileStep::CopyCommit, target_wide))
        ok = false;
    // The source's permission bits only now, as the copy takes the target's name.
    if (ok)
        fchmod(to, info.st_mode & 07777);
    ::close(to);
    ::close(from);
    if (ok) {
        int renamed = fail_if_exists
            ? renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE)
            : rename(temp.c_str(), target.c_str());
        if (renamed != 0) {
            last_error_set_from_errno();
            ok = false;
        }
    }
    if (!ok) {
        uint32_t error = last_error_get();
        unlink(temp.c_str());
        last_error_set(error);
    }
    return ok;
}

std::string percent_encode(const std::string& path)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
    return out;
}

bool make_directory_path(const std::string& directory)
{
    String wide = wide_of_native(directory.data(), directory.size());
    return directory_create_wide(wide);
}

std::string trash_directory_native()
{
    const char* data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = getenv("HOME");
    return std::string(home && home[0] ? home : "/") + "/.local/share/Trash";
}

// Moves a file or folder into the user's trash: an info file named after it (made with O_EXCL, so
// the name is reserved) records where it came from and when, then the item moves into files/.
bool trash_move(const std::string& native, const String& path_wide)
{
    struct stat info;
    if (lstat(native.c_str(), &info) != 0) {
        last_error_set(errno == ENOENT ? ERROR_FILE_NOT_FOUND : last_error_from_errno(errno));
        return false;
    }
    std::string absolute = native;
    if (absolute[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) {
            last_error_set_from_errno();
            return false;
        }
        absolute = std::string(cwd) + "/" + absolute;
    }
    String absolute_wide = wide_of_native(absolute.data(), absolute.size());
    path_canonicalize_wide(absolute_wide);
    native_of(absolute_wide, absolute);

    std::string trash = trash_directory_native();
    std::string files = trash + "/files";
    std::string infos = trash + "/info";
    if (!make_directory_path(files) || !make_directory_path(infos)) {
        last_error_set(ERROR_ACCESS_DENIED);
        return false;
    }
    chmod(trash.c_str(), 0700);

    std::string name = absolute.substr(absolute.rfind('/') + 1);
    size_t dot = name.rfind('.');
    std::string title = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    std::string chosen;
    std::string info_path;
    int fd = -1;
    for (int n = 1; n < 10000 && fd < 0; ++n) {
        chosen = n == 1 ? name : title + "." + std::to_string(n) + extension;
        info_path = infos + "/" + chosen + ".trashinfo";
        fd = ::open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            last_error_set_from_errno();
            return false;
        }
    }
    if (fd < 0) {
        last_error_set(ERROR_FILE_EXISTS);
        return false;
    }
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char date[32];
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::string text = "[Trash Info]\nPath=" + percent_encode(absolute) + "\nDeletionDate=" + date + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        last_error_set_from_errno();
    std::string destination = files + "/" + chosen;
    if (ok && injected_failure(FileStep::TrashMove, path_wide))
        ok = false;
    if (ok && rename(absolute.c_str(), destination.c_str()) != 0) {
        if (errno == EXDEV && S_ISREG(info.st_mode)) {
            // Another file system: copy into the trash, then remove the original.
            String destination_wide = wide_of_native(destination.data(), destination.size());
            ok = copy_into_place(absolute, destination, destination_wide, true, false)
                && (unlink(absolute.c_str()) == 0 || (last_error_set_from_errno(), false));
            if (!ok)
                unlink(destination.c_str());
        } else {
            last_error_set_from_errno();
            ok = false;
        }
    }
    if (!ok) {
        uint32_t error = last_error_get();
        unlink(info_path.c_str());
        last_error_set(error);
    }
    return ok;
}

} // namespace

// ---- Deleting, copying, moving, replacing ----

bool file_delete_wide(const String& path, uint32_t options)
{
    if (path.is_empty()) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    if ((options & FILE_DELETE_ONLY_EMPTY) && file_size_get_wide(path) != 0)
        return false;
    std::string native;
    if (!native_or_fail(path, native))
        return false;
    // Read-only files are protected by the framework itself: unless told to keep the attributes, the
    // attribute is simply dropped with the file; with them kept, a read-only file stays.
    if ((options & FILE_DELETE_KEEP_ATTRIBUTES) && file_is_read_only_wide(path)) {
        last_error_set(ERROR_ACCESS_DENIED);
        return false;
    }
    if (options & FILE_DELETE_AT_RESTART) {
        last_error_set(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    if (options & FILE_DELETE_TO_TRASH)
        return trash_move(native, path);
    struct stat info;
    if (lstat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        last_error_set(ERROR_ACCESS_DENIED);
        return false;
    }
    if (unlink(native.c_str()) == 0)
        return true;
    uint32_t error = errno == ENOENT
        ? (file_exists_wide(path_directory_get_wide(path)) || path_directory_get_wide(path).is_empty()
                ? ERROR_FILE_NOT_FOUND
                : ERROR_PATH_NOT_FOUND)
        : last_error_from_errno(errno);
    last_error_set(error);
    if ((options & FILE_DELETE_MISSING_IS_DELETED)
        && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND))
        return true;
    // Deleting at the next start (FILE_DELETE_RESTART_ON_FAILURE) is not available: the failure stands
    // with its own reason.
    return false;
}

bool file_delete(const String& path, uint32_t options)
{
    String wide;
    return narrow_to_wide(path, wide) && file_delete_wide(wide, options);
}

// ---- Deletions behind ----

namespace {

// The deletions still running, waited for by the process that started them when it exits (a child it
// forked inherits the count but not the threads, and waits for nothing).
class DeletionsBehind {
public:
    ~DeletionsBehind() { wait(); }
    // The name is relative to the folder `at` (AT_FDCWD: a path); a folder given is closed when done.
    void start(std::string native, int at = AT_FDCWD)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_owner = ::getpid();
            ++m_running;
        }
        std::thread([this, native = std::move(native), at] {
            (void)::unlinkat(at, native.c_str(), 0);
            if (at != AT_FDCWD)
                ::close(at);
            std::lock_guard<std::mutex> hold(m_lock);
            --m_running;
            m_done.notify_all();
        }).detach();
    }
    void wait()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        if (m_owner == ::getpid())
            m_done.wait(hold, [this] { return m_running == 0; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    pid_t m_owner = 0;
    int m_running = 0;
};

DeletionsBehind& deletions_behind()
{
    static DeletionsBehind deletions;
    return deletions;
}

// Old files at least this large keep a second name through their replacement (see file_replace_wide).
constexpr off_t OLD_FILE_KEPT_SIZE = off_t(16) << 20;

} // namespace

bool file_delete_behind_wide(const String& path)
{
    std::string native;
    if (!native_or_fail(path, native))
        return false;
    struct stat info;
    if (::lstat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        last_error_set(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    deletions_behind().start(std::move(native));
    return true;
}

void file_deletions_behind_wait()
{
    deletions_behind().wait();
}

// ---- A copy made ahead ----

namespace {

// Files from this size on are copied ahead in a thread of their own; a smaller one is copied by start
// itself (a few milliseconds' copy at most, less than what a thread costs to start on a busy machine).
constexpr off_t COPY_AHEAD_THREAD_FROM = off_t(4) << 20;

} // namespace

struct FileCopyAhead::Work {
    int from = -1;
    int to = -1;
    std::string temp;
    std::thread copier;
    bool copied = false;
    uint32_t error = 0;

    // Waits for the copier; the copy's temporary stays.
    void wait()
    {
        if (copier.joinable())
            copier.join();
    }
    // Closes both files; the temporary is removed unless it has taken the target's name.
    void close_all(bool renamed)
    {
        wait();
        if (to >= 0)
            ::close(to);
        if (from >= 0)
            ::close(from);
        to = from = -1;
        if (!renamed && !temp.empty())
            unlink(temp.c_str());
        temp.clear();
    }
};

FileCopyAhead::FileCopyAhead() = default;

FileCopyAhead::~FileCopyAhead()
{
    discard();
}

const String& FileCopyAhead::target() const
{
    return m_target;
}

bool FileCopyAhead::start(int descriptor, const String& target_wide)
{
    discard();
    std::string target;
    if (!native_or_fail(target_wide, target))
        return false;
    struct stat info;
    if (descriptor < 0 || fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        last_error_set(ERROR_INVALID_HANDLE);
        return false;
    }
    auto work = std::make_unique<Work>();
    // A descriptor of its own: the copy reads from the start while the caller's position stays.
    work->from = ::open(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat opened;
    if (work->from < 0 || fstat(work->from, &opened) != 0 || opened.st_dev != info.st_dev
        || opened.st_ino != info.st_ino) {
        last_error_set(work->from < 0 ? last_error_from_errno(errno) : ERROR_INVALID_HANDLE);
        work->close_all(false);
        return false;
    }
    std::string folder;
    std::string prefix;
    target_split(target, folder, prefix);
    work->to = temp_file_marked_create(folder, prefix, ".tmp", nullptr, 0600, work->temp);
    if (work->to < 0) {
        last_error_set(errno == ENOENT ? ERROR_PATH_NOT_FOUND : last_error_from_errno(errno));
        work->temp.clear();
        work->close_all(false);
        return false;
    }
    writing_announce(work->to);
    Work* running = work.get();
    const auto copy = [running, target_wide] {
        running->copied = copy_bytes(running->from, running->to, target_wide);
        struct stat done;
        if (running->copied && fstat(running->from, &done) == 0) {
            struct timespec times[2] = { done.st_atim, done.st_mtim };
            futimens(running->to, times);
        }
        running->error = running->copied ? 0 : last_error_get();
    };
    // A small file is copied at once: starting a thread would cost more than the copy it spares.
    if (info.st_size < COPY_AHEAD_THREAD_FROM) {
        const uint32_t error = last_error_get();
        copy();
        last_error_set(error);
    } else {
        running->copier = std::thread(copy);
    }
    m_work = work.release();
    m_target = target_wide;
    return true;
}

bool FileCopyAhead::commit(const String& source_wide, int mode)
{
    if (!m_work) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::unique_ptr<Work> work(m_work);
    m_work = nullptr;
    const String target_wide = m_target;
    m_target = String();
    work->wait();
    std::string source;
    std::string target;
    struct stat info;
    bool ok = work->copied;
    if (!ok)
        last_error_set(work->error);
    else if ((mode < 0 && !native_or_fail(source_wide, source)) || !native_or_fail(target_wide, target))
        ok = false;
    else if (mode >= 0)
        info.st_mode = mode_t(mode);
    else if (stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        last_error_set(ERROR_FILE_NOT_FOUND);
        ok = false;
    }
    struct stat existing;
    // An existing file is about to be replaced: its new content must be on the disk first.
    if (ok && stat(target.c_str(), &existing) == 0 && fsync(work->to) != 0) {
        last_error_set_from_errno();
        ok = false;
    }
    if (ok && injected_failure(FileStep::CopyCommit, target_wide))
        ok = false;
    if (ok)
        fchmod(work->to, info.st_mode & 07777);
    if (ok && rename(work->temp.c_str(), target.c_str()) != 0) {
        last_error_set_from_errno();
        ok = false;
    }
    const uint32_t error = last_error_get();
    work->close_all(ok);
    last_error_set(error);
    return ok;
}

void FileCopyAhead::discard()
{
    if (m_work) {
        const uint32_t error = last_error_get();
        m_work->close_all(false);
        delete m_work;
        m_work = nullptr;
        last_error_set(error);
    }
    m_target = String();
}

bool file_copy_once_wide(const String& source, const String& target, uint32_t options)
{
    std::string from;
    std::string to;
    if (!native_or_fail(source, from) || !native_or_fail(target, to))
        return false;
    return copy_into_place(
        from, to, target, options & FILE_COPY_FAIL_IF_EXISTS, options & FILE_COPY_SECURITY);
}

bool file_copy_wide(const String& source, const String& target_given, uint32_t options)
{
    if (is_blank_wide(source) || target_given.is_empty() || is_blank_wide(target_given)) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    last_error_set(ERROR_SUCCESS);
    String target(target_given);
    if (options & FILE_COPY_INTO_DIRECTORY)
        path_append_wide(target, path_file_name_get_wide(source));
    if (options & FILE_COPY_MAKE_UNIQUE) {
        String narrow;
        wide_to_path(target, narrow, PATH_CODE_PAGE_MARKED);
        if (file_name_make_unique(narrow, 0))
            path_to_wide(narrow, target, CODE_PAGE_WINDOWS_1252);
    }
    if ((options & FILE_COPY_ONLY_MISSING_OR_EMPTY) && file_size_get_wide(target) > 0) {
        last_error_set(ERROR_FILE_EXISTS);
        return false;
    }
    if (options & FILE_COPY_CREATE_DIRECTORY)
        directory_create_for_file_wide(target);
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (file_copy_once_wide(source, target, options))
            return true;
        if (!(options & FILE_COPY_RETRY))
            break;
        usleep(100000);
    }
    return false;
}

bool file_copy(const String& source, const String& target, uint32_t options)
{
    String from;
    String to;
    return narrow_to_wide(source, from) && narrow_to_wide(target, to) && file_copy_wide(from, to, options);
}

bool file_copy_to_temp_wide(const String& source, String& directory)
{
    String folder = directory;
    if (folder.is_empty())
        folder = path_directory_get_wide(source);
    FileObject from;
    FileObject to;
    if (from.open_wide(source, 0x111, FILE_FLAG_SEQUENTIAL_SCAN) != FILE_OK)
        return false;
    if (to.open_wide(folder, FILE_NAME_TEMP_IN_DIRECTORY, FILE_ATTRIBUTE_NORMAL) != FILE_OK)
        return false;
    directory = to.path_wide();
    if (!copy_bytes(from.handle(), to.handle(), directory)) {
        to.close_and_delete();
        return false;
    }
    return true;
}

bool file_move_wide(const String& source, const String& target_given, uint32_t options)
{
    if (is_blank_wide(source) || target_given.is_empty() || is_blank_wide(target_given)) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!file_exists_wide(source)) {
        last_error_set(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (source.equals(target_given))
        return true;
    String target(target_given);
    if (options & FILE_MOVE_INTO_DIRECTORY)
        path_append_wide(target, path_file_name_get_wide(source));
    if (options & FILE_MOVE_RELATIVE_TO_SOURCE)
        path_resolve_wide(target, path_directory_get_wide(source), 0);
    if ((options & FILE_MOVE_REFUSE_READ_ONLY) && file_is_read_only_wide(target)) {
        last_error_set(ERROR_ACCESS_DENIED);
        return false;
    }
    bool target_exists = file_exists_wide(target);
    if (!source.equals(target) && !file_is_same_wide(source, target)) {
        if ((options & FILE_MOVE_TARGET_MUST_EXIST) && !target_exists) {
            last_error_set(ERROR_FILE_NOT_FOUND);
            return false;
        }
        if ((options & FILE_MOVE_FAIL_IF_EXISTS) && target_exists) {
            last_error_set(ERROR_FILE_EXISTS);
            return false;
        }
    }
    if (options & FILE_MOVE_CREATE_DIRECTORY)
        directory_create_for_file_wide(target);
    if (options & FILE_MOVE_AT_RESTART) {
        last_error_set(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    std::string from;
    std::string to;
    if (!native_or_fail(source, from) || !native_or_fail(target, to))
        return false;
    if (injected_failure(FileStep::MoveCommit, target))
        return false;
    // The rename replaces an existing target in one step; the target is never removed first.
    bool no_replace = options & FILE_MOVE_FAIL_IF_EXISTS;
    int renamed = no_replace ? renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)
                             : rename(from.c_str(), to.c_str());
    if (renamed == 0)
        return true;
    if (errno != EXDEV) {
        last_error_set(errno == ENOENT ? ERROR_PATH_NOT_FOUND : last_error_from_errno(errno));
        return false;
    }
    // Another file system: copy into place, then remove the source.
    if (!copy_into_place(from, to, target, no_replace, true))
        return false;
    if (unlink(from.c_str()) != 0) {
        last_error_set_from_errno();
        return false; // both copies are kept: nothing is lost
    }
    return true;
}

bool file_move(const String& source, const String& target, uint32_t options)
{
    String from;
    String to;
    return narrow_to_wide(source, from) && narrow_to_wide(target, to) && file_move_wide(from, to, options);
}

namespace {

// The new file of a replacement made ready to take the old one's name; both names are relative to the
// folder `at` (AT_FDCWD: paths), the old one's looked at following a link there or not (old_flags for
// fstatat). The new file reaches the disk before it takes the old name, so that after a crash the name
// holds either the whole old file or the whole new one. A link at the new file's name is refused: through
// it the permission bits would go to the file it points to, and the link would take the old name; so is a
// new file that is not there, since whoever put a link at its name after this look would give the old
// name to the link. False with the last error set and the reason added to error_text.
bool replacement_ready(int at, const std::string& old_name, const std::string& new_name, int old_flags,
    const String& new_wide, String* error_text, uint32_t options)
{
    const auto said = [&](const char* format, const char* reason) {
        if (!error_text)
            return;
        String new_narrow;
        wide_to_path(new_wide, new_narrow, PATH_CODE_PAGE_MARKED);
        error_text->append_format(format, new_narrow.data(), reason);
    };
    int fd = ::openat(at, new_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && (errno == ELOOP || errno == ENOENT)) {
        const bool link = errno == ELOOP;
        last_error_set(link ? ERROR_CANT_RESOLVE_FILENAME : ERROR_FILE_NOT_FOUND);
        said("Failed to replace file with \"%s\": %s\r\n",
            link ? "it is a symbolic link." : "it is not there (any more).");
        return false;
    }
    if (fd < 0)
        return true;
    // A new file that cannot be synced replaces nothing: after a crash the name could hold neither.
    bool synced = !injected_failure(FileStep::SyncData, new_wide);
    if (synced && fsync(fd) != 0 && errno != EINVAL) {
        last_error_set_from_errno();
        synced = false;
    }
    if (!synced) {
        const uint32_t error = last_error_get();
        ::close(fd);
        said("Failed to write \"%s\" to the disk: %s\r\n", last_error_text(error).data());
        last_error_set(error);
        return false;
    }
    // The replacement takes the old file's permission bits (a temporary beside it is the owner's alone
    // while it is written) only now, just before the rename; its owner too when asked.
    struct stat old_info;
    const bool old_exists
        = ::fstatat(at, old_name.c_str(), &old_info, old_flags) == 0 && S_ISREG(old_info.st_mode);
    if (old_exists)
        fchmod(fd, old_info.st_mode & 07777);
    if (old_exists && (options & FILE_REPLACE_KEEP_SECURITY)) {
        if (fchown(fd, old_info.st_uid, old_info.st_gid) != 0 && error_text)
            error_text->append_cstrs("Failed to preserve security settings:  ",
                last_error_text(last_error_from_errno(errno)).data(), nullptr);
    }
    ::close(fd);
    return true;
}

// "Failed to replace file ..." with the last error, which stays set.
void replace_failure_tell(const String& old_wide, String* error_text)
{
    const uint32_t error = last_error_get();
    if (error_text) {
        String reason = error == ERROR_ACCESS_DENIED && file_is_read_only_wide(old_wide)
            ? String("the read-only attribute is set.")
            : last_error_text(error);
        String old_narrow;
        wide_to_path(old_wide, old_narrow, PATH_CODE_PAGE_MARKED);
        error_text->append_format(
            "Failed to replace file \"%s\", code %d: %s\r\n", old_narrow.data(), int(error), reason.data());
    }
    last_error_set(error);
}

} // namespace

bool file_replace_wide(const String& old_path, const String& new_path, String* error_text, uint32_t options)
{
    if (old_path.is_empty() || new_path.is_empty()) {
        if (error_text)
            *error_text = old_path.is_empty() ? "No old file was specified." : "No new file was specified.";
        return false;
    }
    std::string old_native;
    std::string new_native;
    if (!native_or_fail(old_path, old_native) || !native_or_fail(new_path, new_native))
        return false;
    if (!replacement_ready(AT_FDCWD, old_native, new_native, 0, new_path, error_text, options))
        return false;
    // A large old file would lose its last name to the rename, which would then free its blocks while the
    // caller waits: it keeps a private second name beside it (the form of the temporaries beside it, so
    // one left by a killed process goes with the next), and is deleted from there in a thread of its own.
    const std::string kept = file_link_beside(old_native, old_native, OLD_FILE_KEPT_SIZE);
    bool moved = false;
    for (int attempt = 0; attempt <= 5; ++attempt) {
        moved = file_move_wide(new_path, old_path, options & ~uint32_t(FILE_REPLACE_KEEP_SECURITY));
        if (moved || last_error_get() != ERROR_SHARING_VIOLATION || !(options & FILE_REPLACE_RETRY_SHARING))
            break;
        usleep(25000 + random_word() % 50000);
    }
    if (moved) {
        sync_directory(directory_of_native(old_native));
        if (!kept.empty())
            deletions_behind().start(kept);
        return true;
    }
    const uint32_t error = last_error_get();
    if (!kept.empty())
        ::unlink(kept.c_str());
    last_error_set(error);
    replace_failure_tell(old_path, error_text);
    return false;
}

// ---- A file replaced in a folder opened once ----

FolderFileReplacement::~FolderFileReplacement()
{
    close();
}

void FolderFileReplacement::close()
{
    temporary_remove();
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
    m_folder_path.clear();
    m_name.clear();
}

bool FolderFileReplacement::open_wide(const String& path_wide)
{
    close();
    std::string path;
    if (!native_or_fail(path_wide, path))
        return false;
    std::string prefix;
    target_split(path, m_folder_path, prefix);
    const size_t slash = path.rfind('/');
    m_name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (m_name.empty() || m_name == "." || m_name == "..") {
        last_error_set(ERROR_INVALID_NAME);
        m_name.clear();
        return false;
    }
    m_folder = ::open(m_folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        last_error_set(errno == ENOENT ? ERROR_PATH_NOT_FOUND : last_error_from_errno(errno));
        m_name.clear();
        return false;
    }
    m_path_wide = path_wide;
    return true;
}

int FolderFileReplacement::read_open() const
{
    if (m_folder < 0) {
        errno = EBADF;
        return -1;
    }
    return ::openat(m_folder, m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int FolderFileReplacement::temporary_create(uint32_t mode_new)
{
    temporary_remove();
    if (m_folder < 0) {
        last_error_set(ERROR_INVALID_HANDLE);
        return -1;
    }
    std::string folder;
    std::string prefix;
    target_split(m_name, folder, prefix);
    struct stat info { };
    const bool exists
        = ::fstatat(m_folder, m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    const int fd = temp_file_marked_create_at(
        m_folder, m_folder_path, prefix, ".tmp", exists ? &info : nullptr, mode_t(mode_new), m_temporary);
    if (fd < 0) {
        last_error_set(errno == ENOENT ? ERROR_PATH_NOT_FOUND : last_error_from_errno(errno));
        m_temporary.clear();
        return -1;
    }
    // Announced as being written, as every new file is, so that nobody takes it for one left behind.
    writing_announce(fd);
    if (injected_failure(FileStep::TempMade, temporary_path_wide())) {
        const uint32_t error = last_error_get();
        ::close(fd);
        temporary_remove();
        last_error_set(error);
        return -1;
    }
    return fd;
}

bool FolderFileReplacement::file_state_get(FileState& state) const
{
    struct stat info { };
    return m_folder >= 0 && ::fstatat(m_folder, m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && file_state_of(info, state);
}

String FolderFileReplacement::reach_path_wide() const
{
    if (m_folder < 0)
        return String();
    const std::string path = "/proc/self/fd/" + std::to_string(m_folder) + "/" + m_name;
    return wide_of_native(path.data(), path.size());
}

String FolderFileReplacement::temporary_path_wide() const
{
    const std::string path = (m_folder_path == "/" ? std::string() : m_folder_path) + "/" + m_temporary;
    return m_temporary.empty() ? String() : wide_of_native(path.data(), path.size());
}

namespace {

// A second name in the folder for a large plain file that has no other (see file_replace_wide): its name
// relative to the folder, empty where none is made.
std::string folder_file_kept(int folder, const std::string& folder_path, const std::string& name)
{
    struct stat info { };
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
        || info.st_nlink != 1 || info.st_size < OLD_FILE_KEPT_SIZE)
        return std::string();
    std::string unused;
    std::string prefix;
    target_split(name, unused, prefix);
    std::string kept;
    const int fd = temp_file_marked_create_at(folder, folder_path, prefix, ".tmp", nullptr, 0600, kept);
    if (fd < 0)
        return std::string();
    ::close(fd);
    // The empty file only reserved the name: the link takes it.
    if (::unlinkat(folder, kept.c_str(), 0) == 0
        && ::linkat(folder, name.c_str(), folder, kept.c_str(), 0) == 0)
        return kept;
    (void)::unlinkat(folder, kept.c_str(), 0);
    return std::string();
}

} // namespace

bool FolderFileReplacement::replace(String* error_text, const FileState* expected)
{
    m_changed = false;
    m_found = FileState();
    if (m_folder < 0 || m_temporary.empty()) {
        last_error_set(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!replacement_ready(
            m_folder, m_name, m_temporary, AT_SYMLINK_NOFOLLOW, temporary_path_wide(), error_text, 0))
        return false;
    if (injected_failure(FileStep::MoveCommit, m_path_wide)) {
        replace_failure_tell(m_path_wide, error_text);
        return false;
    }
    // A large old file keeps a second name through the rename, and loses it in a thread of its own.
    const std::string kept = folder_file_kept(m_folder, m_folder_path, m_name);
    const auto kept_drop = [&] {
        if (!kept.empty())
            (void)::unlinkat(m_folder, kept.c_str(), 0);
    };
    // The file the caller expects to replace is looked at once more, in the folder, just before the
    // rename: whoever changed it since is not overwritten.
    if (expected) {
        struct stat info { };
        const bool present = ::fstatat(m_folder, m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        FileState now;
        const bool plain = present && file_state_of(info, now);
        const bool none_expected = expected->identity.inode == 0;
        if (present && (none_expected || !plain || !now.equals(*expected))) {
            kept_drop();
            m_changed = true;
            m_found = now;
            last_error_set(ERROR_FILE_CHANGED);
            replace_failure_tell(m_path_wide, error_text);
            return false;
        }
    }
    if (::renameat(m_folder, m_temporary.c_str(), m_folder, m_name.c_str()) != 0) {
        last_error_set(errno == ENOENT ? ERROR_PATH_NOT_FOUND : last_error_from_errno(errno));
        const uint32_t error = last_error_get();
        kept_drop();
        last_error_set(error);
        replace_failure_tell(m_path_wide, error_text);
        return false;
    }
    m_temporary.clear();
    (void)::fsync(m_folder);
    if (!kept.empty()) {
        const int folder = ::fcntl(m_folder, F_DUPFD_CLOEXEC, 0);
        if (folder >= 0)
            deletions_behind().start(kept, folder);
        else
            kept_drop();
    }
    return true;
}

void FolderFileReplacement::temporary_remove()
{
    if (m_folder >= 0 && !m_temporary.empty())
        (void)::unlinkat(m_folder, m_temporary.c_str(), 0);
    m_temporary.clear();
}

bool file_replace(const String& old_path, const String& new_path, String* error_text, uint32_t options)
{
    String from;
    String to;
    if (!narrow_to_wide(old_path, from) || !narrow_to_wide(new_path, to)) {
        if (error_text)
            *error_text = "The filename is invalid.";
        return false;
    }
    return file_replace_wide(from, to, error_text, options);
}

bool wininit_rename_add(const String&, const String&)
{
    last_error_set(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
}

String trash_directory_get_wide()
{
    std::string native = trash_directory_native();
    return wide_of_native(native.data(), native.size());
}
