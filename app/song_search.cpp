/*
 * Walks a list of rows circularly from a starting row, asking song_search_matches about each
 * visible one until a text satisfies the search request.
 */
#include "app/song_search.h"

#include "framework/dialogs/search_spec.h"

bool song_search_text_is_blank(const String& text_wide)
{
    for (int32_t i = 0; i < text_wide.length_wide(); ++i) {
        const char16_t c = text_wide.data_wide()[i];
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    }
    return true;
}

bool song_search_matches(SearchSpec& spec, const String& text_wide)
{
    String text = text_wide;
    int32_t position = 0, length = 0;
    const bool replace = spec.replace;
    // A match test must not replace anything, so the flag is off during the call and then gets the
    // caller's value back.
    spec.replace = false;
    const bool found = spec.string_wide_execute(text, &position, 0, &length) == SEARCH_FOUND;
    spec.replace = replace;
    return found;
}

int32_t song_search_next(SearchSpec& spec, const SongSearchRows& rows, int32_t current, int32_t step)
{
    String wanted;
    spec.search_text_get_wide(wanted, 0);
    if (rows.count <= 0 || wanted.length_wide() == 0 || (step != 1 && step != -1))
        return -1;
    int32_t row = current;
    // With three rows, current 1 and step 1 the order is 2, 0, 1: the starting row comes last, so
    // a lone match is found again.
    for (int32_t tried = 0; tried < rows.count; ++tried) {
        row += step;
        if (row >= rows.count)
            row = 0;
        else if (row < 0)
            row = rows.count - 1;
        if (rows.hidden && rows.hidden(row))
            continue;
        if (song_search_matches(spec, rows.text(row)))
            return row;
    }
    return -1;
}
