#pragma once

#include "app/library/song_table.h"
#include "framework/core/string.h"

#include <cstdint>
#include <string>
#include <vector>

class XML_Reader;

// The ways songs enter the Song Table besides Find All Songs: an iTunes library with its ratings, every
// song of another project, files from the clipboard or dropped on the table. Everything here works on
// the library's SongTable; the main window shows the questions and messages.

// ---- Appending paths ----
// One new row per path that is not blank, at the end of the table; the index of the first new row, -1
// when none was added.
int32_t song_paths_append(SongTable& table, const std::vector<String>& paths_wide);

// Keeps the paths the Song Table can hold as songs of one file each (song_path_fault), in order; the
// others are added to refused.
std::vector<String> song_paths_holdable(const std::vector<String>& paths_wide, SongsLeftOut& refused);

// ---- Imported rows (the Song Table's CSV import, another project's songs) ----
// Whether an imported row's "File" text may become a row, as Find All's check would take its files: a
// path that holds a line break would split the song into two lines of every playlist, and a text that
// holds a ';' but names one file on this computer is that file, whose name the table would take for
// several files. Such a text is refused (and added to refused under its fault); any other text with a
// ';' is a song of several files.
bool song_import_file_accept(const String& file_text_wide, SongsLeftOut& refused);
// The refused texts are reported with SongsLeftOut::text, under this caption.
inline constexpr const char* SONG_IMPORT_CSV_CAPTION = "Import From CSV File";

// Whether a dropped file is left out: a narrow path form that is marked ('|') never reaches here; with
// songs_only, files whose lower-case extension is one of the library's side files (pictures, playlists,
// cue sheets, logs, checksums, databases, texts) are ignored.
bool song_drop_is_ignored(const String& path_wide, bool songs_only);

// ---- The iTunes library ----
inline constexpr const char* ITUNES_FOLDER_NAME = "iTunes";
inline constexpr const char* ITUNES_LIBRARY_NAME = "iTunes Music Library.xml";
inline constexpr const char* ITUNES_LIBRARY_NAME_NEW = "iTunes Library.xml";

// A location longer than this many bytes is no path of this system and the track is dropped.
inline constexpr int32_t ITUNES_LOCATION_BYTES_MAX = 32760;

struct ITunesTrack {
    String path; // UTF-16, lossless for names that are not UTF-8
    int32_t rating = -1; // iTunes' 0..100, -1 when the track has none
};

enum class ITunesRead : int32_t {
    OK,
    NOT_FOUND, // neither library file could be read
    CORRUPT, // a file was found but is no readable document
    NO_SONGS, // no tracks dictionary
    EMPTY, // a tracks dictionary without a usable track
};

// The folder the library lives in: the user's music folder joined with "iTunes".
String itunes_folder_get();
// A track's "Location" (a file URL, UTF-8) as a path of this system: "file://" goes, then a leading
// "localhost//" keeps its two slashes (a network share's name), a leading "localhost/" keeps its slash;
// percent escapes become bytes, and the bytes become UTF-16 losslessly. Empty when the result is no
// absolute path that a Song Table cell can hold as one song (song_path_fault: a ';' separates paths
// there, a line break splits a playlist's line), or holds a NUL, which ends a name.
String itunes_location_to_path(const std::string& location);
// The tracks of a library already read: each "dict" of "\dict\dict", its "Location" string and its
// "Rating" integer. The XML reader holds the file within its own bounds (nesting depth); character
// references and the five predefined entities are decoded, nothing else is expanded.
ITunesRead itunes_tracks_get(XML_Reader& reader, std::vector<ITunesTrack>& tracks);
// Reads "iTunes Music Library.xml" in the folder, else "iTunes Library.xml", into tracks.
ITunesRead itunes_library_read(const String& folder_wide, std::vector<ITunesTrack>& tracks);
// 20, 40, 60, 80 and 100 (one to five stars) become the map's values; any other rating stays.
int32_t itunes_rating_map(int32_t rating, const int32_t map[5]);
// Adds the tracks not yet in the table (paths compared exactly) with their mapped ratings in both
// rating columns; a track already in the table gives its rating only to that row's empty rating cells.
// pump is called every 512 tracks and every 1,024 rows (may be null). The first new row, or -1.
int32_t itunes_tracks_import(
    SongTable& table, const std::vector<ITunesTrack>& tracks, const int32_t map[5], void (*pump)() = nullptr);

// ---- Another project ----
// Adds every row of the project file's Song Table after the table's own (duplicates too), but those
// song_import_file_accept refuses (added to refused). 1 added, 0 the file does not open as a project,
// -1 its Song Table section was refused (a message was shown; the rows read before the damage stay).
// first_new is the first added row or -1.
int32_t project_songs_import(
    const String& path_wide, SongTable& table, int32_t& first_new, SongsLeftOut& refused);
