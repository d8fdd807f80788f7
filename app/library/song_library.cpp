/*
 * Keeps a project's data and the user's settings in memory and maps them to named keys of a
 * SettingsArchive. One set of exchange calls serves both loading and saving, with the archive's
 * storing state giving the direction. SongLibrary::keys_serialize runs the parts in a fixed order,
 * the two CellTables among them, and upgrades data from older projects only after all parts are
 * read. UserSettings has its own serialize, and options_apply then copies some of its values into
 * AppOptions.
 */
#include "app/library/song_library.h"

#include "app/library/song_text.h"
#include "framework/core/code_page.h"
#include "framework/core/fatal_error.h"
#include "framework/core/number_text.h"
#include "framework/core/settings_archive.h"
#include "framework/platform/path.h"

#include <algorithm>
#include <cstdio>

// ---- CellTable ----

int32_t CellTable::add()
{
    // Each row gets one cell per column key. cell() checks the column against the number of keys,
    // not the row's own size, so a row of another width would break its bounds check.
    m_rows.emplace_back(m_keys.size());
    return count() - 1;
}

Var& CellTable::cell(int32_t row, int32_t column)
{
    // Tested while still signed, since a negative index would turn into a huge one in the size_t
    // casts below.
    if (row < 0 || row >= count() || column < 0 || column >= column_count())
        fatal_error_raise("CellTable[%d][%d]\r\nrows = %d", row, column, count());
    return m_rows[size_t(row)][size_t(column)];
}

const Var& CellTable::cell(int32_t row, int32_t column) const
{
    // The cast lets both forms share one bounds check; the other overload changes nothing itself
    // and only hands out a reference.
    return const_cast<CellTable*>(this)->cell(row, column);
}

String CellTable::text_get_wide(int32_t row, int32_t column) const
{
    const Var& value = cell(row, column);
    if (value.is_null())
        return String();
    const String narrow = value.to_string();
    String wide;
    // If the path form cannot be converted, the stored bytes are read as plain Windows-1252, so
    // the cell still yields text.
    if (!path_to_wide(narrow, wide, CODE_PAGE_WINDOWS_1252))
        multibyte_to_wide(narrow.data(), narrow.length(), wide, CODE_PAGE_WINDOWS_1252);
    return wide;
}

void CellTable::text_set_wide(int32_t row, int32_t column, const String& text_wide)
{
    // Text that Windows-1252 cannot hold is kept as '|' and UTF-8, so nothing is lost.
    String narrow;
    wide_to_path(text_wide, narrow, CODE_PAGE_WINDOWS_1252);
    cell(row, column) = Var(narrow);
}

int32_t CellTable::number_get(int32_t row, int32_t column) const
{
    const Var& value = cell(row, column);
    // Null and empty are sorted out before to_int, so an unset cell is reported as
    // SONG_NUMBER_EMPTY and not as whatever number an empty value converts to.
    return value.is_null() || value.is_empty() ? SONG_NUMBER_EMPTY : value.to_int();
}

bool CellTable::checked_get(int32_t row, int32_t column) const
{
    const Var& value = cell(row, column);
    if (value.is_null())
        return false;
    const String text = value.to_string();
    return !text.is_empty() && (text.equals_cstr("X") || value.to_bool());
}

void CellTable::checked_set(int32_t row, int32_t column, bool checked)
{
    // Unchecked is stored as a default Var and not as a false value, so serialize finds nothing to
    // write for the cell.
    cell(row, column) = checked ? Var(String("X")) : Var();
}

void CellTable::serialize(SettingsArchive& archive, const char* count_key)
{
    if (archive.is_storing()) {
        for (int32_t r = 0; r < count(); ++r)
            for (int32_t c = 0; c < column_count(); ++c) {
                Var& value = m_rows[size_t(r)][size_t(c)];
                // The saved count still includes rows without any filled cell, but a load rebuilds
                // rows only up to the last filled one. Empty rows in the middle therefore come
                // back, those at the end do not.
                if (value.is_null() || value.to_string().is_empty())
                    continue;
                archive.exchange(IndexedKey(m_keys[size_t(c)], r).data(), value);
            }
        archive.int_write(count_key, count());
        return;
    }
    m_rows.clear();
    int32_t n = 0;
    archive.int_read(count_key, n);
    // A missing count key leaves n at 0 and the table empty; a damaged count is held to a range
    // the loop can run through.
    n = std::clamp(n, 0, SettingsArchive::LOADED_COUNT_MAX);
    std::vector<Var> cells(m_keys.size());
    for (int32_t r = 0; r < n; ++r) {
        bool used = false;
        for (int32_t c = 0; c < column_count(); ++c) {
            // The |= evaluates its right side for every column. A short-circuiting || would stop
            // reading the row's cells after the first filled one.
            used |= archive.exchange(IndexedKey(m_keys[size_t(c)], r).data(), cells[size_t(c)])
                && !cells[size_t(c)].is_null();
        }
        // Rows only as far as the last one a key fills: a count beyond the stored cells (a damaged or
        // made-up one) adds no empty rows and asks for no memory for them.
        if (used) {
            // Fills the gap left by empty rows, so that the row lands on its own index. With one
            // row present and r = 3, rows 1 and 2 are added empty and the push makes row 3. The
            // size is never above r here, so nothing is cut off.
            m_rows.resize(size_t(r), std::vector<Var>(m_keys.size()));
            m_rows.push_back(std::move(cells));
            // The move leaves cells in an unspecified state; it must be full width and blank again
            // before the next row is read into it.
            cells.assign(m_keys.size(), Var());
        }
    }
}

// ---- SongLibrary ----

SongLibrary::SongLibrary()
{
    // (10 + 1) * 1.25 is 13.75, cut to 13 buckets.
    playlists.set_bucket_count(int32_t((10 + 1) * 1.25));
}

void SongLibrary::reset()
{
    songs.clear();
    keystrokes.clear();
    commercials.clear();
    repetition.reset();
    playlist_name = String();
    total_generated = 0;
    playlists.set_bucket_count(int32_t((10 + 1) * 1.25));
    playlist_box = String();
}

bool SongLibrary::is_empty() const
{
    // Only the three tables count: a library with stored playlists, a playlist name or text in the
    // playlist box but no rows is still empty.
    return songs.is_empty() && keystrokes.count() == 0 && commercials.count() == 0;
}

bool SongLibrary::keys_serialize(SettingsArchive& archive, const String& project_version, AppOptions& options,
    uint32_t song_flags, const SongTableBytes* songs_blob_in_place)
{
    const bool loading = !archive.is_storing();
    repetition.serialize(archive);
    Var total;
    // The count travels as an unsigned value, so numbers above INT32_MAX keep their meaning. On a
    // load without this key the current count stays.
    total.set_uint(total_generated);
    if (archive.exchange("TotalGenerated", total) && loading)
        total_generated = total.to_uint();
    archive.string_exchange("PlaylistName2", playlist_name);
    archive.bool_exchange("NormalizeUnderscores", normalize_underscores);
    if (loading)
        playlists.clear();
    archive.string_table_exchange("Playlists", playlists, 0);
    keystrokes.serialize(archive, "KeyTableCount");
    // The result is held back instead of returned at once, so the commercials and the upgrades
    // below still run after a refused Song Table section.
    const bool songs_loaded = song_table_serialize(archive, songs, song_flags, songs_blob_in_place);
    commercials.serialize(archive, "ComTableCount");
    // Saving ends here, and so does loading a project of version "24.0", which needs no upgrade.
    // The steps below are independent tests and add up: a project from "9.1" goes through both.
    if (!loading || project_version.equals_cstr("24.0"))
        return songs_loaded;
    if (version_compare(project_version.data(), "9.1") <= 0) {
        // If the old key is missing, ignore stays false and repetition prevention is switched on.
        bool ignore = false;
        archive.bool_read("NorepeatIgnore", ignore);
        options.prevent_repetition = !ignore;
    }
    if (version_compare(project_version.data(), "17.0") <= 0) {
        // The names are keys and change along with the texts, so a second table is built instead
        // of editing the one being walked. It replaces playlists only after the loop, because
        // bucket points into the old table until then.
        HashTable<String, String> converted;
        converted.set_bucket_count(std::max(playlists.bucket_count(), 1));
        IterationState state;
        for (auto* bucket = playlists.bucket_first(state); bucket; bucket = playlists.bucket_next(state)) {
            String name;
            String text;
            multibyte_to_wide(bucket->key.data(), bucket->key.length(), name, CODE_PAGE_WINDOWS_1252);
            multibyte_to_wide(bucket->value.data(), bucket->value.length(), text, CODE_PAGE_WINDOWS_1252);
            converted.set(name, text);
        }
        playlists = std::move(converted);
    }
    return songs_loaded;
}

void SongLibrary::playlist_box_put(const String& text_wide, bool append)
{
    // An empty box takes the text directly, so appending to it does not start with a blank line.
    // This test also makes box.back() below valid.
    if (!append || playlist_box.is_empty()) {
        playlist_box = text_wide;
        return;
    }
    const std::u16string_view box = wide_view(playlist_box);
    // A break is added only if the box does not already end in one: "a" and "b" give "a\r\nb", and
    // so do "a\r\n" and "b". The view box refers to the string being changed and must not be used
    // after the append.
    if (box.back() != u'\n' && box.back() != u'\r')
        playlist_box.append_wide(u"\r\n", 2);
    playlist_box.append(text_wide);
}

// ---- UserSettings ----

void UserSettings::serialize(SettingsArchive& archive)
{
    // The quoted keys are the stored format. Members may be renamed freely, but a changed key
    // would no longer find the values saved under the old one.
    archive.string_exchange("ImportFilepath", import_filepath);
    archive.bool_exchange("PlayStartupSound", play_startup_sound);
    archive.bool_exchange("MinimizeOnAsterisk", minimize_on_asterisk);
    archive.bool_exchange("ConfirmShutdown", confirm_shutdown);
    archive.string_exchange("RenameDialogPos", rename_dialog_pos);
    archive.string_exchange("KillDialogPos", kill_dialog_pos);
    archive.string_exchange("FindAllLocations2", find_all_locations2);
    archive.string_exchange("FindAllTypes2", find_all_types2);
    archive.string_exchange("RemoveTracksColumnWidths", remove_tracks_column_widths);
    archive.string_exchange("PlayAlbumWindowPos", play_album_window_pos);
    archive.string_exchange("MpegAnalysisFP", mpeg_analysis_fp);
    archive.bool_exchange("ShellPlaySongEnabled", shell_play_song_enabled);
    archive.string_exchange("ShellPlaySongExt", shell_play_song_ext);
    archive.string_exchange("ShellPlaySongProjectW", shell_play_song_project_w);
    archive.bool_exchange("GenArtistPlay", gen_artist_play);
    archive.string_exchange("GenArtistName2", gen_artist_name2);
    archive.int_exchange("GenArtistCount", gen_artist_count);
    archive.bool_exchange("GenDecadePlay", gen_decade_play);
    archive.int_exchange("GenDecadeCount", gen_decade_count);
    archive.bool_exchange("OneInstance", one_instance);
    archive.int_exchange("LastRemoteVolume", last_remote_volume);
    archive.bool_exchange("PlayAlbumPicks", play_album_picks);
    archive.bool_exchange("PlayAffectsRepetition", play_affects_repetition);
    archive.bool_exchange("PlayIncrementsPicks", play_increments_picks);
    archive.bool_exchange("DropSongsOnly", drop_songs_only);
    archive.bool_exchange("PlaylistLoadPlayNow", playlist_load_play_now);
    archive.bool_exchange("OneRating", one_rating);
    archive.bool_exchange("GenAppends", gen_appends);
    archive.bool_exchange("ShowBad", show_bad);
    archive.string_exchange("CS_target", cs_target);
    archive.bool_exchange("CS_album", cs_album);
    archive.bool_exchange("CS_artist", cs_artist);
    archive.bool_exchange("CS_overwrite", cs_overwrite);
    archive.bool_exchange("CS_no_tracks", cs_no_tracks);
    archive.bool_exchange("CS_artist_added", cs_artist_added);
    for (int32_t i = 0; i < 5; ++i) {
        char key[24];
        // The keys run from "iTunesR0" to "iTunesR4", counted from 0 like the array; each needs 9
        // bytes with its terminator, well within the buffer.
        std::snprintf(key, sizeof key, "iTunesR%d", i);
        archive.int_exchange(key, itunes_ratings[i]);
    }
    archive.bool_exchange("ToolbarShown", toolbar_shown);
}

void UserSettings::options_apply(AppOptions& options) const
{
    // These are plain copies, so a later change to the settings leaves options as they are until
    // this runs again.
    options.one_rating = one_rating;
    options.gen_appends = gen_appends;
    options.play_increments_picks = play_increments_picks;
    options.play_affects_repetition = play_affects_repetition;
    options.play_album_picks = play_album_picks;
}
