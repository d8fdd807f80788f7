/*
 * Tells whether a song came up too recently, from three memories kept oldest first: file paths,
 * artist or album folders, and song names. file_record puts a chosen file's lower-case path at the
 * end of the table and trims the front to the limit; the file tests look that key up by hash, then
 * compare it unit by unit. Folders and names have no separate recording step: album_name_test
 * checks both and records them in the same call when neither repeats. serialize carries all three
 * memories to and from the project's settings.
 */
#include "app/library/repetition_memory.h"

#include "app/library/app_options.h"
#include "app/library/song_text.h"
#include "framework/core/char_class.h"
#include "framework/core/settings_archive.h"

#include <algorithm>
#include <cstring>

RepetitionMemory::RepetitionMemory()
{
    m_files.set_bucket_count(FILE_BUCKETS);
}

namespace {

// The newest n entries of a list compared with a text, case ignored.
bool newest_contain(Deque<String>& list, const String& text, int32_t n)
{
    const std::u16string_view wanted = wide_view(text);
    // Walks back from the newest entry: with five entries and n = 2 it looks at indexes 4 and 3.
    // An n of zero or less looks at nothing and gives false.
    for (int32_t i = list.count() - 1, seen = 0; i >= 0 && seen < n; --i, ++seen)
        if (wide_equals_nocase(wide_view(*list.at(i)), wanted))
            return true;
    return false;
}

// Drops the oldest entries until at most n remain, so a limit lowered since the last call shortens
// the list here. With n at zero or below the list ends up empty, the text just added included.
void newest_add(Deque<String>& list, const String& text, int32_t n)
{
    list.add(text);
    while (list.count() > std::max(n, 0))
        list.remove_first();
}

} // namespace

int32_t RepetitionMemory::file_limit_get(const AppOptions& options, int32_t song_count)
{
    if (!options.prevent_repetition)
        return 0;
    if (options.norepeat_custom)
        return std::max(options.norepeat, 0);
    // A table of 250 rows gives 25 and one of 4000 or more gives 400; below ten rows the division
    // gives 0, and no file is remembered.
    return std::min(400, song_count / 10);
}

// The file tests do not look at the limit, so after the options or the row count change, older
// paths still count as recent until this runs. A negative excess means there is room left.
void RepetitionMemory::files_trim(const AppOptions& options, int32_t song_count)
{
    const int32_t excess = m_files.count() - file_limit_get(options, song_count);
    if (excess > 0)
        m_files.remove_first_n(excess);
}

void RepetitionMemory::file_record(const String& path_wide, const AppOptions& options, int32_t song_count)
{
    const String key = wide_lower(path_wide);
    // A path chosen again moves to the newest end instead of being added twice, so trimming from
    // the front drops the file chosen longest ago.
    if (auto* bucket = m_files.find_bucket(key))
        m_files.move_to_end(bucket);
    else
        m_files.find_or_add(key);
    // With a limit of 0 this removes the path recorded just above as well.
    files_trim(options, song_count);
}

bool RepetitionMemory::file_test(const String& path_wide) const
{
    return file_test_view(wide_view(path_wide));
}

namespace {

// One unit in lower case: plain ASCII directly, the rest through the framework's mapping.
char16_t unit_lower(char16_t unit)
{
    // Must give the same unit as wide_lower, which made the stored keys; otherwise the hash or the
    // comparison of a remembered path would miss it.
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
    return char16_t(wchar_to_lower(unit));
}

} // namespace

uint32_t RepetitionMemory::file_key_hash(std::u16string_view path)
{
    // hash_bytes over the key's UTF-16 bytes: a little-endian word holds two units, the last unit of an
    // odd count gives its two bytes as signed numbers.
    uint32_t hash = EMPTY_KEY_HASH;
    // For "Ab" the one pair is 0x61 | 0x62 << 16 = 0x00620061; added to the start value with the 4
    // bytes of length it gives 0x7A44BD02. The sum wraps as unsigned numbers do. Swapping two
    // pairs leaves it unchanged, so equal hashes do not prove equal paths.
    const size_t pairs = path.size() / 2;
    for (size_t i = 0; i < pairs; ++i)
        hash += uint32_t(unit_lower(path[2 * i])) | uint32_t(unit_lower(path[2 * i + 1])) << 16;
    if (path.size() % 2) {
        const char16_t last = unit_lower(path.back());
        hash += uint32_t(int32_t(static_cast<signed char>(last & 0xFF)))
            + uint32_t(int32_t(static_cast<signed char>(last >> 8)));
    }
    return path.empty() ? hash : hash + uint32_t(path.size() * 2);
}

namespace {

// The two units of a key before its last four, as one number; 0 for a key shorter than six units.
template <typename Unit> uint32_t key_tail(std::u16string_view key, Unit unit)
{
    // For "song.mp3" the last four units are ".mp3" and the two before them 'n' and 'g', which
    // gives 0x006E0067.
    if (key.size() < 6)
        return 0;
    return uint32_t(unit(key[key.size() - 6])) << 16 | unit(key[key.size() - 5]);
}

bool key_matches_summary(std::u16string_view stored, const RepetitionMemory::FileKeySummary& summary)
{
    // Stored keys are in lower case already, so their units are taken as they are, while
    // file_key_summary lowers those of the path.
    return key_tail(stored, [](char16_t unit) { return unit; }) == summary.tail;
}

} // namespace

RepetitionMemory::FileKeySummary RepetitionMemory::file_key_summary(std::u16string_view path)
{
    return { file_key_hash(path), key_tail(path, unit_lower) };
}

bool RepetitionMemory::file_test_view(std::u16string_view path) const
{
    return file_test_summarised(path, file_key_summary(path));
}

bool RepetitionMemory::file_summary_may_be_recent(const FileKeySummary& summary) const
{
    // The empty path's hash answers true before the lookup, in line with file_test_summarised,
    // which counts an empty path as recent. A true from here still needs the full test, because
    // only hash and tail were compared.
    return summary.hash == EMPTY_KEY_HASH
        || const_cast<HashTable<bool, String>&>(m_files).find_hashed(
               summary.hash, [&](const String& key) { return key_matches_summary(wide_view(key), summary); })
        != nullptr;
}

bool RepetitionMemory::file_test_summarised(std::u16string_view path, const FileKeySummary& summary) const
{
    if (path.empty())
        return true;
    // The summary has to come from this same path: its hash picks the keys looked at, and a wrong
    // one would hide a remembered path.
    return const_cast<HashTable<bool, String>&>(m_files).find_hashed(summary.hash, [&](const String& key) {
        const std::u16string_view stored = wide_view(key);
        // Equal sizes must be settled first, since the loop below indexes the stored key by the
        // path's length. The tail then rejects most other keys with one comparison.
        if (stored.size() != path.size() || !key_matches_summary(stored, summary))
            return false;
        // From the end: paths of one library share their beginnings and differ in their names.
        for (size_t i = path.size(); i-- > 0;)
            if (stored[i] != unit_lower(path[i]))
                return false;
        return true;
    }) != nullptr;
}

// For "/music/Artist/Album/01 Song.mp3" the album folder is "/music/Artist/Album/" and the artist
// folder "/music/Artist/". When both options are on, the artist one decides and the album one is
// not looked at. Both kinds share m_folders.
bool RepetitionMemory::album_name_test(const String& path_wide, const AppOptions& options)
{
    const std::u16string_view path = wide_view(path_wide);
    const size_t name_at = song_path_last_separator(path);
    const std::u16string_view album_folder
        = name_at == std::u16string_view::npos ? std::u16string_view() : path.substr(0, name_at + 1);
    String folder;
    int32_t n = 0;
    if (options.consecutive_artist) {
        std::u16string_view artist_folder;
        if (album_folder.size() > 1) {
            // Starting at size - 2 steps over the album folder's own closing separator, so the
            // search finds the one before the album's name.
            const size_t at = song_path_last_separator(path, album_folder.size() - 2);
            if (at != std::u16string_view::npos)
                artist_folder = album_folder.substr(0, at + 1);
        }
        folder = wide_string(artist_folder);
        n = options.artist_repetition;
    } else if (options.consecutive_album) {
        folder = wide_string(album_folder);
        n = options.album_repetition;
    }
    // A path without such a folder is compared and recorded as an empty text, so two of them in a
    // row count as a repeat.
    if (n != 0 && newest_contain(m_folders, folder, n))
        return true;
    if (options.consecutive_name) {
        std::u16string_view file = name_at == std::u16string_view::npos ? path : path.substr(name_at + 1);
        const size_t dot = file.find_last_of(u'.');
        if (dot != std::u16string_view::npos)
            file = file.substr(0, dot);
        const String name = song_name_normalize(wide_string(file));
        const int32_t m = options.name_repetition;
        if (newest_contain(m_names, name, m))
            return true;
        // The name is recorded once both tests have passed; a song turned down for its folder
        // leaves m_names as it was.
        newest_add(m_names, name, m);
    }
    // Recording the folder waits until after the name test, so a song turned down for its name
    // does not use up a place among the folders.
    if (n != 0)
        newest_add(m_folders, folder, n);
    return false;
}

bool RepetitionMemory::is_empty() const
{
    return m_files.count() == 0 && m_folders.count() == 0 && m_names.count() == 0;
}

void RepetitionMemory::reset()
{
    // Sets the bucket count again after clearing, which leaves the memory as the constructor made
    // it.
    m_files.clear();
    m_files.set_bucket_count(FILE_BUCKETS);
    m_folders.clear();
    m_names.clear();
}

String RepetitionMemory::text_get() const
{
    String text(u"Files:\r\n");
    auto& files = const_cast<HashTable<bool, String>&>(m_files);
    IterationState state;
    // Files appear in lower case, as their keys are stored, and names in their normalized form;
    // folders keep the spelling of the path they came from.
    for (auto* bucket = files.bucket_first(state); bucket; bucket = files.bucket_next(state)) {
        text.append(bucket->key);
        text.append_wide(u"\r\n", 2);
    }
    text.append_wcstrs(u"\r\nAlbum/Artist:\r\n", nullptr);
    auto& folders = const_cast<Deque<String>&>(m_folders);
    for (int32_t i = 0; i < folders.count(); ++i) {
        text.append(*folders.at(i));
        text.append_wide(u"\r\n", 2);
    }
    text.append_wcstrs(u"\r\nSong name:\r\n", nullptr);
    auto& names = const_cast<Deque<String>&>(m_names);
    for (int32_t i = 0; i < names.count(); ++i) {
        text.append(*names.at(i));
        text.append_wide(u"\r\n", 2);
    }
    return text;
}

void RepetitionMemory::serialize(SettingsArchive& archive)
{
    if (!archive.is_storing())
        reset();
    // The keys alone are exchanged because the table serves as an ordered set: nothing here reads
    // its bool values.
    archive.bool_table_exchange(
        "RP", m_files, SettingsArchive::TABLE_KEYS_ONLY | SettingsArchive::TABLE_KEEP_BUCKETS);
    archive.string_list_exchange("RA", m_folders);
    archive.string_list_exchange("RN", m_names);
}
