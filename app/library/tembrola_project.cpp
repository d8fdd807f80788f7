#include "app/library/tembrola_project.h"

#include "framework/core/format.h"
#include "framework/core/settings_archive.h"
#include "framework/persistence/glob_table.h"
#include "framework/platform/folders.h"
#include "framework/platform/path.h"

TembrolaProject::TembrolaProject()
{
    application_name_wide = String(u"Tembrola");
    extension_wide = String(u"qvp");
    global_data_file_name = String("tembrola.dat");
    user.options_apply(options);
}

String TembrolaProject::global_data_path()
{
    // The program folder is read-only: the data file lives in the program's own data folder.
    return path_join(app_data_product_directory_get(), global_data_file_name);
}

bool TembrolaProject::project_keys_exchange(SettingsArchive& archive, uint32_t flags)
{
    (void)flags;
    // Loading from the project's own record file: the Song Table's blob is decoded where the loaded
    // record holds it.
    SongTableBytes songs_blob;
    bool blob_found = false;
    RecordFile& file = project_file();
    if (!archive.is_storing() && &archive == &file.archive() && file.current_table()) {
        const GlobBucket* bucket = file.current_table()->find(String("Songs"));
        if (bucket && (bucket->type() == GLOB_TEXT || bucket->type() == GLOB_TEXT32) && bucket->count() > 0) {
            songs_blob = SongTableBytes { bucket->texts()->data(), bucket->texts()->length() };
            // A long text of a mapped record is the file's pages, as they lie and never written.
            songs_blob.file_pages = songs_blob.length >= GLOB_TEXT_MAPPED_FROM
                && file.current_table()->arena().maps(songs_blob.data, size_t(songs_blob.length));
            blob_found = true;
        }
    }
    const bool refused
        = !library.keys_serialize(archive, project_version, options, 0, blob_found ? &songs_blob : nullptr);
    if (!archive.is_storing()) {
        song_table_refused = refused;
        m_refused_path = refused ? project_path : String();
    }
    // The rest of the project loads whatever the Song Table's section held.
    return true;
}

void TembrolaProject::project_new_reset()
{
    RecordFileProjectApplication::project_new_reset();
    library.reset();
    song_table_refused = false;
    m_refused_path = String();
}

void TembrolaProject::on_project_closed()
{
    // Nothing of a closed project stays to be shown: its playlist, stored playlists and memory go too.
    library.reset();
    song_table_refused = false;
    m_refused_path = String();
    RecordFileProjectApplication::on_project_closed();
}

void TembrolaProject::on_globals_keys_done(SettingsArchive& archive)
{
    user.serialize(archive);
    if (!archive.is_storing())
        user.options_apply(options);
}

bool TembrolaProject::on_project_saving(const String* path, uint32_t flags)
{
    if (RecordFileProjectApplication::on_project_saving(path, flags))
        return true;
    // A save that only compares the project with its file, or that goes to another file, loses nothing.
    if (!path || !song_table_refused || !path->equals(m_refused_path))
        return false;
    if (!song_table_loss_confirm(*path, flags))
        return true;
    // Asked once: the person chose to keep what was read.
    song_table_refused = false;
    m_refused_path = String();
    return false;
}

bool TembrolaProject::song_table_loss_confirm(const String& path, uint32_t flags)
{
    song_table_loss_report(path, flags);
    return false;
}

String TembrolaProject::path_shown(const String& path)
{
    String wide, native;
    path_to_wide(path, wide);
    path_wide_to_native(wide, native);
    return native;
}

void TembrolaProject::song_table_loss_report(const String& path, uint32_t flags)
{
    error_show(flags,
        string_format("The project \"%s\" was not saved: part of its Song Table could not be read when it "
                      "was opened, and saving would replace the file with only the part that was read.  "
                      "The file is left as it was.",
            path_shown(path).data()));
}
