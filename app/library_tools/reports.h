#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <vector>

class SongLibrary;
struct AppOptions;

// Read-only reports over the Song Table, each a text for a report window. Artist, album and song names
// come from a song's folders: the file's folder is the album, the one above it the artist. Ranks are
// ordinals ("1st", "2nd" ...) with competition ranking: equal values share a rank ("tied for ").

struct ArtistReport {
    String artist; // UTF-16
    String text; // UTF-16
};
// Every artist's report, the artists in ascending order (case ignored first). Hidden rows count too.
std::vector<ArtistReport> artist_stats_build(const SongLibrary& library, const AppOptions& options);

inline constexpr int32_t TOP_COUNT = 25;
// The Top 25 lists over the visible rated rows; its window is titled "Top 25 Artists/Albums".
String top25_report_build(const SongLibrary& library, const AppOptions& options);

// The Song Table's statistics after the table's own text (narrow, Windows-1252): the distribution of the
// ratings and the file types of the visible rows.
String statistics_report_build(
    const SongLibrary& library, const AppOptions& options, const String& base_text);

// The printed song list: artists, and optionally their albums and songs, in ascending order.
struct SongListOptions {
    bool albums = true;
    bool songs = true;
    bool album_line_break = true;
};
String song_list_build(const SongLibrary& library, const SongListOptions& list_options);

inline constexpr const char* BAD_SONGS_NONE_TEXT = "There are no songs marked \"Bad\".";
// The "File" texts of the visible rows checked "Bad", one per line; empty when there are none.
String bad_songs_build(const SongLibrary& library);

// "Drive\tFree\tCapacity\n", then one line per mounted fixed file system: its mount point, the free
// space, the percentage free and the capacity. Narrow (UTF-8 paths as the system gives them).
String drive_space_report_build();

// Prints a UTF-16 report through the print path: into the PDF file named (UTF-8), or, with none, to the
// print system. False (reported) when it cannot.
bool report_print(const String& text_wide, const String& document_name_wide, const String& pdf_path_utf8);
