#pragma once

#include "framework/core/string.h"
#include "framework/platform/file_time.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class FileObject;

// Operations on whole files by name. They return a file result code (file_result.h) or a bool with the
// thread's last error (last_error.h) left set, and show no messages. Narrow forms take the narrow path
// form (path.h) and call the _wide form.
//
// Nothing is lost when an operation fails halfway: a copy is written into a temporary file beside its
// target and renamed into place only when complete; a move renames, or on another file system copies
// the same way and removes the source only after the target is in place; a replacement renames the new
// file over the old one in one step, so the old file stays whole until the new one has taken its name.
//
// The system keeps no list of work for the next start, so the "at restart" options (deleting or moving
// when the system starts again) are unavailable: they fail with ERROR_CALL_NOT_IMPLEMENTED. A deletion
// that falls back to the next start only when deleting now fails (FILE_DELETE_RESTART_ON_FAILURE) keeps
// the reason deleting now failed.

// Option bits of file_delete_wide.
inline constexpr uint32_t FILE_DELETE_KEEP_ATTRIBUTES = 0x1;
inline constexpr uint32_t FILE_DELETE_AT_RESTART = 0x2;
inline constexpr uint32_t FILE_DELETE_RESTART_ON_FAILURE = 0x10;
inline constexpr uint32_t FILE_DELETE_TO_TRASH = 0x80;
inline constexpr uint32_t FILE_DELETE_ONLY_EMPTY = 0x100;
inline constexpr uint32_t FILE_DELETE_MISSING_IS_DELETED = 0x800;

// Option bits of file_copy_wide.
inline constexpr uint32_t FILE_COPY_FAIL_IF_EXISTS = 0x1;
inline constexpr uint32_t FILE_COPY_CREATE_DIRECTORY = 0x2;
inline constexpr uint32_t FILE_COPY_RETRY = 0x4;
inline constexpr uint32_t FILE_COPY_INTO_DIRECTORY = 0x20;
inline constexpr uint32_t FILE_COPY_MAKE_UNIQUE = 0x40;
inline constexpr uint32_t FILE_COPY_SECURITY = 0x80;
inline constexpr uint32_t FILE_COPY_ONLY_MISSING_OR_EMPTY = 0x100;
inline constexpr uint32_t FILE_COPY_CREATION_TIME = 0x200;

// Option bits of file_move_wide.
inline constexpr uint32_t FILE_MOVE_TARGET_MUST_EXIST = 0x1;
inline constexpr uint32_t FILE_MOVE_FAIL_IF_EXISTS = 0x2;
inline constexpr uint32_t FILE_MOVE_CREATE_DIRECTORY = 0x4;
inline constexpr uint32_t FILE_MOVE_AT_RESTART = 0x8;
inline constexpr uint32_t FILE_MOVE_REFUSE_READ_ONLY = 0x40;
inline constexpr uint32_t FILE_MOVE_INTO_DIRECTORY = 0x80;
inline constexpr uint32_t FILE_MOVE_RELATIVE_TO_SOURCE = 0x200;

// Option bits of file_replace_wide (the others go to file_move_wide).
inline constexpr uint32_t FILE_REPLACE_KEEP_SECURITY = 0x100;
inline constexpr uint32_t FILE_REPLACE_RETRY_SHARING = 0x800;

// ---- Failure injection (for tests) ----
// The points at which a copy, move, replacement or trash move commits its work. A hook that returns
// true for a point makes the operation fail there with ERROR_WRITE_FAULT, as a full or failing disk
// would; null removes the hook. One hook for the process.
enum class FileStep {
    CopyData, // the bytes are being written into the temporary file beside the target
    CopyCommit, // the complete temporary file is about to take the target's name
    MoveCommit, // a file is about to be renamed to its new name
    TrashMove, // a file is about to be moved into the trash
    TempMade, // a temporary file beside a target has just been made under its new name
    SyncData, // a file's bytes are being synced to the disk before it replaces another
};
using FileFailureHook = bool (*)(FileStep step, const String& path_wide);
void file_failure_hook_set(FileFailureHook hook);

// ---- Whole files ----
int32_t file_read_all(const String& path, String& text, uint32_t options = 0); // options 1: UTF-16 path
int32_t file_read_all_wide(const String& path, String& text);
int32_t file_write_bytes(const String& path, const void* data, int32_t length);
int32_t file_write_bytes_wide(const String& path, const void* data, int32_t length);
int32_t file_write_all(const String& path, const String& text);
int32_t file_write_all_wide(const String& path, const String& text);
bool file_write_temp(const void* data, int32_t length, String* name);
bool file_write_temp_wide(const void* data, int32_t length, String* name);
bool file_create_temp(String* name);
String temp_file_with_content(const void* data, int32_t length, const char* extension);
bool file_can_open(const String& path);
int32_t file_line_count_wide(const String& path);

// ---- Temporary names ----
// A new, empty file named "cvt" plus a unique part, made without ever opening an existing file; an
// empty directory means the temporary folder. With flags bit 0, no second try in the temporary folder.
String temp_file_name_get_wide(const String& directory, const String& extension, uint32_t flags);
String temp_file_name_get(const String& directory, const char* extension, uint32_t flags);
String temp_file_with_extension(const char* extension);
String temp_file_with_extension_wide(const String& extension);
// A new, empty file that is to replace the target: in the target's folder, named
// ".<target name>.<process id>-<unique part><suffix>" (suffix ".tmp" when empty), readable by its owner
// only (0600) when the target exists (file_replace_wide gives it the target's permission bits), else
// with mode_new narrowed by the file-creation mask. Such files left by a process that is gone, and that
// nobody has open for writing, are removed first, so a store killed while it saved leaves nothing behind
// at its next save. Empty on failure (last error set).
String temp_file_beside_get_wide(
    const String& target_wide, const String& suffix_wide = String(), uint32_t mode_new = 0666);
String temp_file_beside_get(const String& target, const char* suffix = nullptr, uint32_t mode_new = 0666);
// A second name for a plain file that has no other: a new temporary beside the target, named as
// temp_file_beside_get_wide names them (so one a killed process left goes with the next), linked to the
// file. The name; empty, with nothing made, where the file is no plain file, has further names or is
// smaller than min_size, or where no such link can be made (another file system, or none there).
String file_link_beside_wide(const String& file_wide, const String& target_wide, int64_t min_size = 0);
// The same naming for a series that is not beside one target: "<prefix><process id>-<unique><suffix>"
// in the folder, with the mode (narrowed by the file-creation mask); stale ones of the same prefix and
// suffix are removed first.
String temp_file_marked_get_wide(
    const String& folder_wide, const String& prefix_wide, const String& suffix_wide, uint32_t mode);

// ---- Existence and attributes ----
// Attributes: FILE_ATTRIBUTE_DIRECTORY for folders, FILE_ATTRIBUTE_READONLY when the owner may not
// write, FILE_ATTRIBUTE_HIDDEN for names starting with '.', FILE_ATTRIBUTE_NORMAL when none applies.
inline constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
bool file_exists(const String& path);
bool file_exists_wide(const String& path);
uint32_t file_attributes_get(const String& path);
uint32_t file_attributes_get_wide(const String& path);
bool file_attributes_set_wide(const String& path, uint32_t attributes);
bool file_attributes_modify_wide(const String& path, uint32_t values, uint32_t mask);
bool file_attributes_modify(const String& path, uint32_t values, uint32_t mask);
bool file_attribute_switch_wide(const String& path, uint32_t bits, bool on);
bool file_attribute_switch(const String& path, uint32_t bits, bool on);
bool file_read_only_set_wide(const String& path, bool on);
bool file_read_only_set(const String& path, bool on);
bool file_is_read_only_wide(const String& path);
bool file_is_read_only(const String& path);
bool file_is_same_wide(const String& a, const String& b);
// The device and inode of the file a path names (links followed): two paths name one file when their
// identities are equal. False when the file cannot be reached.
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    bool same_as(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && inode != 0;
    }
};
bool file_identity_get_wide(const String& path, FileIdentity& identity);
// Which file a path leads to and up to `limit` of its first bytes (fewer in a shorter file), from one open
// of it: false (last_error set) when it is not a regular file that can be opened and read.
bool file_head_read_wide(const String& path, int32_t limit, FileIdentity& identity, std::string& head);
// The same from an open that can be kept: a file whose first bytes equal another's is then compared with it
// to its end through the two descriptors, without opening either again and without reading its first
// bytes twice (file_rests_equal).
class FileHead {
public:
    FileHead() = default;
    FileHead(FileHead&& other) noexcept { *this = std::move(other); }
    FileHead& operator=(FileHead&& other) noexcept;
    ~FileHead() { close(); }

    // Opens the file (without waiting on a named pipe or a device, neither of which is read) and reads up
    // to `limit` of its first bytes; the file stays open. False (last_error set, closed) when it is not a
    // regular file that can be opened and read.
    bool read_wide(const String& path, int32_t limit);
    void close();
    bool is_open() const { return m_fd >= 0; }
    const FileIdentity& identity() const { return m_identity; }
    const std::string& head() const { return m_head; }
    int64_t size() const { return m_size; } // when it was opened
    int descriptor() const { return m_fd; } // -1 when closed

private:
    int m_fd = -1;
    FileIdentity m_identity;
    std::string m_head;
    int64_t m_size = 0;
};
// Whether two files read by FileHead, both still open and of equal first bytes, also hold the same bytes
// after them to their ends: read through the descriptors in pieces of at most `piece` bytes each, into
// `buffer` (grown to twice that at most, and kept for the next pair). False when either is closed.
bool file_rests_equal(const FileHead& a, const FileHead& b, std::vector<char>& buffer, int32_t piece);
// A plain file as it is at one moment: its identity, size and last change (nanoseconds since 1970). A
// program that writes into the file changes its size or modification time; one that puts a new file in
// its place (a save by a new file renamed over the old one) changes its identity. The change time also
// moves with a new name, a rename or new permissions, and nobody can set it back.
struct FileState {
    FileIdentity identity;
    int64_t size = 0;
    int64_t modified_ns = 0;
    int64_t changed_ns = 0;
    // Equal identity, size and modification time.
    bool equals(const FileState& other) const
    {
        return identity.same_as(other.identity) && size == other.size && modified_ns == other.modified_ns;
    }
};
// Of the file a path names (links followed); false when it cannot be reached or is no plain file.
bool file_state_get_wide(const String& path, FileState& state);
// Of an open file by its descriptor.
bool file_state_of_descriptor(int descriptor, FileState& state);
// Progress: (bytes compared, total, 0, user) -> true to cancel; called at most every 200 ms.
using FileCompareProgress = bool (*)(int64_t done, int64_t total, int32_t reserved, void* user);
bool files_equal_wide(const String& a, const String& b, FileCompareProgress progress, void* user);
bool streams_equal(FileObject& a, FileObject& b, FileCompareProgress progress, void* user);
// A copy marked with the state of the file it copies, taken once the copy is complete: while that file
// keeps the state (identity, size, modification and change times) and the copy its size and modification
// time, the copy holds the file's bytes, and neither needs reading to tell. The mark is an extended
// attribute of the copy. Setting it fails (nothing marked) where the copy's size or modification time is
// not the file's, or the file system keeps no such attributes; a copy without a mark, or with another
// file's, is simply not known to hold the file's bytes (compare them).
bool file_copy_mark_set(const String& copy_wide, const String& source_wide);
bool file_copy_mark_holds(const String& copy_wide, const String& source_wide);

// ---- Deleting, copying, moving, replacing ----
// A copy is written beside its target as ".<target name>.<process id>-<unique>.tmp" (0600, the source's
// permission bits only as it takes the target's name), so that a copy killed half-way leaves nothing the
// next copy to the same target does not remove. A replacement (file_replace_wide) takes the replaced
// file's permission bits, and its owner too with FILE_REPLACE_KEEP_SECURITY.
bool file_delete_wide(const String& path, uint32_t options);
// Deletes a file (not a folder) in a thread of its own, the caller going on at once: freeing a large
// file's blocks takes a while. The file should have a private name, since it stays in its folder until the
// deletion is done. Every deletion started is waited for as the process exits, or by
// file_deletions_behind_wait. False, nothing started, when there is no such file.
bool file_delete_behind_wide(const String& path);
void file_deletions_behind_wait();
bool file_delete(const String& path, uint32_t options);
bool file_copy_once_wide(const String& source, const String& target, uint32_t options);
bool file_copy_wide(const String& source, const String& target, uint32_t options);
bool file_copy(const String& source, const String& target, uint32_t options);
bool file_copy_to_temp_wide(const String& source, String& directory);
bool file_move_wide(const String& source, const String& target, uint32_t options);
bool file_move(const String& source, const String& target, uint32_t options);
bool file_replace_wide(const String& old_path, const String& new_path, String* error_text, uint32_t options);
bool file_replace(const String& old_path, const String& new_path, String* error_text, uint32_t options);
// A file replaced in its folder opened once: the folder of the file's path is opened when the object is
// (links on that path are followed then, as for any path), and from there on the file is looked at, its
// temporary made and renamed over it by names relative to that open folder, so that whatever happens to
// the path meanwhile (a link on it swapped for another) no step lands in another folder. No step follows
// a symbolic link at the file's name or at its temporary's. The temporary is named as
// temp_file_beside_get_wide names them; one not renamed is removed when the object closes.
class FolderFileReplacement {
public:
    FolderFileReplacement() = default;
    FolderFileReplacement(const FolderFileReplacement&) = delete;
    FolderFileReplacement& operator=(const FolderFileReplacement&) = delete;
    ~FolderFileReplacement();

    // Opens the folder of the path (UTF-16); false with the last error set.
    bool open_wide(const String& path_wide);
    void close();
    bool is_open() const { return m_folder >= 0; }
    // The path the object was opened with (UTF-16); empty when closed.
    const String& path_wide() const { return m_path_wide; }
    // The file as it is now in the opened folder (a link at its name not followed); false where no
    // plain file has the name.
    bool file_state_get(FileState& state) const;
    // A path (UTF-16) that reaches the file through the opened folder, whatever the path it was opened
    // with leads to now ("/proc/self/fd/<folder>/<name>"): for operations by name on the same file.
    // Empty when closed.
    String reach_path_wide() const;
    // The file, opened for reading without following a link at its name (ELOOP then) and without
    // waiting for a pipe's writer: the descriptor, or -1 with errno set.
    int read_open() const;
    // A new temporary beside the file (0600 while the file exists, else mode_new narrowed by the
    // file-creation mask; stale ones removed first): its read-write descriptor, or -1 with the last error
    // set. It is the one the next replace renames.
    int temporary_create(uint32_t mode_new = 0666);
    // Renames the temporary over the file as file_replace_wide does: synced first, with the replaced
    // file's permission bits, the folder synced after. A temporary that is gone or has become a link is
    // refused. False with the last error set and the reason added to error_text (may be null).
    // With `expected`, the file is looked at in the folder right before the rename: one that is no longer
    // the expected file (another identity, size or modification time; an expected identity of inode 0
    // stands for no file at all) is not replaced: false with ERROR_FILE_CHANGED and changed_found() true,
    // the file's state then in found_state() (none: a link or another kind of file took its name). A file
    // that is gone holds nobody's work and is not looked for.
    bool replace(String* error_text, const FileState* expected = nullptr);
    bool changed_found() const { return m_changed; }
    const FileState& found_state() const { return m_found; }
    // Removes the temporary not renamed.
    void temporary_remove();
    String temporary_path_wide() const;

private:
    int m_folder = -1;
    std::string m_folder_path;
    std::string m_name;
    std::string m_temporary;
    String m_path_wide;
    bool m_changed = false;
    FileState m_found;
};

// A copy of an open file made in a thread of its own while the caller goes on (waiting for a sync, say),
// or, for a file of a few megabytes, at once by start, where a thread would cost more than the copy:
// written into a temporary beside its target as file_copy_wide writes one, it takes the target's name
// only when committed; one never committed is removed. Where the file system shares blocks between
// files the copy is a clone, as with file_copy_wide.
class FileCopyAhead {
public:
    FileCopyAhead();
    ~FileCopyAhead();
    FileCopyAhead(const FileCopyAhead&) = delete;
    FileCopyAhead& operator=(const FileCopyAhead&) = delete;

    // Starts copying the whole of the file open at the descriptor (read through a descriptor of its own,
    // so the caller's position is left alone) into a new temporary beside the target (UTF-16), the
    // copy's modification time the file's once the copy is done. A copy started before is discarded
    // first. False, nothing started and the last error set, where the temporary cannot be made.
    bool start(int descriptor, const String& target_wide);
    // The target of the copy started and not yet committed or discarded; empty when none is.
    const String& target() const;
    // Waits for the copy and gives it the target's name and the permission bits of the file now named
    // source_wide (the file copied, under the name it took meanwhile), or with mode 0 or more those bits
    // (the source is then not looked at). False, with the last error set and the temporary removed, when
    // the copy or the rename failed.
    bool commit(const String& source_wide, int mode = -1);
    // Waits for the copy and removes it.
    void discard();

private:
    struct Work;
    Work* m_work = nullptr;
    String m_target;
};

// There is no start-up rename list on this system: always false with ERROR_CALL_NOT_IMPLEMENTED.
bool wininit_rename_add(const String& target, const String& source);

// The trash of the current user ($XDG_DATA_HOME/Trash, with its files and info folders).
String trash_directory_get_wide();

// ---- File times and sizes by name (utc 1: UTC, 0: local time) ----
bool file_modified_stamp_get_wide(const String& path, FileStamp& stamp, int utc);
bool file_modified_stamp_get(const String& path, FileStamp& stamp, int utc);
DateTime file_modified_datetime_get_wide(const String& path, int utc);
DateTime file_modified_datetime_get(const String& path, int utc);
bool file_modified_datetime_test_wide(const String& path, DateTime& datetime, int utc);
bool file_modified_filetime_get_wide(const String& path, FileTime& time, int utc);
bool file_modified_filetime_get(const String& path, FileTime& time, int utc);
bool file_modified_systemtime_get_wide(const String& path, SystemTime& time, int utc);
bool file_modified_systemtime_get(const String& path, SystemTime& time, int utc);
bool file_modified_stamp_set_wide(const String& path, const FileStamp& stamp, int utc);
bool file_access_stamp_get_wide(const String& path, FileStamp& stamp, int utc);
bool file_access_stamp_set_wide(const String& path, const FileStamp& stamp, int utc);
bool file_creation_stamp_get_wide(const String& path, FileStamp& stamp, int utc);
bool file_creation_stamp_set_wide(const String& path, const FileStamp& stamp, int utc); // unavailable
// False (and an empty DateTime) when the file is missing or its creation time is no valid date and time.
bool file_creation_datetime_get_wide(const String& path, DateTime& datetime, int utc);
bool file_times_copy_wide(const String& source, const String& target, uint32_t options);
int32_t file_modified_compare_wide(const String& a, const String& b);
int64_t file_size_get_wide(const String& path);
int64_t file_size_get(const String& path);
int32_t file_size_get_int(const String& path);

// ---- Holders ----

// Owns a temporary file and deletes it on release.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { release(); }

    const String& name() const { return m_name; }
    bool release();
    bool write(const void* data, int32_t length);
    bool create() { return write(nullptr, 0); }

private:
    String m_name;
};

// A file name that may be owned; the owned file is deleted on release.
class OwnedFile {
public:
    OwnedFile() = default;
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    ~OwnedFile() { release(); }

    void set(const String& name, bool owned)
    {
        m_name = name;
        m_owned = owned;
    }
    const String& name() const { return m_name; }
    bool is_owned() const { return m_owned; }
    void release();

private:
    String m_name;
    bool m_owned = false;
};

// A file's content, loaded on first use.
class FileContent {
public:
    explicit FileContent(const String& name)
        : m_name(name)
    {
    }

    int32_t load();
    bool content_get(String& out);
    void content_set(const String& content);
    int64_t size_get();
    bool is_loaded() const { return m_loaded; }

private:
    String m_name;
    String m_content;
    bool m_loaded = false;
};
