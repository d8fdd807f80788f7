#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <vector>

class SongLibrary;

// The playlists stored in a project besides the one in the playlist box: named UTF-16 texts of one path
// per line (CR LF), kept in insertion order. Paths are matched as whole lines: a stored line is the song
// when the line is exactly the path (adding) or, ignoring case and trailing blanks, the old path
// (renaming); a path that merely contains another is never taken for it.

inline constexpr const char* STORED_NONE_TEXT = "No playlists have been stored.";
inline constexpr const char* STORED_ALREADY_LOADED_TEXT = "That playlist is already loaded.";

// False, after "No playlists have been stored.", when there are none.
bool stored_playlists_check(SongLibrary& library);
bool stored_playlist_exists(SongLibrary& library, const String& name_wide);
// Stores the text under the name (replacing the text of that name), which becomes the current name.
void stored_playlist_store(SongLibrary& library, const String& name_wide, const String& text_wide);
// Puts the stored text into the playlist box; false when there is no such playlist, or (after its
// message) when the box already holds exactly that text. The name becomes the current one either way.
bool stored_playlist_load(SongLibrary& library, const String& name_wide);
bool stored_playlist_delete(SongLibrary& library, const String& name_wide);
// The names sorted ignoring case first, then exactly.
std::vector<String> stored_playlist_names_sorted(SongLibrary& library);
// The names of a chooser's list become the table: new names get an empty playlist, missing ones go.
void stored_playlists_names_apply(SongLibrary& library, const std::vector<String>& names_wide);
// Appends each path that is not yet a line of the playlist; the number added.
int32_t stored_playlist_paths_add(
    SongLibrary& library, const String& name_wide, const std::vector<String>& paths_wide);
// After a song file was renamed or moved: every line that is the old path (case and trailing blanks
// ignored) becomes the new path, in every stored playlist and in the playlist box. The lines changed.
int32_t stored_playlists_path_replace(
    SongLibrary& library, const String& old_path_wide, const String& new_path_wide);
int32_t playlist_box_path_replace(
    SongLibrary& library, const String& old_path_wide, const String& new_path_wide);
// The problems of the playlist box's lines ("The song \"...\" is not legal syntax." / "... does not
// exist.", each followed by a blank line), UTF-16; empty when there are none.
String playlist_validate(const String& text_wide);
