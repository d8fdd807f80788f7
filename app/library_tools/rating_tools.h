#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <vector>

class SongTable;

// The rating and selection tools over the Song Table, without their dialogs.

enum class RatingsCopyDirection { PersonalToParty = 0, PartyToPersonal = 1 };
// Every row's rating of one column into the other (hidden rows too), clamped to 0..100; an empty cell
// is copied as empty.
void ratings_copy(SongTable& table, RatingsCopyDirection direction);

enum class RatingScope : int32_t { Both = 0, Personal = 1, Party = 2 };
enum class RatingRounding : int32_t { Nearest = 0, Up = 1, Down = 2 };
inline constexpr const char* FACTOR_INVALID_TEXT = "The factor is invalid.";
// Whether Multiply Ratings takes the factor (not below 0 and not exactly 1).
bool rating_factor_is_valid(double factor);
// One rating of at least 1 multiplied, rounded by the mode (halves away from zero for Nearest) and
// clamped to 1..100; 0 and the empty value come back unchanged.
int32_t rating_multiplied(int32_t rating, double factor, RatingRounding rounding);
// Multiplies the ratings of the visible rows in scope (only those with `selected` true when given); the
// number of cells changed.
int32_t ratings_multiply(SongTable& table, double factor, RatingScope scope, RatingRounding rounding,
    const std::vector<bool>* selected);

// Set Rating For Selected Songs: the value (clamped 0..100) into the chosen columns of the rows.
inline constexpr const char* RATING_SET_TWO_ROWS_TEXT
    = "To use this tool, you must select at least 2 songs.  To select a song, hold down the CTRL or SHIFT "
      "key while "
      "clicking with the mouse.";
void rating_set(SongTable& table, const std::vector<int32_t>& rows, int32_t value, bool personal, bool party,
    bool one_rating);

// The relational operators of Select Certain Songs, by their ids.
enum RelationOperator : int32_t {
    REL_EQUAL = 1,
    REL_DIFFERENT = 2,
    REL_LESS_EQUAL = 3,
    REL_GREATER_EQUAL = 4,
    REL_LESS = 5,
    REL_GREATER = 6
};
bool relation_holds(int32_t value, int32_t op, int32_t against);

struct SelectCriteria {
    bool path_contains = false;
    String path_text; // UTF-16; empty matches nothing
    bool personal = false;
    int32_t personal_op = REL_GREATER, personal_value = 0;
    bool party = false;
    int32_t party_op = REL_GREATER, party_value = 0;
    bool picks = false;
    int32_t picks_op = REL_GREATER, picks_value = 0;
    bool bad = true;
    bool bad_checked = false; // the "Checked" choice
    bool extension = false;
    String extension_text; // UTF-16, a leading dot optional
    bool in_playlist = false;
    String playlist_text; // the playlist box's text
};
inline constexpr const char* SELECT_EXTENSION_MISSING_TEXT = "Please specify the required extension.";
// The visible rows (in row order) that meet every checked criterion.
std::vector<int32_t> songs_matching(const SongTable& table, const SelectCriteria& criteria);
