/*
 * Stored playlists are plain text, one path per line, held in a table by name, and this code moves
 * them between that table and the playlist box and edits them in place. Storing a text or applying
 * a list of names first makes sure the table has buckets, then inserts. Storing and loading also
 * set the library's current playlist name. Path replacement uses one line scanner for the stored
 * texts and the box, while adding paths and validating split the text into line views instead.
 */
#include "app/playlist/stored_playlists.h"

#include "app/library/song_library.h"
#include "app/library/song_text.h"
#include "framework/persistence/user_notice.h"
#include "framework/platform/path.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace {

// The lines of a text without their breaks; a text ending in a break has no empty last line.
std::vector<std::u16string_view> lines_of(std::u16string_view text)
{
    // The views point into the caller's text, so they hold only until that text is changed or
    // freed.
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end;
        // CR LF, a lone CR and a lone LF each count as one break, so "a\r\n\r\nb" gives "a", an
        // empty line and "b".
        if (start < text.size() && text[start] == u'\r')
            ++start;
        if (start < text.size() && text[start] == u'\n')
            ++start;
    }
    return lines;
}

std::u16string_view trailing_blanks_trimmed(std::u16string_view line)
{
    while (!line.empty() && (line.back() == u' ' || line.back() == u'\t'))
        line.remove_suffix(1);
    return line;
}

// Every line that is the old path (case and trailing blanks ignored) becomes the new one; the breaks
// between lines stay as they were.
int32_t lines_replace(String& text, std::u16string_view old_path, std::u16string_view new_path)
{
    const std::u16string_view all = wide_view(text);
    // The result is built apart because the views being read still point into text, which is
    // assigned only after the loop.
    std::u16string out;
    int32_t replaced = 0;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos)
            end = all.size();
        const std::u16string_view line = all.substr(start, end - start);
        // Only the line's copy for the comparison is trimmed: an unmatched line keeps its trailing
        // blanks, a matched one loses them with the old path.
        if (wide_equals_nocase(trailing_blanks_trimmed(line), old_path)) {
            out += new_path;
            ++replaced;
        } else {
            out += line;
        }
        size_t next = end;
        if (next < all.size() && all[next] == u'\r')
            ++next;
        if (next < all.size() && all[next] == u'\n')
            ++next;
        // Copies the break exactly as found, or nothing when the last line has none.
        out += all.substr(end, next - end);
        start = next;
    }
    if (replaced)
        text = wide_string(out);
    return replaced;
}

void buckets_ensure(SongLibrary& library)
{
    // 11 * 1.25 is 13.75, cut to 13 buckets.
    if (library.playlists.bucket_count() == 0)
        library.playlists.set_bucket_count(int32_t((10 + 1) * 1.25));
}

} // namespace

bool stored_playlists_check(SongLibrary& library)
{
    // The notice is shown here, so a caller only has to stop on false.
    if (library.playlists.count() > 0)
        return true;
    user_notice_show(String(STORED_NONE_TEXT), String("Error"), NOTICE_ERROR);
    return false;
}

bool stored_playlist_exists(SongLibrary& library, const String& name_wide)
{
    return library.playlists.find(name_wide) != nullptr;
}

void stored_playlist_store(SongLibrary& library, const String& name_wide, const String& text_wide)
{
    buckets_ensure(library);
    library.playlist_name = name_wide;
    library.playlists.set(name_wide, text_wide);
    // More than four playlists per bucket: the table is spread out again.
    const int32_t count = library.playlists.count();
    // With 13 buckets the 53rd playlist passes the limit of 52, and the rehash is asked for
    // ceil(132.5) = 133.
    if (count > 4 * library.playlists.bucket_count())
        library.playlists.rehash(int32_t(std::ceil(count * 2.5)));
}

bool stored_playlist_load(SongLibrary& library, const String& name_wide)
{
    const String* text = library.playlists.find(name_wide);
    if (!text)
        return false;
    // The name becomes current even when the box already holds the same text. That case returns
    // false like an unknown name, but shows a notice.
    library.playlist_name = name_wide;
    if (library.playlist_box.equals(*text)) {
        user_notice_show(String(STORED_ALREADY_LOADED_TEXT), String("Load Playlist"), NOTICE_INFORMATION);
        return false;
    }
    library.playlist_box = *text;
    return true;
}

bool stored_playlist_delete(SongLibrary& library, const String& name_wide)
{
    auto* bucket = library.playlists.find_bucket(name_wide);
    return bucket && library.playlists.bucket_remove(bucket);
}

std::vector<String> stored_playlist_names_sorted(SongLibrary& library)
{
    std::vector<String> names;
    IterationState state;
    for (auto* bucket = library.playlists.bucket_first(state); bucket;
         bucket = library.playlists.bucket_next(state))
        names.push_back(bucket->key);
    // Names that differ only in case still get a fixed order from the exact comparison, whatever
    // order the table is walked in.
    std::sort(names.begin(), names.end(), [](const String& a, const String& b) {
        return wide_compare_nocase_then_exact(wide_view(a), wide_view(b)) < 0;
    });
    return names;
}

void stored_playlists_names_apply(SongLibrary& library, const std::vector<String>& names_wide)
{
    buckets_ensure(library);
    // Names to drop are copied first and deleted after the walk, so no bucket is removed while the
    // iteration stands on it.
    std::vector<String> gone;
    IterationState state;
    for (auto* bucket = library.playlists.bucket_first(state); bucket;
         bucket = library.playlists.bucket_next(state))
        if (std::none_of(
                names_wide.begin(), names_wide.end(), [&](const String& n) { return n.equals(bucket->key); }))
            gone.push_back(bucket->key);
    for (const String& name : gone)
        stored_playlist_delete(library, name);
    // A playlist that is already stored keeps its text; a new name starts empty, and a name given
    // twice is added once.
    for (const String& name : names_wide)
        if (!library.playlists.find(name))
            library.playlists.set(name, String());
}

int32_t stored_playlist_paths_add(
    SongLibrary& library, const String& name_wide, const std::vector<String>& paths_wide)
{
    String* text = library.playlists.find(name_wide);
    if (!text)
        return 0;
    int32_t added = 0;
    for (const String& path : paths_wide) {
        // A path with a line break would be two lines of the playlist.
        if (path_breaks_line(wide_view(path)))
            continue;
        // Split again for each path, since an append can move the text and leave old views
        // dangling. It also catches a path repeated within paths_wide. The match is exact, case
        // included.
        const std::vector<std::u16string_view> lines = lines_of(wide_view(*text));
        if (std::find(lines.begin(), lines.end(), wide_view(path)) != lines.end())
            continue;
        const std::u16string_view current = wide_view(*text);
        // Without this break a new path would join an unfinished last line: "a.mp3" plus "b.mp3"
        // becomes "a.mp3\r\nb.mp3\r\n".
        if (!current.empty() && current.back() != u'\n' && current.back() != u'\r')
            text->append_wide(u"\r\n", 2);
        text->append(path);
        text->append_wide(u"\r\n", 2);
        ++added;
    }
    return added;
}

int32_t stored_playlists_path_replace(
    SongLibrary& library, const String& old_path_wide, const String& new_path_wide)
{
    // Counts lines, not playlists. Only values change during the walk, never keys, and the
    // playlist box is left to playlist_box_path_replace.
    int32_t replaced = 0;
    IterationState state;
    for (auto* bucket = library.playlists.bucket_first(state); bucket;
         bucket = library.playlists.bucket_next(state))
        replaced += lines_replace(bucket->value, wide_view(old_path_wide), wide_view(new_path_wide));
    return replaced;
}

int32_t playlist_box_path_replace(
    SongLibrary& library, const String& old_path_wide, const String& new_path_wide)
{
    return lines_replace(library.playlist_box, wide_view(old_path_wide), wide_view(new_path_wide));
}

String playlist_validate(const String& text_wide)
{
    // Stays empty when every line that isn't blank names something the file system finds.
    std::u16string problems;
    for (std::u16string_view line : lines_of(wide_view(text_wide))) {
        if (wide_is_blank(line))
            continue;
        const String path = wide_string(line);
        // A song the file system holds is a legal name, whatever characters it has ("Why?.mp3",
        // "AC|DC - Live.mp3"); the syntax is judged only for one it cannot find.
        struct stat info { };
        if (stat(utf8_from_wide(path).c_str(), &info) == 0)
            continue;
        // Each ending starts with the quote that closes the path, and its two breaks leave an
        // empty line between messages.
        const char16_t* problem = path_is_valid_wide(path, 0x20) ? u"\" does not exist.\r\n\r\n"
                                                                 : u"\" is not legal syntax.\r\n\r\n";
        problems += u"The song \"";
        problems += line;
        problems += problem;
    }
    return wide_string(problems);
}
