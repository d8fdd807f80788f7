#pragma once

#include "framework/containers/deque.h"
#include "framework/containers/element_traits.h"
#include "framework/core/string.h"
#include "framework/platform/file_time.h"

#include <cstdint>

// One directory entry: the file attributes (FILE_ATTRIBUTE_DIRECTORY 0x10, FILE_ATTRIBUTE_READONLY 0x1,
// FILE_ATTRIBUTE_HIDDEN 0x2 for dot names, else FILE_ATTRIBUTE_NORMAL), the size, the name (or the full
// path after a scan that does not keep bare names), and the three times, in UTC or local time as the
// finder says. The file system keeps no short names: short_name stays empty. FileInfo carries narrow
// names in the path form, FileInfoW UTF-16 names.
struct FileInfo {
    uint32_t attributes = 0;
    int64_t size = 0;
    String name;
    String short_name;
    FileStamp accessed;
    FileStamp modified;
    FileStamp created;

    bool is_directory() const { return attributes & 0x10; }
};

struct FileInfoW : FileInfo { };

CONTAINER_ELEMENT_NAME(FileInfo, "struct FileInfo");
CONTAINER_ELEMENT_NAME(FileInfoW, "struct FileInfoW");

// A filter's decision.
enum FileFilterDecision : int32_t {
    FILE_FILTER_TAKE = 0,
    FILE_FILTER_SKIP = 1,
    FILE_FILTER_ABORT = 2, // the finder closes, ERROR_REQUEST_ABORTED, the scan reports -2
};
using FileFilterNarrow = int32_t (*)(const FileInfo& entry, const String& directory, void* user);
using FileFilterWide = int32_t (*)(const FileInfoW& entry, const String& directory_wide, void* user);

// Flags of the scans.
enum ScanFlags : uint32_t {
    SCAN_DIRECTORIES = 0x1,
    SCAN_RECURSIVE = 0x2, // also switched on by a pattern ending in " /s"
    SCAN_BARE_NAMES = 0x4,
    SCAN_NO_EXTENSIONS = 0x8,
    SCAN_APPEND = 0x10,
    SCAN_ASCENDING = 0x20,
    SCAN_BY_DATE = 0x40,
    SCAN_BY_NAME = 0x80,
    SCAN_SORT_MASK = 0xC0,
    SCAN_NO_MESSAGES = 0x4000,
    SCAN_ONLY_DIRECTORIES = 0x10000,
    SCAN_LOCAL_TIMES = 0x20000,
    SCAN_SKIP_SHELL_FILES = 0x80000, // thumbs.db and desktop.ini
    // The entries carry their names and types only (FileFinder::types_only): no sizes, times or read-only
    // attribute, and the scan's total is 0. A walk that only needs names saves a statx per entry.
    SCAN_TYPES_ONLY = 0x100000,
};

// The scans keep a window thread painted by calling this between entries (unless SCAN_NO_MESSAGES);
// the window system installs it. Null: nothing is pumped.
using MessagePumpHook = void (*)();
void file_scan_message_pump_set(MessagePumpHook hook);
void file_scan_messages_pump();

// One directory enumeration at a time. A pattern is a folder and a name part; the name part may hold
// '*' (any run) and '?' (one character), "*.*" and "*" match every name. Names given without wildcards
// match exactly; wildcard patterns ignore ASCII case. Entries with empty names, names holding any of
// / " < > | * ? ; and "." and ".." are never reported.
class FileFinder {
public:
    FileFinder() = default;
    FileFinder(const FileFinder&) = delete;
    FileFinder& operator=(const FileFinder&) = delete;
    ~FileFinder() { close(); }

    bool find_first_wide(const String& pattern, FileInfoW* entry);
    bool find_next_wide(FileInfoW* entry);
    bool find_first(const String& pattern, FileInfo* entry);
    bool find_next(FileInfo* entry);
    String first_name_wide(const String& pattern);
    void close();

    void filter_set_narrow(FileFilterNarrow filter, void* user)
    {
        m_filter_narrow = filter;
        m_user = user;
    }
    void filter_set_wide(FileFilterWide filter, void* user)
    {
        m_filter_wide = filter;
        m_user = user;
    }
    void filters_clear()
    {
        m_filter_narrow = nullptr;
        m_filter_wide = nullptr;
        m_user = nullptr;
    }

    bool is_open() const { return m_dir != nullptr; }
    bool is_aborted() const { return m_aborted; }
    const String& directory() const { return m_directory; }
    const String& directory_wide() const { return m_directory_wide; }

    bool utc = true;
    int code_page = 0;
    // Names and types only: an entry's attributes are the folder (0x10) and hidden (0x2) ones or 0x80, its
    // size and times stay zero. The type comes from the directory stream; statx is called only where the
    // stream does not know it or the entry is a symbolic link (whose target's type counts).
    bool types_only = false;

private:
    bool next_entry(FileInfoW& entry);

    void* m_dir = nullptr; // the open directory stream
    String m_directory;
    String m_directory_wide;
    String m_native_directory; // the folder as the system takes it
    String m_name_pattern; // UTF-8
    bool m_pattern_has_wildcards = false;
    bool m_pattern_matches_all = false;
    FileFilterNarrow m_filter_narrow = nullptr;
    FileFilterWide m_filter_wide = nullptr;
    void* m_user = nullptr;
    bool m_aborted = false;
};

bool file_info_get(const String& path, FileInfo& entry, bool utc);
bool file_info_get_wide(const String& path, FileInfoW& entry, bool utc);

// ---- Scans ----
// Total size of the reported entries, or -2 when a filter aborted.
int64_t directory_scan(const String& pattern, Deque<FileInfo>& entries, uint32_t flags);
int64_t directory_scan_wide(const String& pattern, Deque<FileInfoW>& entries, uint32_t flags);
int64_t directory_scan_filtered_wide(
    const String& pattern, Deque<FileInfoW>& entries, uint32_t flags, FileFilterWide filter, void* user);
int64_t directory_list(const String& pattern, Deque<String>& names, uint32_t flags);
int64_t directory_list_wide(const String& pattern, Deque<String>& names, uint32_t flags);
int64_t directory_list_filtered(
    const String& pattern, Deque<String>& names, uint32_t flags, FileFilterNarrow filter, void* user);
int64_t directory_list_filtered_wide(
    const String& pattern, Deque<String>& names, uint32_t flags, FileFilterWide filter, void* user);
int64_t directory_files_list(
    const String& directory, Deque<String>& names, uint32_t flags, FileFilterNarrow filter, void* user);
int64_t directory_files_list_wide(
    const String& directory, Deque<String>& names, uint32_t flags, FileFilterWide filter, void* user);
void name_list_expand_directories(Deque<String>& names, uint32_t flags);
void name_list_expand_directories_wide(Deque<String>& names, uint32_t flags);
// Every file below a folder as a path relative to it; flags 1 lists folders too (with a trailing
// '/'), 2 stays at the top level. The total size, -1 for an empty argument.
int64_t directory_list_relative_wide(
    const String& directory, const String& pattern, Deque<String>& names, uint32_t flags);
void file_info_list_sort_by_date(Deque<FileInfo>& entries, bool ascending);
void name_list_sort_by_date(Deque<String>& names, bool ascending);
void name_list_sort_by_date_wide(Deque<String>& names, bool ascending);
