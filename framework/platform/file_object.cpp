/*
 * Opens, reads, writes and closes one regular file, either straight through its descriptor or
 * through an image of the whole file held in memory. An open passes from the flags to a wide and a
 * native name, then to a loop that opens, checks the kind of file, announces sharing locks and
 * retries, and ends in a FILE_ result code. Reads, writes and seeks branch on m_in_memory: the
 * image takes them while it is loaded, the descriptor otherwise. A changed image reaches the disk
 * when close() stores it, so closing is part of writing. Other failures leave their reason in
 * m_error_text.
 */
#include "framework/platform/file_object.h"

#include "framework/core/code_page.h"
#include "framework/core/fatal_error.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_operations_internal.h"
#include "framework/platform/file_result.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Opening, in order: the name by its name mode, both forms of it, the system open, the sharing
// check through open-file-description locks, the retries, and the result code of a failure.

using namespace path_detail;

namespace {

constexpr int32_t WRITE_PIECE = 1048576;
constexpr int32_t COPY_PIECE = 16384;
constexpr int32_t LINE_PIECE = 256;

// Bytes far beyond any real data whose locks announce an open's access and what it will not share.
// Every open takes shared locks on its own bytes; a conflicting open is one that finds another open
// holding the byte it must not see.
constexpr off_t SHARE_BYTE_BASE = off_t(0x7FFFFFFFFFFFFF00LL);
// An open locks the reading or writing byte for what it does and a deny byte for what it refuses
// to others. A reader that shares only reading would hold SHARE_READING and SHARE_DENY_WRITE; a
// later writer finds the deny byte held and is turned away.
constexpr off_t SHARE_READING = SHARE_BYTE_BASE + 0;
constexpr off_t SHARE_WRITING = SHARE_BYTE_BASE + 1;
constexpr off_t SHARE_DENY_READ = SHARE_BYTE_BASE + 2;
constexpr off_t SHARE_DENY_WRITE = SHARE_BYTE_BASE + 3;

// Shared locks never conflict with each other, so any number of opens can hold the same byte. The
// zeroed structure matters: open-file-description locks demand l_pid 0. A shared lock also needs a
// descriptor that is open for reading.
bool lock_byte(int fd, off_t offset)
{
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True when another open description holds a lock on the byte.
bool byte_held_by_other(int fd, off_t offset)
{
    // Asks about an exclusive lock without taking it, because only that type would clash with the
    // shared locks of others. Locks of the same open description do not count, so an open does not
    // meet its own announcements.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    // Where locks cannot be queried, the byte counts as free and nothing is refused.
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type != F_UNLCK;
}

} // namespace

namespace file_operations_detail {

// Takes the same byte as a writing FileObject, so that code holding just a descriptor shows up in
// the sharing check. The lock lasts until the open description is closed.
bool writing_announce(int fd)
{
    return lock_byte(fd, SHARE_WRITING);
}

bool writing_held_by_other(int fd)
{
    return byte_held_by_other(fd, SHARE_WRITING);
}

} // namespace file_operations_detail

namespace {

// An interrupted nanosleep puts the time left into pause, so the loop sleeps the rest and not the
// whole span again. For 150 the structure starts as 0 seconds and 150000000 nanoseconds.
void sleep_ms(int milliseconds)
{
    struct timespec pause = { milliseconds / 1000, long(milliseconds % 1000) * 1000000L };
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) { }
}

int32_t result_from_error(uint32_t error, const String& path_wide, bool write_access)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return FILE_ERROR_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND:
        return FILE_ERROR_DIRECTORY_MISSING;
    case ERROR_TOO_MANY_OPEN_FILES:
        return FILE_ERROR_TOO_MANY_OPEN;
    // A refused write to a read-only file gets its own code; a refused read stays plain access
    // denied. The last error is set again afterwards, so the attribute lookup cannot change what
    // the caller finds there.
    case ERROR_ACCESS_DENIED: {
        int32_t code = write_access && file_is_read_only_wide(path_wide) ? FILE_ERROR_READ_ONLY
                                                                         : FILE_ERROR_ACCESS_DENIED;
        last_error_set(ERROR_ACCESS_DENIED);
        return code;
    }
    case ERROR_INVALID_DRIVE:
        return FILE_ERROR_NO_DRIVE;
    case ERROR_NOT_READY:
        return FILE_ERROR_NOT_READY;
    case ERROR_SHARING_VIOLATION:
        return FILE_ERROR_LOCKED;
    case ERROR_REM_NOT_LIST:
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_BAD_NET_NAME:
    case ERROR_NO_NET_OR_BAD_PATH:
        return FILE_ERROR_NETWORK_PATH;
    case ERROR_FILE_EXISTS:
        return FILE_ERROR_EXISTS;
    case ERROR_INVALID_PARAMETER:
        return FILE_ERROR_INVALID_PARAMETER;
    case ERROR_INVALID_NAME:
        return FILE_ERROR_INVALID_NAME;
    default:
        return FILE_ERROR_UNKNOWN;
    }
}

// ENOENT names a missing file when the folder exists and a missing folder otherwise.
uint32_t missing_error(const std::string& native)
{
    size_t slash = native.rfind('/');
    // A name without a slash lies in the current directory, so the file itself must be what is
    // missing.
    if (slash == std::string::npos)
        return ERROR_FILE_NOT_FOUND;
    // For "/a/b/c.txt" the parent is "/a/b"; for "/c.txt" it is the root, which substr would turn
    // into an empty string. A parent that exists but is no folder counts as a missing path.
    std::string parent = slash == 0 ? std::string("/") : native.substr(0, slash);
    struct stat info;
    if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

} // namespace

FileObject::FileObject()
{
    state_reset();
}

// A failed write-back of the memory image cannot be reported from a destructor. Callers who need
// to know must call close() themselves and check its result.
FileObject::~FileObject()
{
    close();
}

// Overwrites both descriptors without closing them, so it may run only while the object owns none.
void FileObject::state_reset()
{
    m_handle = -1;
    m_lock_handle = -1;
    m_in_memory = false;
    m_flush_each_write = false;
    m_may_read = false;
    m_may_write = false;
    m_map_read = false;
    m_map_write = false;
    m_view = nullptr;
    m_view_length = 0;
}

// Returns false in every case, so a caller can record the text and leave in one statement;
// functions that return a count use it with a comma and 0.
bool FileObject::fail(const char* text)
{
    m_error_text = text;
    return false;
}

// Must come directly after the failed system call, before anything else can change errno.
bool FileObject::fail_system()
{
    last_error_set_from_errno();
    m_error_text = last_error_text_get();
    return false;
}

String FileObject::error_text_get_wide() const
{
    String wide;
    multibyte_to_wide(m_error_text.data(), m_error_text.length(), wide, CODE_PAGE_WINDOWS_1252);
    return wide;
}

// ---- Opening and closing ----

int32_t FileObject::open(const String& path, uint32_t flags, uint32_t attributes)
{
    int32_t result = open_handle(path, flags, attributes);
    if (result != FILE_OK) {
        // A folder is refused as access denied; the text says what the path names instead.
        const bool refused = result == FILE_ERROR_ACCESS_DENIED || result == FILE_ERROR_READ_ONLY;
        m_error_text = refused && !m_path_wide.is_empty() && directory_exists_wide(m_path_wide)
            ? String("The path names a folder, not a file.")
            : result == FILE_ERROR_UNKNOWN ? last_error_text_get()
                                           : String(file_error_text(result));
        // A required file turns any failed open into a fatal error that carries the path and the
        // text chosen above.
        if (flags & FILE_REQUIRED)
            fatal_error_raise(
                "Failed to open required file:\r\n%s\r\n\r\n%s", m_path.data(), m_error_text.data());
    }
    return result;
}

int32_t FileObject::open_wide(const String& path, uint32_t flags, uint32_t attributes)
{
    return open(path, flags | FILE_WIDE_PATH, attributes);
}

// Returns false for a sharing conflict and true otherwise, including when locks are not available.
// The locks belong to the open description, so m_handle or m_lock_handle has to stay open as long
// as the announcement should hold.
bool FileObject::sharing_locks_take(bool want_read, bool want_write, bool share_read, bool share_write)
{
    int fd = m_handle;
    // A write-only descriptor cannot take shared locks, so the same file is opened a second time
    // for reading through /proc. That goes by the descriptor and not by the name, which may point
    // elsewhere by now.
    if (!want_read) {
        std::string self = "/proc/self/fd/" + std::to_string(m_handle);
        m_lock_handle = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_lock_handle < 0)
            return true; // the file cannot be read at all: nothing to announce
        fd = m_lock_handle;
    }
    // Announce first, then look: two opens racing each other both see the conflict.
    if ((want_read && !lock_byte(fd, SHARE_READING)) || (want_write && !lock_byte(fd, SHARE_WRITING))
        || (!share_read && !lock_byte(fd, SHARE_DENY_READ))
        || (!share_write && !lock_byte(fd, SHARE_DENY_WRITE)))
        return errno != EAGAIN; // a file system without locks shares everything
    // The four checks mirror each other: what this open wants against what others deny, then what
    // it denies against what others already do. Both directions are needed, since either open may
    // have come first.
    if (want_read && byte_held_by_other(fd, SHARE_DENY_READ))
        return false;
    if (want_write && byte_held_by_other(fd, SHARE_DENY_WRITE))
        return false;
    if (!share_read && byte_held_by_other(fd, SHARE_READING))
        return false;
    if (!share_write && byte_held_by_other(fd, SHARE_WRITING))
        return false;
    return true;
}

// Returns FILE_OK with the object ready, or a FILE_ code with the matching last error set. The
// error text is left to open().
int32_t FileObject::open_handle(const String& path, uint32_t flags, uint32_t attributes)
{
    // Ends the previous use first: a changed image is stored, and old locks are dropped before
    // they could clash with the new open of the same file.
    close();
    uint32_t name_mode = flags & FILE_NAME_MODE_MASK;
    bool wide = (flags & FILE_WIDE_PATH) != 0;
    // A name that starts with a zero character counts as empty too, whatever its stored length.
    bool empty
        = wide ? path.length_wide() == 0 || path.wide_at(0) == 0 : path.length() == 0 || path.byte_at(0) == 0;
    if (name_mode != FILE_NAME_TEMP && empty) {
        last_error_set(ERROR_INVALID_NAME);
        return FILE_ERROR_INVALID_NAME;
    }

    // The access flags are negative: with neither of them set, the file is opened for both reading
    // and writing.
    bool want_read = !(flags & FILE_NO_READ);
    bool want_write = !(flags & FILE_NO_WRITE);
    m_may_read = m_map_read = want_read;
    m_may_write = m_map_write = want_write;
    bool share_read = flags & FILE_SHARE_READ;
    bool share_write = flags & FILE_SHARE_WRITE;
    // An open that shares its own kind of access shares the other kind as well. A read-only open
    // with FILE_SHARE_READ therefore does not take SHARE_DENY_WRITE, and a writer that shares
    // reading may open the file beside it.
    if (!want_read && share_write)
        share_read = true;
    if (!want_write && share_read)
        share_write = true;

    // The name in UTF-16.
    String given_wide;
    if (wide) {
        given_wide = path;
    } else if (!path_to_wide(path, given_wide, CODE_PAGE_WINDOWS_1252)) {
        // Kept so that the message of a required file can still name the path that would not
        // convert.
        m_path = path;
        last_error_set(ERROR_INVALID_NAME);
        return FILE_ERROR_INVALID_NAME;
    }
    uint32_t disposition = flags & FILE_DISPOSITION_MASK;
    // The descriptor of a file made here under a new name: it is kept, so that the name is never looked
    // up again (whoever may write the folder could put a link there meanwhile).
    int made = -1;
    // A temporary name that cannot be made leaves the system's reason as the last error.
    last_error_clear();
    switch (name_mode) {
    case FILE_NAME_TEMP:
        m_path_wide = temp_file_name_get_wide(String(), String(), 0);
        disposition = FILE_CREATE_ALWAYS;
        break;
    case FILE_NAME_TEMP_IN_DIRECTORY:
        m_path_wide = temp_file_name_get_wide(given_wide, String(), 0);
        disposition = FILE_CREATE_ALWAYS;
        break;
    case FILE_NAME_IN_TEMP:
        m_path_wide = path_join_wide(temp_directory_get_wide(), given_wide);
        break;
    case FILE_NAME_TEMP_BESIDE:
        // The file already exists when this returns, and made holds its descriptor. From here on
        // every way out must either close it or hand it to m_handle.
        m_path_wide = file_operations_detail::temp_file_beside_open_wide(given_wide, String(), 0666, made);
        disposition = FILE_CREATE_ALWAYS;
        break;
    case FILE_NAME_TEMP_EXTENSION:
        m_path_wide = temp_file_with_extension_wide(given_wide);
        break;
    default:
        m_path_wide = given_wide;
        break;
    }
    wide_to_path(m_path_wide, m_path, PATH_CODE_PAGE_MARKED);

    std::string native;
    if (m_path_wide.is_empty() || !native_of(m_path_wide, native)) {
        if (made >= 0)
            ::close(made);
        // The reason a temporary file could not be made beside or in a folder (a folder that is not
        // there, or one that refuses new files) is the system's, not always a missing folder.
        const uint32_t reason = last_error_get();
        // A name that exists but has no native form is invalid. With no name at all the system's
        // reason is passed on, except that no reason or a missing file is reported as a missing
        // path.
        last_error_set(!m_path_wide.is_empty()                              ? ERROR_INVALID_NAME
                : reason == ERROR_SUCCESS || reason == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND
                                                                            : reason);
        return result_from_error(last_error_get(), m_path_wide, want_write);
    }

    // Non-blocking, so that a named pipe or a device never holds the open waiting for its other end;
    // only regular files are kept open (below), and for those the flag changes nothing.
    int open_flags = O_CLOEXEC | O_NONBLOCK
        | (want_read && want_write ? O_RDWR
                : want_write       ? O_WRONLY
                                   : O_RDONLY);
    // O_TRUNC is left out on purpose for FILE_CREATE_ALWAYS. The file is emptied with ftruncate
    // after the sharing check, so an open that is refused does not destroy data another open is
    // using.
    if (disposition == FILE_OPEN_ALWAYS || disposition == FILE_CREATE_ALWAYS)
        open_flags |= O_CREAT;
    else if (disposition == FILE_CREATE_NEW)
        open_flags |= O_CREAT | O_EXCL;
    // A new temporary file opened again by its name (a retry) is never reached through a link.
    if (name_mode == FILE_NAME_TEMP || name_mode == FILE_NAME_TEMP_IN_DIRECTORY
        || name_mode == FILE_NAME_TEMP_BESIDE)
        open_flags |= O_NOFOLLOW;

    int attempts = 0;
    // Each pass opens from scratch and runs all checks again; only success leaves through the
    // break, and a final failure returns.
    for (;;) {
        uint32_t error = ERROR_SUCCESS;
        struct stat info;
        // The owner-write bit is the read-only attribute; it is checked here because the system lets
        // a privileged process write anyway.
        if (made < 0 && want_write && disposition != FILE_CREATE_NEW && stat(native.c_str(), &info) == 0
            && !S_ISDIR(info.st_mode) && !(info.st_mode & S_IWUSR)) {
            // Folders are passed over here and refused after the open, and a missing file passes
            // because stat fails. FILE_CREATE_NEW is excepted so that an existing file is reported
            // by the exclusive open and not as denied.
            error = ERROR_ACCESS_DENIED;
        } else {
            // The mode matters only when this open creates the file, and the umask still applies.
            // Even with 0444 the creating descriptor can write; the attribute binds later opens.
            mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
            m_handle = made >= 0 ? made : ::open(native.c_str(), open_flags, mode);
            // m_handle owns the descriptor now. A failure closes it below, so a retry must go by
            // the name and not use the closed number again.
            made = -1;
            if (m_handle < 0) {
                // ENXIO: a pipe without a reader or a device without its hardware, neither a file.
                error = errno == ENOENT ? missing_error(native)
                    : errno == ENXIO    ? ERROR_ACCESS_DENIED
                                        : last_error_from_errno(errno);
            } else if (fstat(m_handle, &info) != 0) {
                error = last_error_from_errno(errno);
            } else if (!S_ISREG(info.st_mode)) {
                // A folder, pipe, socket or device cannot be read as a file.
                error = ERROR_ACCESS_DENIED;
            } else if (!sharing_locks_take(want_read, want_write, share_read, share_write)) {
                error = ERROR_SHARING_VIOLATION;
            } else if (disposition == FILE_CREATE_ALWAYS && info.st_size > 0 && ftruncate(m_handle, 0) != 0) {
                error = last_error_from_errno(errno);
            }
            // The lock descriptor has to go as well: its locks belong to a separate open
            // description, and the next attempt would see them as those of another open.
            if (error != ERROR_SUCCESS && m_handle >= 0) {
                ::close(m_handle);
                m_handle = -1;
                if (m_lock_handle >= 0)
                    ::close(m_lock_handle);
                m_lock_handle = -1;
            }
        }
        if (error == ERROR_SUCCESS)
            break;
        last_error_set(error);
        // Covers any error, not just sharing conflicts, and gives the file 150 ms before the
        // second try.
        if ((flags & FILE_RETRY_ONCE) && attempts++ == 0) {
            sleep_ms(150);
            continue;
        }
        // Without FILE_RETRY_ONCE a lasting conflict is met by six opens with five pauses of 100
        // ms, so the caller waits about half a second before the failure.
        if (error == ERROR_SHARING_VIOLATION && !(flags & FILE_NO_SHARING_RETRIES) && attempts++ < 5) {
            sleep_ms(100);
            continue;
        }
        int32_t result = result_from_error(error, m_path_wide, want_write);
        // Cleared so that a read or write after a failed open is refused as access denied.
        m_may_read = m_may_write = m_map_read = m_map_write = false;
        return result;
    }

    if (flags & FILE_IN_MEMORY) {
        if (!memory_load()) {
            close();
            return FILE_ERROR_READ_INTO_MEMORY;
        }
    }
    // Moves the position once. Later writes go wherever the position then stands, not
    // automatically to the end.
    if (flags & FILE_APPEND)
        seek_from_end(0);
    if (flags & FILE_CLOSE_AFTER_OPEN)
        close();
    return FILE_OK;
}

// The order matters: the image is stored while the descriptor is open and m_may_write still holds,
// and locks are released before the descriptor goes. Returns false only when the image could not
// be stored. Closing a closed object does nothing harmful, and the paths survive.
bool FileObject::close()
{
    bool stored = true;
    unmap();
    if (m_in_memory)
        stored = memory_store();
    m_in_memory = false;
    m_memory.clear();
    unlock_all();
    if (m_handle >= 0)
        ::close(m_handle);
    if (m_lock_handle >= 0)
        ::close(m_lock_handle);
    m_handle = -1;
    m_lock_handle = -1;
    m_positions.clear();
    m_may_read = m_may_write = m_map_read = m_map_write = false;
    return stored;
}

// Works because close() keeps the paths; they are cleared only after the delete has used them.
bool FileObject::close_and_delete()
{
    close();
    bool deleted = file_delete_wide(m_path_wide, 0);
    m_path.clear();
    m_path_wide.clear();
    return deleted;
}

// ---- Reading and positioning ----

bool FileObject::read_block(void* buffer, int32_t n)
{
    if (n == 0)
        return true;
    if (n < 0) {
        m_error_text.assign_format("Illegal block size %d", n);
        return false;
    }
    if (!buffer)
        return fail("read(NULL)");
    return read_bytes(buffer, n);
}

// All or nothing for the caller: fewer than n bytes is a failure, although the descriptor has then
// moved past the bytes it did get.
bool FileObject::read_bytes(void* buffer, int32_t n)
{
    if (!m_may_read)
        return fail("Read access denied");
    if (m_in_memory) {
        if (!m_memory.read(buffer, n))
            return fail("Read past end of file");
        return true;
    }
    if (m_handle < 0)
        return fail("File not open");
    char* out = static_cast<char*>(buffer);
    int32_t done = 0;
    // One read may return less than was asked, so it goes on until n bytes are there or the file
    // ends.
    while (done < n) {
        ssize_t got = ::read(m_handle, out + done, size_t(n - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail_system();
        }
        if (got == 0)
            break;
        done += int32_t(got);
    }
    if (done < n)
        return fail("Read past end of file");
    return true;
}

// Returns 0 both at the end of the file and on failure; only a failure sets the error text. A
// short count is normal and does not mean the end.
int32_t FileObject::read_some(void* buffer, int32_t n)
{
    if (n <= 0) {
        m_error_text.assign_format("Illegal block size %d", n);
        return 0;
    }
    if (!buffer)
        return fail("NULL block pointer"), 0;
    if (!m_may_read)
        return fail("Read access denied"), 0;
    if (m_in_memory)
        return m_memory.read_some(buffer, n);
    if (m_handle < 0)
        return fail("File not open"), 0;
    for (;;) {
        ssize_t got = ::read(m_handle, buffer, size_t(n));
        if (got >= 0)
            return int32_t(got);
        if (errno != EINTR)
            return fail_system(), 0;
    }
}

int32_t FileObject::read_byte()
{
    uint8_t value;
    return read_bytes(&value, 1) ? value : -1;
}

int32_t FileObject::read_u16()
{
    uint8_t bytes[2];
    // Little-endian on every machine: the bytes 34 12 give 0x1234. The result is never negative
    // for real data, which keeps -1 free for failure.
    return read_bytes(bytes, 2) ? bytes[0] | (bytes[1] << 8) : -1;
}

bool FileObject::match_u16(uint16_t value)
{
    int32_t got = read_u16();
    if (got < 0)
        return false;
    if (got == value)
        return true;
    // Puts the two bytes back, so that a mismatch leaves the position where it was.
    skip(-2);
    return false;
}

bool FileObject::skip(int32_t n)
{
    if (m_in_memory)
        return m_memory.skip(n);
    return m_handle >= 0 && lseek(m_handle, n, SEEK_CUR) >= 0;
}

bool FileObject::seek(int32_t position)
{
    if (m_in_memory)
        return m_memory.seek(position);
    return m_handle >= 0 && lseek(m_handle, position, SEEK_SET) >= 0;
}

bool FileObject::seek_from_end(int32_t n)
{
    if (m_in_memory)
        return m_memory.seek_from_end(n);
    // The offset is added to the size: -4 stands four bytes before the end, 0 at the end.
    return m_handle >= 0 && lseek(m_handle, n, SEEK_END) >= 0;
}

int64_t FileObject::tell64()
{
    if (m_in_memory)
        return m_memory.tell();
    if (m_handle < 0)
        return -1;
    return int64_t(lseek(m_handle, 0, SEEK_CUR));
}

int32_t FileObject::tell()
{
    int64_t position = tell64();
    // Sizes and positions that do not fit 32 bits are reported as INT32_MAX; tell64() gives the
    // real one.
    return position > INT32_MAX ? INT32_MAX : int32_t(position);
}

int64_t FileObject::size64()
{
    if (m_in_memory)
        return m_memory.size();
    struct stat info;
    if (m_handle < 0 || fstat(m_handle, &info) != 0)
        return -1;
    return int64_t(info.st_size);
}

int32_t FileObject::size_get()
{
    int64_t size = size64();
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

bool FileObject::has_more()
{
    int32_t position = tell();
    return position >= 0 && position < size_get();
}

// Saved positions form a stack, so nested users must pop in reverse order. close() empties it.
int32_t FileObject::position_push()
{
    int32_t position = tell();
    m_positions.add(position);
    return position;
}

int32_t FileObject::position_push_seek(int32_t position)
{
    int32_t pushed = position_push();
    seek(position);
    return pushed;
}

int32_t FileObject::position_pop()
{
    if (m_positions.count() == 0)
        return INT32_MIN;
    int32_t position = *m_positions.last();
    m_positions.remove_last();
    seek(position);
    return position;
}

// Appends one line to what the string already holds, with its line break. CR, LF, CR LF and LF CR
// each count as one break. False means the end of the file or a failed read; a last line without a
// break is still true.
bool FileObject::read_line(String& line, int32_t maximum)
{
    int64_t remaining = size64() - tell64();
    if (remaining <= 0)
        return false;
    for (;;) {
        // Reads ahead in pieces of up to 256 bytes, bounded by the caller's maximum and by what is
        // left in the file.
        int64_t n = maximum < LINE_PIECE ? maximum : LINE_PIECE;
        if (remaining < n)
            n = remaining;
        if (n <= 0)
            return true;
        int32_t piece_start = line.length();
        char* room = line.append_space(int32_t(n));
        if (!read_bytes(room, int32_t(n))) {
            line.remove_end(int32_t(n));
            return false;
        }
        int32_t break_end = -1;
        for (int32_t i = piece_start; i < line.length(); ++i) {
            uint8_t c = line.byte_at(i);
            if (c == '\r' || c == '\n') {
                uint8_t next = i + 1 < line.length() ? line.byte_at(i + 1) : 0;
                // In "ab\r\ncd" the break starts at 2 and its partner follows, so break_end is 4.
                break_end = (next == (c == '\r' ? '\n' : '\r')) ? i + 2 : i + 1;
                break;
            }
        }
        if (break_end < 0) {
            maximum -= int32_t(n);
            remaining -= n;
            if (remaining > 0 && maximum > 0)
                continue;
            return true;
        }
        if (break_end < line.length()) {
            // Gives back what was read beyond the break: in "ab\r\ncd" the last two bytes leave
            // the line and the position moves back by two.
            int32_t over = line.length() - break_end;
            line.remove_end(over);
            skip(-over);
            return true;
        }
        // The break ends the piece: its partner may be the first byte of the next one.
        if (n == LINE_PIECE && maximum > LINE_PIECE && remaining > LINE_PIECE) {
            // With 255 letters and a CR filling the piece, an LF may come next. One more byte is
            // read, then either appended as the partner or put back. A pair already complete
            // within the piece needs no look ahead.
            uint8_t last = line.byte_at(line.length() - 1);
            bool single = line.length() - 1 == piece_start
                || line.byte_at(line.length() - 2) != (last == '\r' ? '\n' : '\r');
            if ((last == '\r' || last == '\n') && single) {
                uint8_t extra;
                if (!read_bytes(&extra, 1))
                    return false;
                if (extra == (last == '\r' ? '\n' : '\r'))
                    line.append_bytes(&extra, 1);
                else
                    skip(-1);
            }
        }
        return true;
    }
}

bool FileObject::read_all(String& text)
{
    int64_t size = size64();
    // The text must fit a String with its 32-bit length; larger files are refused before anything
    // is read.
    if (size < 0 || size > INT32_MAX - 16)
        return false;
    if (m_in_memory) {
        text.assign_bytes(m_memory.data(), m_memory.size());
        return true;
    }
    int32_t saved = position_push_seek(0);
    (void)saved;
    text.clear();
    // A null result is an error only when there are bytes to hold; an empty file needs no room.
    char* room = text.try_set_length(int32_t(size));
    if (!room && size > 0) {
        position_pop();
        last_error_set(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    bool ok = size == 0 || read_bytes(room, int32_t(size));
    position_pop();
    if (!ok)
        text.clear();
    return ok;
}

// Counts breaks, plus one for a last line without a break: "a\nb" gives 2, "a\n" gives 1 and an
// empty file 0. The caller's position is restored.
int32_t FileObject::line_count()
{
    if (!is_open())
        return -1;
    position_push_seek(0);
    int32_t count = 0;
    bool last_was_break = false;
    bool any = false;
    uint8_t mark[2];
    bool utf16_le = false;
    bool utf16_be = false;
    if (size64() >= 2 && read_bytes(mark, 2)) {
        utf16_le = mark[0] == 0xFF && mark[1] == 0xFE;
        utf16_be = mark[0] == 0xFE && mark[1] == 0xFF;
    }
    if (utf16_le || utf16_be) {
        // read_u16() is little-endian, so a big-endian CR, stored as 00 0D, arrives as 0x0D00.
        const int32_t cr = utf16_le ? 0x000D : 0x0D00;
        const int32_t lf = utf16_le ? 0x000A : 0x0A00;
        for (int32_t unit = read_u16(); unit >= 0; unit = read_u16()) {
            any = true;
            last_was_break = unit == cr || unit == lf;
            if (last_was_break) {
                ++count;
                match_u16(uint16_t(unit == cr ? lf : cr));
            }
        }
    } else {
        seek(0);
        // Bytes in blocks: a line count reads every byte of the file once.
        uint8_t buffer[65536];
        // Lives outside the block loop, so a CR at the end of one block and the LF that starts the
        // next still count as one break. It is cleared after use, which makes "\r\n\r\n" two
        // breaks.
        int32_t pending_partner = -1;
        for (;;) {
            int32_t got = read_some(buffer, int32_t(sizeof buffer));
            if (got <= 0)
                break;
            for (int32_t i = 0; i < got; ++i) {
                uint8_t c = buffer[i];
                if (pending_partner >= 0 && c == pending_partner) {
                    pending_partner = -1;
                    last_was_break = true;
                    continue;
                }
                pending_partner = -1;
                any = true;
                last_was_break = c == '\r' || c == '\n';
                if (last_was_break) {
                    ++count;
                    pending_partner = c == '\r' ? '\n' : '\r';
                }
            }
        }
    }
    position_pop();
    if (any && !last_was_break)
        ++count;
    return count;
}

// ---- Writing ----

bool FileObject::write_block(const void* buffer, int32_t n)
{
    if (n == 0)
        return true;
    if (n < 0)
        return fail("Illegal write size");
    if (!m_may_write)
        return fail("Write access denied");
    if (m_in_memory) {
        m_memory.write(buffer, n);
        // Nothing reaches the disk yet; the flag makes memory_store() write the image back.
        m_memory_dirty = true;
        return true;
    }
    if (m_handle < 0)
        return fail("File not open");
    const char* bytes = static_cast<const char*>(buffer);
    int32_t done = 0;
    while (done < n) {
        // Large blocks go out in steps of 1 MiB: 2500000 bytes become 1048576, 1048576 and 402848.
        int32_t piece = n - done < WRITE_PIECE ? n - done : WRITE_PIECE;
        ssize_t written = ::write(m_handle, bytes + done, size_t(piece));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail_system();
        }
        if (written < piece)
            return fail("Not all data could be written");
        done += piece;
    }
    if (m_flush_each_write)
        return flush();
    return true;
}

// Cuts the file, or the image, at the current position and not at a given length.
bool FileObject::truncate()
{
    if (!m_may_write)
        return false;
    if (m_in_memory) {
        m_memory.truncate();
        m_memory_dirty = true;
        return true;
    }
    if (m_handle < 0)
        return false;
    off_t position = lseek(m_handle, 0, SEEK_CUR);
    return position >= 0 && ftruncate(m_handle, position) == 0 ? true : fail_system();
}

// Writes first and cuts the old tail afterwards: four bytes written over ten leave a file of four.
// An empty text skips the write and cuts at 0.
bool FileObject::replace_all(const String& text)
{
    return seek(0) && write_block(text.data(), text.length()) && truncate();
}

bool FileObject::flush()
{
    if (m_handle < 0)
        return false;
    // A file opened only for reading holds nothing of this process to write: syncing it would only wait
    // for what other processes wrote into it.
    if (!m_may_write)
        return true;
    // EINVAL means the descriptor's kind does not support syncing, which is no failure of the
    // data.
    return fsync(m_handle) == 0 || errno == EINVAL ? true : fail_system();
}

// Copies from offset in this file to the target's current position and restores this file's own
// position at the end. A count beyond the end is cut down, and nothing to copy is success.
bool FileObject::copy_range_to(FileObject& target, int32_t offset, int32_t count)
{
    if (!is_open() || !target.is_open() || !target.m_may_write || offset < 0)
        return false;
    int32_t available = size_get() - offset;
    if (count > available)
        count = available;
    if (count <= 0)
        return true;
    int32_t buffer_size = count < COPY_PIECE ? count : COPY_PIECE;
    std::string buffer(size_t(buffer_size), '\0');
    position_push_seek(offset);
    while (count > 0) {
        int32_t piece = count < buffer_size ? count : buffer_size;
        if (!read_block(buffer.data(), piece) || !target.write_block(buffer.data(), piece))
            return false;
        count -= piece;
    }
    position_pop();
    return true;
}

bool FileObject::anonymous_create()
{
    close();
    m_path.clear();
    m_path_wide.clear();
    // A file without a place in any folder, gone when its last descriptor closes. The name is just
    // a label and need not be unique.
    m_handle = memfd_create("corvane-anonymous", MFD_CLOEXEC);
    if (m_handle < 0)
        return fail_system();
    m_may_read = m_may_write = true;
    return true;
}

// Takes ownership of the descriptor whether it succeeds or not, so the caller must not close it
// afterwards. The path is recorded but never opened.
bool FileObject::adopt_new(int descriptor, const String& path_wide)
{
    close();
    m_path_wide = path_wide;
    wide_to_path(m_path_wide, m_path, PATH_CODE_PAGE_MARKED);
    struct stat info;
    if (descriptor < 0 || fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (descriptor >= 0)
            ::close(descriptor);
        last_error_set(ERROR_INVALID_HANDLE);
        m_error_text = last_error_text(ERROR_INVALID_HANDLE);
        return false;
    }
    m_handle = descriptor;
    m_may_read = m_map_read = true;
    m_may_write = m_map_write = true;
    // Claims the file for reading and writing and shares neither, so any other open that takes
    // part in the sharing check conflicts.
    if (!sharing_locks_take(true, true, false, false)) {
        close();
        last_error_set(ERROR_SHARING_VIOLATION);
        m_error_text = last_error_text(ERROR_SHARING_VIOLATION);
        return false;
    }
    return true;
}

// ---- Memory mode ----

bool FileObject::memory_load()
{
    if (m_in_memory && !m_memory_dirty)
        return true;
    String text;
    if (!read_all(text))
        return false;
    // read_all() has put the position back, so the image continues exactly where the descriptor
    // stood.
    int64_t position = tell64();
    m_memory.take_string(text);
    m_memory.seek(int32_t(position));
    // Set only now, because read_all() and tell64() above must still work on the descriptor.
    m_in_memory = true;
    m_memory_dirty = false;
    return true;
}

// Leaves memory mode and writes the image back if it was changed; an unchanged one is just
// dropped. Needs the descriptor still open and writing still allowed.
bool FileObject::memory_store()
{
    if (m_handle < 0 || !m_in_memory)
        return true;
    // Cleared before replace_all(), whose seek, write and truncate would otherwise act on the
    // image and not on the file.
    m_in_memory = false;
    bool stored = true;
    if (m_memory_dirty) {
        m_memory_dirty = false;
        String image;
        image.take(m_memory.buffer());
        stored = replace_all(image);
        if (!stored)
            m_error_text.prepend_cstrs("Failed to write the file back from memory: ", nullptr);
    }
    m_memory.clear();
    return stored;
}
