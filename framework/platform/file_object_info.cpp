/*
 * Reports and changes an open file's attributes and times, maps its bytes into memory and locks
 * regions of it, all through the descriptor in m_handle. The time getters funnel into info_get and
 * the setters for access and modification times into time_set; both ends work in UTC, so the local
 * and stamp variants only convert on the way in or out. Mapping keeps one view with its length in
 * the object until unmap. Locks form a stack in m_locks, pushed by lock and popped newest first by
 * unlock_last, which unlock_all repeats until it is empty.
 */
#include "framework/core/code_page.h"
#include "framework/core/fatal_error.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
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

// The file object's information, times, mapping and locked regions.

// ---- Information and times ----

bool FileObject::info_get(FileInformation& info)
{
    struct statx extended;
    // The empty name with AT_EMPTY_PATH makes statx describe the descriptor itself, so the answer
    // holds even if the file was renamed since it was opened.
    if (m_handle < 0 || statx(m_handle, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &extended) != 0)
        return false;
    info.attributes = S_ISDIR(extended.stx_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    // Read-only is judged by the owner's write bit alone, not by whether this process may write.
    if (!(extended.stx_mode & S_IWUSR))
        info.attributes |= FILE_ATTRIBUTE_READONLY;
    // NORMAL stands for the absence of other attributes, so it is never combined with them.
    if (info.attributes == 0)
        info.attributes = FILE_ATTRIBUTE_NORMAL;
    // The major number fills the high word: major 8, minor 1 gives 0x800000001.
    info.volume_serial = (uint64_t(extended.stx_dev_major) << 32) | extended.stx_dev_minor;
    info.file_index = extended.stx_ino;
    info.size = int64_t(extended.stx_size);
    info.link_count = extended.stx_nlink;
    info.accessed = filetime_from_unix(extended.stx_atime.tv_sec, extended.stx_atime.tv_nsec);
    info.modified = filetime_from_unix(extended.stx_mtime.tv_sec, extended.stx_mtime.tv_nsec);
    // Not every file system records a birth time; the returned mask tells whether the field was
    // filled, and the modification time stands in when it was not.
    info.created = (extended.stx_mask & STATX_BTIME)
        ? filetime_from_unix(extended.stx_btime.tv_sec, extended.stx_btime.tv_nsec)
        : info.modified;
    return true;
}

bool FileObject::modified_time_get(FileTime& time)
{
    FileInformation info;
    if (!info_get(info))
        return false;
    time = info.modified;
    return true;
}

bool FileObject::modified_time_get_local(FileTime& time)
{
    if (!modified_time_get(time))
        return false;
    time = filetime_utc_to_local(time);
    return true;
}

bool FileObject::modified_time_get_datetime(DateTime& datetime)
{
    FileTime time;
    if (!modified_time_get_local(time))
        return false;
    datetime = filetime_to_datetime(time);
    return true;
}

bool FileObject::time_set(const FileTime* accessed, const FileTime* modified, bool flush_first)
{
    if (m_handle < 0)
        return false;
    // Has to come before futimens, so that earlier writes are synced by the time the new stamp is
    // set.
    if (flush_first)
        fsync(m_handle);
    struct timespec times[2];
    // UTIME_OMIT tells futimens to leave that time alone, so a null argument keeps the file's
    // current value.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    int64_t seconds;
    int64_t nanoseconds;
    if (accessed && filetime_to_unix(*accessed, seconds, nanoseconds))
        times[0] = { time_t(seconds), long(nanoseconds) };
    if (modified && filetime_to_unix(*modified, seconds, nanoseconds))
        times[1] = { time_t(seconds), long(nanoseconds) };
    if (futimens(m_handle, times) != 0) {
        last_error_set_from_errno();
        return false;
    }
    return true;
}

bool FileObject::modified_time_set(const FileTime& time)
{
    return time_set(nullptr, &time, true);
}
bool FileObject::modified_time_set_local(const FileTime& time)
{
    return modified_time_set(filetime_local_to_utc(time));
}

bool FileObject::modified_time_set_stamp(const FileStamp& stamp)
{
    FileTime time;
    // The stamp is taken as local time; the setter runs only if the conversion succeeds.
    return file_stamp_to_filetime(stamp, &time) && modified_time_set_local(time);
}

bool FileObject::modified_time_set_stamp_utc(const FileStamp& stamp)
{
    FileTime time;
    return file_stamp_to_filetime(stamp, &time) && modified_time_set(time);
}

bool FileObject::access_time_set(const FileTime& time)
{
    return time_set(&time, nullptr, false);
}
bool FileObject::access_time_set_local(const FileTime& time)
{
    return access_time_set(filetime_local_to_utc(time));
}

bool FileObject::access_time_set_stamp(const FileStamp& stamp)
{
    FileTime time;
    return file_stamp_to_filetime(stamp, &time) && access_time_set_local(time);
}

bool FileObject::access_time_set_stamp_utc(const FileStamp& stamp)
{
    FileTime time;
    return file_stamp_to_filetime(stamp, &time) && access_time_set(time);
}

bool FileObject::creation_time_set(const FileTime&)
{
    last_error_set(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
}

bool FileObject::creation_time_set_local(const FileTime& time)
{
    return creation_time_set(time);
}
bool FileObject::creation_time_set_stamp(const FileStamp&)
{
    // The argument is ignored, so an empty time serves and the stamp needs no conversion.
    return creation_time_set(FileTime());
}
bool FileObject::creation_time_set_stamp_utc(const FileStamp&)
{
    return creation_time_set(FileTime());
}

// ---- Mapping and locks ----

void* FileObject::map(const char*)
{
    if (!is_open() || !m_map_read || m_handle < 0)
        return nullptr;
    // Repeated calls share one view, whose length stays that of the first call even if the file
    // has grown.
    if (m_view)
        return m_view;
    int64_t size = size64();
    // mmap rejects a length of zero, so an empty file yields null.
    if (size <= 0)
        return nullptr;
    // MAP_SHARED carries changes made through the view to the file and to other mappings of it.
    void* view
        = mmap(nullptr, size_t(size), PROT_READ | (m_map_write ? PROT_WRITE : 0), MAP_SHARED, m_handle, 0);
    if (view == MAP_FAILED) {
        last_error_set_from_errno();
        return nullptr;
    }
    m_view = view;
    m_view_length = size;
    return view;
}

bool FileObject::unmap()
{
    if (!m_view)
        return false;
    bool ok = munmap(m_view, size_t(m_view_length)) == 0;
    // Cleared even when munmap fails, so the next map call builds a new view.
    m_view = nullptr;
    m_view_length = 0;
    return ok;
}

bool FileObject::lock(int32_t offset, int32_t length)
{
    if (m_handle < 0 || offset < 0 || length <= 0)
        return false;
    struct flock region = {};
    // The system grants a write lock only on a descriptor open for writing, hence the shared read
    // lock otherwise.
    region.l_type = m_may_write ? F_WRLCK : F_RDLCK;
    region.l_whence = SEEK_SET;
    region.l_start = offset;
    region.l_len = length;
    // This lock belongs to the open file description, so it also conflicts with other opens in the
    // same process. The call does not wait: a conflict returns at once with EAGAIN.
    if (fcntl(m_handle, F_OFD_SETLK, &region) != 0) {
        last_error_set(errno == EAGAIN ? ERROR_LOCK_VIOLATION : last_error_from_errno(errno));
        return false;
    }
    // Offset 16 with length 4 is stored as 0x1000000004, which unlock_last splits again.
    m_locks.add((static_cast<long long>(offset) << 32) | static_cast<uint32_t>(length));
    return true;
}

bool FileObject::unlock_last()
{
    if (m_locks.count() == 0)
        return false;
    long long entry = *m_locks.last();
    // Removed before the system call, so a failed unlock cannot keep unlock_all looping forever.
    m_locks.remove_last();
    int32_t offset = int32_t(entry >> 32);
    int32_t length = int32_t(entry & 0xFFFFFFFF);
    if (m_handle < 0 || length <= 0)
        return false;
    struct flock region = {};
    region.l_type = F_UNLCK;
    region.l_whence = SEEK_SET;
    region.l_start = offset;
    region.l_len = length;
    return fcntl(m_handle, F_OFD_SETLK, &region) == 0;
}

int32_t FileObject::unlock_all()
{
    int32_t removed = 0;
    while (m_locks.count() > 0) {
        unlock_last();
        // Counts the entries taken off the list, whatever unlock_last returned.
        ++removed;
    }
    return removed;
}
