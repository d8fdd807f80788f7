/*
 * Keeps the Song Table in step with the disk in three separate ways. The search for songs walks
 * the folders on its own thread and passes each entry through a chain of tests (extension, waste
 * folder, path that cannot be a row) into the task's lists, from which the report is built
 * afterwards. The duplicate search is three calls that must come in order: group by size, compare
 * and collect marks, delete what is marked. Its marks hold row numbers, so the table must not
 * change between those calls. The table check goes round the rows once and either stops at the
 * first problem or removes rows whose files are gone.
 */
#include "app/library/song_finder.h"

#include "app/library/song_text.h"
#include "framework/containers/deque.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_finder.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/folder_walk.h"
#include "framework/platform/folders.h"
#include "framework/platform/last_error.h"
#include "framework/platform/network_resource.h"
#include "framework/platform/path.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

std::u16string number_text(int64_t n)
{
    // Digits and a minus sign are ASCII, so widening each byte to one UTF-16 unit is exact.
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// The lower-case extension of a path's file name; empty when it has none. ASCII is lowered directly, the
// rest as wide_lower does.
std::u16string extension_lower(std::u16string_view path)
{
    // The folder part is cut off first, so that a dot in a folder's name is not taken for an
    // extension: "/a.b/song" has none, "/a.b/song.x.MP3" gives "mp3".
    const size_t slash = path.find_last_of(u'/');
    const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string_view::npos)
        return std::u16string();
    std::u16string extension(name.substr(dot + 1));
    for (char16_t& unit : extension) {
        // One unit outside ASCII drops the partly lowered copy and starts again from the untouched
        // name, so wide_lower sees the whole extension as it was written.
        if (unit >= 0x80)
            return wide_lower(name.substr(dot + 1));
        if (unit >= u'A' && unit <= u'Z')
            unit = char16_t(unit + 32);
    }
    return extension;
}

// The Trash the program moves files to, with single separators and no trailing one.
std::u16string user_trash_folder()
{
    // find_all_path_is_trash compares this text as a plain prefix and expects the separator right
    // after it, so a doubled or trailing '/' would stop it from matching. "/home//u/Trash/"
    // becomes "/home/u/Trash"; a lone "/" is kept.
    const String trash = trash_directory_get_wide();
    std::u16string folder;
    for (const char16_t unit : wide_view(trash))
        if (unit != u'/' || folder.empty() || folder.back() != u'/')
            folder += unit;
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    return folder;
}

// Called by the folder walk for its entries, with the task as the user pointer. The song is
// recorded in the task here, so the entry itself is skipped. The abort flag is read at each call,
// which lets a walk under way end at the next entry.
int32_t find_all_filter(const FileInfoW& entry, const String& directory_wide, void* user)
{
    auto* task = static_cast<FindAllTask*>(user);
    if (task->abort.load())
        return FILE_FILTER_ABORT;
    task->entry_met(directory_wide, entry.name);
    return FILE_FILTER_SKIP;
}

} // namespace

// Built once, on the first call; the reference stays valid afterwards because the text is static.
const String& song_files_filter()
{
    static const String filter = [] {
        std::string patterns;
        const std::string types = FIND_ALL_TYPES_DEFAULT;
        size_t start = 0;
        // The condition is <= so that the last type, which has no comma behind it, goes through
        // the same steps: its end becomes the text's size, start becomes size + 1, and the loop
        // ends. "mp2,mp3" gives "*.mp2;*.mp3". The pieces are not trimmed, so the list must hold
        // no blanks.
        while (start <= types.size()) {
            size_t end = types.find(',', start);
            if (end == std::string::npos)
                end = types.size();
            patterns += (patterns.empty() ? "*." : ";*.") + types.substr(start, end - start);
            start = end + 1;
        }
        return String(("Song Files (" + patterns + ")|" + patterns + "|All Files (*.*)|*.*").c_str());
    }();
    return filter;
}

// ---- Find All Songs ----

String find_all_default_locations()
{
    Deque<String> mounts;
    drive_list_get_wide(mounts, DRIVE_EXISTS | DRIVE_FIXED);
    std::u16string text;
    for (int32_t i = 0; i < mounts.count(); ++i) {
        // The line break goes before each place but the first, so the last line ends without one.
        if (!text.empty())
            text += u"\r\n";
        text += wide_view(*mounts.at(i));
    }
    std::u16string music(wide_view(music_directory_get_wide()));
    if (!music.empty()) {
        if (music.back() != u'/')
            music += u'/';
        if (!text.empty())
            text += u"\r\n";
        text += music;
    }
    return wide_string(text);
}

bool find_all_folders_expand(const String& text_wide, std::vector<String>& folders, String& failed_server)
{
    folders.clear();
    // The lambda cannot end the splitting, so after a failure this flag makes it pass over the
    // lines that remain. The folders of earlier lines are still in the list then; a caller should
    // use the list only when the result is true.
    bool failed = false;
    wide_pieces_each(wide_view(text_wide), u'\n', [&](std::u16string_view piece) {
        // Splitting at '\n' leaves the '\r' of a CR LF on the piece, so the piece is trimmed
        // before it is tested or stored.
        const std::u16string_view line = wide_trim(piece);
        if (line.empty() || failed)
            return;
        // A server line has text after "//" and no further '/': "//nas" is expanded, while
        // "//nas/music" is taken as an ordinary folder and "//" alone is too short.
        if (line.size() > 2 && line.substr(0, 2) == u"//"
            && line.find(u'/', 2) == std::u16string_view::npos) {
            const String server = wide_string(line);
            std::vector<NetworkResource> shares;
            if (!network_share_enumerate(server, shares) || shares.empty()) {
                failed_server = server;
                failed = true;
                return;
            }
            for (const NetworkResource& share : shares) {
                const std::u16string_view remote = wide_view(share.remote_name);
                // Special shares are passed over after the test for an empty list, so a server
                // that offers nothing else adds no folder but does not count as failed.
                if (!remote.empty() && remote.back() == u'$')
                    continue;
                if (!share.local_name.is_empty())
                    folders.push_back(share.local_name);
            }
            return;
        }
        folders.push_back(wide_string(line));
    });
    if (failed)
        return false;
    return true;
}

// The parts are lowered because extension_lower gives lower case and the two are compared exactly.
// " MP3, ogg,," gives "mp3" and "ogg". An extension is looked up without its dot, so a part has to
// be written without one too.
std::vector<std::u16string> find_all_types_parse(const String& types_wide)
{
    std::vector<std::u16string> types;
    wide_pieces_each(wide_view(types_wide), u',', [&](std::u16string_view piece) {
        const std::u16string_view part = wide_trim(piece);
        if (!part.empty())
            types.push_back(wide_lower(part));
    });
    return types;
}

// The user's own Trash is matched with its case, the general folder names without. A folder
// matches as a whole only when its path ends in '/', since the patterns hold the separator;
// entry_met adds it for that reason.
bool find_all_path_is_trash(std::u16string_view path, std::u16string_view user_trash)
{
    // The unit after the prefix must be a separator, or "/home/u/Trash2/a.mp3" would count as
    // lying in "/home/u/Trash". The size test before it keeps that index inside the path.
    if (!user_trash.empty() && path.size() > user_trash.size()
        && path.substr(0, user_trash.size()) == user_trash && path[user_trash.size()] == u'/')
        return true;
    // The last pattern has no closing '/', because a user's number follows the dash:
    // "/mnt/d/.Trash-1000/files/a.mp3" matches it.
    const std::u16string lower = wide_lower(path);
    return lower.find(u"/recycled/") != std::u16string::npos
        || lower.find(u"/.local/share/trash/") != std::u16string::npos
        || lower.find(u"/.trash/") != std::u16string::npos || lower.find(u"/.trash-") != std::u16string::npos;
}

// Replaces the earlier types. Empty parts were left out by the parser, so a file without an
// extension, which is looked up as the empty text, is not wanted.
void FindAllTask::types_set(const String& types_wide)
{
    extensions.clear();
    extensions.reserve(25);
    for (std::u16string& type : find_all_types_parse(types_wide))
        extensions.insert(std::move(type));
}

// The keys are the resolved paths of the rows, one for each file of a row with several. They must
// be filled before the search starts, since song_met tells new songs from old ones by them.
bool FindAllTask::known_fill(const SongTable& table, const std::function<bool()>& pump)
{
    known.clear();
    // Room for a quarter more than the rows, so that the set seldom has to grow: 100 rows reserve
    // 126. The sum is made in double and so cannot overflow int32_t.
    known.reserve(size_t((double(table.count()) + 1) * 1.25));
    std::vector<String> paths;
    for (int32_t i = 0; i < table.count(); ++i) {
        song_paths_split(table.row(i).file, paths);
        for (const String& path : paths)
            if (!path.is_empty())
                known.emplace(wide_view(path));
        // First asked after the row with index 1023. When the answer is false, the set holds just
        // the rows read so far, and a search with it would report songs of the other rows as new.
        if (pump && (i + 1) % 1024 == 0 && !pump())
            return false;
    }
    return true;
}

bool FindAllTask::type_wanted(std::u16string_view path_or_name) const
{
    return extensions.count(extension_lower(path_or_name)) != 0;
}

// For a file known by its full path. The waste test is made on that path anew at each call;
// entry_met gives the same answer but remembers it for the folder.
void FindAllTask::file_met(const String& path_wide)
{
    const std::u16string_view path = wide_view(path_wide);
    if (!type_wanted(path) || find_all_path_is_trash(path, m_user_trash))
        return;
    song_or_left_out(path_wide);
}

void FindAllTask::entry_met(const String& directory_wide, const String& name_wide)
{
    const std::u16string_view name = wide_view(name_wide);
    // The type is tested on the bare name, before a path is joined, so files of other types cost
    // little.
    if (!type_wanted(name))
        return;
    // A file lies in a waste folder when its folder does (the test is made once a folder), or when its
    // own name starts a ".Trash-" folder's pattern.
    if (!m_trash_folder_known || m_trash_folder_checked.compare_wide(directory_wide) != 0) {
        // The folder needs its closing '/' for the patterns: "/mnt/d/.Trash" matches none of them,
        // "/mnt/d/.Trash/" does.
        std::u16string folder(wide_view(directory_wide));
        if (folder.empty() || folder.back() != u'/')
            folder += u'/';
        m_trash_folder = find_all_path_is_trash(folder, m_user_trash);
        m_trash_folder_checked = directory_wide;
        m_trash_folder_known = true;
    }
    // This stands for the part of the full path that the folder test cannot see. A file named
    // ".Trash-x.mp3" holds "/.trash-" once joined to its folder, so file_met would refuse it as
    // well.
    if (m_trash_folder || (name.size() >= 7 && wide_equals_nocase(name.substr(0, 7), u".trash-")))
        return;
    song_or_left_out(path_join_wide(directory_wide, name_wide));
}

// Owns the path and moves it into exactly one place. Songs left out are not counted in examined
// and get no line in the log; the report lists them on their own.
void FindAllTask::song_or_left_out(String path_wide)
{
    switch (song_path_fault(wide_view(path_wide))) {
    case SongPathFault::SEPARATOR:
        left_out.push_back(std::move(path_wide));
        break;
    case SongPathFault::LINE_BREAK:
        left_out_line_break.push_back(std::move(path_wide));
        break;
    case SongPathFault::NONE:
        song_met(std::move(path_wide));
        break;
    }
}

// A new path is not added to known, so a file met twice would be listed twice; the search relies
// on the walk entering a folder once. The two counters are atomic, but found and log are plain
// members written without a lock, so another thread should read them after the search has ended.
void FindAllTask::song_met(String path_wide)
{
    const std::u16string_view path = wide_view(path_wide);
    // fetch_add gives the value before the addition, so 1 more is this song's own number.
    const int64_t count = examined.fetch_add(1) + 1;
    if (!known.empty() && known.count(path)) {
        already.fetch_add(1);
    } else {
        // The length is tested before the line is added, so the log may pass the limit by one
        // line. Past it only the log stops growing: the song still goes into found.
        if (int32_t(log.size()) < FIND_ALL_LOG_MAX) {
            log += path;
            log += u"\r\n";
        } else {
            log_truncated = true;
        }
        // The view used above looks into this string, so the move has to be the last use of it.
        found.push_back(std::move(path_wide));
    }
    // With every 64th song a progress message is posted. Its fields are 32 bits wide, so larger
    // counts are held at INT32_MAX.
    if (count % FIND_ALL_PROGRESS_EVERY == 0)
        reply_post(GenericCommand { FIND_ALL_PROGRESS_CODE, int32_t(std::min<int64_t>(count, INT32_MAX)),
            int32_t(std::min<int64_t>(already.load(), INT32_MAX)), 0, String() });
}

// An empty reason means that the folder can be searched. A folder with a reason is only noted; it
// stays in the list given to the walk.
void FindAllTask::folders_check()
{
    folders_not_searched.clear();
    for (const String& folder : folders) {
        std::u16string reason;
        FileInfoW info;
        if (!file_info_get_wide(folder, info, true)) {
            // Read at once, before another system call can replace it.
            const uint32_t error = last_error_get();
            reason = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                ? std::u16string(u"It does not exist.")
                : std::u16string(wide_view(last_error_text_get_wide()));
        } else if (!(info.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            reason = u"It is not a folder.";
        } else {
            // An empty folder has no first entry; one that cannot be read gives the system's reason.
            FileFinder probe;
            probe.types_only = true;
            // The order of the two tests matters: the last error speaks of this probe only when
            // the probe has failed.
            if (!probe.find_first_wide(path_join_wide(folder, String(u"*")), nullptr)
                && last_error_get() != ERROR_FILE_NOT_FOUND)
                reason = wide_view(last_error_text_get_wide());
            probe.close();
        }
        if (!reason.empty())
            folders_not_searched += u"The folder \"" + std::u16string(wide_view(folder))
                + u"\" was not searched.  " + reason + u"\r\n";
    }
}

// Needs the folders, the types and the known paths set beforehand.
bool FindAllTask::search()
{
    m_user_trash = user_trash_folder();
    // The remembered answer depends on the Trash path read just above, so one from an earlier
    // search must not be used.
    m_trash_folder_known = false;
    folders_check();
    // One walk over all the folders: a folder is searched once however many of them reach it, and
    // never on a virtual file system (the default places include "/", and with it /proc).
    return !abort.load() && folder_trees_walk(folders, find_all_filter, this) && !abort.load();
}

// The thread's body returns nothing, so the outcome is left in a member for whoever waits on the
// thread.
void FindAllTask::run()
{
    succeeded = search();
}

String FindAllTask::report_text() const
{
    std::u16string text;
    // With 3 new songs and 10 known ones the report opens with two count lines. Without new songs
    // it opens with one sentence, whose wording already tells whether known ones were met.
    if (found.empty()) {
        text = std::u16string(wide_view(nothing_found_text())) + u"\r\n";
    } else {
        text = number_text(int64_t(found.size())) + u" songs added to the Song Table.\r\n";
        if (already.load() > 0)
            text += number_text(already.load()) + u" songs were already in the Song Table.\r\n";
    }
    text += u"\r\n";
    if (!folders_not_searched.empty())
        text += folders_not_searched + u"\r\n";
    songs_separator_report(text, left_out, size_t(FIND_ALL_LOG_MAX));
    songs_line_break_report(text, left_out_line_break, size_t(FIND_ALL_LOG_MAX));
    text += log;
    if (log_truncated)
        text += u"\r\n(log truncated)";
    return wide_string(text);
}

String FindAllTask::nothing_found_text() const
{
    // "New" is said only when songs were found but all of them were in the table already.
    return wide_string(
        already.load() > 0 ? u"No new music files were found!" : u"No music files were found!");
}

// ---- Find Duplicate Songs ----

bool DuplicateSearch::groups_build(
    const SongTable& table, const std::function<bool(int32_t, int32_t)>& progress)
{
    // Two files of different sizes cannot be equal, so only files of one size need comparing. The
    // groups are cleared first and filled at the very end, so an aborted build leaves none.
    m_groups.clear();
    std::unordered_map<int64_t, std::vector<DuplicateEntry>> by_size;
    by_size.reserve(size_t((double(table.count()) + 1) * 1.25));
    std::vector<String> paths;
    for (int32_t row = 0; row < table.count(); ++row) {
        if (progress && !progress(row, table.count()))
            return false;
        if (table.row(row).hidden)
            continue;
        // A row of several files gives one entry for each, all with the same row number; two files
        // of one row can therefore be compared with each other too.
        song_paths_split(table.row(row).file, paths);
        for (const String& path : paths) {
            FileInfoW info;
            // Paths that cannot be read and folders are passed over, and so are empty files, which
            // would all be equal to one another.
            if (file_info_get_wide(path, info, true) && !info.is_directory() && info.size > 0)
                by_size[info.size].push_back(DuplicateEntry { path, row });
        }
    }
    // Groups in the order their first file was met, so the dialog follows the table.
    std::vector<std::vector<DuplicateEntry>*> order;
    // A size met once has no possible duplicate. The pointers stay good because the map is not
    // changed any more.
    for (auto& [size, group] : by_size)
        if (group.size() >= 2)
            order.push_back(&group);
    // The map gives its sizes in no useful order. Rows were visited upwards, so the front entry
    // has the group's lowest row.
    std::sort(order.begin(), order.end(),
        [](const auto* a, const auto* b) { return a->front().row < b->front().row; });
    for (auto* group : order)
        m_groups.push_back(std::move(*group));
    return true;
}

namespace {

// What the comparison of a group learns of each file once, instead of once per pair: which file the path
// names, and the file's first bytes. Two files whose first bytes differ are not equal; the others are
// compared in full, through the descriptors the first bytes were read from while those stay open.
struct DuplicateProbe {
    static constexpr int32_t HEAD_BYTES = 4096;
    // Its identity and first bytes are still asked for after close(), so they must outlast the
    // descriptor.
    FileHead file;
    bool head_read = false;
    int32_t id = 0; // the file's place in its group before any swap: its name in the group's sets of equals

    DuplicateProbe(const String& path, int32_t place, bool keep_open)
        : id(place)
    {
        // One open: the file it names and its first bytes (a file that cannot be read is compared in full).
        head_read = file.read_wide(path, HEAD_BYTES);
        // Files past the limit give their descriptor back here and are later compared by path.
        if (!keep_open)
            file.close();
    }
    bool is_same_file(const DuplicateProbe& other) const
    {
        // When either file could not be read, nothing is known of its identity, and the answer is
        // no.
        return head_read && other.head_read && file.identity().same_as(other.file.identity());
    }
    bool may_equal(const DuplicateProbe& other) const
    {
        // Unread first bytes answer yes: this test may only rule a pair out when it is sure, and
        // the full comparison decides the rest.
        return !head_read || !other.head_read || file.head() == other.file.head();
    }
};

// The files of a group whose first bytes no other file of the group shares are told apart by those alone:
// their descriptors are closed at once, so that only the files still to be read in full stay open.
void unique_heads_close(std::vector<DuplicateProbe>& probes)
{
    // Pointers are sorted rather than the probes, which must stay at the same index as their
    // entries. Files closed earlier take no part, so a head shared with one of those may be closed
    // here as well; such a pair is then compared by path, with the same result.
    std::vector<DuplicateProbe*> order;
    order.reserve(probes.size());
    for (DuplicateProbe& probe : probes)
        if (probe.file.is_open())
            order.push_back(&probe);
    std::sort(order.begin(), order.end(),
        [](const DuplicateProbe* a, const DuplicateProbe* b) { return a->file.head() < b->file.head(); });
    // Equal heads now stand side by side. For heads A, B, B the first run has length 1 and is
    // closed, and the run of two stays open.
    for (size_t at = 0; at < order.size();) {
        size_t end = at + 1;
        while (end < order.size() && order[end]->file.head() == order[at]->file.head())
            ++end;
        if (end - at == 1)
            order[at]->file.close();
        at = end;
    }
}

// The sets of files of one group found equal byte for byte so far. Equal bytes are equal to the same
// bytes, so a file equal to one of a set is equal to all of it: a copy met again is known without
// reading either file once more.
class EqualSets {
public:
    explicit EqualSets(size_t files)
        : m_parent(files)
    {
        // Each file starts as a set of its own, being its own parent.
        for (size_t i = 0; i < files; ++i)
            m_parent[i] = int32_t(i);
    }
    // False means only that the two are not known to be equal yet, not that they differ.
    bool known_equal(int32_t a, int32_t b) { return root(a) == root(b); }
    void join(int32_t a, int32_t b) { m_parent[size_t(root(a))] = root(b); }

private:
    int32_t root(int32_t at)
    {
        // Each step points a file at its grandparent, which shortens the chain for later calls.
        // With 0→1→2→3, root(0) points 0 at 2, goes on from 2 and returns 3.
        while (m_parent[size_t(at)] != at)
            at = m_parent[size_t(at)] = m_parent[size_t(m_parent[size_t(at)])];
        return at;
    }
    std::vector<int32_t> m_parent;
};

} // namespace

// Nothing is deleted here; the choices only fill the marks. A stop and an abort both give true and
// keep the marks made so far, so a caller that must tell them apart has to look at aborted.
bool DuplicateSearch::compare(
    const std::function<DuplicateChoice(const DuplicateEntry& file1, const DuplicateEntry& file2)>& ask,
    const std::function<bool(int32_t, int32_t)>& progress)
{
    for (size_t g = 0; g < m_groups.size(); ++g) {
        if (progress && !progress(int32_t(g), int32_t(m_groups.size()))) {
            aborted = true;
            return true;
        }
        std::vector<DuplicateEntry>& entries = m_groups[g];
        // Runs parallel to the entries: the probe at an index describes the entry at that index
        // throughout.
        std::vector<DuplicateProbe> probes;
        probes.reserve(entries.size());
        // The size is read before the new probe is added, so it is the probe's own place, from 0.
        // The first 256 files of a group may stay open.
        for (const DuplicateEntry& entry : entries)
            probes.emplace_back(entry.path, int32_t(probes.size()), probes.size() < OPEN_FILES_MAX);
        unique_heads_close(probes);
        EqualSets equal(entries.size());
        for (size_t i = 0; i + 1 < entries.size(); ++i) {
            for (size_t j = i + 1; j < entries.size(); ++j) {
                // Files whose first bytes differ first: most pairs of a group end there.
                if (!probes[i].may_equal(probes[j]))
                    continue;
                // One file under one name, or under two (a link): never a duplicate of itself.
                if (entries[i].path.compare_wide(entries[j].path) == 0
                    || entries[i].path.equals(entries[j].path) || probes[i].is_same_file(probes[j]))
                    continue;
                if (!equal.known_equal(probes[i].id, probes[j].id)) {
                    // When both files are still open, the comparison goes on through their
                    // descriptors with the shared buffer; otherwise both are read again by path.
                    const bool same = probes[i].file.is_open() && probes[j].file.is_open()
                        ? file_rests_equal(probes[i].file, probes[j].file, m_compare_buffer, COMPARE_PIECE)
                        : files_equal_wide(entries[i].path, entries[j].path, nullptr, nullptr);
                    if (!same)
                        continue;
                    equal.join(probes[i].id, probes[j].id);
                }
                // Set before the question, so it tells that a pair was found even when the answer
                // is to skip it or to close the dialog.
                identical_met = true;
                const DuplicateChoice choice = ask(entries[i], entries[j]);
                if (choice == DuplicateChoice::CLOSED) {
                    marked.clear();
                    return false;
                }
                if (choice == DuplicateChoice::STOP)
                    return true;
                // Both files stay, and the file at i is still compared with the later ones.
                if (choice == DuplicateChoice::SKIP)
                    continue;
                if (choice == DuplicateChoice::DELETE_1) {
                    marked.push_back(entries[i]);
                } else {
                    marked.push_back(entries[j]);
                    // The kept file goes on in the deleted one's place.
                    std::swap(entries[i], entries[j]);
                    // The probe has to move with its entry, as it carries the open file and the id
                    // under which the sets know it.
                    std::swap(probes[i], probes[j]);
                }
                // The place i now holds the marked file, and later pairs start beyond it, so it is
                // not asked about again. With equal files A, B, C, marking B in the first question
                // leaves the order B, A, C, and the next question is A against C. Marking A
                // instead leads on to B against C.
                break;
            }
        }
    }
    return true;
}

String song_file_without_path(const String& file_wide, const String& path_wide)
{
    std::vector<String> resolved;
    // The text is split twice: resolved for the comparison, and as written for what is kept.
    song_paths_split(file_wide, resolved);
    const std::u16string_view text = wide_view(file_wide);
    std::vector<std::u16string> kept;
    bool first_removed = false;
    size_t index = 0;
    wide_pieces_each(text, u';', [&](std::u16string_view part) {
        // Blank pieces do not advance the index, which keeps it in step with the resolved paths.
        if (wide_trim_unquote(part).empty())
            return;
        const bool removed = index < resolved.size() && resolved[index].compare_wide(path_wide) == 0;
        // Set while the first piece is handled, so all later ones see it. Removing the first of
        // three paths gives the second and third in resolved form; removing the second keeps the
        // first and third as they were written.
        if (removed && index == 0)
            first_removed = true;
        if (!removed)
            kept.push_back(first_removed && index < resolved.size()
                    ? std::u16string(wide_view(resolved[index]))
                    : std::u16string(part));
        ++index;
    });
    std::u16string joined;
    for (const std::u16string& part : kept) {
        if (!joined.empty())
            joined += u';';
        joined += part;
    }
    std::u16string_view trimmed = wide_trim(joined);
    // Takes blanks and semicolons off in turn, so a mixed ending such as "; ;" goes completely.
    while (!trimmed.empty() && (trimmed.back() == u';' || wide_is_blank_char(trimmed.back())))
        trimmed.remove_suffix(1);
    return wide_string(trimmed);
}

// A file is logged with its outcome, and its row is changed only after the deletion succeeded.
// When keep_going ends the loop, the files deleted so far are already gone from the table.
void DuplicateSearch::marked_delete(SongTable& table, std::u16string& log, int32_t& deleted, int32_t& failed,
    const std::function<bool()>& keep_going)
{
    deleted = failed = 0;
    std::vector<DuplicateEntry> order = marked;
    // Erasing a row shifts the ones below it, so the highest goes first: once row 7 is erased, a
    // mark on row 3 still points to its row. The sort is stable, so the marks of one row keep
    // their order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.row > b.row; });
    for (const DuplicateEntry& entry : order) {
        if (keep_going && !keep_going())
            break;
        log += wide_view(entry.path);
        log += u" : ";
        if (!file_delete_wide(entry.path, 0)) {
            log += u"FAILED!\r\n";
            log += wide_view(last_error_text_get_wide());
            log += u"\r\n\r\n";
            ++failed;
            // The file is still there, so its row stays as it is.
            continue;
        }
        log += u"deleted\r\n";
        ++deleted;
        if (entry.row < 0 || entry.row >= table.count())
            continue;
        // Split again for each mark, since an earlier one may have shortened the same row. For a
        // row with two marked files, the first pass leaves one path in its text and the second
        // erases the row.
        std::vector<String> paths;
        song_paths_split(table.row(entry.row).file, paths);
        if (paths.size() > 1)
            table.row(entry.row).file = song_file_without_path(table.row(entry.row).file, entry.path);
        else
            table.rows().erase(table.rows().begin() + entry.row);
    }
}

// ---- The table check ----

TableCheckResult song_table_check(SongTable& table, TableCheckMode mode, bool play_bad, bool one_rating,
    int32_t& position, const std::function<bool(int32_t, int32_t)>& progress)
{
    TableCheckResult result;
    // Taken once at the start: a discarded row uses up its visit, so the count still comes out at
    // one visit for each original row.
    const int32_t n = table.count();
    std::unordered_set<std::u16string> seen;
    std::vector<String> paths;
    auto printf_message = [](const char16_t* before, const String& path, const char16_t* after) {
        std::u16string text(before);
        text += wide_view(path);
        text += after;
        return text;
    };
    for (int32_t visited = 0; visited < n; ++visited) {
        // Discarding may have emptied the table before the visits are used up.
        if (table.count() == 0)
            break;
        if (progress && !progress(visited, n)) {
            // Rows discarded before the abort stay removed, and their log lines are kept.
            result.aborted = true;
            break;
        }
        // Steps to the next row and wraps to 0 at the end. With 5 rows, 2 gives 3 and 4 gives 0;
        // -1 gives 0, as does anything below it.
        position = position + 1 >= table.count() || position < -1 ? 0 : position + 1;
        const int32_t row = position;
        // A reference into the table: erasing the row below ends it, so nothing may use it after
        // that.
        const SongRow& song = table.row(row);
        if (song.hidden || (song.bad && !play_bad))
            continue;
        song_paths_split(song.file, paths);
        if (mode == TableCheckMode::VALIDATE) {
            auto stop = [&](int32_t column, std::u16string message) {
                result.stopped = true;
                result.row = row;
                result.column = column;
                result.message = std::move(message);
            };
            if (paths.empty()) {
                stop(SONG_COLUMN_FILE, std::u16string());
                return result;
            }
            for (const String& path : paths) {
                // The set lasts for the whole check, so a path is caught whether it comes again in
                // the same row or in a later one. The comparison is exact, case included.
                const std::u16string key(wide_trim(wide_view(path)));
                if (!seen.insert(key).second) {
                    stop(SONG_COLUMN_FILE,
                        printf_message(u"The file \"", path, u"\" has already been listed."));
                    return result;
                }
                if (!file_exists_wide(path)) {
                    stop(SONG_COLUMN_FILE, printf_message(u"The file \"", path, u"\" does not exist."));
                    return result;
                }
            }
            for (SongColumn column : { SONG_COLUMN_RATING1, SONG_COLUMN_RATING2 }) {
                if (column == SONG_COLUMN_RATING2 && one_rating)
                    continue;
                const int32_t rating = table.rating_raw_get(row, column);
                // An empty rating is allowed; 0 and 100 pass, while -1 or 101 stop the check.
                if (rating != SONG_NUMBER_EMPTY && (rating < 0 || rating > 100)) {
                    stop(column,
                        u"The rating of row " + number_text(row + 1) + u" (\""
                            + std::u16string(wide_view(song.file)) + u"\") is " + number_text(rating)
                            + u": it must be between 0 and 100.");
                    return result;
                }
            }
            continue;
        }
        // Discard: the number shown is the display position.
        if (paths.empty()) {
            result.log += u"Discarding empty row " + number_text(row + 1) + u"\r\n";
        } else {
            // One file that is gone is enough to discard a row of several, and the log names the
            // first such file.
            const auto missing = std::find_if(
                paths.begin(), paths.end(), [](const String& path) { return !file_exists_wide(path); });
            if (missing == paths.end())
                continue;
            result.log += u"Discarding nonexistent song on row " + number_text(row + 1) + u": "
                + std::u16string(wide_view(*missing)) + u"\r\n";
        }
        table.rows().erase(table.rows().begin() + row);
        ++result.removed;
        // The next row has moved up into this place, so the position steps back for it to be
        // visited. If the second and third of three rows are gone, both are logged as row 2.
        // Erasing the first row leaves -1, from which the next step goes to 0.
        --position;
    }
    return result;
}
