/*
 * Searches folders by name pattern and builds lists of entries or names from the matches. Narrow
 * requests are converted to UTF-16 first, so one wide finder serves both kinds of caller. The
 * finder holds an open directory stream from its first call until the matches run out, a filter
 * aborts, or a new search begins. Two recursive walkers sit on it, a general one and one that
 * builds relative names; both finish reading a folder before entering its subfolders, and both
 * remember the folders already entered. Walks return the sum of the file sizes, and the general
 * one returns -2 after an abort.
 */
#include "framework/platform/file_finder.h"

#include "framework/core/code_page.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_finder_internal.h"
#include "framework/platform/file_object.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

// The finder reads a directory stream and reports the entries whose names match the pattern's name
// part, with their attributes, sizes and times from one statx call each (or, for a walk that needs
// names and types only, with the stream's own entry types and no statx but where they are unknown). The scans
// build on it: one pass over a folder reports its entries, and a recursive scan then visits the subfolders
// (found in that same pass when the pattern matches every name, else by a second pass that needs no statx).

using namespace path_detail;

namespace file_finder_detail {

bool name_is_reportable(const char* name)
{
    // Drops the empty name, "." and "..", which would otherwise send a recursive walk into the
    // folder itself or its parent. Names such as ".a" or "..." pass, and each test stops at the
    // terminator before reading further.
    return name[0] && !(name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])));
}

void fill_entry_typed(FileInfoW& entry, const char* name, size_t length, bool is_directory)
{
    // A leading dot gives 0x2 and a folder 0x10, so the folder ".git" becomes 0x12. The value 0x80
    // is used only when no other bit is set, so the attributes are never zero.
    entry.attributes = (is_directory ? 0x10 : 0) | (name[0] == '.' ? 0x2 : 0);
    if (!entry.attributes)
        entry.attributes = 0x80;
    // Every field is written, even those a types-only walk has no value for, because callers hand
    // in the same entry again and it may still hold the previous file's data.
    entry.size = 0;
    entry.name = wide_of_native(name, length);
    entry.short_name.clear();
    entry.accessed = entry.modified = entry.created = FileStamp();
}

} // namespace file_finder_detail

using namespace file_finder_detail;

namespace {

std::atomic<MessagePumpHook> g_pump { nullptr };

char ascii_lower(char c)
{
    // Only the ASCII letters are folded, whatever the locale. Bytes of multi-byte UTF-8 characters
    // pass unchanged, so accented letters match in their own case only.
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

size_t utf8_length_at(const char* s)
{
    // The lead byte gives the expected length, and the loop then checks that the continuation
    // bytes are really there. A name cut short, such as E2 82 and the terminator, gives 2 instead
    // of 3, so the caller never steps past the end of the string.
    unsigned char c = static_cast<unsigned char>(*s);
    size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return i;
    return n;
}

// '*' matches any run, '?' one character; ASCII case is ignored.
bool wildcard_match(const char* pattern, const char* name)
{
    // The pattern position after the latest '*' and the name position from which its run is tried.
    // Only the latest star has to be remembered, since lengthening an earlier run could not match
    // anything more.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            while (*pattern == '*')
                ++pattern;
            // A star at the end of the pattern takes whatever is left of the name.
            if (!*pattern)
                return true;
            star = pattern;
            resume = name;
            continue;
        }
        if (*pattern == '?') {
            ++pattern;
            name += utf8_length_at(name);
            continue;
        }
        if (*pattern && ascii_lower(*pattern) == ascii_lower(*name)) {
            ++pattern;
            ++name;
            continue;
        }
        // On a mismatch the star's run grows by one character and matching restarts behind it. For
        // "a*bc" against "abbc", the star first takes nothing and "bc" fails on the second 'b';
        // the run then becomes "b" and the remaining "bc" matches. Without a star there is nothing
        // to retry.
        if (!star)
            return false;
        pattern = star;
        resume += utf8_length_at(resume);
        name = resume;
    }
    // The name is used up, so what remains of the pattern may consist of stars only.
    while (*pattern == '*')
        ++pattern;
    return !*pattern;
}

void fill_entry(FileInfoW& entry, const char* name, size_t length, const struct statx& info, bool utc)
{
    entry.attributes = 0;
    if (S_ISDIR(info.stx_mode))
        entry.attributes |= 0x10;
    // The read-only bit follows the owner's write permission in the file mode, not whether the
    // current user could write the file.
    if (!(info.stx_mode & S_IWUSR))
        entry.attributes |= 0x1;
    if (name[0] == '.')
        entry.attributes |= 0x2;
    if (!entry.attributes)
        entry.attributes = 0x80;
    entry.size = S_ISDIR(info.stx_mode) ? 0 : int64_t(info.stx_size);
    entry.name = wide_of_native(name, length);
    entry.short_name.clear();
    auto stamp = [utc](const struct statx_timestamp& t) {
        FileTime time = filetime_from_unix(t.tv_sec, t.tv_nsec);
        return utc ? file_stamp_from_filetime(time) : file_stamp_from_filetime_local(time);
    };
    entry.accessed = stamp(info.stx_atime);
    entry.modified = stamp(info.stx_mtime);
    // Not every file system records a creation time. The returned mask tells whether this one did,
    // and the modification time stands in when it did not.
    entry.created = stamp((info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime);
}

bool stat_entry(int directory_fd, const char* name, struct statx& info)
{
    const unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;
    // Links are followed first, so a link to a folder is reported as a folder. When that fails, as
    // for a link whose target is gone, the second call describes the link itself, and only a name
    // that has vanished or cannot be looked at fails both.
    if (statx(directory_fd, name, AT_STATX_SYNC_AS_STAT, mask, &info) == 0)
        return true;
    return statx(directory_fd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, mask, &info) == 0;
}

FileInfo narrow_entry(const FileInfoW& wide, int code_page)
{
    // The attributes, size and stamps are taken over as they are; only the name is converted
    // again, into the requested code page.
    FileInfo entry = wide;
    wide_to_path(wide.name, entry.name, code_page);
    return entry;
}

bool is_shell_file(const String& name)
{
    String file = path_file_name_get_wide(name);
    return file.equals_wcstr_nocase(u"thumbs.db") || file.equals_wcstr_nocase(u"desktop.ini");
}

} // namespace

void file_scan_message_pump_set(MessagePumpHook hook)
{
    g_pump.store(hook);
}

void file_scan_messages_pump()
{
    // The hook is loaded once into a local, so the pointer tested is the pointer called even if
    // another thread replaces the hook in between.
    if (MessagePumpHook hook = g_pump.load())
        hook();
}

// ---- FileFinder ----

bool FileFinder::find_first_wide(const String& pattern_given, FileInfoW* entry)
{
    // A finder can be used again while an earlier search is still open; its stream is released
    // here before the new one replaces it.
    close();
    m_aborted = false;
    String pattern(pattern_given);
    // With its trailing separators removed, "/data/sub/" looks for the entry "sub" in "/data"
    // instead of having an empty name part. A lone "/" keeps its separator.
    while (pattern.length_wide() > 1 && pattern.wide_at(pattern.length_wide() - 1) == u'/')
        pattern.remove_end_wide(1);
    m_directory_wide = path_directory_get_wide(pattern);
    wide_to_path(m_directory_wide, m_directory, PATH_CODE_PAGE_MARKED);
    String name = path_file_name_get_wide(pattern);
    std::string native_directory;
    std::string native_name;
    if (!native_of(m_directory_wide, native_directory) || !native_of(name, native_name)
        || native_name.empty()) {
        last_error_set(ERROR_INVALID_NAME);
        return false;
    }
    if (native_directory.empty())
        native_directory.push_back('.'); // the current folder
    // A name without wildcards is later compared byte for byte, case included, while a wildcard
    // pattern ignores ASCII case. "*.*" is treated like "*" and so also takes names without a dot.
    m_pattern_has_wildcards = native_name.find_first_of("*?") != std::string::npos;
    m_pattern_matches_all = native_name == "*" || native_name == "*.*";
    assign_narrow(m_native_directory, native_directory);
    assign_narrow(m_name_pattern, native_name);
    DIR* dir = opendir(native_directory.c_str());
    if (!dir) {
        last_error_set(
            errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : last_error_from_errno(errno));
        return false;
    }
    m_dir = dir;
    // Success therefore means that a first match exists, not merely that the folder could be
    // opened. With no match the stream is already closed again and the last error is
    // ERROR_FILE_NOT_FOUND.
    return find_next_wide(entry);
}

bool FileFinder::find_next_wide(FileInfoW* entry)
{
    if (!m_dir)
        return false;
    if (m_aborted) {
        last_error_set(ERROR_REQUEST_ABORTED);
        return false;
    }
    FileInfoW scratch;
    // A caller that only wants to advance may pass null; the entry is then built in a local,
    // because the filters still need to see it.
    FileInfoW& out = entry ? *entry : scratch;
    if (next_entry(out))
        return true;
    close();
    return false;
}

bool FileFinder::next_entry(FileInfoW& out)
{
    DIR* dir = static_cast<DIR*>(m_dir);
    const char* pattern = m_name_pattern.data();
    for (;;) {
        errno = 0;
        struct dirent* item = readdir(dir);
        if (!item) {
            last_error_set(ERROR_FILE_NOT_FOUND);
            return false;
        }
        const char* name = item->d_name;
        if (!name_is_reportable(name))
            continue;
        if (!m_pattern_matches_all) {
            bool matched
                = m_pattern_has_wildcards ? wildcard_match(pattern, name) : strcmp(pattern, name) == 0;
            // "name.*" also matches a name without an extension.
            size_t pattern_length = size_t(m_name_pattern.length());
            // For a name without a dot the final ".*" is cut off and the rest is tried again:
            // "read*.*" fails on "readme" at first, but "read*" matches it. The length test keeps
            // at least one character in the shortened pattern.
            if (!matched && m_pattern_has_wildcards && pattern_length > 2 && !strchr(name, '.')
                && strcmp(pattern + pattern_length - 2, ".*") == 0) {
                std::string shorter(pattern, pattern_length - 2);
                matched = wildcard_match(shorter.c_str(), name);
            }
            if (!matched)
                continue;
        }
        if (types_only) {
            bool is_directory = item->d_type == DT_DIR;
            // The stream's own type is enough except in two cases: some file systems leave it
            // unknown, and a link has to be followed to learn whether it leads to a folder.
            if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
                struct statx info;
                if (!stat_entry(dirfd(dir), name, info))
                    continue; // vanished meanwhile
                is_directory = S_ISDIR(info.stx_mode);
            }
            fill_entry_typed(out, name, strlen(name), is_directory);
        } else {
            struct statx info;
            if (!stat_entry(dirfd(dir), name, info))
                continue; // vanished meanwhile
            fill_entry(out, name, strlen(name), info, utc);
        }
        // The filter sees the entry after it is completely filled in. A narrow filter takes
        // precedence over a wide one and gets a converted copy of the entry, so nothing it could
        // do to that copy reaches the caller's entry.
        int32_t decision = FILE_FILTER_TAKE;
        if (m_filter_narrow)
            decision = m_filter_narrow(narrow_entry(out, code_page), m_directory, m_user);
        else if (m_filter_wide)
            decision = m_filter_wide(out, m_directory_wide, m_user);
        if (decision == FILE_FILTER_SKIP)
            continue;
        if (decision == FILE_FILTER_ABORT) {
            // The stream is closed here and its pointer cleared, so the close that follows in
            // find_next_wide does not release it a second time. The flag outlives the stream,
            // which is how a scan tells an abort from a normal end.
            m_aborted = true;
            closedir(dir);
            m_dir = nullptr;
            last_error_set(ERROR_REQUEST_ABORTED);
            return false;
        }
        return true;
    }
}

bool FileFinder::find_first(const String& pattern, FileInfo* entry)
{
    String wide;
    if (!path_to_wide(pattern, wide, CODE_PAGE_WINDOWS_1252)) {
        last_error_set(ERROR_INVALID_NAME);
        return false;
    }
    // The search always fills a local wide entry, so the caller's entry may be null and stays
    // unchanged when nothing is found.
    FileInfoW found;
    if (!find_first_wide(wide, &found))
        return false;
    if (entry)
        *entry = narrow_entry(found, code_page);
    return true;
}

bool FileFinder::find_next(FileInfo* entry)
{
    FileInfoW found;
    if (!find_next_wide(&found))
        return false;
    if (entry)
        *entry = narrow_entry(found, code_page);
    return true;
}

String FileFinder::first_name_wide(const String& pattern)
{
    FileInfoW entry;
    String name;
    if (find_first_wide(pattern, &entry))
        name = entry.name;
    // Only the first match is wanted, so the stream is not left open for a next call. The result
    // is an empty string when nothing matched.
    close();
    return name;
}

void FileFinder::close()
{
    if (m_dir)
        closedir(static_cast<DIR*>(m_dir));
    // Clearing the pointer makes a repeated close harmless and makes find_next_wide return false
    // from then on.
    m_dir = nullptr;
}

bool file_info_get_wide(const String& path, FileInfoW& entry, bool utc)
{
    std::string native;
    struct statx info;
    if (!native_of(path, native) || native.empty()) {
        last_error_set(ERROR_INVALID_NAME);
        return false;
    }
    if (!stat_entry(AT_FDCWD, native.c_str(), info)) {
        last_error_set(errno == ENOENT ? ERROR_FILE_NOT_FOUND : last_error_from_errno(errno));
        return false;
    }
    // The entry carries only the last component of the path: "/data/a.txt" gives "a.txt", and a
    // path without a separator is taken whole.
    std::string name = native.substr(native.rfind('/') == std::string::npos ? 0 : native.rfind('/') + 1);
    fill_entry(entry, name.data(), name.size(), info, utc);
    return true;
}

bool file_info_get(const String& path, FileInfo& entry, bool utc)
{
    String wide;
    FileInfoW found;
    if (!path_to_wide(path, wide, CODE_PAGE_WINDOWS_1252) || !file_info_get_wide(wide, found, utc))
        return false;
    entry = narrow_entry(found, 0);
    return true;
}

// ---- Scans ----

namespace {

struct ScanFilter {
    FileFilterNarrow narrow = nullptr;
    FileFilterWide wide = nullptr;
    void* user = nullptr;
};

// The real folders (device and inode, links followed) a recursive walk has entered, so that a link
// back up the tree ends the walk and a folder reached by two ways is entered once.
class FolderVisits {
public:
    // True the first time a folder is met; a folder that cannot be looked at counts as new (entering
    // it finds nothing).
    bool first_visit(const String& folder_wide)
    {
        std::string native;
        struct stat info;
        // An empty folder name stands for the current folder, as it does in the finder. Here stat
        // follows links, so a link and its target give the same device and inode pair.
        if (!native_of(folder_wide, native) || stat(native.empty() ? "." : native.c_str(), &info) != 0)
            return true;
        return m_seen.insert({ uint64_t(info.st_dev), uint64_t(info.st_ino) }).second;
    }

private:
    std::set<std::pair<uint64_t, uint64_t>> m_seen;
};

// Lists the subfolders of a folder by the directory stream's own types (statx only where the type is
// unknown).
void subdirectories_list(const String& directory_wide, std::vector<String>& out)
{
    std::string native;
    // A folder that cannot be named or opened simply adds nothing, so one unreadable folder does
    // not end the whole walk.
    if (!native_of(directory_wide, native))
        return;
    DIR* dir = opendir(native.empty() ? "." : native.c_str());
    if (!dir)
        return;
    while (struct dirent* item = readdir(dir)) {
        if (!name_is_reportable(item->d_name))
            continue;
        bool is_dir = item->d_type == DT_DIR;
        if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
            struct statx info;
            is_dir = stat_entry(dirfd(dir), item->d_name, info) && S_ISDIR(info.stx_mode);
        }
        // Neither the search pattern nor the caller's filter is applied here, so a walk for
        // "*.txt" still reaches the text files below a folder named "docs".
        if (is_dir)
            out.push_back(wide_of_native(item->d_name, strlen(item->d_name)));
    }
    closedir(dir);
}

int64_t scan(const String& pattern_given, Deque<FileInfoW>& entries, uint32_t flags, const ScanFilter& filter,
    FolderVisits* visits = nullptr)
{
    if (!(flags & SCAN_NO_MESSAGES))
        file_scan_messages_pump();
    if (!(flags & SCAN_APPEND))
        entries.clear();
    String pattern(pattern_given);
    if (pattern.length_wide() >= 3
        && String(pattern.data_wide() + pattern.length_wide() - 3).equals_wcstr_nocase(u" /s")) {
        pattern.remove_end_wide(3);
        flags |= SCAN_RECURSIVE;
    }
    while (pattern.length_wide() > 1 && pattern.wide_at(pattern.length_wide() - 1) == u'/')
        pattern.remove_end_wide(1);
    path_canonicalize_wide(pattern);
    String directory = path_directory_get_wide(pattern);
    String name_part = path_file_name_get_wide(pattern);
    bool matches_all = name_part.equals_wcstr(u"*") || name_part.equals_wcstr(u"*.*");

    FileFinder finder;
    finder.utc = !(flags & SCAN_LOCAL_TIMES);
    finder.types_only = flags & SCAN_TYPES_ONLY;
    if (filter.narrow)
        finder.filter_set_narrow(filter.narrow, filter.user);
    else if (filter.wide)
        finder.filter_set_wide(filter.wide, filter.user);

    // Full names are the folder's prefix and the entry's name.
    String prefix = directory;
    // The root already ends in a separator and gets no second one. A pattern without a folder
    // leaves the prefix empty, and its entries keep their bare names.
    if (!prefix.is_empty() && prefix.wide_at(prefix.length_wide() - 1) != u'/')
        prefix.append_wide(u"/", 1);
    int64_t total = 0;
    std::vector<String> subdirectories;
    // Each entry is found straight into a new slot of the list; a dropped entry's slot is reused.
    FileInfoW* slot = entries.add_new();
    for (bool found = finder.find_first_wide(pattern, slot); found; found = finder.find_next_wide(slot)) {
        if (!(flags & SCAN_NO_MESSAGES))
            file_scan_messages_pump();
        bool is_directory = slot->is_directory();
        // The subfolder is noted before the tests below can drop the entry and before its name
        // becomes a full path, since the recursion joins the bare name to the folder itself.
        if (is_directory && matches_all && (flags & SCAN_RECURSIVE))
            subdirectories.push_back(slot->name);
        // Folders are dropped unless one of the two directory flags is set; files are dropped only
        // when folders alone are wanted. A dropped entry skips add_new, so the next match
        // overwrites its slot.
        if (is_directory ? !(flags & (SCAN_DIRECTORIES | SCAN_ONLY_DIRECTORIES))
                         : (flags & SCAN_ONLY_DIRECTORIES))
            continue;
        if (!is_directory && (flags & SCAN_SKIP_SHELL_FILES) && is_shell_file(slot->name))
            continue;
        if (!(flags & SCAN_BARE_NAMES) && !prefix.is_empty()) {
            String full;
            full.reserve_at_least(prefix.length() + slot->name.length() + 2);
            full.append(prefix);
            full.append(slot->name);
            slot->name.take(full);
        }
        total += slot->size;
        slot = entries.add_new();
    }
    // One slot is always left over, the one that the failed search did not fill, and this holds
    // even when nothing matched at all.
    entries.remove_last();
    if (finder.is_aborted()) {
        last_error_set(ERROR_REQUEST_ABORTED);
        return -2;
    }
    if (flags & SCAN_RECURSIVE) {
        FolderVisits own_visits;
        // Only the outermost call creates the set, and it enters the starting folder first so that
        // a link back to it is not followed. Deeper calls share the set through the pointer, which
        // stays valid because the outermost call outlives them.
        if (!visits) {
            visits = &own_visits;
            visits->first_visit(directory);
        }
        if (!matches_all)
            subdirectories_list(directory, subdirectories);
        // The finder has closed its stream by now, so a deep tree does not keep one directory open
        // for each level.
        for (const String& sub : subdirectories) {
            String sub_directory = path_join_wide(directory, sub);
            if (!visits->first_visit(sub_directory))
                continue;
            String sub_pattern = path_join_wide(sub_directory, name_part);
            // SCAN_APPEND is added because the deeper call would otherwise clear the entries
            // collected so far.
            int64_t sub_total = scan(sub_pattern, entries, flags | SCAN_APPEND, filter, visits);
            // An abort passes up through every level at once, while the entries found before it
            // stay in the list.
            if (sub_total == -2)
                return -2;
            if (sub_total > 0)
                total += sub_total;
        }
    }
    return total;
}

int64_t scan_narrow(const String& pattern, Deque<FileInfo>& entries, uint32_t flags, const ScanFilter& filter)
{
    if (!(flags & SCAN_APPEND))
        entries.clear();
    String wide;
    if (!path_to_wide(pattern, wide, CODE_PAGE_WINDOWS_1252)) {
        last_error_set(ERROR_INVALID_NAME);
        return 0;
    }
    Deque<FileInfoW> found;
    // The scan fills its own empty list, so the append flag is taken out here; the caller's list
    // was cleared or kept above according to that same flag.
    int64_t total = scan(wide, found, flags & ~uint32_t(SCAN_APPEND), filter);
    for (int32_t i = 0; i < found.count(); ++i)
        entries.add(narrow_entry(*found.at(i), 0));
    return total;
}

int32_t stamp_order(const FileStamp& a, const FileStamp& b)
{
    int32_t c = file_stamp_compare(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int64_t list(const String& pattern, Deque<String>& names, uint32_t flags, const ScanFilter& filter, bool wide)
{
    if (!(flags & SCAN_APPEND))
        names.clear();
    String wide_pattern;
    if (wide) {
        wide_pattern = pattern;
    } else if (!path_to_wide(pattern, wide_pattern, CODE_PAGE_WINDOWS_1252)) {
        last_error_set(ERROR_INVALID_NAME);
        return 0;
    }
    Deque<FileInfoW> entries;
    // Full paths are requested even when bare names are wanted, and the folder part is stripped
    // further down. After an abort the total is -2, yet the names found until then are still
    // delivered.
    int64_t total = scan(wide_pattern, entries, flags & ~uint32_t(SCAN_BARE_NAMES | SCAN_APPEND), filter);
    std::vector<const FileInfoW*> order;
    order.reserve(size_t(entries.count()));
    for (int32_t i = 0; i < entries.count(); ++i)
        order.push_back(entries.at(i));
    bool ascending = flags & SCAN_ASCENDING;
    // Sorting by date has to happen here, while the stamps are still beside the names. Pointers
    // are sorted instead of entries, and they stay valid because the scanned list no longer
    // changes.
    if ((flags & SCAN_SORT_MASK) == SCAN_BY_DATE)
        std::stable_sort(order.begin(), order.end(), [ascending](const FileInfoW* a, const FileInfoW* b) {
            int32_t c = stamp_order(a->modified, b->modified);
            return ascending ? c < 0 : c > 0;
        });
    // The names move out of the scanned entries into the list without copies.
    std::vector<String*> out;
    out.reserve(order.size());
    for (const FileInfoW* entry : order) {
        String* name = new String();
        name->take(const_cast<FileInfoW*>(entry)->name);
        if (flags & SCAN_BARE_NAMES)
            path_directory_strip_wide(*name);
        if (flags & SCAN_NO_EXTENSIONS)
            path_extension_remove_wide(*name);
        out.push_back(name);
    }
    // Sorting by name waits until folders and extensions have been removed, so the order follows
    // the text the caller will see, before any conversion to narrow.
    if ((flags & SCAN_SORT_MASK) == SCAN_BY_NAME)
        std::stable_sort(out.begin(), out.end(), [ascending](const String* a, const String* b) {
            int32_t c = path_compare_wide(*a, *b);
            return ascending ? c < 0 : c > 0;
        });
    for (String* name : out) {
        if (!wide)
            wide_to_path_in_place(*name, 0);
        // The strings allocated above are handed to the list one by one and are not deleted here.
        names.attach(name);
    }
    return total;
}

} // namespace

int64_t directory_scan_wide(const String& pattern, Deque<FileInfoW>& entries, uint32_t flags)
{
    return scan(pattern, entries, flags, ScanFilter());
}

int64_t directory_scan(const String& pattern, Deque<FileInfo>& entries, uint32_t flags)
{
    return scan_narrow(pattern, entries, flags, ScanFilter());
}

int64_t directory_scan_filtered_wide(
    const String& pattern, Deque<FileInfoW>& entries, uint32_t flags, FileFilterWide filter, void* user)
{
    ScanFilter chosen;
    chosen.wide = filter;
    chosen.user = user;
    return scan(pattern, entries, flags, chosen);
}

int64_t directory_list_wide(const String& pattern, Deque<String>& names, uint32_t flags)
{
    return list(pattern, names, flags, ScanFilter(), true);
}

int64_t directory_list(const String& pattern, Deque<String>& names, uint32_t flags)
{
    return list(pattern, names, flags, ScanFilter(), false);
}

int64_t directory_list_filtered(
    const String& pattern, Deque<String>& names, uint32_t flags, FileFilterNarrow filter, void* user)
{
    ScanFilter chosen;
    chosen.narrow = filter;
    chosen.user = user;
    return list(pattern, names, flags, chosen, false);
}

int64_t directory_list_filtered_wide(
    const String& pattern, Deque<String>& names, uint32_t flags, FileFilterWide filter, void* user)
{
    ScanFilter chosen;
    chosen.wide = filter;
    chosen.user = user;
    return list(pattern, names, flags, chosen, true);
}

int64_t directory_files_list(
    const String& directory, Deque<String>& names, uint32_t flags, FileFilterNarrow filter, void* user)
{
    // An empty folder is refused with -1 instead of being searched as the current folder. This
    // differs from a total of 0, which an empty folder on disk also gives.
    if (directory.is_empty())
        return -1;
    return directory_list_filtered(path_join(directory, String("*.*")), names, flags, filter, user);
}

int64_t directory_files_list_wide(
    const String& directory, Deque<String>& names, uint32_t flags, FileFilterWide filter, void* user)
{
    if (directory.is_empty())
        return -1;
    return directory_list_filtered_wide(
        path_join_wide(directory, String(u"*.*")), names, flags, filter, user);
}

void name_list_expand_directories_wide(Deque<String>& names, uint32_t flags)
{
    // Only the names present at the start are examined. With "a", "dir", "b" the count is 3; "dir"
    // is removed, the count drops to 2 and its files go behind "b", so the loop ends before
    // reaching them. The name is copied because its entry is removed before the folder is listed.
    int32_t count = names.count();
    for (int32_t i = 0; i < count;) {
        String name = *names.at(i);
        if (directory_exists_wide(name)) {
            names.remove_at(i);
            --count;
            directory_files_list_wide(name, names, flags | SCAN_APPEND, nullptr, nullptr);
        } else {
            ++i;
        }
    }
}

void name_list_expand_directories(Deque<String>& names, uint32_t flags)
{
    // The bound shrinks with each removal, as in the wide form, so names appended from a folder
    // are not expanded in turn.
    int32_t count = names.count();
    for (int32_t i = 0; i < count;) {
        String name = *names.at(i);
        if (directory_exists(name)) {
            names.remove_at(i);
            --count;
            directory_files_list(name, names, flags | SCAN_APPEND, nullptr, nullptr);
        } else {
            ++i;
        }
    }
}

namespace {

int64_t list_relative(const String& directory, const String& pattern, Deque<String>& names, uint32_t flags,
    FolderVisits& visits)
{
    FileFinder finder;
    int64_t total = 0;
    FileInfoW entry;
    std::vector<String> subdirectories;
    for (bool found = finder.find_first_wide(path_join_wide(directory, pattern), &entry); found;
         found = finder.find_next_wide(&entry)) {
        if (!entry.is_directory()) {
            names.add(entry.name);
            // Only files add to the total. Bit 2 of the flags keeps the walk in the starting
            // folder, since no subfolder is then collected.
            total += entry.size;
        } else if (!(flags & 2)) {
            subdirectories.push_back(entry.name);
        }
    }
    for (const String& sub : subdirectories) {
        String sub_directory = path_join_wide(directory, sub);
        if (!visits.first_visit(sub_directory))
            continue;
        // Bit 1 adds the folder itself, marked by a trailing separator, ahead of its contents.
        if (flags & 1) {
            String marked = sub;
            marked.append_wide(u"/", 1);
            names.add(marked);
        }
        // The position is taken after the folder's own marker, so only names added by the deeper
        // call get the prefix. Each level adds one part: "c.txt" becomes "b/c.txt" in the folder
        // above and "a/b/c.txt" at the top.
        int32_t before = names.count();
        int64_t sub_total = list_relative(sub_directory, pattern, names, flags, visits);
        if (sub_total > 0)
            total += sub_total;
        for (int32_t i = before; i < names.count(); ++i) {
            String prefixed = sub;
            prefixed.append_wide(u"/", 1);
            prefixed.append(*names.at(i));
            *names.at(i) = prefixed;
        }
    }
    return total;
}

} // namespace

int64_t directory_list_relative_wide(
    const String& directory, const String& pattern, Deque<String>& names, uint32_t flags)
{
    if (directory.is_empty() || pattern.is_empty())
        return -1;
    FolderVisits visits;
    // The starting folder is registered first, so a link below it that leads back is not entered.
    visits.first_visit(directory);
    return list_relative(directory, pattern, names, flags, visits);
}

void file_info_list_sort_by_date(Deque<FileInfo>& entries, bool ascending)
{
    std::vector<FileInfo> sorted;
    for (int32_t i = 0; i < entries.count(); ++i)
        sorted.push_back(*entries.at(i));
    // The sort is stable in both directions: entries with equal stamps keep the order they had in
    // the list.
    std::stable_sort(sorted.begin(), sorted.end(), [ascending](const FileInfo& a, const FileInfo& b) {
        int32_t c = stamp_order(a.modified, b.modified);
        return ascending ? c < 0 : c > 0;
    });
    entries.clear();
    for (const FileInfo& entry : sorted)
        entries.add(entry);
}

namespace {

void sort_names_by_date(Deque<String>& names, bool ascending, bool wide)
{
    // Each file is looked up once and its stamp kept beside the name, so the comparisons do not go
    // to the disk. A file that cannot be looked up stays in the list with a default stamp.
    std::vector<std::pair<FileStamp, String>> keyed;
    for (int32_t i = 0; i < names.count(); ++i) {
        FileStamp stamp;
        String wide_name;
        if (wide)
            wide_name = *names.at(i);
        else
            path_to_wide(*names.at(i), wide_name, CODE_PAGE_WINDOWS_1252);
        FileInfoW info;
        if (file_info_get_wide(wide_name, info, true))
            stamp = info.modified;
        // The name is stored as the caller gave it; the wide form serves only for the lookup.
        keyed.emplace_back(stamp, *names.at(i));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        int32_t c = stamp_order(a.first, b.first);
        return ascending ? c < 0 : c > 0;
    });
    names.clear();
    for (auto& item : keyed)
        names.add(item.second);
}

} // namespace

void name_list_sort_by_date(Deque<String>& names, bool ascending)
{
    sort_names_by_date(names, ascending, false);
}
void name_list_sort_by_date_wide(Deque<String>& names, bool ascending)
{
    sort_names_by_date(names, ascending, true);
}
