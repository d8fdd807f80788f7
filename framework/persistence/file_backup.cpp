#include "framework/persistence/file_backup.h"

#include "framework/core/format.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_finder.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

String wide_text(const char* ascii)
{
    String out;
    out.assign_widened_cstr(ascii);
    return out;
}

String narrow_of(const String& wide)
{
    String out;
    wide_to_path(wide, out, 0);
    return out;
}

String wide_of(const String& narrow)
{
    String out;
    path_to_wide(narrow, out);
    return out;
}

String series_path(const String& base_wide, int32_t level)
{
    String path(base_wide);
    path.append_wide(u".bk", 3);
    path.append_int_wide(level);
    return path;
}

void error_append(String* error_text, const String& text)
{
    if (!error_text)
        return;
    if (!error_text->is_empty() && error_text->data()[error_text->length() - 1] != '\n')
        error_text->append_bytes("\r\n", 2);
    error_text->append(text);
}

// A progress step; true when the callback asks to stop.
bool progress_report(uint32_t flags, BackupProgress progress, void* data, int64_t done, int64_t levels,
    const String& text_narrow)
{
    if (!(flags & BACKUP_REPORT_STEPS) || !progress)
        return false;
    if (!(flags & BACKUP_PROGRESS_WIDE))
        return progress(done, levels, text_narrow, data);
    String wide;
    path_to_wide(text_narrow, wide);
    return progress(done, levels, wide, data);
}

// The folders whose files only their owner may reach: the backups folder, and the "Project Backups"
// folder that holds the program's.
std::vector<std::string> backups_folders_private(const std::string& folder)
{
    std::vector<std::string> folders;
    const size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string parent = folder.substr(0, slash);
        const size_t parent_slash = parent.rfind('/');
        if (parent_slash != std::string::npos && parent.substr(parent_slash + 1) == "Project Backups")
            folders.push_back(parent);
    }
    folders.push_back(folder);
    return folders;
}

// Why a folder that directory_private_ready refused cannot keep backups.
std::string private_refusal_reason(const std::string& folder)
{
    struct stat info { };
    if (::lstat(folder.c_str(), &info) != 0)
        return "it cannot be made (" + std::string(last_error_text_get().data()) + ").";
    if (S_ISLNK(info.st_mode))
        return "it is a symbolic link.";
    if (!S_ISDIR(info.st_mode))
        return "it is not a folder.";
    if (info.st_uid != ::geteuid())
        return "it belongs to another user.";
    return "its permissions cannot be set to this user's alone (mode 0700).";
}

const char* program_name()
{
    const char* name = product_identity().product_name;
    return name && *name ? name : "Corvane";
}

// One line on standard error, once for each folder and text in a process.
void backups_folder_tell(const std::string& line)
{
    static std::vector<std::string> told;
    if (std::find(told.begin(), told.end(), line) != told.end())
        return;
    told.push_back(line);
    std::fprintf(stderr, "%s: %s\n", program_name(), line.c_str());
}

} // namespace

bool backups_folder_ready(const String& folder_wide, bool create, String* refusal)
{
    String native_text;
    if (!path_wide_to_native(folder_wide, native_text) || native_text.is_empty()) {
        last_error_set(ERROR_INVALID_NAME);
        if (refusal)
            *refusal = "The project backups folder has no valid name.";
        return false;
    }
    std::string folder(native_text.data(), size_t(native_text.length()));
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::vector<std::string> folders = backups_folders_private(folder);
    // The folder that holds them may be anybody's (the data folder): made as any folder is.
    if (create) {
        String holder = path_directory_get_wide(folder_wide);
        if (folders.size() > 1)
            holder = path_directory_get_wide(holder);
        if (!holder.is_empty())
            (void)directory_create_wide(holder);
    }
    for (const std::string& one : folders) {
        struct stat before { };
        const bool was_there = ::lstat(one.c_str(), &before) == 0;
        if (!was_there && !create) {
            last_error_set(ERROR_PATH_NOT_FOUND);
            if (refusal)
                *refusal = string_format("The project backups folder \"%s\" is not there.", folder.c_str());
            return false;
        }
        if (!directory_private_ready(one, create)) {
            const uint32_t error = last_error_get();
            const std::string reason = private_refusal_reason(one);
            const String text = string_format("The project backups folder \"%s\" is not used: %s  Backups "
                                              "are kept only in a folder of this user's alone (not a link, "
                                              "mode 0700).",
                one.c_str(), reason.c_str());
            backups_folder_tell(text.data());
            if (refusal)
                *refusal = text;
            last_error_set(error);
            return false;
        }
        // A folder of this user's that was open to others is closed to them by directory_private_ready,
        // which says so on standard error.
    }
    return true;
}

bool backup_key_make(const String& path_wide, String& key)
{
    wide_to_path(path_wide, key, 0);
    if (key.length() * 2 > BACKUP_KEY_LENGTH_MAX) {
        key.empty();
        return false;
    }
    key.to_hex(nullptr);
    return true;
}

String backup_key_decode(const String& name)
{
    const int32_t dot = extension_index(name);
    String key = dot >= 0 ? name.mid(0, dot) : name;
    if (key.is_empty() || key.from_hex(nullptr) < 0)
        return String();
    return key;
}

namespace {

// The oldest backup under a private name beside it, deleted from there in a thread of its own; false,
// the backup where it was, when it cannot be moved there.
bool oldest_delete_behind(const String& folder, const String& name, const String& oldest)
{
    String prefix(name);
    prefix.append_wide(u".", 1);
    const String away = temp_file_marked_get_wide(folder, prefix, String(u"tmp"), 0600);
    if (away.is_empty())
        return false;
    if (!file_move_wide(oldest, away, 0)) {
        file_delete_wide(away, 0);
        return false;
    }
    return file_delete_behind_wide(away) || file_delete_wide(away, 0);
}

} // namespace

int32_t file_backup_rotate(const String& file_wide, const String& target_folder_wide, int32_t levels,
    uint32_t flags, String* error_text, BackupProgress progress, void* data)
{
    const String file_narrow = narrow_of(file_wide);
    if (file_wide.is_empty()) {
        error_append(error_text, String("You must specify the name of the file to be backed-up."));
        return BACKUP_FAILED;
    }
    if (levels < 1 || levels > BACKUP_LEVELS_MAX) {
        error_append(error_text,
            string_format("The number of backup levels must be between 1 and %d.", BACKUP_LEVELS_MAX));
        return BACKUP_FAILED;
    }
    if (!path_is_valid_wide(file_wide, 0)) {
        error_append(error_text, string_format("The filepath \"%s\" is not legal.", file_narrow.data()));
        return BACKUP_FAILED;
    }
    if (!file_exists_wide(file_wide)) {
        error_append(error_text, string_format("The file \"%s\" does not exist.", file_narrow.data()));
        return BACKUP_FAILED;
    }
    String folder = target_folder_wide;
    if (folder.is_empty()) {
        folder = path_directory_get_wide(file_wide);
    } else if (!file_exists_wide(folder) && !directory_create_wide(folder)) {
        String text
            = string_format("The target folder \"%s\" could not be created.\r\n", narrow_of(folder).data());
        text.append(last_error_text_get());
        error_append(error_text, text);
        return BACKUP_FAILED;
    }
    String name = path_file_name_get_wide(file_wide);
    if (flags & BACKUP_NAME_WITHOUT_EXTENSION) {
        const int32_t dot = extension_index_wide(name);
        if (dot >= 0)
            name = name.mid_wide(0, dot);
    }
    const String base = path_join_wide(folder, name);
    if (!(flags & BACKUP_ALWAYS) && file_modified_compare_wide(series_path(base, 1), file_wide) == 0)
        return BACKUP_NOTHING_TO_DO;

    const bool report = flags & BACKUP_REPORT_STEPS;
    bool copied = false;
    int64_t done = 0;
    for (int32_t i = levels; i >= 1; --i) {
        const String target = series_path(base, i);
        if (i == levels && file_exists_wide(target)) {
            if (progress_report(flags, progress, data, done, levels,
                    string_format("Deleting %s\r\n", narrow_of(target).data())))
                return BACKUP_STOPPED;
            if (!((flags & BACKUP_DELETE_OLDEST_BEHIND) && oldest_delete_behind(folder, name, target))
                && !file_delete_wide(target, 0)) {
                if (progress_report(flags, progress, data, done, levels, String("FAILED\r\n")))
                    return BACKUP_STOPPED;
                if (report)
                    error_append(error_text,
                        string_format("Failed to delete oldest backup \"%s\"", narrow_of(target).data()));
            }
        }
        if (i == 1) {
            if (progress_report(
                    flags, progress, data, done, levels, string_format("Copying %s\r\n", file_narrow.data())))
                return BACKUP_STOPPED;
            copied = (flags & BACKUP_MOVE_FILE)
                ? file_move_wide(file_wide, target, 0)
                : file_copy_wide(file_wide, target, FILE_COPY_CREATION_TIME | FILE_COPY_RETRY);
            if (!copied) {
                String text("Failed to backup the original file.  ");
                text.append(last_error_text_get());
                error_append(error_text, text);
                for (int32_t j = 1; j < levels; ++j)
                    file_move_wide(series_path(base, j + 1), series_path(base, j), 0);
            }
        } else {
            const String source = series_path(base, i - 1);
            if (progress_report(flags, progress, data, done, levels,
                    string_format("Moving %s >>> %s\r\n", narrow_of(path_file_name_get_wide(source)).data(),
                        narrow_of(path_file_name_get_wide(target)).data())))
                return BACKUP_STOPPED;
            if (!file_move_wide(source, target, 0) && report) {
                if (file_exists_wide(source))
                    error_append(error_text,
                        string_format("Failed to move \"%s\" to \"%s\"", narrow_of(source).data(),
                            narrow_of(target).data()));
                else
                    error_append(
                        error_text, string_format("Backup file missing: \"%s\"", narrow_of(source).data()));
            }
        }
        ++done;
    }
    return copied ? BACKUP_DONE : BACKUP_FAILED;
}

namespace {

// The file under a second name in place of the newest backup: linked under a private name of this
// process beside it (the name a copy into it takes, so that one left by a killed process is removed by
// the next copy or link), which then takes the backup's name in one step. Only a plain file with
// no other name is given one: a symbolic link's target, or a file with further names, stays in use under
// them after the replacement, and a backup must never change with a file in use. False (nothing changed)
// where that is so, where the file system gives no second names or the file lies on another one.
bool backup_second_name_make(const String& file_wide, const String& newest)
{
    const String temporary = file_link_beside_wide(file_wide, newest);
    if (temporary.is_empty())
        return false;
    String temporary_native, newest_native;
    if (path_wide_to_native(temporary, temporary_native) && path_wide_to_native(newest, newest_native)
        && ::rename(temporary_native.data(), newest_native.data()) == 0)
        return true;
    file_delete_wide(temporary, 0);
    return false;
}

} // namespace

namespace {

// The newest backup of the file in the folder, and the key its series is named after.
bool newest_backup_path(const String& file_wide, const String& folder_wide, String& key_wide, String& newest)
{
    String key;
    if (!backup_key_make(file_wide, key)) {
        last_error_set(ERROR_BAD_PATHNAME);
        return false;
    }
    key_wide = wide_text(key.data());
    String newest_name(key_wide);
    newest_name.append_wide(u".bk0", 4);
    newest = path_join_wide(folder_wide, newest_name);
    return true;
}

} // namespace

bool ahead_backup_start(
    const String& file_wide, const String& folder_wide, int descriptor, FileCopyAhead& ahead)
{
    String key_wide, newest;
    if (!newest_backup_path(file_wide, folder_wide, key_wide, newest))
        return false;
    if (!backups_folder_ready(folder_wide, true, nullptr))
        return false;
    return ahead.start(descriptor, newest);
}

bool file_backup_make(const String& file_wide, const String& folder_wide, uint32_t flags,
    FileCopyAhead* ahead, const String& reach_wide)
{
    // The file is read by the name that reaches it (its folder opened once), its series named by its path.
    const String& source = reach_wide.is_empty() ? file_wide : reach_wide;
    if (!file_exists_wide(source))
        return false;
    String key_wide, newest;
    if (!newest_backup_path(file_wide, folder_wide, key_wide, newest))
        return false;
    if (!backups_folder_ready(folder_wide, true, nullptr))
        return false;
    if (file_exists_wide(newest)) {
        // A newest backup marked as a copy of the file as it still is needs no reading of either.
        if (file_copy_mark_holds(newest, source) || files_equal_wide(newest, source, nullptr, nullptr))
            return true;
        // "<key>.<process id>-<unique>tmp": unique for each process backing up the same file, and its
        // name without the extension is the key the series is named after.
        String prefix(key_wide);
        prefix.append_wide(u".", 1);
        // The newest backup is moved there and from there into the series, never copied (the file below
        // takes its place): its bytes, mode and times are the same either way. A series that cannot take
        // it gets it back.
        const String temporary = temp_file_marked_get_wide(folder_wide, prefix, String(u"tmp"), 0600);
        if (temporary.is_empty() || !file_move_wide(newest, temporary, 0)) {
            if (!temporary.is_empty())
                file_delete_wide(temporary, 0);
            return false;
        }
        if (file_backup_rotate(temporary, String(), BACKUP_SERIES_LEVELS,
                BACKUP_ALWAYS | BACKUP_NAME_WITHOUT_EXTENSION | BACKUP_MOVE_FILE
                    | BACKUP_DELETE_OLDEST_BEHIND,
                nullptr, nullptr, nullptr)
            != BACKUP_DONE)
            (void)file_move_wide(temporary, newest, 0);
        file_delete_wide(temporary, FILE_DELETE_MISSING_IS_DELETED);
    }
    // The file's second name keeps its permission bits while it is still the file (the caller makes it
    // the owner's alone once it is only the backup: backup_newest_private).
    if ((flags & BACKUP_FILE_REPLACED) && backup_second_name_make(source, newest))
        return true;
    // A copy is the owner's alone, and is marked with the state of the file it copies, so that the next
    // backup of the file as it is finds it up to date without reading both.
    auto copied = [&] {
        String native;
        if (path_wide_to_native(newest, native))
            (void)::chmod(native.data(), 0600);
        (void)file_copy_mark_set(newest, source);
        return true;
    };
    if (ahead && ahead->target().equals(newest) && ahead->commit(String(), 0600))
        return copied();
    if (file_copy_wide(source, newest, FILE_COPY_CREATION_TIME))
        return copied();
    if (last_error_get() != ERROR_ACCESS_DENIED)
        return false;
    file_read_only_set_wide(newest, false);
    return file_copy_wide(source, newest, FILE_COPY_CREATION_TIME) && copied();
}

bool backup_newest_private(const String& file_wide, const String& folder_wide)
{
    String key_wide, newest, native;
    if (!newest_backup_path(file_wide, folder_wide, key_wide, newest) || !path_wide_to_native(newest, native))
        return false;
    struct stat info { };
    if (::lstat(native.data(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return (info.st_mode & 07777) == 0600 || ::chmod(native.data(), 0600) == 0;
}

bool file_backup_make_narrow(const String& file, const String& folder, uint32_t flags)
{
    return file_backup_make(wide_of(file), wide_of(folder), flags);
}

int32_t backups_earlier_adopt(const String& earlier_folder_wide, const String& folder_wide)
{
    if (!directory_exists_wide(earlier_folder_wide) || earlier_folder_wide.equals(folder_wide))
        return 0;
    // Only backups this user kept in a folder of their own are taken: whatever others could put in a
    // folder they reach (or one that is a link to theirs) would be offered for restoring.
    if (!backups_folder_ready(earlier_folder_wide, false, nullptr))
        return 0;
    Deque<FileInfoW> found;
    directory_scan_wide(path_join_wide(earlier_folder_wide, String(u"*.bk*")), found, SCAN_BARE_NAMES);
    if (found.count() > 0 && !backups_folder_ready(folder_wide, true, nullptr))
        return 0;
    // A plain file of this user's, made the owner's alone once it is among the backups.
    const auto own_plain = [](const String& path_wide) {
        String native;
        struct stat info { };
        return path_wide_to_native(path_wide, native) && ::lstat(native.data(), &info) == 0
            && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    };
    const auto made_private = [](const String& path_wide) {
        String native;
        if (path_wide_to_native(path_wide, native))
            (void)::chmod(native.data(), 0600);
    };
    int32_t moved = 0;
    for (int32_t i = 0; i < found.count(); ++i) {
        const String& name = found.at(i)->name;
        const String from = path_join_wide(earlier_folder_wide, name);
        if (!own_plain(from))
            continue;
        const String to = path_join_wide(folder_wide, name);
        if (file_move_wide(from, to, FILE_MOVE_FAIL_IF_EXISTS)) {
            made_private(to);
            ++moved;
            continue;
        }
        if (last_error_get() != ERROR_FILE_EXISTS && last_error_get() != ERROR_ALREADY_EXISTS)
            continue;
        // The same file's series in both folders: the earlier copy goes after the kept levels.
        const int32_t dot = extension_index_wide(name);
        const String base = dot > 0 ? name.mid_wide(0, dot) : name;
        for (int32_t level = BACKUP_SERIES_LEVELS + 1; level <= BACKUP_LEVELS_MAX; ++level) {
            const String later = path_join_wide(folder_wide, series_path(base, level));
            if (file_move_wide(from, later, FILE_MOVE_FAIL_IF_EXISTS)) {
                made_private(later);
                ++moved;
                break;
            }
            if (last_error_get() != ERROR_FILE_EXISTS && last_error_get() != ERROR_ALREADY_EXISTS)
                break;
        }
    }
    if (directory_is_empty_wide(earlier_folder_wide))
        (void)directory_remove_wide(earlier_folder_wide, 0);
    return moved;
}

bool project_backup(
    const String& path, bool no_fallback, uint32_t flags, FileCopyAhead* ahead, const String& reach_wide)
{
    const String source = reach_wide.is_empty() ? wide_of(path) : reach_wide;
    if (!file_exists_wide(source))
        return true;
    const char* folder = product_identity().project_backups_folder;
    if (folder && *folder
        && file_backup_make(wide_of(path), wide_of(String(folder)), flags, ahead, reach_wide))
        return true;
    if (no_fallback)
        return false;
    String copy = source;
    const int32_t dot = extension_index_wide(copy);
    if (dot >= 0)
        copy = copy.mid_wide(0, dot);
    copy.append_wide(u".BAK", 4);
    return file_copy_wide(source, copy, 0);
}

bool project_backup_ahead_start(const String& path, int descriptor, FileCopyAhead& ahead)
{
    const char* folder = product_identity().project_backups_folder;
    return folder && *folder && ahead_backup_start(wide_of(path), wide_of(String(folder)), descriptor, ahead);
}

bool project_backup_newest_private(const String& path)
{
    const char* folder = product_identity().project_backups_folder;
    return folder && *folder && backup_newest_private(wide_of(path), wide_of(String(folder)));
}

bool backups_list(const String& folder_wide, const String& extension_filter_wide, Deque<BackupEntry>& entries)
{
    entries.clear();
    Deque<FileInfoW> found;
    directory_scan_wide(path_join_wide(folder_wide, String(u"*.bk*")), found, SCAN_BARE_NAMES);
    std::vector<FileInfoW*> sorted;
    for (int32_t i = 0; i < found.count(); ++i)
        sorted.push_back(found.at(i));
    std::stable_sort(sorted.begin(), sorted.end(), [](const FileInfoW* a, const FileInfoW* b) {
        return file_stamp_compare(a->modified, b->modified) < 0;
    });
    constexpr size_t KEPT_MAX = 1000;
    size_t first_kept = 0;
    if (sorted.size() > KEPT_MAX) {
        for (; first_kept < sorted.size() - KEPT_MAX; ++first_kept)
            if (!file_delete_wide(path_join_wide(folder_wide, sorted[first_kept]->name), 0))
                break;
    }
    for (size_t i = first_kept; i < sorted.size(); ++i) {
        const FileInfoW& info = *sorted[i];
        const String narrow = narrow_of(info.name);
        if (narrow.is_empty() || narrow.data()[0] == PATH_UTF8_MARKER)
            continue; // a key is plain ASCII
        const String original = backup_key_decode(narrow);
        if (original.is_empty())
            continue;
        if (!extension_filter_wide.is_empty()) {
            const String original_wide = wide_of(original);
            const int32_t dot = extension_index_wide(original_wide);
            const String extension = dot >= 0
                ? original_wide.mid_wide(dot + 1, original_wide.length_wide() - dot - 1)
                : String();
            if (!path_text_equals_any_wide(extension, extension_filter_wide.data_wide(), nullptr))
                continue;
        }
        BackupEntry* entry = entries.add_new();
        entry->backup_name = info.name;
        entry->original_path = original;
        entry->size = info.size;
        entry->modified = info.modified;
    }
    return entries.count() > 0;
}

bool backup_delete(const String& folder_wide, const String& backup_name_wide)
{
    if (file_delete_wide(path_join_wide(folder_wide, backup_name_wide), 0))
        return true;
    return last_error_get() == ERROR_FILE_NOT_FOUND;
}

bool backup_restore(const String& backup_wide, const String& target_wide, const String& folder_wide)
{
    if (!file_exists_wide(backup_wide)) {
        last_error_set(ERROR_FILE_NOT_FOUND);
        return false;
    }
    const String target_folder = path_directory_get_wide(target_wide);
    String restored = target_folder;
    if (!file_copy_to_temp_wide(backup_wide, restored))
        return false;
    file_times_copy_wide(backup_wide, restored, 0);
    const bool target_exists = file_exists_wide(target_wide);
    if (target_exists && !file_backup_make(target_wide, folder_wide)) {
        const uint32_t error = last_error_get();
        file_delete_wide(restored, 0);
        last_error_set(error);
        return false;
    }
    String safety;
    if (target_exists) {
        safety = target_folder;
        if (!file_copy_to_temp_wide(target_wide, safety)) {
            const uint32_t error = last_error_get();
            file_delete_wide(restored, 0);
            last_error_set(error);
            return false;
        }
        file_times_copy_wide(target_wide, safety, 0);
    }
    bool ok = file_delete_wide(target_wide, FILE_DELETE_MISSING_IS_DELETED);
    bool safety_needed = false;
    if (ok) {
        ok = file_move_wide(restored, target_wide, 0);
        if (!ok && !safety.is_empty()) {
            const uint32_t error = last_error_get();
            // When even the way back fails, the safety copy is the only copy left: it stays.
            safety_needed = !file_move_wide(safety, target_wide, 0);
            last_error_set(error);
        }
    }
    const uint32_t error = last_error_get();
    if (!safety.is_empty() && !safety_needed)
        file_delete_wide(safety, FILE_DELETE_MISSING_IS_DELETED);
    file_delete_wide(restored, FILE_DELETE_MISSING_IS_DELETED);
    last_error_set(ok ? 0 : error);
    return ok;
}

namespace {

BackupRestoreDialogHook g_restore_dialog = nullptr;

} // namespace

void backup_restore_dialog_hook_set(BackupRestoreDialogHook hook)
{
    g_restore_dialog = hook;
}

bool backup_restore_dialog_request(
    WindowBase* owner, const String& folder, const String& extension_filter, String& restored_path)
{
    return g_restore_dialog && g_restore_dialog(owner, folder, extension_filter, restored_path);
}
