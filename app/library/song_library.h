#pragma once

#include "app/library/app_options.h"
#include "app/library/repetition_memory.h"
#include "app/library/song_table.h"
#include "framework/containers/hash_table.h"
#include "framework/core/string.h"
#include "framework/core/var.h"

#include <cstdint>
#include <vector>

class SettingsArchive;

// A small table of cells kept as the values they are stored as (the keystroke table and the commercials
// table). In a project each non-empty cell is one key: the column's key followed by the row number
// ("Comm0", "Freq0", ...), and the row count under a key of its own.
class CellTable {
public:
    explicit CellTable(std::vector<const char*> column_keys)
        : m_keys(std::move(column_keys))
    {
    }

    int32_t count() const { return int32_t(m_rows.size()); }
    int32_t column_count() const { return int32_t(m_keys.size()); }
    // A new empty row; its index.
    int32_t add();
    void clear() { m_rows.clear(); }
    // A bad row or column is a programming error and ends the program.
    Var& cell(int32_t row, int32_t column);
    const Var& cell(int32_t row, int32_t column) const;
    // A text cell as UTF-16 (the stored narrow path form: '|' marks UTF-8, else Windows-1252).
    String text_get_wide(int32_t row, int32_t column) const;
    void text_set_wide(int32_t row, int32_t column, const String& text_wide);
    // A number cell; SONG_NUMBER_EMPTY when empty.
    int32_t number_get(int32_t row, int32_t column) const;
    // A check-box cell ("X" or a true value).
    bool checked_get(int32_t row, int32_t column) const;
    void checked_set(int32_t row, int32_t column, bool checked);

    // Empty cells are not stored; a load replaces the rows.
    void serialize(SettingsArchive& archive, const char* count_key);

private:
    std::vector<const char*> m_keys;
    std::vector<std::vector<Var>> m_rows;
};

enum CommercialColumn : int32_t { COMMERCIAL_COMM = 0, COMMERCIAL_FREQ = 1, COMMERCIAL_DIS = 2 };

// The application's project data: the Song Table with the repetition memory, the generator's count,
// the stored playlists, the keystroke and commercials tables, and the playlist box's text. Loaded and
// saved with the project (keys_serialize), emptied for a new project (reset).
class SongLibrary {
public:
    SongLibrary();

    SongTable songs;
    RepetitionMemory repetition;
    uint32_t total_generated = 0; // "TotalGenerated"
    String playlist_name; // "PlaylistName2", UTF-16
    bool normalize_underscores = false; // "NormalizeUnderscores"
    HashTable<String, String> playlists; // "Playlists": name -> text, UTF-16, insertion order
    CellTable keystrokes { { "Func", "Key", "Icon", "Ignore" } };
    CellTable commercials { { "Comm", "Freq", "Dis" } };
    String playlist_box; // the playlist box's text, UTF-16, lines ending in CR LF

    void reset();
    bool is_empty() const;

    // The application's project keys in their order: RP, RA, RN, TotalGenerated, PlaylistName2,
    // NormalizeUnderscores, Playlists, the keystroke table, the Song Table, the commercials table. A load
    // of a project saved by an older version is upgraded: up to "9.1" the stored "NorepeatIgnore" sets
    // PreventRepetition to its opposite; up to "17.0" the stored playlists are converted from
    // Windows-1252. False when the Song Table section was refused (the rest still loads).
    bool keys_serialize(SettingsArchive& archive, const String& project_version, AppOptions& options,
        uint32_t song_flags = 0, const SongTableBytes* songs_blob_in_place = nullptr);

    // The playlist box: the text replaces the box's, or (append) follows it on a new line.
    void playlist_box_put(const String& text_wide, bool append);
};

// Per-user settings of the application, kept in the global data file "tembrola.dat".
struct UserSettings {
    String import_filepath;
    bool play_startup_sound = false;
    bool minimize_on_asterisk = false;
    bool confirm_shutdown = true;
    String rename_dialog_pos, kill_dialog_pos, find_all_locations2, find_all_types2,
        remove_tracks_column_widths, play_album_window_pos, mpeg_analysis_fp;
    bool shell_play_song_enabled = false;
    String shell_play_song_ext = String("mp2,mp3,wma,aac,flac,m4a,mpc,ogg,wav,dsf,dff");
    String shell_play_song_project_w;
    bool gen_artist_play = true;
    String gen_artist_name2;
    int32_t gen_artist_count = 0;
    bool gen_decade_play = true;
    int32_t gen_decade_count = 0;
    bool one_instance = true;
    int32_t last_remote_volume = 0;
    bool play_album_picks = true;
    bool play_affects_repetition = true;
    bool play_increments_picks = true;
    bool drop_songs_only = true;
    bool playlist_load_play_now = false;
    bool one_rating = true;
    bool gen_appends = false;
    bool show_bad = true;
    String cs_target;
    bool cs_album = true, cs_artist = true, cs_overwrite = false, cs_no_tracks = false,
         cs_artist_added = false;
    int32_t itunes_ratings[5] = { 2, 5, 10, 18, 30 };
    bool toolbar_shown = true;

    void serialize(SettingsArchive& archive);
    // The per-user values the core reads, copied into the options.
    void options_apply(AppOptions& options) const;
};
