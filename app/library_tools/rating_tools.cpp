/*
 * Edits the two rating columns of a Song Table in bulk and turns a set of criteria into the row
 * numbers that meet them. The edits write straight into the table's rows; nothing here saves or
 * redraws, which is left to the caller. The factor check is separate from the multiplication, so
 * it has to be called first, and songs_matching leaves the table as it is.
 */
#include "app/library_tools/rating_tools.h"

#include "app/library/song_table.h"
#include "app/library/song_text.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// Looks at what follows the last dot of the last path part, so in "a.b/song" the dot belongs to
// the folder and the file counts as having no extension. Such a file matches only an empty wanted
// text; " .MP3" and "mp3" both match "song.mp3".
bool extension_matches(std::u16string_view path, std::u16string_view wanted)
{
    wanted = wide_trim(wanted);
    if (!wanted.empty() && wanted.front() == u'.')
        wanted.remove_prefix(1);
    const size_t dot = path.rfind(u'.');
    const size_t slash = song_path_last_separator(path);
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return wanted.empty();
    return wide_equals_nocase(path.substr(dot + 1), wanted);
}

} // namespace

void ratings_copy(SongTable& table, RatingsCopyDirection direction)
{
    for (SongRow& row : table.rows()) {
        if (direction == RatingsCopyDirection::PersonalToParty)
            row.rating2 = song_rating_limited(row.rating1);
        else
            row.rating1 = song_rating_limited(row.rating2);
    }
}

bool rating_factor_is_valid(double factor)
{
    // 0 is accepted and brings each rating of 1 or more down to 1. An infinite factor passes the
    // other two tests, so isfinite is what stops it.
    return std::isfinite(factor) && factor >= 0 && factor != 1.0;
}

int32_t rating_multiplied(int32_t rating, double factor, RatingRounding rounding)
{
    // Returns before the clamp below, which would otherwise turn a rating of 0 or an empty cell
    // into 1.
    if (rating == SONG_NUMBER_EMPTY || rating < 1)
        return rating;
    const double product = double(rating) * factor;
    double rounded = 0;
    switch (rounding) {
    case RatingRounding::Nearest:
        rounded = std::round(product);
        break;
    case RatingRounding::Up:
        rounded = std::ceil(product);
        break;
    case RatingRounding::Down:
        rounded = std::floor(product);
        break;
    }
    // Clamped while still a double, so a huge product becomes 100 instead of overflowing the
    // integer. A NaN would pass through the clamp, hence the need for a checked factor. Rating 5
    // by 0.5 is 2.5: 3 for Nearest and Up, 2 for Down.
    return int32_t(std::clamp(rounded, 1.0, 100.0));
}

int32_t ratings_multiply(SongTable& table, double factor, RatingScope scope, RatingRounding rounding,
    const std::vector<bool>* selected)
{
    int32_t changed = 0;
    for (int32_t i = 0; i < table.count(); ++i) {
        SongRow& row = table.row(i);
        // A selection shorter than the table is allowed: rows past its end count as not selected.
        if (row.hidden || (selected && (size_t(i) >= selected->size() || !(*selected)[size_t(i)])))
            continue;
        // A null pointer stands for a column outside the scope, so one loop body serves both
        // columns and a row can add two to the count.
        for (int32_t* rating : { scope != RatingScope::Party ? &row.rating1 : nullptr,
                 scope != RatingScope::Personal ? &row.rating2 : nullptr }) {
            if (!rating)
                continue;
            const int32_t value = rating_multiplied(*rating, factor, rounding);
            if (value != *rating) {
                *rating = value;
                ++changed;
            }
        }
    }
    return changed;
}

void rating_set(SongTable& table, const std::vector<int32_t>& rows, int32_t value, bool personal, bool party,
    bool one_rating)
{
    // Hidden rows are not skipped here, and row numbers outside the table are passed over. With
    // one_rating the personal and party flags lose their say: rating1 is written and rating2 is
    // left alone.
    value = std::clamp(value, 0, 100);
    for (int32_t index : rows) {
        if (index < 0 || index >= table.count())
            continue;
        SongRow& row = table.row(index);
        if (one_rating || personal)
            row.rating1 = value;
        if (!one_rating && party)
            row.rating2 = value;
    }
}

bool relation_holds(int32_t value, int32_t op, int32_t against)
{
    switch (op) {
    case REL_EQUAL:
        return value == against;
    case REL_DIFFERENT:
        return value != against;
    case REL_LESS_EQUAL:
        return value <= against;
    case REL_GREATER_EQUAL:
        return value >= against;
    case REL_LESS:
        return value < against;
    case REL_GREATER:
        return value > against;
    default:
        return false;
    }
}

std::vector<int32_t> songs_matching(const SongTable& table, const SelectCriteria& criteria)
{
    // Holds the playlist's lines for exact, case-sensitive comparison with a row's whole file
    // text. The '\r' is cut so that CRLF and LF texts give the same entries.
    std::unordered_set<std::u16string> playlist;
    if (criteria.in_playlist) {
        const std::u16string_view text = wide_view(criteria.playlist_text);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(u'\n', start);
            if (end == std::u16string_view::npos)
                end = text.size();
            std::u16string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == u'\r')
                line.remove_suffix(1);
            playlist.emplace(line);
            start = end + 1;
        }
    }
    const std::u16string needle = wide_lower(wide_view(criteria.path_text));
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < table.count(); ++i) {
        const SongRow& row = table.row(i);
        if (row.hidden)
            continue;
        const std::u16string_view file = wide_view(row.file);
        if (criteria.path_contains
            && (needle.empty() || wide_lower(file).find(needle) == std::u16string::npos))
            continue;
        if (criteria.bad && row.bad != criteria.bad_checked)
            continue;
        if (criteria.personal
            && !relation_holds(
                table.rating_get(i, SONG_COLUMN_RATING1), criteria.personal_op, criteria.personal_value))
            continue;
        if (criteria.party
            && !relation_holds(
                table.rating_get(i, SONG_COLUMN_RATING2), criteria.party_op, criteria.party_value))
            continue;
        if (criteria.picks && !relation_holds(table.picks_get(i), criteria.picks_op, criteria.picks_value))
            continue;
        if (criteria.in_playlist && !playlist.count(std::u16string(file)))
            continue;
        if (criteria.extension && !extension_matches(file, wide_view(criteria.extension_text)))
            continue;
        rows.push_back(i);
    }
    return rows;
}
