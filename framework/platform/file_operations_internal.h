#pragma once

#include "framework/core/string.h"
#include "framework/platform/file_operations.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <sys/stat.h>

// Helpers shared by file_operations.cpp and file_transfer.cpp.
namespace file_operations_detail {

extern std::atomic<FileFailureHook> g_failure_hook;

// True when the test hook makes this step fail; the last error is then set.
bool injected_failure(FileStep step, const String& path_wide);
bool is_blank_wide(const String& text);
// The native name of a UTF-16 path; false (ERROR_INVALID_NAME) when it has none.
bool native_or_fail(const String& wide, std::string& native);
// A narrow path in UTF-16; false (ERROR_INVALID_NAME) for a marked path that is not UTF-8.
bool narrow_to_wide(const String& path, String& wide);
std::string directory_of_native(const std::string& native);
bool sync_directory(const std::string& directory);
uint32_t random_word();
// The state of a plain file from its status; false for anything else.
bool file_state_of(const struct stat& info, FileState& state);
// Creates "cvt" + six characters + suffix in the folder with O_EXCL; the descriptor or -1 (errno).
int temp_file_create(const std::string& directory, const std::string& suffix, mode_t mode, std::string& out);
bool is_temp_directory(const std::string& directory);
// The folder of a target and the start of its temporary files' names (".<name>.").
void target_split(const std::string& target, std::string& folder, std::string& prefix);
// A new file "<prefix><process id>-<six characters><suffix>" in the folder, created exclusively with
// the target's permission bits when a target is given, else mode_new; stale files of the same prefix
// and suffix are removed first. The descriptor or -1 (errno); the name goes into out.
int temp_file_marked_create(const std::string& folder, const std::string& prefix, const std::string& suffix,
    const struct stat* target, mode_t mode_new, std::string& out);
// The same in a folder open as the descriptor `at` (the name in out is then relative to it); with
// AT_FDCWD the folder is the path `folder`.
int temp_file_marked_create_at(int at, const std::string& folder, const std::string& prefix,
    const std::string& suffix, const struct stat* target, mode_t mode_new, std::string& out);
// The same beside a target (temp_file_beside_get_wide).
int temp_file_beside_create(
    const std::string& target, const std::string& suffix, mode_t mode_new, std::string& out);
// file_link_beside_wide for native names.
std::string file_link_beside(const std::string& file, const std::string& target, int64_t min_size);
// temp_file_beside_get_wide that keeps the new file open: its name, with its read-write descriptor in
// descriptor (-1 and an empty name on failure, last error set).
String temp_file_beside_open_wide(
    const String& target_wide, const String& suffix_wide, uint32_t mode_new, int& descriptor);
// Removes the files of that prefix and suffix whose process is gone and that nobody has open for writing
// (plain files of this user only).
int temp_files_stale_remove(const std::string& folder, const std::string& prefix, const std::string& suffix);
int temp_files_stale_remove_at(
    int at, const std::string& folder, const std::string& prefix, const std::string& suffix);
// The writing announcement of the platform's open-file-description locks (file_object.cpp): every open
// for writing holds a shared lock on one byte far beyond any data. writing_announce takes it on a
// descriptor of one's own; writing_held_by_other is true when another open description of the file
// holds it, that is when someone (in any process, on any machine sharing the lock) is writing the file.
bool writing_announce(int fd);
bool writing_held_by_other(int fd);
bool stat_wide(const String& path, struct stat& info);

} // namespace file_operations_detail
