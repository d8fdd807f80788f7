/*
 * Brings songs into a SongTable from path lists, an iTunes XML library and another project's
 * record file, always at the table's end. Adders hand back the index of the first new row, or -1,
 * so a caller can tell new rows from old. For iTunes, the library file is parsed, its track
 * entries become paths and ratings, and only the last step, itunes_tracks_import, touches the
 * table. The path and project checks record what they refuse in the caller's SongsLeftOut; an
 * unusable iTunes location is dropped without a record.
 */
#include "app/library/song_imports.h"

#include "app/library/song_text.h"
#include "framework/core/number_text_internal.h"
#include "framework/os/utf.h"
#include "framework/persistence/record_file.h"
#include "framework/platform/codecs/xml_document.h"
#include "framework/platform/file_result.h"
#include "framework/platform/folders.h"
#include "framework/platform/path.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unordered_map>

// ---- Appending paths ----

int32_t song_paths_append(SongTable& table, const std::vector<String>& paths_wide)
{
    // The count before the loop is the index the first added row will get. With 10 rows and the
    // paths "" and "/a.mp3" the result is 10; if all paths are blank the count does not move and
    // the result is -1.
    const int32_t first = table.count();
    table.rows().reserve(table.rows().size() + paths_wide.size());
    for (const String& path : paths_wide)
        if (!wide_is_blank(wide_view(path)))
            table.add(path);
    return table.count() > first ? first : -1;
}

std::vector<String> song_paths_holdable(const std::vector<String>& paths_wide, SongsLeftOut& refused)
{
    std::vector<String> kept;
    kept.reserve(paths_wide.size());
    for (const String& path : paths_wide) {
        // Each path goes to exactly one of the two lists, so kept and refused together account for
        // the whole input.
        const SongPathFault fault = song_path_fault(wide_view(path));
        if (fault == SongPathFault::NONE)
            kept.push_back(path);
        else
            refused.add(path, fault);
    }
    return kept;
}

bool song_import_file_accept(const String& file_text_wide, SongsLeftOut& refused)
{
    std::vector<String> paths;
    song_paths_split(file_text_wide, paths);
    // Only a line break in one of the parts refuses the row here; other faults of a part pass. The
    // whole text is recorded, not the part, since the row is refused as a whole.
    for (const String& path : paths)
        if (song_path_fault(wide_view(path)) == SongPathFault::LINE_BREAK) {
            refused.add(file_text_wide, SongPathFault::LINE_BREAK);
            return false;
        }
    if (paths.size() > 1) {
        // The whole text as one path: a file of that name here is what the row meant.
        const std::string whole = utf8_from_wide(wide_string(song_path_part_trim(wide_view(file_text_wide))));
        struct stat status { };
        // The name must be absolute, or lstat would resolve it against the working directory, and
        // free of NULs, or c_str would end early and a shorter name would be tested. lstat looks
        // at the name itself, so a symbolic link with a missing target still counts as existing.
        if (!whole.empty() && whole.front() == '/' && whole.find('\0') == std::string::npos
            && ::lstat(whole.c_str(), &status) == 0) {
            refused.add(file_text_wide, SongPathFault::SEPARATOR);
            return false;
        }
    }
    return true;
}

bool song_drop_is_ignored(const String& path_wide, bool songs_only)
{
    if (!songs_only)
        return false;
    const std::u16string_view path = wide_view(path_wide);
    // The dot is searched in the last path component only, so "/a.b/song" has no extension and is
    // kept. "/x/Cover.JPG" gives the name "Cover.JPG", then "jpg", and is ignored.
    const size_t slash = path.find_last_of(u'/');
    const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    const std::u16string extension = wide_lower(name.substr(dot + 1));
    for (const char16_t* side :
        { u"jpg", u"jpeg", u"m3u", u"m3u8", u"gif", u"png", u"cue", u"log", u"md5", u"db", u"txt", u"nfo" })
        if (extension == side)
            return true;
    return false;
}

// ---- The iTunes library ----

namespace {

using number_text_internal::hex_value_or_minus;
int hex_digit(char c)
{
    return hex_value_or_minus(c);
}

void utf8_append(std::string& out, uint32_t code)
{
    // The caller must pass a valid code point, as nothing is checked here; xml_text_decode filters
    // them first. Example: 0xE9 takes the two-byte branch and gives 0xC3 (0xC0 | 3) and 0xA9 (0x80
    // | 0x29).
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

// An element's text with the character references and the five predefined entities decoded; any other
// '&' stays as written (the document declares no entities we would expand).
std::string xml_text_decode(const char* text, size_t length)
{
    std::string out;
    // A decoded reference gives at most four bytes and takes at least four as written ("&lt;",
    // "&#9;"), so the output never outgrows this reservation.
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        // The window of 12 bytes, '&' included, keeps a bare '&' from causing a search through the
        // whole text. It also leaves room for at most 9 decimal or 8 hex digits, so code cannot
        // overflow 32 bits below; widening it would need an overflow check.
        const void* found = std::memchr(text + i, ';', std::min<size_t>(length - i, 12));
        if (!found) {
            out.push_back('&');
            continue;
        }
        const size_t end = size_t(static_cast<const char*>(found) - text);
        const std::string_view name(text + i + 1, end - i - 1);
        uint32_t code = 0;
        bool known = true;
        if (name == "amp")
            code = '&';
        else if (name == "lt")
            code = '<';
        else if (name == "gt")
            code = '>';
        else if (name == "quot")
            code = '"';
        else if (name == "apos")
            code = '\'';
        else if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const size_t start = hex ? 2 : 1;
            known = name.size() > start;
            for (size_t k = start; k < name.size() && known; ++k) {
                const int digit
                    = hex ? hex_digit(name[k]) : (name[k] >= '0' && name[k] <= '9' ? name[k] - '0' : -1);
                // A bad digit is still added to code as a wrapped -1, but known is then false,
                // which ends the loop and discards the value.
                known = digit >= 0;
                code = code * (hex ? 16 : 10) + uint32_t(digit);
            }
            // Zero would put a NUL into the text, and surrogates and values above 0x10FFFF have no
            // UTF-8 form; such a reference stays as written.
            known = known && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        } else {
            known = false;
        }
        // Only the '&' is written and i stays on it, so the following passes copy the rest:
        // "&foo;" comes out unchanged.
        if (!known) {
            out.push_back('&');
            continue;
        }
        utf8_append(out, code);
        // Reading goes on after the ';' and decoded text is not scanned again, so "&amp;lt;"
        // becomes "&lt;" and not "<".
        i = end;
    }
    return out;
}

std::string element_text(const XmlElement& element)
{
    const String text = element.inner_text();
    return xml_text_decode(text.data(), size_t(std::max(0, text.length())));
}

// A file is known by its exact name, as the file system knows it.
std::u16string path_key(std::u16string_view path)
{
    return std::u16string(path);
}

} // namespace

String itunes_folder_get()
{
    return path_join_wide(music_directory_get_wide(), wide_from_utf8(ITUNES_FOLDER_NAME));
}

String itunes_location_to_path(const std::string& location)
{
    std::string_view text(location);
    // The limit applies to the location as written, with its prefix and escapes, before any work
    // is done on it.
    if (text.size() > size_t(ITUNES_LOCATION_BYTES_MAX))
        return String();
    if (text.substr(0, 7) == "file://")
        text.remove_prefix(7);
    // "localhost//server/share" names a share; "localhost/" is followed by the path's own root.
    if (text.substr(0, 10) == "localhost/")
        text.remove_prefix(9);
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0
            && hex_digit(text[i + 2]) >= 0) {
            bytes.push_back(char(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    // Tested after decoding, because an escape such as "%00" or a leading "%2F" shows its real
    // byte only then.
    if (bytes.empty() || bytes[0] != '/' || bytes.find('\0') != std::string::npos)
        return String();
    String path = wide_string(os::file_name_to_utf16(bytes));
    if (song_path_fault(wide_view(path)) != SongPathFault::NONE)
        return String();
    return path;
}

ITunesRead itunes_tracks_get(XML_Reader& reader, std::vector<ITunesTrack>& tracks)
{
    tracks.clear();
    XmlElement* dictionary = reader.element_find("\\dict\\dict");
    if (!dictionary)
        return ITunesRead::NO_SONGS;
    for (XmlElement* track = dictionary->first_child(); track; track = track->next_sibling()) {
        if (track->kind() != XmlElement::Element || !track->name_is("dict", 4))
            continue;
        ITunesTrack entry;
        // Keys and values are siblings, so the latest key is remembered and applies to the value
        // elements after it. It is declared per track, so no key carries over into the next one.
        std::string key;
        bool located = false;
        for (XmlElement* field = track->first_child(); field; field = field->next_sibling()) {
            if (field->kind() != XmlElement::Element)
                continue;
            if (field->name_is("key", 3)) {
                key = element_text(*field);
            } else if (field->name_is("string", 6) && key == "Location") {
                entry.path = itunes_location_to_path(element_text(*field));
                located = !entry.path.is_empty();
            } else if (field->name_is("integer", 7) && key == "Rating") {
                const std::string value = element_text(*field);
                char* end = nullptr;
                const long long rating = std::strtoll(value.c_str(), &end, 10);
                // Without any digits strtoll leaves end at the start, and the rating keeps its
                // default of -1. Numbers are brought into -1 to INT32_MAX before narrowing, so
                // "-5" also means no rating.
                if (end != value.c_str())
                    entry.rating = int32_t(std::clamp<long long>(rating, -1, INT32_MAX));
            }
        }
        // A track without a usable location is dropped even if it has a rating; if that happens to
        // all of them the result is EMPTY.
        if (located)
            tracks.push_back(std::move(entry));
    }
    return tracks.empty() ? ITunesRead::EMPTY : ITunesRead::OK;
}

ITunesRead itunes_library_read(const String& folder_wide, std::vector<ITunesTrack>& tracks)
{
    auto narrow_path = [&](const char* name) {
        String path;
        wide_to_path(path_join_wide(folder_wide, wide_from_utf8(name)), path, PATH_CODE_PAGE_MARKED);
        return path;
    };
    XML_Reader reader;
    int32_t result = reader.file_read(narrow_path(ITUNES_LIBRARY_NAME));
    // The second name is tried only when the first file does not exist. A damaged first file is
    // reported as CORRUPT instead of being passed over, and other read errors end as NOT_FOUND.
    if (result == FILE_ERROR_NOT_FOUND)
        result = reader.file_read(narrow_path(ITUNES_LIBRARY_NAME_NEW));
    if (result == FILE_ERROR_CORRUPTED)
        return ITunesRead::CORRUPT;
    if (result != 0)
        return ITunesRead::NOT_FOUND;
    return itunes_tracks_get(reader, tracks);
}

int32_t itunes_rating_map(int32_t rating, const int32_t map[5])
{
    // The range test keeps the index within 0 to 4: 60 gives 60 / 20 - 1 = 2, while 120 would
    // point past the map. Values such as 0, 70 or -1 are returned unchanged.
    if (rating > 0 && rating <= 100 && rating % 20 == 0)
        return map[rating / 20 - 1];
    return rating;
}

int32_t itunes_tracks_import(
    SongTable& table, const std::vector<ITunesTrack>& tracks, const int32_t map[5], void (*pump)())
{
    SongRows& rows = table.rows();
    std::unordered_map<std::u16string, int32_t> known;
    known.reserve(size_t((double(rows.size()) + 1) * 1.25));
    for (size_t i = 0; i < rows.size(); ++i) {
        // emplace keeps the first entry for a path, so when the table holds a file twice, the
        // earlier row receives the rating. Indexes are stored rather than pointers; they stay
        // valid below because rows are only appended.
        known.emplace(path_key(wide_view(rows[i].file)), int32_t(i));
        if (pump && (i + 1) % 1024 == 0)
            pump();
    }
    const int32_t first = table.count();
    rows.reserve(rows.size() + tracks.size());
    for (size_t t = 0; t < tracks.size(); ++t) {
        const ITunesTrack& track = tracks[t];
        const int32_t rating = itunes_rating_map(track.rating, map);
        // The limit guards against map values above 100. The tests below use the unlimited rating,
        // so a negative one, from the track or from the map, leaves the cells untouched.
        const int32_t limited = std::clamp(rating, 0, 100);
        // Only the rows that were there before are looked up: a library that lists one file twice adds
        // it twice, as a project import does.
        const auto at = known.find(path_key(wide_view(track.path)));
        if (at == known.end()) {
            SongRow& row = table.add(track.path);
            if (rating >= 0)
                row.rating1 = row.rating2 = limited;
        } else if (rating >= 0) {
            SongRow& row = table.row(at->second);
            // The two columns are tested separately, so a rating already present in one is kept
            // while the other is filled.
            if (row.rating1 == SONG_NUMBER_EMPTY)
                row.rating1 = limited;
            if (row.rating2 == SONG_NUMBER_EMPTY)
                row.rating2 = limited;
        }
        if (pump && (t + 1) % 512 == 0)
            pump();
    }
    return table.count() > first ? first : -1;
}

// ---- Another project ----

int32_t project_songs_import(
    const String& path_wide, SongTable& table, int32_t& first_new, SongsLeftOut& refused)
{
    // Set before the file is opened, so a failed open also leaves -1 here.
    first_new = -1;
    String path;
    wide_to_path(path_wide, path, PATH_CODE_PAGE_MARKED);
    RecordFile file;
    if (file.open(path, true) != RECORD_OPEN_OK || !file.record_read(0)) {
        file.close();
        return 0;
    }
    const int32_t before = table.count();
    file.archive().storing_set(false);
    const bool whole = song_table_serialize(file.archive(), table, SONG_TABLE_APPEND);
    file.close();
    SongRows& rows = table.rows();
    // Only the rows after the old ones are tested, and also when the section was read in part. The
    // predicate records refusals as a side effect; stable_partition calls it exactly once per row,
    // so no text is recorded twice, and it keeps the accepted rows in file order.
    const auto kept = std::stable_partition(rows.begin() + before, rows.end(),
        [&](const SongRow& row) { return song_import_file_accept(row.file, refused); });
    rows.erase(kept, rows.end());
    // A project whose rows were all refused still returns 1, with first_new at -1.
    if (table.count() > before)
        first_new = before;
    return whole ? 1 : -1;
}
