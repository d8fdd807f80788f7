#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ProcessGroup;
class SongLibrary;
struct AppOptions;

// Playing: the program plays nothing itself. It hands a song file, or a playlist file it writes, to
// the desktop's default player (xdg-open) or to the chosen player, started with an argument vector
// (never through a shell), or to a remote copy of the program.
//
// Playlist files: "playlist.m3u" (from narrow text) or "playlist.m3u8" (from UTF-16 text), both without
// a byte-order mark, beginning with one "#EXTM3U" line, every line ending in CR LF. On this system a
// file's name is its bytes on disk, UTF-8: both files hold the names so (each line of a narrow text is
// read in the narrow path form), and an entry that starts with '#' is written as "./#..." so that no
// player takes it for a comment. They are written in the program's data folder
// ($XDG_DATA_HOME/Ostrevane/Tembrola), or at the path the options name. A command-line job (one that ends
// the program when done, AppOptions::job_project) writes there a file of its own run instead, named after
// its project: "playlist-<project's name>-<8 hexadecimal digits of its path's digest>-<12 hexadecimal
// digits of the run>.m3u8" (and ".m3u"), made new with O_EXCL. No later job replaces the file a player
// was handed, on another project or on the same one; each job removes its project's run files older than
// JOB_PLAYLIST_KEEP_SECONDS beyond the newest JOB_PLAYLISTS_KEPT. A job whose options name the playlist
// file ("Override playlist location") writes that one file, as the window does. The options come with a
// project, which may come from anybody, so a playlist is written only under a name ending in ".m3u" or
// ".m3u8", never over a file that is not a playlist, and never through a symbolic link: into a new file
// beside the target, renamed over it when complete.

inline constexpr const char* PLAY_FAILED_OPEN_TEXT = "Failed to open file.\r\n\r\n";
inline constexpr const char* PLAY_FAILED_PLAYER_TEXT = "Failed to launch media player.\r\n\r\n";
// The default hand-over: the desktop's opener, from the package xdg-utils.
inline constexpr const char* PLAY_DESKTOP_OPENER = "xdg-open";
// After either text: the program that could not start, why, and where to choose another.
inline constexpr const char* PLAY_PROGRAM_FAILED_TEXT = "The program \"%s\" could not be started: %s";
inline constexpr const char* PLAY_OPENER_ADVICE_TEXT
    = "Install xdg-utils for the desktop's default player, or choose a player on the Details tab (\"Use "
      "non-default media player\").";
inline constexpr const char* PLAY_PLAYER_ADVICE_TEXT
    = "Choose another player on the Details tab (\"Use non-default media player\").";
// After "The file "<name>" ", the name shown with its control characters as escapes ("\t", "\n", "\x1b").
inline constexpr const char16_t* PLAY_UNSAFE_NAME_TEXT
    = u"cannot be handed to a media player: its name holds a control character (a tab, a line break or "
      u"another).  Rename the file to play it.";
inline constexpr const char* PLAY_NO_PLAYER_TEXT
    = "No media player is chosen on the Details tab (\"Use non-default media player\").";

// Starts a program from its argument vector (UTF-8 bytes, the program first) without waiting for it;
// with a group, in that group (ending the program the group held before). The default spawns it
// (posix_spawn); tests may install their own. False with the last error set.
using PlayerRunner = bool (*)(const std::vector<std::string>& arguments, ProcessGroup* group);
PlayerRunner player_runner_set(PlayerRunner runner); // null restores the default; gives the previous one

// Sends a play command to the remote copy (the remote-control client installs it): the tag
// ("<PLAY SINGLE W>", "<PLAY LIST W>", "<PLAY SINGLE>" or "<PLAY LIST>") and the payload bytes. Without
// one, remote playing is off.
using RemotePlaySender = bool (*)(const char* tag, const String& payload);
void remote_play_sender_set(RemotePlaySender sender);

// The file names of the playlist files: UTF-16 (utf8 = true: the ".m3u8" one) and narrow path form. A
// job's run files are named after it: the run's digits come before the extension.
String playlist_path_get_wide(const AppOptions& options, bool utf8);
String playlist_path_get(const AppOptions& options);

// A job's run files: how many of its project's newest stay, and for how long (seconds since they were
// written) the others stay, so that no player about to open one finds it gone.
inline constexpr size_t JOB_PLAYLISTS_KEPT = 5;
inline constexpr int64_t JOB_PLAYLIST_KEEP_SECONDS = 600;
// The name of a job's run files before "-<digits>.m3u8" ("playlist-<project's name>-<digest>"); empty
// for the window's options, and for options that name the playlist file.
std::u16string job_playlist_stem(const AppOptions& options);
// True for a file name (the bytes on disk) of one of the job's run files.
bool job_playlist_file_is(const AppOptions& options, std::string_view name);

// Writes a playlist file; false, with a message, when it cannot be written or the path is not one a
// playlist may be written to (see above), and false without one for a blank text. out_path receives the
// file's path (UTF-16).
bool playlist_m3u8_write(const String& text_wide, const AppOptions& options, String& out_path);
bool playlist_m3u_write(const String& text_narrow, const AppOptions& options, String& out_path);
// The file's bytes: the header when missing, every lone LF, lone CR and LF CR as CR LF, in UTF-8. A line
// that starts with '#' names a file (and gets "./" before it) unless it is the header or a well-formed
// "#EXTINF" line, which stays a line of its own.
std::string playlist_file_bytes(const String& text, bool wide);

// True for a well-formed "#EXTINF:<seconds>,<title>" line (UTF-8): the seconds a whole or decimal number
// (-1 for unknown), the title any text without a control character.
bool playlist_extinf_line_is_valid(std::string_view line);
// True when a file name ends in the extension of a sound file or a playlist (ASCII case ignored). UTF-8.
bool playable_name_is(std::string_view name);
// True when a file's bytes may be replaced by a playlist: empty, beginning with "#EXTM3U", or only lines
// that name files (absolute paths, addresses, or names of sound and playlist files) and blank lines.
bool playlist_bytes_are_playlist(std::string_view bytes);

// Tells that the songs of these paths were left out: a path that holds a line break would be split into
// two lines of a playlist (the paths shown with their control characters as escapes).
void songs_line_break_show(const std::vector<String>& paths_wide);

// "The song "<path>" does not exist." (UTF-16): the one song of a selection is missing.
String song_missing_text(const String& path_wide);

// A fresh song's rank: its rating and pick count, and a random key that orders equal ranks. The key is
// drawn once per sort, so the ordering stays consistent within the sort.
struct FreshPick {
    int32_t row = 0;
    int32_t rating = 0;
    int32_t picks = 0;
    double score() const;
};
// Freshest (highest score) first, or last with ascending.
void fresh_picks_sort(std::vector<FreshPick>& picks, bool ascending);

// The play commands over a library and its options.
class Playback {
public:
    Playback(SongLibrary& library, AppOptions& options)
        : m_library(library)
        , m_options(options)
    {
    }

    // One file, or a playlist text of several lines (UTF-16 and narrow forms).
    bool play_text(const String& text_wide);
    bool play_text_ansi(const String& text_narrow);
    // The paths, one a line; a path that holds a line break is left out and named (false when none is
    // left).
    bool play_lines(const std::vector<String>& paths_wide);
    // A "File" text: its paths, one by one. A song with a path that holds a line break is refused whole,
    // with a message that names the file.
    bool song_text_play(const String& file_text_wide);
    // One file by its exact path (a song given on the command line): never split at ';' nor trimmed. A
    // path that holds a line break is refused with a message that names it.
    bool song_file_play(const String& path_wide);
    bool player_launch(const String& path_wide, bool single);
    bool player_launch_ansi(const String& path_narrow, bool single);

    // Plays one row: counts the pick, plays its paths and records it in the repetition memory.
    bool song_row_play(int32_t row);
    // The rows given (the selection in display order), their paths in order.
    bool selection_play(const std::vector<int32_t>& rows);
    // The row played, or -1 (after a message, or silently without rows).
    int32_t unrated_song_play();
    int32_t zero_rated_song_play();
    int32_t fresh_song_play();
    // The album's songs in track order (by the numbers their names start with, else by file time).
    bool album_play(const String& artist_wide, const String& album_wide);
    // The artists (capitalised folder names, sorted) and, for one artist, its albums.
    std::vector<String> artists_get() const;
    std::vector<String> albums_get(const String& artist_wide) const;
    // The album's song paths, in play order.
    std::vector<String> album_songs_get(const String& artist_wide, const String& album_wide) const;

    // The playlist box.
    void playlist_shuffle();
    // Appends the rows' paths to the playlist box, one a line; those that hold a line break are left
    // out and named.
    void selection_to_playlist(const std::vector<int32_t>& rows);
    // Sets both ratings of the row whose "File" text is the line to 0; false ("Song not found.") when none.
    bool playlist_line_rating_zero(const String& line_wide);

    // The playlist file written last (UTF-16).
    const String& last_playlist_path() const { return m_last_playlist; }

    // Tells the user that the one song of a selection is missing (its path, UTF-16); without it the
    // text goes to the plain message.
    std::function<void(const String& path_wide)> missing_song_report;
    // The group the player is started in, so that each play ends the player started before (and what
    // it started); null: every play starts a player of its own.
    ProcessGroup* player_group = nullptr;

private:
    int32_t random_row_play(bool unrated);
    bool row_qualifies(int32_t row, bool unrated) const;

    SongLibrary& m_library;
    AppOptions& m_options;
    String m_last_playlist;
};
