#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class SongLibrary;
struct AppOptions;

// The playlist generator: a random list of songs from the Song Table that favours higher-rated songs
// (weight = rating ^ exponent) and, when asked, songs picked less often than their share; it keeps
// recently chosen files, artists, albums and names from coming back (the repetition memory) and mixes
// in commercials at the chosen rate. Draws come from the framework's random generator, so a test that
// sets its state pins the whole playlist.

inline constexpr int32_t GENERATE_LIST_LENGTH = INT32_MIN; // take the "ListLength" option
inline constexpr int32_t GENERATE_TRY_LIMIT = 1000000;
inline constexpr int32_t COMMERCIAL_REFUSAL_LIMIT = 1000;

inline constexpr const char* GENERATE_NO_COUNT_TEXT
    = "You must specify how many songs are to be in the playlist.";
inline constexpr const char* GENERATE_NONE_TEXT = "No songs qualified to be played.";
// The caption of the message that says what a produced playlist lacks.
inline constexpr const char* GENERATE_SHORTFALL_CAPTION = "Generate Playlist";

// At most one filter is given by the callers.
struct GenerateFilters {
    const std::set<std::u16string>* artists = nullptr; // lower-case artist folder names
    const std::set<int32_t>* decades = nullptr;
    const std::set<int32_t>* years = nullptr;
};

struct GenerateResult {
    bool produced = false;
    String text; // UTF-16, every line ending in CR LF
    int32_t asked = 0; // the songs asked for
    int32_t songs = 0; // songs taken (commercials not counted)
    int32_t commercials = 0;
    int64_t tries = 0;
    int32_t candidates = 0; // the songs that qualified
    // The draws refused, by what refused them: the song's weight, its file among the recently chosen
    // ones, its artist, album or name chosen too recently.
    int64_t refused_weight = 0;
    int64_t refused_recent_file = 0;
    int64_t refused_recent_folder_name = 0;
    // The "File" texts of the songs left out because a path of theirs holds a line break, each once.
    std::vector<String> left_out;
};

// Runs the generator over the library's visible rows. The pick counts, the repetition memory and the
// total count change for each song taken. Failures are shown (user_notice) and give produced = false;
// when songs qualified but every draw was refused, the failure's message says what refused them, and
// songs left out for a line break in their paths are named in it. The playlist text
// is not put anywhere; playlist_generate_into_box does that.
GenerateResult playlist_generate(
    SongLibrary& library, const AppOptions& options, const GenerateFilters& filters, int32_t count);
// What a produced playlist lacks, for the user (UTF-16): fewer songs than asked (how many, and what
// refused the others), and the songs left out because their paths hold a line break. Empty when the
// playlist is all that was asked.
String generate_shortfall_text(const GenerateResult& result);
// The generator followed by the playlist box: the text replaces the box's, or with append (or the
// "GenAppends" option) follows it. True when a playlist was produced; result (may be null) receives
// the run's result.
bool playlist_generate_into_box(SongLibrary& library, const AppOptions& options,
    const GenerateFilters& filters, int32_t count, bool append, GenerateResult* result = nullptr);

// The commercial turn walks round the list across runs for the life of the program.
void commercial_turn_reset();

// The choices of Generate From Artist, Decade and Year, from the first path of every row: the artist
// folders (capitalised, sorted, each once), and the decades or years at the end of the album folders'
// names (sorted, each once).
std::vector<String> generate_artists_get(const SongLibrary& library);
std::vector<int32_t> generate_decades_get(const SongLibrary& library);
std::vector<int32_t> generate_years_get(const SongLibrary& library);
