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
    // The Song Table section was refused on the last load (an unknown method or a damaged blob): what
    // was read is not the whole table, so a save over that file would lose the rest.
    bool song_table_refused = false;

    // The per-user data file's path.
    String global_data_path() override;

    bool project_keys_exchange(SettingsArchive& archive, uint32_t flags) override;
    void project_new_reset() override;
    // The library is emptied when the project closes.
    void on_project_closed() override;
    bool app_data_is_empty() override { return library.is_empty(); }
    void on_globals_keys_done(SettingsArchive& archive) override;
    // A save over the file whose Song Table was refused needs a person's yes (song_table_loss_confirm);
    // without it the file stays as it is. A save to another file is always allowed.
    bool on_project_saving(const String* path, uint32_t flags) override;

protected:
    // Asks whether the file (narrow path form) may be replaced by the part of the Song Table that was
    // read. Here, with nobody to ask, the refusal is reported and the answer is no.
    virtual bool song_table_loss_confirm(const String& path, uint32_t flags);
    // The refusal of such a save, as a job reports it.
    void song_table_loss_report(const String& path, uint32_t flags);
    // A path (narrow path form) as the user reads it: UTF-8.
    static String path_shown(const String& path);

private:
    String m_refused_path; // the file whose Song Table was refused (narrow path form)
};
