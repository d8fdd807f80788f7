#pragma once
// The Song Table of the application's benchmarks: rows of a large library, with paths of artists, albums
// and numbered titles, some ratings and pick counts empty; or the rows as Find All Songs leaves them in a
// new user's project, every one unrated, never picked and none bad.

#include "app/library/song_table.h"
#include "app/library/song_text.h"

#include <cstdio>
#include <vector>

namespace bench_support {

enum class SongRatings : int32_t { SOME_EMPTY, UNRATED };

inline void song_rows_fill(SongRows& rows, int32_t count, SongRatings ratings = SongRatings::SOME_EMPTY)
{
    rows.reserve(size_t(count));
    char path[160];
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(path, sizeof path,
            "/home/user/Music/Artist %04d/Album %03d (%d)/%02d - Song title %07d.mp3", i / 200,
            (i / 12) % 1000, 1960 + i % 60, i % 12 + 1, i);
        SongRow& row = rows.emplace_back();
        row.file = wide_from_utf8(path);
        if (ratings == SongRatings::UNRATED)
            continue;
        row.rating1 = i % 7 == 0 ? SONG_NUMBER_EMPTY : i % 101;
        row.rating2 = i % 5 == 0 ? SONG_NUMBER_EMPTY : (i * 7) % 101;
        row.picks = i % 11 == 0 ? SONG_NUMBER_EMPTY : i % 40;
        row.bad = i % 97 == 0;
    }
}

} // namespace bench_support
