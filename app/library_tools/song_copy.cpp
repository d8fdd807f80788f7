/*
 * Copies the files of song entries into a target folder and logs what happened to each.
 * songs_copy_run splits an entry into its file paths, has song_copy_target build the destination,
 * and settles a clash with an existing file by comparing contents, then by the remembered or asked
 * answer. Numbered names serve two ends there: finding an identical copy kept earlier, and giving
 * "keep both" a free name. The counts gathered on the way become the totals at the end of the log,
 * unless the run was aborted.
 */
#include "app/library_tools/song_copy.h"

#include "app/library/song_text.h"
#include "framework/core/number_text.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"

#include <algorithm>
#include <numeric>

namespace {

// Bounds the search in numbered_free_get: for "x.mp3" it tries "x(2).mp3" up to "x(101).mp3".
constexpr int32_t NUMBERED_NAMES_MAX = 100;

void join(std::u16string& path, std::u16string_view name)
{
    // Trailing slashes go first so that exactly one separates the parts; the root "/" is emptied
    // here and becomes "/name".
    while (!path.empty() && path.back() == u'/')
        path.pop_back();
    path += u'/';
    path += name;
}

// The first numbered name after the path's name that is free; an empty text when there is none within
// the limit. identical is set when one of the numbered files holds the same bytes as the source.
String numbered_free_get(const String& target, const String& source, bool& identical)
{
    identical = false;
    const String folder = path_directory_get_wide(target);
    String name = path_file_name_get_wide(target);
    for (int32_t i = 0; i < NUMBERED_NAMES_MAX; ++i) {
        // Numbers the name of the previous round, so the candidates run (2), (3), (4) and so on.
        name = numbered_name_next(name);
        const String candidate = path_join_wide(folder, name);
        // The search ends at the first gap; files with higher numbers after it are not compared.
        if (!file_exists_wide(candidate))
            return candidate;
        if (files_equal_wide(candidate, source, nullptr, nullptr)) {
            identical = true;
            // An empty result has two meanings, an identical file or no free name, and the caller
            // tells them apart by the flag.
            return String();
        }
    }
    return String();
}

// Writes one sentence of the totals, and nothing for a count of 0. With the texts for copied
// files, 1 gives "One file was successfully copied." and 3 gives "3 files were successfully
// copied."
void counted_line(
    std::u16string& log, int32_t count, const char16_t* one, const char16_t* many, const char16_t* rest)
{
    if (count == 0)
        return;
    if (count == 1) {
        log += one;
    } else {
        log += wide_view(wide_from_utf8(std::to_string(count)));
        log += many;
    }
    log += rest;
}

} // namespace

// Splits at the last dot, so the number goes before the extension, and a name without a dot gets
// it at the end. "x(9).mp3" becomes "x(10).mp3", and "x(007).mp3" becomes "x(8).mp3", as leading
// zeros are not kept.
String numbered_name_next(const String& name_wide)
{
    const std::u16string_view name = wide_view(name_wide);
    const size_t dot = name.rfind(u'.');
    const std::u16string_view base = dot == std::u16string_view::npos ? name : name.substr(0, dot);
    const std::u16string_view extension
        = dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot);
    std::u16string out(base);
    int64_t number = 0;
    bool numbered = false;
    if (base.size() >= 3 && base.back() == u')') {
        const size_t open = base.rfind(u'(');
        // Requires at least one character between the parentheses, so "x()" is not taken as
        // numbered and becomes "x()(2)".
        if (open != std::u16string_view::npos && open + 2 < base.size()) {
            numbered = true;
            for (size_t i = open + 1; i + 1 < base.size() && numbered; ++i) {
                // The bound stops the number after nine significant digits. A longer one, or one
                // with a non-digit as in "x(live)", counts as part of the name, which then gets
                // "(2)" after it.
                numbered = base[i] >= u'0' && base[i] <= u'9' && number < 100000000;
                number = number * 10 + (base[i] - u'0');
            }
            if (numbered)
                out.erase(open);
        }
    }
    out += u'(';
    out += wide_view(wide_from_utf8(std::to_string(numbered ? number + 1 : 2)));
    out += u')';
    out += extension;
    return wide_string(out);
}

// With artist "A", album "B", both folder options and the added artist, "x.mp3" goes to "A/B/x -
// A.mp3" under the target folder. An empty artist or album leaves out its part, so no empty folder
// level arises.
String song_copy_target(const String& target_folder_wide, const String& file_name_wide,
    const String& album_wide, const String& artist_wide, const CopySongsOptions& options)
{
    const std::u16string_view file = wide_view(file_name_wide);
    const size_t dot = file.rfind(u'.');
    String base = wide_string(dot == std::u16string_view::npos ? file : file.substr(0, dot));
    // Works on the name without its extension, which is put back unchanged below.
    if (options.no_tracks)
        base = song_name_normalize(base);
    std::u16string name(wide_view(base));
    if (options.artist_added && !artist_wide.is_empty()) {
        name += u" - ";
        name += wide_view(artist_wide);
    }
    if (dot != std::u16string_view::npos)
        name += file.substr(dot);
    std::u16string path(wide_view(target_folder_wide));
    if (options.artist && !artist_wide.is_empty())
        join(path, wide_view(artist_wide));
    if (options.album && !album_wide.is_empty())
        join(path, wide_view(album_wide));
    join(path, name);
    return wide_string(path);
}

// Sorts positions rather than the entries, which stay in place for the comparison to read; the
// stable sort keeps equal entries in their given order.
void copy_list_sort(std::vector<String>& entries_wide)
{
    std::vector<size_t> order(entries_wide.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return wide_compare_nocase_then_exact(wide_view(entries_wide[a]), wide_view(entries_wide[b])) < 0;
    });
    std::vector<String> sorted;
    sorted.reserve(order.size());
    for (size_t i : order)
        sorted.push_back(entries_wide[i]);
    entries_wide = std::move(sorted);
}

// The counts are added to, not reset, so the caller passes a fresh set; with aborted already true
// no file would be copied. Progress may be empty, and then the run cannot be stopped there.
void songs_copy_run(const std::vector<String>& entries_wide, const String& target_folder_wide,
    const CopySongsOptions& options, const DuplicateAsk& ask, const CopyProgress& progress, String& log_wide,
    CopySongsCounts& counts)
{
    std::u16string log;
    // The overwrite option acts as an answer already remembered, so the user is not asked.
    bool remembered = options.overwrite;
    DuplicateAnswer answer = DuplicateAnswer::Overwrite;
    std::vector<String> paths;
    String name, album, artist, part_name, part_album, part_artist;
    int32_t begun = 0;
    const double total = double(std::max<size_t>(entries_wide.size(), 1));
    for (const String& entry : entries_wide) {
        song_paths_split(entry, paths);
        // The aborted flag is tested here and again after the loop, because a break inside leaves
        // only the files of the current entry.
        for (size_t i = 0; i < paths.size() && !counts.aborted; ++i) {
            const String& source = paths[i];
            song_path_split(source, part_name, part_album, part_artist);
            // A later file in another folder is a song of its own folders; one beside the first shares them.
            if (i == 0 || !path_directory_get_wide(source).equals(path_directory_get_wide(paths[0]))) {
                album = part_album;
                artist = part_artist;
            }
            name = part_name;
            // Called before the file is logged or touched, so an abort here leaves no trace of
            // that file in the log.
            if (progress && !progress(name, double(begun) / total)) {
                counts.aborted = true;
                break;
            }
            ++begun;
            String target = song_copy_target(target_folder_wide, name, album, artist, options);
            log += wide_view(source);
            log += u" >>> ";
            log += wide_view(target);
            log += u"\r\n";
            if (file_exists_wide(target)) {
                if (files_equal_wide(source, target, nullptr, nullptr)) {
                    ++counts.identical;
                    log += u"already exists\r\n\r\n";
                    continue;
                }
                bool identical = false;
                // Looked up before any question: a song kept as "x(2).mp3" by an earlier run is
                // recognised as identical, so repeating the copy neither asks again nor adds
                // "x(3).mp3". This also comes before a remembered overwrite.
                const String numbered = numbered_free_get(target, source, identical);
                if (identical) {
                    ++counts.identical;
                    log += u"already exists\r\n\r\n";
                    continue;
                }
                // A local copy, so an answer given for one file does not replace the remembered
                // one unless always is set.
                DuplicateAnswer chosen = answer;
                if (!remembered) {
                    bool always = false;
                    // Without an answer (no one to ask) nothing is replaced.
                    chosen = ask ? ask(source, target, always) : DuplicateAnswer::Skip;
                    if (always) {
                        remembered = true;
                        answer = chosen;
                    }
                }
                if (chosen == DuplicateAnswer::Abort) {
                    counts.aborted = true;
                    break;
                }
                if (chosen == DuplicateAnswer::Skip) {
                    ++counts.skipped;
                    log += u"skipped\r\n\r\n";
                    continue;
                }
                if (chosen == DuplicateAnswer::KeepBoth) {
                    // No numbered name was free within the limit, so the file counts as failed and
                    // the existing ones are left alone.
                    if (numbered.is_empty()) {
                        ++counts.failed;
                        log += u"ERROR!  ";
                        log += wide_view(error_text_get_wide(ERROR_FILE_EXISTS));
                        log += u"\r\n\r\n";
                        continue;
                    }
                    ++counts.kept_both;
                    target = numbered;
                    log += u"kept both\r\n\r\n";
                } else {
                    ++counts.overwritten;
                    log += u"overwritten\r\n\r\n";
                }
            }
            // The target is looked up again because keeping both has changed it. When it is
            // absent, the flag makes the copy fail rather than replace a file that appears in the
            // meantime; when it exists, overwriting was chosen and the flag must be left out.
            const uint32_t flags
                = FILE_COPY_CREATE_DIRECTORY | (file_exists_wide(target) ? 0u : FILE_COPY_FAIL_IF_EXISTS);
            if (file_copy_wide(source, target, flags)) {
                ++counts.copied;
                // A negative size adds nothing, so it cannot lower the total.
                counts.total_size += std::max<int64_t>(0, file_size_get_wide(source));
            } else {
                ++counts.failed;
                log += u"ERROR!  ";
                log += wide_trim(wide_view(last_error_text_get_wide()));
                log += u"\r\n\r\n";
            }
        }
        if (counts.aborted)
            break;
    }
    // An aborted run gets this line instead of the totals, though files copied before it stay and
    // remain in the counts.
    if (counts.aborted) {
        log += u"Aborted by the user.\r\n";
    } else {
        log += u"\r\n";
        if (counts.copied) {
            counted_line(log, counts.copied, u"One file was", u" files were", u" successfully copied.\r\n");
            log += u"Total size: ";
            log += wide_view(string_from_byte_size_wide(counts.total_size));
            log += u"\r\n";
        }
        counted_line(log, counts.failed, u"One file", u" files", u" could not be copied.\r\n");
        counted_line(
            log, counts.identical, u"One file was", u" files were", u" already present and identical.\r\n");
        counted_line(log, counts.skipped, u"One file was", u" files were",
            u" already present, and the user chose to skip the copy.\r\n");
        counted_line(log, counts.overwritten, u"One file was", u" files were",
            u" already present, and the user chose to overwrite.\r\n");
        counted_line(log, counts.kept_both, u"One file was", u" files were",
            u" already present, and the user chose to keep both.\r\n");
    }
    // Appended in one piece at the end, so text the caller already put in the log stays in front.
    log_wide.append_wide(log.data(), int32_t(log.size()));
}
