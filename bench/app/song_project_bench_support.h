#pragma once
// A saved project of the application's benchmarks: the rows of song_rows_fill, written once to a file.

#include "app/library/tembrola_project.h"
#include "bench/app/song_rows_bench_support.h"
#include "bench/persistence/raw_file_bench_support.h"
#include "framework/platform/product_identity.h"

#include <string>

namespace bench_support {

// Writes a project of that many songs to path, without backups and without the per-user data file.
inline void song_project_write(
    const std::string& path, int32_t songs, SongRatings ratings = SongRatings::SOME_EMPTY)
{
    product_identity().project_backups_folder = nullptr;
    TembrolaProject project;
    project.auto_backup = false;
    project.globals_save_skipped = true;
    project.project_new();
    song_rows_fill(project.library.songs.rows(), songs, ratings);
    if (!project.project_save_to(String(path.c_str()), PROJECT_SILENT))
        fail();
    project.project_close(PROJECT_CLOSE_NO_NOTICE | PROJECT_CLOSE_NO_HISTORY);
}

} // namespace bench_support
