#pragma once

#include "framework/containers/flat_vector.h"
#include "framework/core/byte_stream.h"
#include "framework/core/memory_stream.h"
#include "framework/core/string.h"
#include "framework/platform/file_time.h"

#include <cstdint>

// Flags of FileObject::open.
enum FileOpenFlags : uint32_t {
    FILE_OPEN_ALWAYS = 0x0, // open or create
    FILE_OPEN_EXISTING = 0x1,
    FILE_CREATE_NEW = 0x2, // fails when the file exists
    FILE_CREATE_ALWAYS = 0x3, // create or truncate
    FILE_DISPOSITION_MASK = 0x3,
    FILE_NO_READ = 0x8,
    FILE_NO_WRITE = 0x10,
    FILE_REQUIRED = 0x20, // a failure to open ends the program
    FILE_RETRY_ONCE = 0x40, // after the first failure of any kind, wait 150 ms and try again
    FILE_IN_MEMORY = 0x80,
    FILE_SHARE_READ = 0x100,
    FILE_SHARE_WRITE = 0x200,
    FILE_APPEND = 0x400,
    FILE_CLOSE_AFTER_OPEN = 0x800,
    FILE_NO_SHARING_RETRIES = 0x1000,
    FILE_WIDE_PATH = 0x2000, // the path argument is UTF-16
    FILE_NAME_MODE_MASK = 0xE0000000,
    FILE_NAME_TEMP = 0x20000000, // a new temporary file in the temporary folder
    FILE_NAME_TEMP_IN_DIRECTORY = 0x40000000, // a new temporary file in the folder given as path
    FILE_NAME_IN_TEMP = 0x60000000, // the path is a name inside the temporary folder
    FILE_NAME_TEMP_BESIDE = 0x80000000, // a new temporary file in the folder of the path
    FILE_NAME_TEMP_EXTENSION = 0xA0000000, // a new temporary file whose extension is the path
};

inline constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr uint32_t FILE_FLAG_SEQUENTIAL_SCAN = 0x8000000;

// What info_get reports of an open file.
struct FileInformation {
    uint32_t attributes = 0;
    uint64_t volume_serial = 0; // the device number
    uint64_t file_index = 0; // the inode number
    int64_t size = 0;
    uint32_t link_count = 0;
    FileTime created;
    FileTime accessed;
    FileTime modified;
};

// The one byte stream through which files are read and written. It wraps a file descriptor and can
// switch into memory mode, in which the whole file lives in a MemoryStream and is written back when
// the object is closed. Opening never throws: it returns a file result code (file_result.h) and leaves
// the code's text in the error text; every failing read or write returns false (or 0) and leaves a short
// text there. Closing (explicit or by destruction) releases the mapping, writes back a modified memory
// image, releases locked regions and closes the descriptor; a closed object can be opened again.
//
// Sharing modes bind the framework's own processes: an open takes open-file-description locks that
// announce its access and what it refuses to share, and an open that conflicts with another open of
// the file fails with a sharing violation (retried as described at open_handle). Other programs are
// not held back. A FileObject belongs to one thread at a time.
class FileObject : public ByteStream {
public:
    FileObject();
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;
    ~FileObject() override;

    // ---- Opening and closing ----
    int32_t open(const String& path, uint32_t flags, uint32_t attributes = FILE_ATTRIBUTE_NORMAL);
    int32_t open_wide(const String& path, uint32_t flags, uint32_t attributes = FILE_ATTRIBUTE_NORMAL);
    int32_t open_handle(const String& path, uint32_t flags, uint32_t attributes);
    // False when a modified memory image could not be written back (the error text says why); the
    // object is closed either way.
    bool close();
    bool close_and_delete();

    // ---- Queries ----
    bool is_open() const { return m_handle >= 0 || m_in_memory; }
    bool is_in_memory() const { return m_in_memory; }
    int handle() const { return m_handle; }
    const String& path() const { return m_path; }
    const String& path_wide() const { return m_path_wide; }
    const String& error_text_get() const { return m_error_text; }
    String error_text_get_wide() const;
    bool may_read() const { return m_may_read; }
    bool may_write() const { return m_may_write; }
    void flush_each_write_set(bool on) { m_flush_each_write = on; }

    // ---- ByteReader / ByteWriter ----
    bool read(void* buffer, int32_t n) override { return read_block(buffer, n); }
    int32_t read_some(void* buffer, int32_t n) override;
    bool skip(int32_t n) override;
    int32_t tell() override;
    bool seek(int32_t position) override;
    bool seek_from_end(int32_t n) override;
    bool has_more() override;
    bool write(const void* buffer, int32_t n) override { return write_block(buffer, n); }

    // ---- Reading and positioning ----
    bool read_block(void* buffer, int32_t n);
    bool read_bytes(void* buffer, int32_t n);
    int32_t read_byte(); // 0..255, or -1
    int32_t read_u16(); // 0..65535 little-endian, or -1
    bool match_u16(uint16_t value);
    bool read_line(String& line, int32_t maximum);
    bool read_all(String& text);
    int32_t line_count();
    int64_t tell64();
    int32_t size_get();
    int64_t size64();
    int32_t position_push();
    int32_t position_push_seek(int32_t position);
    int32_t position_pop();

    // ---- Writing ----
    bool write_block(const void* buffer, int32_t n);
    bool truncate();
    bool replace_all(const String& text);
    // Syncs what was written to the disk (a file opened only for reading has nothing to sync).
    bool flush();
    bool copy_range_to(FileObject& target, int32_t offset, int32_t count);
    // Opens a new, empty file without a name, readable and writable, that lives in memory: nothing of it
    // reaches the disk, and it is gone when it is closed.
    bool anonymous_create();
    // Takes over the descriptor of a new, empty plain file open for reading and writing, under its name
    // (UTF-16), as an open of a new file that shares nothing: the descriptor is the object's from then on
    // and is closed with it (also when this fails: false, the last error set).
    bool adopt_new(int descriptor, const String& path_wide);

    // ---- Memory mode ----
    bool memory_load();
    // Writes a modified image back; false (with the error text set) when that fails.
    bool memory_store();
    MemoryStream& memory() { return m_memory; }

    // ---- Information and times (false when closed or when the system refuses) ----
    bool info_get(FileInformation& info);
    bool modified_time_get(FileTime& time);
    bool modified_time_get_local(FileTime& time);
    bool modified_time_get_datetime(DateTime& datetime);
    bool modified_time_set(const FileTime& time);
    bool modified_time_set_local(const FileTime& time);
    bool modified_time_set_stamp(const FileStamp& stamp);
    bool modified_time_set_stamp_utc(const FileStamp& stamp);
    bool access_time_set(const FileTime& time);
    bool access_time_set_local(const FileTime& time);
    bool access_time_set_stamp(const FileStamp& stamp);
    bool access_time_set_stamp_utc(const FileStamp& stamp);
    // The file system keeps creation times itself: setting one is not possible here and fails with
    // ERROR_CALL_NOT_IMPLEMENTED.
    bool creation_time_set(const FileTime& time);
    bool creation_time_set_local(const FileTime& time);
    bool creation_time_set_stamp(const FileStamp& stamp);
    bool creation_time_set_stamp_utc(const FileStamp& stamp);

    // ---- Mapping and locks ----
    // The whole file's bytes or null; name is accepted for callers that share a mapping by name and
    // is not needed here (a shared mapping of the file is visible to every process that maps it).
    void* map(const char* name = nullptr);
    bool unmap();
    // Locks a region against other opens (their locks of it fail) and remembers it for close.
    bool lock(int32_t offset, int32_t length);
    bool unlock_last();
    int32_t unlock_all();

private:
    void state_reset();
    bool time_set(const FileTime* accessed, const FileTime* modified, bool flush_first);
    bool fail(const char* text);
    bool fail_system();
    bool sharing_locks_take(bool want_read, bool want_write, bool share_read, bool share_write);

    int m_handle = -1;
    int m_lock_handle = -1; // a second descriptor for the sharing locks when m_handle cannot read
    String m_path;
    String m_path_wide;
    FlatVector<int32_t> m_positions;
    MemoryStream m_memory;
    String m_error_text;
    FlatVector<long long> m_locks; // offset in the high word, length in the low word
    void* m_view = nullptr;
    int64_t m_view_length = 0;
    bool m_in_memory = false;
    bool m_memory_dirty = false;
    bool m_flush_each_write = false;
    bool m_may_read = false;
    bool m_may_write = false;
    bool m_map_read = false;
    bool m_map_write = false;
};
