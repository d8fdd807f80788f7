// Any bytes as a project file opened whole by the program (TembrolaProject::project_open): the
// framework's keys, the options, the repetition memory, the stored playlists, the keystroke and
// commercials tables and the Song Table, in a home folder of the target's own. The input is a script
// of keys (tests/support/fuzz_record_script.h), or after a line "RAW" the file's own bytes.
//
// Whatever the file holds, the project opens or is refused without a crash; and what one open made of
// it must be kept: saved and opened again, then saved and opened once more, the two opened projects
// hold the same.
#include "app/library/tembrola_project.h"
#include "tests/app/library/library_fuzz_home.h"
#include "tests/support/fuzz_record_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// What a project holds, as one text.
std::string state_of(TembrolaProject& app)
{
    SongLibrary& library = app.library;
    std::string state = std::to_string(library.songs.rows().size()) + "|"
        + std::to_string(library.total_generated) + "|" + std::to_string(library.playlists.count()) + "|"
        + std::to_string(library.keystrokes.count()) + "|" + std::to_string(library.commercials.count()) + "|"
        + std::to_string(library.normalize_underscores) + "|";
    const String name = library.playlist_name;
    state.append(name.data(), size_t(name.length()));
    const String memory = library.repetition.text_get();
    state += "|";
    state.append(memory.data(), size_t(memory.length()));
    for (const SongRow& row : library.songs.rows()) {
        state += "|";
        state.append(row.file.data(), size_t(row.file.length()));
    }
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    library_fuzz_start();
    const std::string given = fuzz_home_at("given.qvp");
    const std::string first = fuzz_home_at("first.qvp");
    const std::string second = fuzz_home_at("second.qvp");
    if (!fuzz_record::record_file_write(given, data, size))
        return 0;

    {
        TembrolaProject app;
        const int32_t opened = app.project_open(String(given.c_str()), 0);
        if (opened != PROJECT_OPENED) {
            if (opened != PROJECT_OPEN_FAILED)
                std::abort();
            std::remove(given.c_str());
            return 0;
        }
        if (!app.project_save_to(String(first.c_str()), 0))
            std::abort();
        app.project_close(PROJECT_CLOSE_NO_HISTORY | PROJECT_CLOSE_NO_NOTICE);
    }
    std::string state;
    {
        TembrolaProject app;
        if (app.project_open(String(first.c_str()), 0) != PROJECT_OPENED)
            std::abort();
        state = state_of(app);
        if (!app.project_save_to(String(second.c_str()), 0))
            std::abort();
        app.project_close(PROJECT_CLOSE_NO_HISTORY | PROJECT_CLOSE_NO_NOTICE);
    }
    {
        TembrolaProject app;
        if (app.project_open(String(second.c_str()), 0) != PROJECT_OPENED || state_of(app) != state)
            std::abort();
        app.project_close(PROJECT_CLOSE_NO_HISTORY | PROJECT_CLOSE_NO_NOTICE);
    }
    for (const std::string* path : { &given, &first, &second })
        std::remove(path->c_str());
    return 0;
}
