#pragma once

#include "app/library/app_options.h"
#include "app/library/song_library.h"
#include "framework/persistence/project_application.h"

#include <cstdint>

// The application's side of the project life cycle, without a window: the project file (".qvp") keeps
// the framework's keys followed by the application's (SongLibrary::keys_serialize), and the per-user
// data file "tembrola.dat" in the program's data folder ($XDG_DATA_HOME/Ostrevane/Tembrola) keeps the
// framework's global keys followed by UserSettings. The main window derives from this class and adds
// its controls.
class TembrolaProject : public RecordFileProjectApplication {
public:
    TembrolaProject();

    SongLibrary library;
    AppOptions options;
    UserSettings user;
    // The Song Table section was refused on the last load (an unknown method or a damaged blob).
    bool song_table_refused = false;

    // The per-user data file's path.
    String global_data_path() override;

    bool project_keys_exchange(SettingsArchive& archive, uint32_t flags) override;
    void project_new_reset() override;
    // The library is emptied when the project closes.
    void on_project_closed() override;
    bool app_data_is_empty() override { return library.is_empty(); }
    void on_globals_keys_done(SettingsArchive& archive) override;
};
