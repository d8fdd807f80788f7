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
    for (int32_t i = list.count() - 1, seen = 0; i >= 0 && seen < n; --i, ++seen)
        if (wide_equals_nocase(wide_view(*list.at(i)), wanted))
            return true;
    return false;
}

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
    return std::min(400, song_count / 10);
}

void RepetitionMemory::files_trim(const AppOptions& options, int32_t song_count)
{
    const int32_t excess = m_files.count() - file_limit_get(options, song_count);
    if (excess > 0)
        m_files.remove_first_n(excess);
}

void RepetitionMemory::file_record(const String& path_wide, const AppOptions& options, int32_t song_count)
{
    const String key = wide_lower(path_wide);
    if (auto* bucket = m_files.find_bucket(key))
        m_files.move_to_end(bucket);
    else
        m_files.find_or_add(key);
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
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
    return char16_t(wchar_to_lower(unit));
}

} // namespace

void RepetitionMemory::file_key_append(std::u16string_view path, std::u16string& key)
{
    const size_t at = key.size();
    key.resize(at + path.size());
    for (size_t i = 0; i < path.size(); ++i)
        key[at + i] = unit_lower(path[i]);
}

bool RepetitionMemory::file_test_view(std::u16string_view path) const
{
    if (path.empty())
        return true;
    char16_t* key = reinterpret_cast<char16_t*>(m_key.set_length(int32_t(path.size() * 2)));
    for (size_t i = 0; i < path.size(); ++i)
        key[i] = unit_lower(path[i]);
    return const_cast<HashTable<bool, String>&>(m_files).find(m_key) != nullptr;
}

bool RepetitionMemory::file_test_key(std::u16string_view key) const
{
    if (key.empty())
        return true;
    std::memcpy(m_key.set_length(int32_t(key.size() * 2)), key.data(), key.size() * 2);
    return const_cast<HashTable<bool, String>&>(m_files).find(m_key) != nullptr;
}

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
        newest_add(m_names, name, m);
    }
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
    archive.bool_table_exchange(
        "RP", m_files, SettingsArchive::TABLE_KEYS_ONLY | SettingsArchive::TABLE_KEEP_BUCKETS);
    archive.string_list_exchange("RA", m_folders);
    archive.string_list_exchange("RN", m_names);
}
