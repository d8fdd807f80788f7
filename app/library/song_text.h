#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text tools of the song library over UTF-16 texts: the views and copies between String and the
// standard string types, blank trimming, and how a song's "File" text is taken apart into paths,
// folders and names. On Linux '\' is an ordinary character of a name; song texts may come from Windows,
// though, so a text without any '/' ("C:\Music\...", "\\server\...") is split at '\'.

std::u16string_view wide_view(const String& text);
String wide_string(std::u16string_view text);
String wide_from_utf8(std::string_view text);
// A file name's bytes (a path from the command line, say) as UTF-16, losslessly: each byte that is not
// part of valid UTF-8 becomes a lone surrogate, which utf8_from_wide turns back into that byte.
String wide_from_path_bytes(std::string_view bytes);
std::string utf8_from_wide(const String& text);
// A narrow text whose lines are each in the narrow path form (Windows-1252, or '|' and UTF-8 after it),
// as UTF-16 with its line breaks as they are. A marked line that holds no UTF-8 is read as Windows-1252.
String wide_from_path_lines(const String& text_narrow);

// Space, tab, CR and LF.
bool wide_is_blank_char(char16_t unit);
// The text with each control character written as an escape ("\t", "\n", "\r", else "\x" and two hex
// digits; C0, DEL and C1), so that a name holding a line break or a tab is shown on one line and in
// characters every font has.
std::u16string wide_controls_escaped(std::u16string_view text);
// Whether a name holds a line break (CR or LF): it cannot stand as one line of a playlist, which would
// hand it to the player as two names, so such a name never becomes a row or a playlist line.
bool path_breaks_line(std::u16string_view path);
// Why a file's path cannot be one song's file in the Song Table: NONE when it can. This is the one check
// of every way a file comes into the table (Find All, Browse, pasting and dropping, the imports).
enum class SongPathFault : int32_t {
    NONE,
    // It holds a ';', which separates the files of one song in a "File" text: the song would be two
    // files, neither of them this one.
    SEPARATOR,
    // It holds a line break (path_breaks_line).
    LINE_BREAK,
};
SongPathFault song_path_fault(std::u16string_view path);
// The songs left out for one reason, added to a report: how many ("1 song" and the singular text, or
// the number, " songs" and the plural), then their paths one a line with their control characters as
// escapes, so that one path stays one line. The list stops (with "(list truncated)") after limit units.
void songs_left_out_report(std::u16string& text, const std::vector<String>& paths, const char16_t* one,
    const char16_t* many, size_t limit);
// The same for the songs whose paths hold a line break; songs_line_break_text is that report alone,
// without its closing blank line, and empty when there are none.
void songs_line_break_report(std::u16string& text, const std::vector<String>& paths, size_t limit);
String songs_line_break_text(const std::vector<String>& paths);
// The same for the songs whose paths hold a ';'.
void songs_separator_report(std::u16string& text, const std::vector<String>& paths, size_t limit);
// Songs refused by the Song Table, by their fault: each list as its report says it (";" first), without
// the closing blank line; empty when there are none.
struct SongsLeftOut {
    std::vector<String> separator;
    std::vector<String> line_break;
    // Keeps the text in the list of the fault (NONE keeps nothing).
    void add(const String& text, SongPathFault fault);
    bool empty() const { return separator.empty() && line_break.empty(); }
    String text() const;
};
// Takes the paths that hold a line break out of the list (the others keep their order) and gives them.
std::vector<String> paths_breaking_lines_take(std::vector<String>& paths);
// A text that came from outside as a message shows it, whole and on a few lines: its control characters
// and the characters that draw nothing or turn the writing direction as escapes ("\x1b", "\u202e",
// "\U000e0041": os::text_escaped, the escapes of every line of standard error), each run of more than
// three blanks as "[<count> blanks]", and a text still longer than `limit` units cut in the middle: its
// start and its end around "\u2026" (a surrogate pair is never split).
std::u16string wide_shown_whole(std::u16string_view text, size_t limit);
std::u16string_view wide_trim(std::u16string_view text);
// Trimmed of blanks, then of one enclosing pair of double quotes (each end on its own), then of blanks.
std::u16string_view wide_trim_unquote(std::u16string_view text);
bool wide_is_blank(std::u16string_view text);
// Lower case of every unit (the framework's UTF-16 case rule).
String wide_lower(const String& text);
std::u16string wide_lower(std::u16string_view text);
bool wide_equals_nocase(std::u16string_view a, std::u16string_view b);
// Negative, zero or positive: case ignored first, then exact.
int wide_compare_nocase_then_exact(std::u16string_view a, std::u16string_view b);

// Hands each piece of the text between separators to visit, as written (empty pieces too).
template <typename Visit> void wide_pieces_each(std::u16string_view text, char16_t separator, Visit visit)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::u16string_view::npos)
            end = text.size();
        visit(text.substr(start, end - start));
        start = end + 1;
    }
}

// The names sorted ignoring case first, then exactly, each once.
std::vector<String> wide_names_sorted_unique(std::vector<std::u16string>& names);

// The characters that separate a song path's folders: '/' alone for a Linux path (one that holds a '/'),
// '\' (and '/') for a text in Windows form (one without any '/').
std::u16string_view song_path_separators(std::u16string_view path);
// The last separator of the path by its form, at or before a position; npos when there is none.
size_t song_path_last_separator(std::u16string_view path, size_t at_or_before = std::u16string_view::npos);

// The paths of a "File" text, split at ';': the first is trimmed of spaces, tabs and enclosing quotes
// (a line break stays, so that such a path is left out, never played as another file) and taken as it is;
// each later one, trimmed the same way, is made absolute against the first one's folder ("../" climbs, a
// leading separator starts at the root). Empty parts are left out. The result is the first path's folder with
// its trailing separator, empty when there is no path.
String song_paths_split(const String& text, std::vector<String>& paths);
String song_paths_split(std::u16string_view text, std::vector<String>& paths);
// The first path song_paths_split would give, as a view into the text (empty when there is none).
std::u16string_view song_first_path_view(std::u16string_view text);
// One part of a "File" text as song_paths_split takes it: trimmed of spaces and tabs, then of one
// enclosing pair of double quotes (each end on its own), then of spaces and tabs.
std::u16string_view song_path_part_trim(std::u16string_view part);
// The text up to the first ';', trimmed as song_path_part_trim does.
String song_first_path(const String& text);
String song_first_path(std::u16string_view text);

// A path taken apart as the library is organised, a folder per artist and in it a folder per album:
// the file name, the folder holding it (album) and the folder above (artist); missing ones are empty.
void song_path_split(const String& path, String& file_name, String& album, String& artist);

// A song name without a leading track number: the leading run of " -_.)0123456789" goes when something
// is left that does not begin with ','.
String song_name_normalize(const String& name);
// Title case: the first letter of each word upper case, the others lower case; a word starts after
// any character that is neither a letter nor an apostrophe.
String wide_title_case(const String& text);
// Names of up to three characters in capitals, longer ones in title case.
String folder_name_capitalise(const String& name);

// The year at the end of an album folder's name ("Name (1999)", "Name [1999]"), 1500 to 9999; else 0.
int32_t album_year_get(const String& folder);
int32_t album_decade_get(const String& folder);

// Options of song_path_parts.
inline constexpr uint32_t PATH_PARTS_NO_EXTENSION = 0x1;
inline constexpr uint32_t PATH_PARTS_ARTIST_TITLE_CASE = 0x2;
inline constexpr uint32_t PATH_PARTS_ALBUM_TITLE_CASE = 0x4;
inline constexpr uint32_t PATH_PARTS_NO_TRACK = 0x8;
// Artist, album and title of a path for the reports: with no folder above the album, the album's name
// becomes the artist and the album is empty. A part whose letters are all of one case is put in title
// case; the options force it for the artist and the album.
void song_path_parts(const String& path, uint32_t options, String& artist, String& album, String& title);

// "1st", "2nd", "3rd", "4th" ... "11th", "12th", "13th", "21st" ...
std::string ordinal_text(int32_t n);
