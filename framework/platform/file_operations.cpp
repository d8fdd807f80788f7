/*
 * Does the everyday work on a file known by its path: reading and writing it whole, reserving
 * temporary names, querying and changing attributes, comparing, and reading or setting times.
 * Narrow-path calls mostly convert the path and go on to their _wide twin, which turns it into the
 * system's own byte form and makes the system call or opens a FileObject. Failures come back as a
 * result code, false, -1 or an empty value, usually with the thread's last error set at the step
 * that failed. Comparison has two routes: FileHead keeps a descriptor and the first bytes so that
 * file_rests_equal can carry on from there, while a mark stored on a copy can replace reading
 * altogether. The small holder classes at the end tie a temporary file or loaded content to an
 * object's lifetime.
 */
#include "framework/platform/file_operations.h"

#include "framework/core/code_page.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations_internal.h"
#include "framework/platform/file_result.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Whole files, temporary names, attributes, comparisons, and times and sizes by name; the helpers
// shared with file_transfer.cpp live here in file_operations_detail.

using namespace path_detail;

namespace file_operations_detail {

// Process-wide and shared by all threads, hence atomic; null means that no step is made to fail.
std::atomic<FileFailureHook> g_failure_hook { nullptr };

// True when the test hook makes this step fail; the last error is then set.
bool injected_failure(FileStep step, const String& path_wide)
{
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread replaces the hook in between.
    FileFailureHook hook = g_failure_hook.load();
    if (hook && hook(step, path_wide)) {
        last_error_set(ERROR_WRITE_FAULT);
        return true;
    }
    return false;
}

// An empty string counts as blank too, since the loop then finds nothing to object to.
bool is_blank_wide(const String& text)
{
    for (int32_t i = 0; i < text.length_wide(); ++i)
        if (text.wide_at(i) != u' ' && text.wide_at(i) != u'\t')
            return false;
    return true;
}

// An empty result is refused along with a failed conversion, so callers that get true can pass the
// name straight to a system call.
bool native_or_fail(const String& wide, std::string& native)
{
    if (native_of(wide, native) && !native.empty())
        return true;
    last_error_set(ERROR_INVALID_NAME);
    return false;
}

bool narrow_to_wide(const String& path, String& wide)
{
    if (path_to_wide(path, wide, CODE_PAGE_WINDOWS_1252))
        return true;
    last_error_set(ERROR_INVALID_NAME);
    return false;
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".", so the
// result can always be opened as a folder name.
std::string directory_of_native(const std::string& native)
{
    size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

// A new or renamed entry belongs to the folder, not to the file, so syncing the file alone does
// not make its name durable; the folder needs its own fsync.
bool sync_directory(const std::string& directory)
{
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Falls back to time, process id and a counter when the system gives no random bytes. Multiplying
// by an odd number keeps the products of different counter values distinct, so two fallback calls
// in one process within the same second still differ.
uint32_t random_word()
{
    uint32_t value = 0;
    if (getrandom(&value, sizeof value, 0) != sizeof value) {
        static std::atomic<uint32_t> counter { 0 };
        value = uint32_t(time(nullptr)) ^ (uint32_t(getpid()) << 16) ^ (counter++ * 2654435761u);
    }
    return value;
}

// Creates a new file "cvt" + six characters + suffix in the directory with O_EXCL; the descriptor, or
// -1 with errno set. The name is stored in out.
int temp_file_create(const std::string& directory, const std::string& suffix, mode_t mode, std::string& out)
{
    static const char LETTERS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Only a name already taken leads to another attempt; any other error is returned at once,
    // because a new name would not cure it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint32_t bits = random_word();
        char unique[7];
        for (int i = 0; i < 6; ++i) {
            // Takes the word apart in base 62: 100 gives remainder 38, the letter 'c', then 1
            // gives '1' and leaves 0.
            unique[i] = LETTERS[bits % 62];
            bits /= 62;
            // A word that is used up is replaced; otherwise every remaining letter would be '0'
            // and names would collide more often.
            if (bits == 0)
                bits = random_word();
        }
        unique[6] = 0;
        out = directory;
        if (out.empty() || out.back() != '/')
            out.push_back('/');
        out += "cvt";
        out += unique;
        out += suffix;
        // O_EXCL makes the check and the creation one step, so an existing file or a link planted
        // at that name is never opened. The umask still narrows the mode.
        int fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Compares spelling only: the temporary folder reached by another path or through a link does not
// match.
bool is_temp_directory(const std::string& directory)
{
    std::string temp;
    return native_of(temp_directory_get_wide(), temp) && temp == directory;
}
// Follows symbolic links, so a link whose target is gone reports ERROR_FILE_NOT_FOUND. The info is
// filled only when the result is true.
bool stat_wide(const String& path, struct stat& info)
{
    std::string native;
    if (!native_or_fail(path, native))
        return false;
    if (stat(native.c_str(), &info) != 0) {
        last_error_set(errno == ENOENT ? ERROR_FILE_NOT_FOUND : last_error_from_errno(errno));
        return false;
    }
    return true;
}

} // namespace file_operations_detail

using namespace file_operations_detail;

void file_failure_hook_set(FileFailureHook hook)
{
    g_failure_hook.store(hook);
}

// ---- Whole files ----

int32_t file_read_all(const String& path, String& text, uint32_t options)
{
    // Emptied before the open, so no failure leaves the caller with text from an earlier read.
    text.clear();
    FileObject file;
    int32_t result = file.open(path, (options & 1) ? 0x2111 : 0x111, FILE_FLAG_SEQUENTIAL_SCAN);
    if (result != FILE_OK)
        return result;
    int64_t size = file.size64();
    // String lengths are 32-bit, so the largest size accepted is 2147483630 bytes; the test comes
    // before the cast below, which would otherwise cut the number short.
    if (size >= INT32_MAX - 16) {
        last_error_set(ERROR_NOT_ENOUGH_MEMORY);
        return FILE_ERROR_TOO_LARGE;
    }
    if (size > 0 && !text.try_set_length(int32_t(size))) {
        text.clear();
        last_error_set(ERROR_NOT_ENOUGH_MEMORY);
        return FILE_ERROR_TOO_LARGE;
    }
    // An empty file skips both the allocation and the read and succeeds with empty text. A failed
    // read clears the buffer, so half-filled content never reaches the caller.
    if (size > 0 && !file.read_block(text.buffer(), int32_t(size))) {
        text.clear();
        return FILE_ERROR_READ_INTO_MEMORY;
    }
    return FILE_OK;
}

int32_t file_read_all_wide(const String& path, String& text)
{
    return file_read_all(path, text, 1);
}

namespace {

// Common body of the narrow and wide writers. The flag decides both how the blank test reads the
// path and how the open does, so it must match the form of the string passed in.
int32_t write_bytes(const String& path, const void* data, int32_t length, uint32_t wide_flag)
{
    bool blank = true;
    if (wide_flag) {
        blank = is_blank_wide(path);
    } else {
        for (int32_t i = 0; i < path.length() && blank; ++i)
            blank = path.byte_at(i) == ' ' || path.byte_at(i) == '\t';
    }
    if (blank) {
        last_error_set(ERROR_INVALID_NAME);
        return FILE_ERROR_INVALID_NAME;
    }
    // INT_MAX stands for "up to the terminating zero", so data must then be zero-terminated; null
    // data counts as length 0.
    if (length == INT_MAX)
        length = data ? int32_t(strlen(static_cast<const char*>(data))) : 0;
    FileObject file;
    int32_t result = file.open(path, FILE_CREATE_ALWAYS | wide_flag, FILE_ATTRIBUTE_NORMAL);
    if (result != FILE_OK)
        return result;
    // A length of zero or less writes nothing but still succeeds, after the open has already made
    // the file.
    if (length > 0 && !file.write_block(data, length))
        return FILE_ERROR_WRITE;
    return FILE_OK;
}

} // namespace

int32_t file_write_bytes(const String& path, const void* data, int32_t length)
{
    return write_bytes(path, data, length, 0);
}

int32_t file_write_bytes_wide(const String& path, const void* data, int32_t length)
{
    return write_bytes(path, data, length, FILE_WIDE_PATH);
}

int32_t file_write_all(const String& path, const String& text)
{
    return file_write_bytes(path, text.data(), text.length());
}
int32_t file_write_all_wide(const String& path, const String& text)
{
    return file_write_bytes_wide(path, text.data(), text.length());
}

bool file_write_temp(const void* data, int32_t length, String* name)
{
    FileObject file;
    if (file.open(String(), FILE_NAME_TEMP, FILE_ATTRIBUTE_NORMAL) != FILE_OK)
        return false;
    // The name is handed over before the write, so a caller that gets false from a failed write
    // still learns which file was made.
    if (name)
        *name = file.path();
    return length <= 0 || file.write_block(data, length);
}

bool file_write_temp_wide(const void* data, int32_t length, String* name)
{
    FileObject file;
    if (file.open(String(), FILE_NAME_TEMP | FILE_WIDE_PATH, FILE_ATTRIBUTE_NORMAL) != FILE_OK)
        return false;
    if (name)
        *name = file.path_wide();
    return length <= 0 || file.write_block(data, length);
}

bool file_create_temp(String* name)
{
    return file_write_temp(nullptr, 0, name);
}

// The temporary is first made empty to reserve its name, then opened again by that name and
// filled. If the writing fails it is deleted, so a name that is not empty always means the content
// was written.
String temp_file_with_content(const void* data, int32_t length, const char* extension)
{
    String name = temp_file_with_extension(extension);
    if (name.is_empty())
        return name;
    if (file_write_bytes(name, data, length) != FILE_OK) {
        file_delete(name, 0);
        name.clear();
    }
    return name;
}

// Finds out by really opening the file, so the answer holds only for the moment of the call.
bool file_can_open(const String& path)
{
    FileObject file;
    return file.open(path, 0xB01, FILE_ATTRIBUTE_NORMAL) == FILE_OK;
}

int32_t file_line_count_wide(const String& path)
{
    FileObject file;
    // -1 keeps a file that cannot be opened apart from one with no lines.
    if (file.open_wide(path, 0x111, FILE_FLAG_SEQUENTIAL_SCAN) != FILE_OK)
        return -1;
    // Files below 5,000,000 bytes are loaded into memory before counting; larger ones skip that
    // step, which bounds the memory used here.
    if (file.size64() < 5000000)
        file.memory_load();
    return file.line_count();
}

// ---- Temporary names ----

String temp_file_name_get_wide(const String& directory, const String& extension, uint32_t flags)
{
    // Tries the requested folder first and the temporary folder second, unless bit 0 of flags
    // forbids the second try. The returned name belongs to an empty file that now exists, and the
    // caller has to remove it.
    String folder = directory.is_empty() ? temp_directory_get_wide() : directory;
    std::string native;
    std::string suffix = ".tmp";
    if (!extension.is_empty()) {
        std::string extension_native;
        if (!native_of(extension, extension_native))
            return String();
        // The dot is optional: "txt" and ".txt" both give ".txt". An extension that cannot be
        // converted ends the call before any file is made.
        suffix = extension_native[0] == '.' ? extension_native : "." + extension_native;
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (native_of(folder, native) && !native.empty()) {
            std::string created;
            // The temporary folder is usually shared between users, so files there are for their
            // owner only; elsewhere the usual 0666 narrowed by the umask applies.
            mode_t mode = is_temp_directory(native) ? 0600 : 0666;
            int fd = temp_file_create(native, suffix, mode, created);
            if (fd >= 0) {
                ::close(fd);
                // Closing the descriptor leaves the empty file in place, and that is what keeps
                // the name reserved until the caller uses it.
                return wide_of_native(created.data(), created.size());
            }
            last_error_set_from_errno();
        }
        if (flags & 1)
            break;
        folder = temp_directory_get_wide();
    }
    return String();
}

String temp_file_name_get(const String& directory, const char* extension, uint32_t flags)
{
    String wide_directory;
    String wide_extension;
    if (!narrow_to_wide(directory, wide_directory))
        return String();
    // A null extension leaves the wide one empty, which the wide form turns into ".tmp".
    if (extension)
        multibyte_to_wide(extension, 0x7fffffff, wide_extension, CODE_PAGE_WINDOWS_1252);
    String out;
    wide_to_path(temp_file_name_get_wide(wide_directory, wide_extension, flags), out, PATH_CODE_PAGE_MARKED);
    return out;
}

String temp_file_with_extension_wide(const String& extension)
{
    return temp_file_name_get_wide(String(), extension, 0);
}

String temp_file_with_extension(const char* extension)
{
    return temp_file_name_get(String(), extension, 0);
}

// ---- Existence and attributes ----

bool file_exists_wide(const String& path)
{
    // Converts and stats directly instead of through stat_wide, so a plain "no" does not set the
    // last error here. Links are followed: a link to a missing file does not exist by this test.
    std::string native;
    struct stat info;
    return native_of(path, native) && !native.empty() && stat(native.c_str(), &info) == 0;
}

bool file_exists(const String& path)
{
    String wide;
    return path_to_wide(path, wide, CODE_PAGE_WINDOWS_1252) && file_exists_wide(wide);
}

uint32_t file_attributes_get_wide(const String& path)
{
    struct stat info;
    // INVALID_FILE_ATTRIBUTES has every bit set, so callers must compare against it before testing
    // single bits.
    if (path.is_empty() || !stat_wide(path, info))
        return INVALID_FILE_ATTRIBUTES;
    uint32_t attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Looks at the owner's write bit alone, whoever the caller is; it does not tell whether this
    // process could write.
    if (!(info.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    // The hidden flag comes from the name in the path while the mode comes from the link's target,
    // so a link ".x" to a visible file is reported as hidden.
    String name = path_file_name_get_wide(path);
    if (name.wide_at(0) == u'.')
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

uint32_t file_attributes_get(const String& path)
{
    String wide;
    return narrow_to_wide(path, wide) ? file_attributes_get_wide(wide) : INVALID_FILE_ATTRIBUTES;
}

// Only the read-only attribute can be set: it is the owner-write bit (and the group and other write
// bits the umask allows go with it when it is cleared).
bool file_attributes_set_wide(const String& path, uint32_t attributes)
{
    struct stat info;
    if (is_blank_wide(path) || !stat_wide(path, info))
        return false;
    // Keeps the permission bits together with set-user-id, set-group-id and sticky, so that chmod
    // does not drop them.
    mode_t mode = info.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        mode &= mode_t(~0222);
    } else if (!(mode & S_IWUSR)) {
        // The umask can only be read by setting it, so it is put back at once.
        mode_t mask = umask(0);
        umask(mask);
        // Group and others regain write only where they can read and the umask allows it. Shifting
        // a read bit right by one lands on the write bit: 0444 with umask 0002 becomes 0664, and
        // with umask 0022 it becomes 0644.
        mode |= mode_t(S_IWUSR | (0022 & ~mask & ((mode & 0044) >> 1)));
    }
    std::string native;
    native_of(path, native);
    // chmod is skipped when nothing changes, so a request that is already met succeeds even on a
    // file the caller does not own.
    if (mode != (info.st_mode & 07777) && chmod(native.c_str(), mode) != 0) {
        last_error_set_from_errno();
        return false;
    }
    return true;
}

bool file_attributes_modify_wide(const String& path, uint32_t values, uint32_t mask)
{
    uint32_t attributes = file_attributes_get_wide(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // Bits inside the mask come from values and the others stay as they are. When the result
    // differs, file_attributes_set_wide gets the whole set but acts on the read-only bit alone.
    uint32_t wanted = (attributes & ~mask) | (values & mask);
    if (wanted == attributes)
        return true;
    return file_attributes_set_wide(path, wanted);
}

bool file_attributes_modify(const String& path, uint32_t values, uint32_t mask)
{
    String wide;
    return narrow_to_wide(path, wide) && file_attributes_modify_wide(wide, values, mask);
}

bool file_attribute_switch_wide(const String& path, uint32_t bits, bool on)
{
    // Uses the bits as their own mask: on passes them as values, off passes 0, and no other bit is
    // touched.
    return file_attributes_modify_wide(path, on ? bits : 0, bits);
}

bool file_attribute_switch(const String& path, uint32_t bits, bool on)
{
    return file_attributes_modify(path, on ? bits : 0, bits);
}

bool file_read_only_set_wide(const String& path, bool on)
{
    return file_attribute_switch_wide(path, FILE_ATTRIBUTE_READONLY, on);
}
bool file_read_only_set(const String& path, bool on)
{
    return file_attribute_switch(path, FILE_ATTRIBUTE_READONLY, on);
}

bool file_is_read_only_wide(const String& path)
{
    uint32_t attributes = file_attributes_get_wide(path);
    // The invalid value also contains the read-only bit, so without the first test a missing file
    // would count as read-only.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

bool file_is_read_only(const String& path)
{
    String wide;
    return narrow_to_wide(path, wide) && file_is_read_only_wide(wide);
}

// On failure the caller's identity is left as it was.
bool file_identity_get_wide(const String& path, FileIdentity& identity)
{
    struct stat info;
    if (!stat_wide(path, info))
        return false;
    identity = FileIdentity { uint64_t(info.st_dev), uint64_t(info.st_ino) };
    return true;
}

bool file_head_read_wide(const String& path, int32_t limit, FileIdentity& identity, std::string& head)
{
    FileHead file;
    const bool read = file.read_wide(path, limit);
    // The identity is written only on success, but head is replaced either way and may be empty or
    // partial when the result is false.
    if (read)
        identity = file.identity();
    head = file.head();
    return read;
}

FileHead& FileHead::operator=(FileHead&& other) noexcept
{
    // Moving an object onto itself must do nothing, because close() would otherwise throw away the
    // descriptor about to be taken.
    if (this != &other) {
        close();
        // The other object is left at -1, so exactly one of the two closes the descriptor. The
        // move constructor relies on this as well.
        m_fd = std::exchange(other.m_fd, -1);
        m_identity = other.m_identity;
        m_head = std::move(other.m_head);
        m_size = other.m_size;
    }
    return *this;
}

// Can be called repeatedly: the -1 keeps a number the system may have handed out again from being
// closed twice. Identity, head and size stay readable afterwards.
void FileHead::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool FileHead::read_wide(const String& path, int32_t limit)
{
    // Drops whatever an earlier read left, so after a failure the object is closed and shows no
    // identity or size from the previous file.
    close();
    m_head.clear();
    m_identity = FileIdentity {};
    m_size = 0;
    std::string native;
    if (!native_or_fail(path, native))
        return false;
    // Non-blocking, so that a named pipe or a device never holds the open; neither is read.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        last_error_set(errno == ENOENT ? ERROR_FILE_NOT_FOUND : last_error_from_errno(errno));
        return false;
    }
    struct stat info;
    // Asks the open descriptor rather than the path, so type, identity and size describe the very
    // file that is read, even if the name is given to another one meanwhile.
    bool read = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!read) {
        last_error_set(ERROR_ACCESS_DENIED);
    } else {
        m_identity = FileIdentity { uint64_t(info.st_dev), uint64_t(info.st_ino) };
        m_size = int64_t(info.st_size);
        // Takes the smaller of file size and limit: a 100-byte file with limit 4096 gives 100, and
        // a negative limit gives 0.
        m_head.resize(size_t(std::clamp<int64_t>(info.st_size, 0, std::max(limit, 0))));
        size_t got = 0;
        while (got < m_head.size()) {
            const ssize_t n = ::read(fd, m_head.data() + got, m_head.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the file ended earlier than fstat said; that is no failure, and the head
            // is simply shorter. Only a negative result makes the whole call fail.
            if (n <= 0) {
                if (n < 0) {
                    last_error_set(last_error_from_errno(errno));
                    read = false;
                }
                break;
            }
            got += size_t(n);
        }
        // Cut to what really arrived, because file_rests_equal takes the head's length as the
        // offset where its reading starts.
        m_head.resize(got);
    }
    if (!read) {
        ::close(fd);
        return false;
    }
    // The object takes the descriptor only now; every failure above closes the local one instead.
    m_fd = fd;
    return true;
}

namespace {

// Up to `count` bytes of a descriptor from `at` (fewer only at its end); -1 on an error.
ssize_t read_at(int fd, char* into, size_t count, int64_t at)
{
    size_t got = 0;
    while (got < count) {
        // pread leaves the descriptor's own position alone, so a FileHead can be compared with
        // several others one after another.
        const ssize_t n = ::pread(fd, into + got, count - got, off_t(at + int64_t(got)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += size_t(n);
    }
    return ssize_t(got);
}

} // namespace

bool file_rests_equal(const FileHead& a, const FileHead& b, std::vector<char>& buffer, int32_t piece)
{
    // Equal heads also have equal lengths, so one offset serves both files from here on.
    if (!a.is_open() || !b.is_open() || a.size() != b.size() || a.head() != b.head())
        return false;
    const size_t step = size_t(std::max(piece, 1));
    // One buffer holds a piece of each file, x in the first half and y in the second. It only
    // grows, so comparing many pairs allocates rarely.
    if (buffer.size() < step * 2)
        buffer.resize(step * 2);
    char* x = buffer.data();
    char* y = x + step;
    // With size 100000, a head of 4096 and pieces of 65536, this reads 65536 bytes at 4096 and
    // then 30368 at 69632. When the head already covers the file, the loop never runs and the
    // files are equal.
    for (int64_t at = int64_t(a.head().size()); at < a.size();) {
        const size_t want = size_t(std::min<int64_t>(int64_t(step), a.size() - at));
        // A file that has become shorter since it was opened is not equal.
        if (read_at(a.descriptor(), x, want, at) != ssize_t(want)
            || read_at(b.descriptor(), y, want, at) != ssize_t(want) || memcmp(x, y, want) != 0)
            return false;
        at += int64_t(want);
    }
    return true;
}

namespace file_operations_detail {

// Leaves state untouched for anything but a regular file. Times become one count of nanoseconds: 1
// second and 500000000 ns give 1500000000.
bool file_state_of(const struct stat& info, FileState& state)
{
    if (!S_ISREG(info.st_mode))
        return false;
    state.identity = FileIdentity { uint64_t(info.st_dev), uint64_t(info.st_ino) };
    state.size = int64_t(info.st_size);
    state.modified_ns = int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec);
    state.changed_ns = int64_t(info.st_ctim.tv_sec) * 1000000000 + int64_t(info.st_ctim.tv_nsec);
    return true;
}

} // namespace file_operations_detail

bool file_state_get_wide(const String& path, FileState& state)
{
    struct stat info;
    return stat_wide(path, info) && file_state_of(info, state);
}

bool file_state_of_descriptor(int descriptor, FileState& state)
{
    struct stat info;
    return descriptor >= 0 && ::fstat(descriptor, &info) == 0 && file_state_of(info, state);
}

bool file_is_same_wide(const String& a, const String& b)
{
    // Equal spelling is enough without asking the disk, so this is true even for a path that leads
    // nowhere. Otherwise device and inode decide, which makes hard links and symbolic links to one
    // file the same.
    if (a.equals(b))
        return true;
    FileIdentity x;
    FileIdentity y;
    return file_identity_get_wide(a, x) && file_identity_get_wide(b, y) && x.same_as(y);
}

bool streams_equal(FileObject& a, FileObject& b, FileCompareProgress progress, void* user)
{
    if (!a.is_open() || !b.is_open())
        return false;
    int64_t size = a.size64();
    if (size != b.size64())
        return false;
    // Small files get a buffer of their own size. The extra byte below keeps the buffers from
    // being empty when the size is 0.
    int32_t piece_size = size < 65536 ? int32_t(size) : 65536;
    std::string x(size_t(piece_size) + 1, '\0');
    std::string y(size_t(piece_size) + 1, '\0');
    // Each push needs its pop below, so the loop leaves by break and never by return.
    a.position_push_seek(0);
    b.position_push_seek(0);
    bool equal = true;
    int64_t done = 0;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int64_t last_call_ms = 0;
    while (done < size) {
        int32_t piece = size - done < piece_size ? int32_t(size - done) : piece_size;
        // A failed read counts as a difference, so false means "not shown to be equal" rather than
        // "different".
        if (!a.read_block(x.data(), piece) || !b.read_block(y.data(), piece)
            || memcmp(x.data(), y.data(), size_t(piece)) != 0) {
            equal = false;
            break;
        }
        done += piece;
        if (progress) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            // The nanosecond part may be negative and still adds up: from 10.900 s to 11.150 s
            // gives 1000 - 750 = 250 ms.
            int64_t elapsed_ms = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            // The clock is looked at only between pieces, so a comparison that ends within 200 ms
            // never calls progress. A cancel returns false just as a difference does.
            if (elapsed_ms - last_call_ms > 199) {
                last_call_ms = elapsed_ms;
                if (progress(done, size, 0, user)) {
                    equal = false;
                    break;
                }
            }
        }
    }
    a.position_pop();
    b.position_pop();
    return equal;
}

bool files_equal_wide(const String& a, const String& b, FileCompareProgress progress, void* user)
{
    // Blank names and files that cannot be opened give false too, so the caller cannot tell them
    // from unequal content.
    if (is_blank_wide(a) || is_blank_wide(b))
        return false;
    FileObject x;
    FileObject y;
    if (x.open_wide(a, 0x111, FILE_FLAG_SEQUENTIAL_SCAN) != FILE_OK
        || y.open_wide(b, 0x111, FILE_FLAG_SEQUENTIAL_SCAN) != FILE_OK)
        return false;
    return streams_equal(x, y, progress, user);
}

namespace {

// Linux lets ordinary processes keep attributes of their own under the "user." prefix. Marks are
// found by this exact name, so changing it makes existing ones unknown.
constexpr const char* COPY_MARK_NAME = "user.corvane.copy-of";

// The mark's text for a file in that state: one form, compared whole.
std::string copy_mark_text(const FileState& state)
{
    // At most 106 characters are needed: "1 ", five numbers of up to 20 characters and four
    // spaces. Device 5, inode 77, size 10 and times 2000 and 3000 give "1 5 77 10 2000 3000". Any
    // change of form makes marks already stored fail the comparison.
    char text[160];
    const int n = std::snprintf(text, sizeof text, "1 %llu %llu %lld %lld %lld",
        static_cast<unsigned long long>(state.identity.device),
        static_cast<unsigned long long>(state.identity.inode), static_cast<long long>(state.size),
        static_cast<long long>(state.modified_ns), static_cast<long long>(state.changed_ns));
    return std::string(text, size_t(std::max(n, 0)));
}

// The copy opened without following a link, and the source's state, when the copy is a plain file
// whose size and modification time are the source's; -1 otherwise.
int copy_matching_open(const String& copy_wide, const String& source_wide, FileState& source)
{
    std::string native;
    if (!file_state_get_wide(source_wide, source) || !native_or_fail(copy_wide, native))
        return -1;
    const int fd = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        last_error_set(last_error_from_errno(errno));
        return -1;
    }
    FileState copy;
    // The same identity means both names lead to one file, which is no copy. Size and modification
    // time are compared again on each call, so a copy written to later no longer matches its
    // source. On success the caller owns the descriptor.
    if (!file_state_of_descriptor(fd, copy) || copy.identity.same_as(source.identity)
        || copy.size != source.size || copy.modified_ns != source.modified_ns) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool file_copy_mark_set(const String& copy_wide, const String& source_wide)
{
    FileState source;
    const int fd = copy_matching_open(copy_wide, source_wide, source);
    if (fd < 0)
        return false;
    const std::string mark = copy_mark_text(source);
    // Writing the attribute moves the copy's own change time, but only the source's change time is
    // recorded, so the mark does not spoil itself.
    const bool set = ::fsetxattr(fd, COPY_MARK_NAME, mark.data(), mark.size(), 0) == 0;
    // The error is taken before the close, which could overwrite errno.
    if (!set)
        last_error_set(last_error_from_errno(errno));
    ::close(fd);
    return set;
}

bool file_copy_mark_holds(const String& copy_wide, const String& source_wide)
{
    FileState source;
    const int fd = copy_matching_open(copy_wide, source_wide, source);
    if (fd < 0)
        return false;
    char stored[160];
    // A stored value longer than the buffer makes the call return -1, which counts as no mark.
    const ssize_t n = ::fgetxattr(fd, COPY_MARK_NAME, stored, sizeof stored);
    ::close(fd);
    const std::string expected = copy_mark_text(source);
    // The stored bytes have no terminating zero, so the length is checked first. A rename or
    // permission change of the source moves its change time and ends the match, though its bytes
    // are the same; the caller then has to compare.
    return n > 0 && size_t(n) == expected.size()
        && std::memcmp(stored, expected.data(), expected.size()) == 0;
}

// ---- File times and sizes by name ----

namespace {

enum class TimeKind { Accessed, Modified, Created };

// Common reader behind the stamp getters. The stamp is emptied first, so a failure never leaves an
// old time in it.
bool stamp_get(const String& path, FileStamp& stamp, int utc, TimeKind kind)
{
    stamp = FileStamp();
    std::string native;
    struct statx info;
    if (!native_or_fail(path, native))
        return false;
    // statx is used because plain stat does not report a creation time.
    if (statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        last_error_set(errno == ENOENT ? ERROR_FILE_NOT_FOUND : last_error_from_errno(errno));
        return false;
    }
    // Not every file system records a creation time; the returned mask tells, and the modification
    // time stands in when it is absent.
    struct statx_timestamp t = kind == TimeKind::Accessed ? info.stx_atime
        : kind == TimeKind::Modified                      ? info.stx_mtime
        : (info.stx_mask & STATX_BTIME)                   ? info.stx_btime
                                                          : info.stx_mtime;
    FileTime time = filetime_from_unix(t.tv_sec, t.tv_nsec);
    stamp = utc ? file_stamp_from_filetime(time) : file_stamp_from_filetime_local(time);
    return true;
}

// Common writer behind the stamp setters; it works through an open file, so the target must exist
// and allow the open. For the creation time utc plays no part.
bool stamp_set(const String& path, const FileStamp& stamp, int utc, TimeKind kind)
{
    FileObject file;
    if (file.open_wide(path, 0x301, FILE_ATTRIBUTE_NORMAL) != FILE_OK)
        return false;
    switch (kind) {
    case TimeKind::Accessed:
        return utc ? file.access_time_set_stamp_utc(stamp) : file.access_time_set_stamp(stamp);
    case TimeKind::Modified:
        return utc ? file.modified_time_set_stamp_utc(stamp) : file.modified_time_set_stamp(stamp);
    case TimeKind::Created:
        return file.creation_time_set_stamp(stamp);
    }
    return false;
}

} // namespace

bool file_modified_stamp_get_wide(const String& path, FileStamp& stamp, int utc)
{
    return stamp_get(path, stamp, utc, TimeKind::Modified);
}
bool file_modified_stamp_get(const String& path, FileStamp& stamp, int utc)
{
    String wide;
    // Emptied here as well, because a path that cannot be converted never reaches the wide form
    // that would do it.
    stamp = FileStamp();
    return narrow_to_wide(path, wide) && file_modified_stamp_get_wide(wide, stamp, utc);
}

DateTime file_modified_datetime_get_wide(const String& path, int utc)
{
    FileStamp stamp;
    // An empty DateTime is the only sign of failure here; file_modified_datetime_test_wide reports
    // it separately.
    if (!file_modified_stamp_get_wide(path, stamp, utc))
        return DateTime();
    return file_stamp_to_datetime(stamp);
}

DateTime file_modified_datetime_get(const String& path, int utc)
{
    String wide;
    return narrow_to_wide(path, wide) ? file_modified_datetime_get_wide(wide, utc) : DateTime();
}

bool file_modified_filetime_get_wide(const String& path, FileTime& time, int utc)
{
    time = FileTime();
    FileStamp stamp;
    // A stamp lacking its date or its time is refused, so a true result always rests on a complete
    // moment.
    if (!file_modified_stamp_get_wide(path, stamp, utc) || !stamp.has_date() || !stamp.has_time())
        return false;
    return file_stamp_to_filetime(stamp, &time);
}

bool file_modified_datetime_test_wide(const String& path, DateTime& datetime, int utc)
{
    FileStamp stamp;
    datetime = DateTime();
    if (!file_modified_stamp_get_wide(path, stamp, utc))
        return false;
    datetime = file_stamp_to_datetime(stamp);
    return true;
}

bool file_modified_filetime_get(const String& path, FileTime& time, int utc)
{
    String wide;
    time = FileTime();
    return narrow_to_wide(path, wide) && file_modified_filetime_get_wide(wide, time, utc);
}

bool file_modified_systemtime_get_wide(const String& path, SystemTime& time, int utc)
{
    time = SystemTime();
    FileTime file_time;
    // Goes through stamp and FileTime in turn, so the checks made there for a complete date and
    // time hold here as well.
    if (!file_modified_filetime_get_wide(path, file_time, utc))
        return false;
    return filetime_to_systemtime(file_time, time);
}

bool file_modified_systemtime_get(const String& path, SystemTime& time, int utc)
{
    String wide;
    time = SystemTime();
    return narrow_to_wide(path, wide) && file_modified_systemtime_get_wide(wide, time, utc);
}

bool file_modified_stamp_set_wide(const String& path, const FileStamp& stamp, int utc)
{
    return stamp_set(path, stamp, utc, TimeKind::Modified);
}
bool file_access_stamp_get_wide(const String& path, FileStamp& stamp, int utc)
{
    return stamp_get(path, stamp, utc, TimeKind::Accessed);
}
bool file_access_stamp_set_wide(const String& path, const FileStamp& stamp, int utc)
{
    return stamp_set(path, stamp, utc, TimeKind::Accessed);
}
bool file_creation_stamp_get_wide(const String& path, FileStamp& stamp, int utc)
{
    return stamp_get(path, stamp, utc, TimeKind::Created);
}
bool file_creation_stamp_set_wide(const String& path, const FileStamp& stamp, int utc)
{
    return stamp_set(path, stamp, utc, TimeKind::Created);
}

bool file_creation_datetime_get_wide(const String& path, DateTime& datetime, int utc)
{
    FileStamp stamp;
    datetime = DateTime();
    // Since stamp_get may put the modification time in place of a missing creation time, true does
    // not prove that the file system records one.
    if (!file_creation_stamp_get_wide(path, stamp, utc))
        return false;
    datetime = file_stamp_to_datetime(stamp);
    return !datetime.date.is_invalid() && !datetime.time.is_invalid();
}

// Bits 1, 2 and 4 leave out the access, creation and modification time: options 5 copies only the
// creation time, and 7 does nothing and returns true.
bool file_times_copy_wide(const String& source, const String& target, uint32_t options)
{
    bool ok = true;
    FileStamp stamp;
    if (!(options & 1))
        ok = file_access_stamp_get_wide(source, stamp, 0) && file_access_stamp_set_wide(target, stamp, 0);
    // The earlier result is tested last, so a failure with one time does not stop the others from
    // being copied, yet still makes the whole result false.
    if (!(options & 2))
        ok = file_creation_stamp_get_wide(source, stamp, 0) && file_creation_stamp_set_wide(target, stamp, 0)
            && ok;
    if (!(options & 4))
        ok = file_modified_stamp_get_wide(source, stamp, 0) && file_modified_stamp_set_wide(target, stamp, 0)
            && ok;
    return ok;
}

int32_t file_modified_compare_wide(const String& a, const String& b)
{
    FileStamp x;
    FileStamp y;
    // The results are not checked: a file that cannot be reached takes part with an empty stamp.
    // Both times are read as UTC, so a change of the local clock between them cannot reverse their
    // order.
    file_modified_stamp_get_wide(a, x, 1);
    file_modified_stamp_get_wide(b, y, 1);
    return file_stamp_compare(x, y);
}

int64_t file_size_get_wide(const String& path)
{
    struct stat info;
    // -1 marks failure, since 0 is a valid size.
    if (path.is_empty() || !stat_wide(path, info))
        return -1;
    return int64_t(info.st_size);
}

int64_t file_size_get(const String& path)
{
    String wide;
    return narrow_to_wide(path, wide) ? file_size_get_wide(wide) : -1;
}

int32_t file_size_get_int(const String& path)
{
    int64_t size = file_size_get(path);
    // Capped instead of wrapped: 3000000000 bytes give 2147483647, and the -1 for failure passes
    // through unchanged.
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

// ---- Holders ----

bool TempFile::release()
{
    if (m_name.is_empty())
        return true;
    // A file that is already gone counts as released. If it is still there the name is kept, so a
    // later release or the destructor tries again.
    if (!file_delete(m_name, FILE_DELETE_RESTART_ON_FAILURE) && file_exists(m_name))
        return false;
    m_name.clear();
    return true;
}

bool TempFile::write(const void* data, int32_t length)
{
    release();
    // file_write_temp sets the name before it writes, so a file left incomplete by a failed write
    // is still deleted with this object.
    return file_write_temp(data, length, &m_name);
}

// Forgets the name whether or not it was owned and whether or not the deletion worked, so a second
// call does nothing.
void OwnedFile::release()
{
    if (!m_name.is_empty() && m_owned)
        file_delete(m_name, 0);
    m_name.clear();
    m_owned = false;
}

// Reads into a local first, so a failed load keeps the content and loaded state from before.
// Calling it again reads the file anew and replaces what content_set stored.
int32_t FileContent::load()
{
    String content;
    int32_t result = file_read_all(m_name, content, 0);
    if (result == FILE_OK) {
        m_content.take(content);
        m_loaded = true;
    }
    return result;
}

bool FileContent::content_get(String& out)
{
    // A failed load leaves m_loaded false, so the next call tries the file again; out is not
    // touched then.
    if (!m_loaded && load() != FILE_OK)
        return false;
    out = m_content;
    return true;
}

// Changes only what is held in memory; the file is not written, and content_get and size_get no
// longer look at it.
void FileContent::content_set(const String& content)
{
    m_content = content;
    m_loaded = true;
}

int64_t FileContent::size_get()
{
    // Once loaded, the size is that of the content in memory, which may differ from the file.
    // Before that the file is asked without being read: a missing one gives 0, and larger sizes
    // are capped at INT32_MAX.
    if (m_loaded)
        return m_content.length();
    int64_t size = file_size_get(m_name);
    return size < 0 ? 0 : size > INT32_MAX ? INT32_MAX : size;
}
