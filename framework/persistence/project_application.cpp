#include "framework/persistence/project_application.h"

#include "framework/core/code_page.h"
#include "framework/core/format.h"
#include "framework/core/var.h"
#include "framework/persistence/discard_archive.h"
#include "framework/persistence/file_backup.h"
#include "framework/persistence/user_notice.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"
#include "framework/platform/folders.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"

#include <algorithm>
#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace {

// A path as the user reads it: UTF-8.
String display(const String& path)
{
    String wide, native;
    path_to_wide(path, wide);
    path_wide_to_native(wide, native);
    return native;
}

String project_application_wide_of(const String& narrow)
{
    String wide;
    path_to_wide(narrow, wide);
    return wide;
}

// Whether the data file at the path holds exactly the bytes of the new file written beside it.
bool data_file_holds(const String& path, const String& written)
{
    return files_equal_wide(
        project_application_wide_of(path), project_application_wide_of(written), nullptr, nullptr);
}

String invalid_project_text(const String& path)
{
    return string_format(
        "The file \"%s\" is not a valid project file.  Either this file is not a project file or "
        "the contents have been corrupted.",
        display(path).data());
}

bool is_absolute(const String& path)
{
    const int32_t start = path.length() > 0 && path.data()[0] == PATH_UTF8_MARKER ? 1 : 0;
    return path.length() > start && path.data()[start] == PATH_SEPARATOR;
}

String folder_with_separator(const String& path)
{
    String folder = path_directory_get(path);
    if (folder.length() == 0 || folder.data()[folder.length() - 1] != PATH_SEPARATOR)
        folder.append_bytes("/", 1);
    return folder;
}

} // namespace

ProjectApplication::ProjectApplication()
{
    const ProductIdentity& identity = product_identity();
    if (identity.product_name_wide)
        application_name_wide = String(identity.product_name_wide);
    auto_open_project = !identity.project_option_default;
}

// ---- Helpers ----

void ProjectApplication::error_show(uint32_t flags, const String& text)
{
    if (!(flags & PROJECT_SILENT))
        user_notice_show(text, String("Error"), NOTICE_ERROR);
}

bool ProjectApplication::project_file_written(const String& path, String& file, uint32_t flags)
{
    file = path;
    String path_wide, file_wide;
    if (!path_to_wide(path, path_wide))
        return true;
    switch (path_link_follow_wide(path_wide, file_wide)) {
    case PathLink::None:
        return true;
    case PathLink::Followed:
        wide_to_path(file_wide, file, 0);
        return true;
    case PathLink::Unreachable:
        break;
    }
    const String reason = error_text_get(last_error_get());
    String reached;
    wide_to_path(file_wide, reached, 0);
    error_show(flags,
        string_format("The project file \"%s\" is a symbolic link to \"%s\", which cannot be reached.  The "
                      "project was not saved, and the link was left as it is.\r\n\r\n%s",
            display(path).data(), display(reached).data(), reason.data()));
    return false;
}

String ProjectApplication::program_version() const
{
    const char* version = product_identity().version;
    return String(version ? version : "");
}

void ProjectApplication::file_history_remove(const String& path)
{
    if (file_history)
        file_history->remove_path(path);
}

void ProjectApplication::file_history_add(const String& path)
{
    if (file_history)
        file_history->add(path);
}

// ---- Default virtual operations ----

void ProjectApplication::caption_update()
{
    String text;
    if (project_open_flag && !project_path.is_empty())
        text = project_application_wide_of(
            full_path_on_caption ? project_path : path_file_name_get(project_path));
    if (!caption_override(text)) {
        String caption(application_name_wide);
        if (!text.is_empty()) {
            caption.append_wide(u" - ", 3);
            caption.append(text);
        }
        caption_text_wide = caption;
        window_caption_set(caption);
    }
    on_caption_set();
}

String ProjectApplication::global_data_path()
{
    if (global_data_file_name.is_empty())
        return String();
    return is_absolute(global_data_file_name) ? global_data_file_name
                                              : program_path_join(global_data_file_name);
}

// ---- Option controls stored with the project ----

namespace {

const ProjectControlOperations* g_control_operations = nullptr;

} // namespace

void project_control_operations_set(const ProjectControlOperations* operations)
{
    g_control_operations = operations;
}

const ProjectControlOperations* project_control_operations_get()
{
    return g_control_operations;
}

void ProjectApplication::control_project_bind(Control* control)
{
    if (!control)
        return;
    if (std::find(m_project_controls.begin(), m_project_controls.end(), control) == m_project_controls.end())
        m_project_controls.push_back(control);
    if (g_control_operations)
        g_control_operations->attach(owner_window_get(), control);
}

void ProjectApplication::control_project_key_set(Control* control, const String& key)
{
    control_project_bind(control);
    if (control && g_control_operations)
        g_control_operations->key_set(control, key);
}

void ProjectApplication::control_project_setting_bind(
    Control* control, const String& key, const Var& default_value)
{
    control_project_bind(control);
    if (control && g_control_operations)
        g_control_operations->setting_bind(control, key, default_value);
}

void ProjectApplication::project_controls_exchange(SettingsArchive& archive)
{
    if (g_control_operations) {
        for (Control* control : m_project_controls)
            if (g_control_operations->usable(control))
                g_control_operations->prepare(control);
        for (Control* control : m_project_controls)
            if (g_control_operations->usable(control))
                g_control_operations->exchange(control, archive);
    }
    window_repaint();
}

void ProjectApplication::project_controls_reset()
{
    if (!g_control_operations)
        return;
    DiscardArchive discard;
    discard.storing_set(false);
    for (Control* control : m_project_controls)
        if (g_control_operations->usable(control))
            g_control_operations->prepare(control);
    for (Control* control : m_project_controls)
        if (g_control_operations->usable(control))
            g_control_operations->exchange(control, discard);
}

bool ProjectApplication::project_controls_are_default()
{
    if (!g_control_operations)
        return true;
    for (Control* control : m_project_controls)
        if (g_control_operations->usable(control) && !g_control_operations->is_default(control))
            return false;
    return true;
}

void ProjectApplication::project_new_reset()
{
    window_repaint();
    project_controls_reset();
    project_path.empty();
    project_version_original = program_version();
}

String ProjectApplication::project_dir_default()
{
    String name;
    wide_to_path(application_name_wide, name, 0);
    return path_join(documents_directory_get(), name);
}

bool ProjectApplication::project_is_empty()
{
    return project_open_flag && project_title.is_empty() && project_description.is_empty()
        && project_author.is_empty() && project_manager.is_empty() && project_notes.is_empty()
        && project_controls_are_default() && app_data_is_empty();
}

// ---- Opening, saving, closing ----

int32_t ProjectApplication::project_open(const String& given, uint32_t flags)
{
    if (given.is_empty())
        return PROJECT_OPEN_EMPTY_PATH;
    if (flags & PROJECT_CLOSE_FIRST)
        project_close(0);
    const String path = project_path_of(given);
    if (!project_exchange(path, flags & ~PROJECT_SAVING))
        return PROJECT_OPEN_FAILED;
    on_project_open_changed(true);
    command_states_update();
    return PROJECT_OPENED;
}

String ProjectApplication::project_path_of(const String& given) const
{
    String path = is_absolute(given) ? given : program_path_join(given);
    if (extension_index(path) < 0 && !extension_wide.is_empty()) {
        String extension;
        wide_to_path(extension_wide, extension, 0);
        path_extension_append(path, extension.data());
    }
    return path;
}

int32_t ProjectApplication::project_open_wide(const String& path_wide, uint32_t flags)
{
    String path;
    wide_to_path(path_wide, path, 0);
    return project_open(path, flags);
}

bool ProjectApplication::project_new()
{
    if (!project_close_query())
        return false;
    project_close(0);
    project_creation_date = DateTime::now();
    project_open_flag = true;
    last_open_project.empty();
    project_new_reset();
    caption_update();
    command_states_update();
    return true;
}

bool ProjectApplication::can_save(const String& path) const
{
    if (!project_open_flag)
        return false;
    return !path_is_protected(path);
}

bool ProjectApplication::path_is_protected(const String& path) const
{
    if (!(options & PROJECT_OPTION_SHIPPED_PROTECTED) || path.is_empty())
        return false;
    const String shipped = shipped_project_path();
    return !shipped.is_empty() && path.equals_nocase(shipped);
}

String ProjectApplication::protected_message_text() const
{
    String text("The project named \"");
    text.append(shipped_project_name);
    text.append(
        String("\" cannot be overwritten because this file may be updated in future versions.  Please give "
               "the project a different name."));
    return text;
}

void ProjectApplication::protected_message_show()
{
    user_notice_show(protected_message_text(), String("Error"), NOTICE_ERROR);
}

bool ProjectApplication::project_save(uint32_t flags)
{
    if ((options & PROJECT_OPTION_NO_SAVE) || !can_save(project_path))
        return false;
    if (project_path.is_empty())
        return (flags & PROJECT_NO_SAVE_AS) ? false : project_save_as(flags);
    if ((flags & PROJECT_ONLY_MODIFIED) && !project_is_modified())
        return true;
    const String path = project_path;
    if (!project_save_to(path, flags))
        return false;
    if (flags & PROJECT_NO_VERIFY)
        return true;
    if (!project_is_modified())
        return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    project_save_to(path, flags);
    if (!project_is_modified())
        return true;
    error_show(
        flags, string_format("The project did not save properly to file:\r\n%s", display(path).data()));
    return false;
}

bool ProjectApplication::project_save_to(const String& path, uint32_t flags)
{
    if (options & PROJECT_OPTION_NO_SAVE)
        return false;
    String file;
    if (!project_file_written(path, file, flags))
        return false;
    String file_wide;
    path_to_wide(file, file_wide);
    // The save waits for another copy's job or save to finish, and what another program saved since
    // this one read the file is not written over without a question. The question is asked without
    // the turn (the person may take their time); once answered, the turn is taken again and the file
    // looked at again. The file's folder is opened once for each try: the look at the file, the new file,
    // the backups and the rename are all made in it, and the file is looked at once more right before
    // the rename (a change found then is asked about as one found now).
    FileTurn turn;
    FileState accepted;
    bool accepted_set = false;
    for (;;) {
        if (!project_turn_take(turn, path, flags))
            return false;
        m_save_folder.close();
        (void)m_save_folder.open_wide(file_wide);
        FileState now;
        bool found = false;
        const bool changed = file_changed_since_recorded(path, now, &found);
        if (!changed || (accepted_set && now.equals(accepted))) {
            m_save_expected_set
                = m_save_folder.is_open() && !m_file_state_path.is_empty() && path.equals(m_file_state_path);
            m_save_expected = found ? now : FileState();
            const SaveResult result = project_save_now(path, file, flags, accepted_set);
            m_save_expected_set = false;
            m_save_folder.close();
            if (result != SaveResult::Changed)
                return result == SaveResult::Saved;
            now = m_save_found;
            // A link or a folder put at the file's name is no save of the project to ask about.
            if (now.identity.inode == 0) {
                error_show(flags,
                    string_format("Failed to replace project file: %s\r\n\r\nSomething that is not a file "
                                  "took its name meanwhile; it was left as it is.",
                        display(path).data()));
                return false;
            }
        }
        m_save_folder.close();
        turn.release();
        switch (project_file_change_ask(path, now, flags)) {
        case ChangedFileAnswer::SaveOver:
            accepted = now;
            accepted_set = true;
            continue;
        case ChangedFileAnswer::Reopen:
            // The person chose the file as it is: this program's changes go.
            project_close(PROJECT_CLOSE_NO_HISTORY);
            (void)project_open(path, 0);
            return false;
        case ChangedFileAnswer::Cancel:
            return false;
        }
    }
}

ProjectApplication::SaveResult ProjectApplication::project_save_now(
    const String& path, const String& file, uint32_t flags, bool accepted)
{
    // The file as found in the folder opened for the save (by its path where the folder cannot be opened).
    const String reach = m_save_folder.reach_path_wide();
    // The version another program saved is kept when the person chose to save over it, whether or not
    // saves make backups (a save that makes them keeps it as the replaced file's backup).
    if (accepted && ((flags & PROJECT_NO_BACKUP) || !auto_backup))
        (void)project_backup(file, false, 0, nullptr, reach);
    m_save_found_changed = false;
    if (!project_exchange(path, flags | PROJECT_SAVING)) {
        m_saved_backup_ahead.discard();
        return m_save_found_changed ? SaveResult::Changed : SaveResult::Failed;
    }
    if (!(flags & PROJECT_NO_BACKUP) && auto_backup) {
        project_file_release();
        project_backup(file, true, 0, &m_saved_backup_ahead, reach);
        if (lock_project)
            project_file_lock();
    }
    m_saved_backup_ahead.discard();
    return SaveResult::Saved;
}

// ---- Turns at the project file ----

bool ProjectApplication::project_turn_take(FileTurn& turn, const String& path, uint32_t flags)
{
    String path_wide;
    if (!path_to_wide(path, path_wide))
        return true;
    wait_cursor_set(true);
    const FileTurnResult result = turn.take_wide(path_wide, turn_wait_ms);
    wait_cursor_set(false);
    if (result != FileTurnResult::Busy)
        return true;
    String name;
    string_wide_to_multibyte(application_name_wide, name, CODE_PAGE_UTF8, "?", 0);
    error_show(flags,
        string_format("The project \"%s\" is in use: another copy of %s (a command-line job, or a save in "
                      "its window) has kept it for %d second%s.  Try again when it is done.",
            display(path).data(), name.data(), int(turn_wait_ms / 1000),
            turn_wait_ms / 1000 == 1 ? "" : "s"));
    return false;
}

void ProjectApplication::file_state_record(const String& path, int descriptor, bool saved)
{
    FileState state;
    if (!file_state_of_descriptor(descriptor, state)) {
        file_state_forget();
        return;
    }
    file_state_record(path, state, saved);
}

void ProjectApplication::file_state_record(const String& path, const FileState& state, bool saved)
{
    m_file_state_path = path;
    m_file_state = state;
    m_file_state_saved = saved;
}

void ProjectApplication::file_state_forget()
{
    m_file_state_path.empty();
    m_file_state = FileState();
    m_file_state_saved = false;
}

bool ProjectApplication::file_changed_since_recorded(const String& path, FileState& now, bool* found) const
{
    String path_wide;
    const bool there = m_save_folder.is_open()
        ? m_save_folder.file_state_get(now)
        : path_to_wide(path, path_wide) && file_state_get_wide(path_wide, now);
    if (found)
        *found = there;
    // A file that is gone holds nobody's work.
    if (m_file_state_path.is_empty() || !path.equals(m_file_state_path) || !there)
        return false;
    return !now.equals(m_file_state);
}

ProjectApplication::ChangedFileAnswer ProjectApplication::project_file_change_ask(
    const String& path, const FileState& now, uint32_t flags)
{
    String when;
    const DateTime modified = file_modified_datetime_get(path, 0);
    if (!modified.date.is_invalid())
        when = modified.format_locale(nullptr, nullptr, 0);
    String sizes = string_format("%lld", static_cast<long long>(now.size));
    sizes.insert_thousands_separators(false);
    String before = string_format("%lld", static_cast<long long>(m_file_state.size));
    before.insert_thousands_separators(false);
    String text = string_format(
        "The project file \"%s\" was %s by another program%s%s, after it was %s here.  It now holds %s bytes "
        "(%s when it was %s here).  Saving now would replace what that program saved, such as the songs a "
        "playlist job picked and its memory of them.\r\n\r\n'Save over it' saves the project as it is "
        "here; the version that program saved is kept as a backup of the project.  'Open their version' "
        "opens the project as that program saved it (the changes made here are not kept).  'Cancel' leaves "
        "the file as it is.",
        display(path).data(), now.identity.same_as(m_file_state.identity) ? "changed" : "saved",
        when.is_empty() ? "" : " at ", when.data(), m_file_state_saved ? "saved" : "opened", sizes.data(),
        before.data(), m_file_state_saved ? "saved" : "opened");
    if (flags & PROJECT_SILENT) {
        return ChangedFileAnswer::Cancel;
    }
    switch (
        user_notice_show(text, String("Project changed by another program"), NOTICE_SAVE_OVER_OPEN_CANCEL)) {
    case NOTICE_ANSWER_YES:
        return ChangedFileAnswer::SaveOver;
    case NOTICE_ANSWER_NO:
        return ChangedFileAnswer::Reopen;
    default:
        return ChangedFileAnswer::Cancel;
    }
}

bool ProjectApplication::project_save_as(uint32_t flags)
{
    if (!project_open_flag) {
        error_sound_play();
        return false;
    }
    if (options & PROJECT_OPTION_NO_SAVE)
        return false;
    String path;
    for (;;) {
        path.empty();
        if (!project_save_as_path_ask(path) || path.is_empty())
            return false;
        if (extension_index(path) < 0 && !extension_wide.is_empty()) {
            String extension;
            wide_to_path(extension_wide, extension, 0);
            path_extension_append(path, extension.data());
        }
        if (!path_is_protected(path))
            break;
        protected_message_show();
    }
    // The new path is current while saving, so that a locked project is locked at its new place.
    const String previous = project_path;
    project_set_current(path, true);
    if (!project_save_to(path, flags)) {
        project_set_current(previous, true);
        return false;
    }
    // The project saved under its old name stays within reach.
    if (record_file_history && !previous.is_empty() && !previous.equals(path))
        file_history_add(previous);
    return true;
}

void ProjectApplication::project_close(uint32_t flags)
{
    if (!project_open_flag)
        return;
    on_project_closing();
    if (!(flags & PROJECT_CLOSE_NO_NOTICE))
        on_project_open_changed(false);
    if (!(flags & PROJECT_CLOSE_NO_HISTORY) && record_file_history && !project_path.is_empty())
        file_history_add(project_path);
    project_file_release();
    window_repaint();
    project_controls_reset();
    for (String* text : { &project_author, &project_notes, &project_title, &project_manager,
             &project_description, &project_version, &project_version_original })
        text->empty();
    project_set_current(String(), false);
    file_state_forget();
    on_project_closed();
}

bool ProjectApplication::project_close_query()
{
    if (!project_open_flag || (options & PROJECT_OPTION_NO_SAVE) || !project_is_modified())
        return true;
    if (auto_save_project && !project_path.is_empty())
        return project_save(0);
    String text("Save the changes to ");
    if (project_path.is_empty()) {
        text.append_bytes("the project", 11);
    } else {
        text.append_bytes("\"", 1);
        text.append(display(project_path));
        text.append_bytes("\"", 1);
    }
    text.append_bytes("?", 1);
    switch (user_notice_show(text, String("Save changes?"), NOTICE_YES_NO_CANCEL)) {
    case NOTICE_ANSWER_YES:
        return project_save(0);
    case NOTICE_ANSWER_NO:
        return true;
    default:
        return false;
    }
}

bool ProjectApplication::project_is_modified()
{
    if (!project_open_flag || (options & PROJECT_OPTION_NO_SAVE))
        return false;
    if (project_is_protected())
        return false;
    on_project_saving(nullptr, 0);
    if (project_path.is_empty())
        return !project_is_empty();
    return project_differs_from_file();
}

void ProjectApplication::project_set_current(const String& path, bool open)
{
    project_path = path;
    if (!path.is_empty()) {
        project_dir = folder_with_separator(path);
        last_open_project = path;
    }
    project_open_flag = open;
    caption_update();
}

// ---- Serialising ----

bool ProjectApplication::project_serialise(SettingsArchive& archive, uint32_t flags)
{
    if (archive.is_storing() && !(flags & PROJECT_KEEP_VERSION))
        project_version = program_version();
    if (!on_project_serialise_begin(archive))
        return false;
    wait_cursor_set(true);
    if (project_info_wanted(archive)) {
        if (!archive.is_storing())
            project_version_original.empty();
        Var created;
        if (archive.is_storing())
            created.set_date_time(project_creation_date);
        if (archive.exchange("ProjectCreationDate", created) && !archive.is_storing())
            project_creation_date = created.to_date_time();
        archive.string_exchange("ProjectAuthor", project_author);
        archive.string_exchange("ProjectNotes", project_notes);
        archive.string_exchange("ProjectTitle", project_title);
        archive.string_exchange("ProjectManager", project_manager);
        archive.string_exchange("ProjectDescrip", project_description);
        archive.string_exchange("ProjectVersion", project_version);
        archive.string_exchange("ProjectVersionOriginal", project_version_original);
        on_project_info_done(archive);
    }
    project_controls_exchange(archive);
    wait_cursor_set(false);
    return project_keys_exchange(archive, flags);
}

bool ProjectApplication::globals_serialise(SettingsArchive& archive, uint32_t flags)
{
    const bool loading = !archive.is_storing();
    if (!loading)
        has_run = true;
    on_globals_begin(archive);
    if (globals_placement_wanted(archive)) {
        if (!(flags & GLOBALS_NO_PLACEMENT))
            window_placement_exchange(archive);
        window_settings_exchange(archive);
        on_globals_placement_done(archive);
        globals_version = program_version();
    }
    if (globals_keys_wanted(archive)) {
        archive.bool_exchange("HasRun", has_run);
        archive.string_exchange("GlobalsVersion", globals_version);
        archive.bool_exchange("AutoOpenProject", auto_open_project);
        archive.bool_exchange("AutoSaveProject", auto_save_project);
        archive.bool_exchange("AutoBackup", auto_backup);
        archive.bool_exchange("LockProject", lock_project);
        archive.string_exchange("ProjectDir", project_dir);
        archive.string_exchange("LastOpenProject", last_open_project);
        archive.bool_exchange("RecordFileHistory", record_file_history);
        archive.bool_exchange("FullPathOnCaption", full_path_on_caption);
        if (record_file_history && file_history)
            file_history->exchange(archive);
        on_globals_keys_done(archive);
    }
    if (globals_controls_wanted(archive)) {
        window_global_controls_exchange(archive);
        on_globals_controls_done(archive);
    }
    const bool result = on_globals_end(archive);
    if (loading && project_dir.is_empty()) {
        project_dir = project_dir_default();
        directory_create(project_dir);
        project_dir.append_bytes("/", 1);
    }
    return result;
}

bool ProjectApplication::global_data_exchange(bool loading, uint32_t flags)
{
    const String path = global_data_path();
    if (path.is_empty()) {
        last_error_set(ERROR_INVALID_NAME);
        return true;
    }
    RecordFile file;
    RecordFileArchive& archive = file.archive();
    if (loading) {
        if (file.open(path, false) == RECORD_OPEN_OK)
            file.record_read(0);
        archive.storing_set(false);
        globals_serialise(archive, flags);
        file.close();
        return true;
    }
    directory_create_for_file(path);
    if (!file.create_beside(path))
        return false;
    const String temporary = file.path();
    if (!file.record_begin(0)) {
        file.close();
        file_delete(temporary, 0);
        return false;
    }
    archive.storing_set(true);
    globals_serialise(archive, flags);
    const bool written = file.record_end();
    file.close();
    // The file holds these very bytes already (a run that changed no setting): it is left as it is,
    // neither replaced nor synced again.
    if (written && data_file_holds(path, temporary)) {
        file_delete(temporary, 0);
        return true;
    }
    if (!written || !file_replace(path, temporary, nullptr, FILE_REPLACE_RETRY_SHARING)) {
        const uint32_t error = last_error_get();
        file_delete(temporary, 0);
        last_error_set(error);
        return false;
    }
    return true;
}

// ---- Folders and paths ----

String ProjectApplication::project_dir_get()
{
    return project_dir.is_empty() ? project_dir_default() : project_dir;
}

String ProjectApplication::project_extension_get() const
{
    String extension;
    string_wide_to_multibyte(extension_wide, extension, 0, "?", 0);
    return extension;
}

String ProjectApplication::shipped_project_path() const
{
    if (shipped_project_name.is_empty())
        return String();
    String path
        = is_absolute(shipped_project_name) ? shipped_project_name : program_path_join(shipped_project_name);
    if (extension_index(path) < 0 && !extension_wide.is_empty())
        path_extension_append(path, project_extension_get().data());
    return path;
}

// ---- Start and end of the main window ----

void ProjectApplication::interface_build()
{
    global_data_exchange(true, 0);
    caption_update();
    command_states_update();
    project_startup_open();
}

bool ProjectApplication::project_open_last()
{
    if (project_open(last_open_project, PROJECT_SILENT) == PROJECT_OPENED)
        return true;
    last_open_project.empty();
    return false;
}

void ProjectApplication::project_startup_open()
{
    if (project_open_flag && !project_is_empty())
        return;
    if (auto_open_project && !(options & PROJECT_OPTION_NO_AUTO_OPEN) && !last_open_project.is_empty()) {
        project_open_last();
        return;
    }
    if (options & PROJECT_OPTION_NO_NEW_AT_START)
        return;
    if ((options & PROJECT_OPTION_OPEN_SHIPPED)
        && project_open(shipped_project_path(), PROJECT_SILENT) == PROJECT_OPENED)
        return;
    project_new();
}

void ProjectApplication::window_destroyed()
{
    if (project_open_flag)
        project_close(0);
    if (globals_save_skipped)
        return;
    if (global_data_exchange(false, 0)) {
        peers_notify();
        return;
    }
    String text = string_format(
        "Failed to save the program's settings to:\r\n%s\r\n\r\n", display(global_data_path()).data());
    text.append(last_error_text_get());
    user_notice_show(text, String("Error"), NOTICE_ERROR);
}

// ---- The project over a record file ----

int32_t RecordFileProjectApplication::project_file_validate(
    RecordFile& file, const String& path, uint32_t flags, bool keep_open)
{
    int32_t result = file.open(path, !keep_open);
    if (keep_open && result != RECORD_OPEN_OK)
        result = file.open(path, true);
    if (result == RECORD_OPEN_OK)
        return result;
    if (result == RECORD_OPEN_FAILED)
        error_show(flags,
            string_format("Unable to open project file:\r\n%s\r\n\r\n%s", display(path).data(),
                file.error_text_get().data()));
    else
        error_show(flags, invalid_project_text(path));
    return result;
}

bool RecordFileProjectApplication::project_exchange(const String& path, uint32_t flags)
{
    return (flags & PROJECT_SAVING) ? project_store(path, flags) : project_load(path, flags);
}

bool RecordFileProjectApplication::project_load(const String& path, uint32_t flags)
{
    if (path.is_empty())
        return false;
    const bool temporary_file = flags & PROJECT_TEMP_RECORD_FILE;
    const bool keep_open = !temporary_file && (lock_project || (flags & PROJECT_KEEP_OPEN));
    if (!project_close_query())
        return false;
    project_close(0);
    on_project_opening(path);
    RecordFile temporary;
    RecordFile& file = temporary_file ? temporary : m_file;
    RecordFileArchive& archive = file.archive();
    if (project_file_validate(file, path, flags, keep_open) != RECORD_OPEN_OK) {
        on_project_loaded(path, &archive);
        return false;
    }
    // The file as read, for a later save to tell whether another program saved it meanwhile.
    file_state_record(path, file.handle(), false);
    project_set_current(path, true);
    if (record_file_history && !(flags & PROJECT_KEEP_HISTORY))
        file_history_remove(path);
    archive.storing_set(false);
    // A project whose record cannot be read is refused whole: opening it half-read would let the next
    // save overwrite the good data on disk.
    if (!file.record_read(0)) {
        file.close();
        error_show(flags, invalid_project_text(path));
        project_close(PROJECT_CLOSE_NO_NOTICE | PROJECT_CLOSE_NO_HISTORY);
        on_project_loaded(path, &archive);
        return false;
    }
    if (!project_serialise(archive, flags)) {
        project_close(PROJECT_CLOSE_NO_NOTICE);
        on_project_loaded(path, &archive);
        return false;
    }
    on_project_loaded(path, &archive);
    file.flush();
    if (!keep_open)
        file.close();
    on_project_open_finished(path, true);
    return true;
}

bool RecordFileProjectApplication::project_store(const String& path, uint32_t flags)
{
    if (path.is_empty() || !can_save(path) || on_project_saving(&path, flags))
        return false;
    // Through a link, the file it leads to is written and backed up; the link stays as it is.
    String destination;
    if (!project_file_written(path, destination, flags))
        return false;
    // The folder the file is saved in, opened once: for the whole save by project_save_to, else here.
    FolderFileReplacement own_folder;
    FolderFileReplacement& folder = m_save_folder.is_open() ? m_save_folder : own_folder;
    String destination_wide;
    path_to_wide(destination, destination_wide);
    if (!folder.is_open())
        (void)folder.open_wide(destination_wide);
    // The file as found in that folder (by its path where the folder could not be opened).
    const String reach = folder.is_open() ? folder.reach_path_wide() : destination_wide;
    if (file_exists_wide(reach) && file_is_read_only_wide(reach)) {
        bool clear = flags & PROJECT_CLEAR_READ_ONLY;
        if (!clear && (flags & PROJECT_SILENT))
            return false;
        if (!clear) {
            String text("The file \"");
            text.append(display(path));
            text.append_cstrs(
                "\" has the read-only attribute set.  Click 'OK' to reset the read-only attribute, or "
                "'Cancel' to abort the Save Project operation.",
                nullptr);
            clear = user_notice_show(text, String("Reset read-only attribute?"), NOTICE_OK_CANCEL)
                == NOTICE_ANSWER_OK;
            if (!clear)
                return false;
        }
        file_read_only_set_wide(reach, false);
    }
    const bool temporary_file = flags & PROJECT_TEMP_RECORD_FILE;
    const bool keep_open = !temporary_file && (lock_project || (flags & PROJECT_KEEP_OPEN));
    const bool straight = flags & PROJECT_STRAIGHT;
    const bool backup = !(flags & PROJECT_NO_BACKUP) && auto_backup;
    // What was known of the file saved last is taken anew by a save that completes.
    if (!temporary_file)
        m_saved = SavedFile();
    if (backup) {
        m_file.close();
        // A save straight into the file backs it up before it writes. One that writes a new file does so
        // once the new file is complete, just before it replaces the old one: the old file then becomes
        // the backup under a second name instead of being copied.
        if (straight)
            project_backup(destination, false);
    }
    RecordFile temporary;
    RecordFile& file = temporary_file ? temporary : m_file;
    // A new file beside the project is made in the folder opened for the save and written through the
    // descriptor that made it: its name is never looked up again until it replaces the project, which
    // refuses a link put there meanwhile.
    if (straight)
        file_read_only_set(destination, false);
    bool created = false;
    String reason;
    if (straight) {
        created = file.create(destination);
    } else if (!folder.is_open()) {
        reason = last_error_text_get();
    } else {
        const int descriptor = folder.temporary_create();
        if (descriptor < 0)
            reason = last_error_text_get();
        else
            created = file.create_on(descriptor, folder.temporary_path_wide());
    }
    if (!created && reason.is_empty())
        reason = file.error_text_get();
    String target = destination;
    if (!straight && created)
        wide_to_path(folder.temporary_path_wide(), target, PATH_CODE_PAGE_MARKED);
    auto discard = [&] {
        file.close();
        if (!straight)
            folder.temporary_remove();
    };
    if (!created) {
        error_show(flags,
            string_format(
                "Failed to create project file:\r\n%s\r\n\r\n%s", display(target).data(), reason.data()));
        discard();
        on_project_save_finished(path, false);
        return false;
    }
    // A project file is synced before it replaces the old one (or at the end of a straight save); the
    // comparison copy of a temporary record file never is.
    file.writeback_early_set(!temporary_file);
    RecordFileArchive& archive = file.archive();
    archive.storing_set(true);
    if (!file.record_begin(0) || !project_serialise(archive, flags)) {
        file.record_end();
        discard();
        on_project_save_finished(path, false);
        return false;
    }
    on_project_serialised(path, archive);
    if (!file.record_end()) {
        error_show(flags,
            string_format("Failed to create project file:\r\n%s\r\n\r\n%s", display(target).data(),
                file.error_text_get().data()));
        discard();
        on_project_save_finished(path, false);
        return false;
    }
    const RecordFingerprint written = file.written_fingerprint();
    // The file as written, for the next save to tell whether another program saved it meanwhile (the
    // rename below changes only its change time).
    FileState written_state;
    const bool stated = !temporary_file && file_state_of_descriptor(file.handle(), written_state);
    if (!straight) {
        // The backup of the state saved is copied from the new file while its sync waits for the disk.
        if (backup && !temporary_file)
            (void)project_backup_ahead_start(destination, file.handle(), m_saved_backup_ahead);
        file.close();
        if (backup)
            project_backup(destination, false, BACKUP_FILE_REPLACED, nullptr, reach);
        String error;
        wait_cursor_set(true);
        // Right before the rename the file is looked at once more, in the folder: one that another
        // program changed since the save found it is not replaced (project_save_to asks about it).
        const bool expecting = &folder == &m_save_folder && m_save_expected_set && !temporary_file;
        const bool replaced = folder.replace(&error, expecting ? &m_save_expected : nullptr);
        wait_cursor_set(false);
        if (!replaced) {
            folder.temporary_remove();
            m_saved_backup_ahead.discard();
            if (folder.changed_found()) {
                m_save_found_changed = true;
                m_save_found = folder.found_state();
            } else {
                error_show(flags,
                    string_format(
                        "Failed to replace project file: %s\r\n\r\n%s", display(path).data(), error.data()));
            }
            on_project_save_finished(path, false);
            return false;
        }
        // The replaced file, where it lives on as the newest backup, is that backup alone now.
        if (backup)
            (void)project_backup_newest_private(destination);
        if (keep_open)
            file.open(path, false);
    }
    // A temporary record file only serves a comparison and is deleted right after: it need not reach
    // the disk.
    if (!temporary_file)
        file.flush();
    // The file as saved, for the check after saving: the identity is taken once the file has its name
    // (the rename changes its change time).
    if (!temporary_file && written.valid) {
        FileObject named;
        if (!file.is_open())
            named.open_wide(reach, FILE_OPEN_EXISTING | FILE_NO_WRITE | FILE_SHARE_READ | FILE_SHARE_WRITE);
        SavedFile saved;
        saved.path = path;
        saved.record = written;
        if (file_state_of_descriptor(file.is_open() ? file.handle() : named.handle(), saved.state))
            m_saved = saved;
    }
    if (!keep_open)
        file.close();
    if (stated)
        file_state_record(path, written_state, true);
    else if (!temporary_file)
        file_state_forget();
    on_project_save_finished(path, true);
    return true;
}

bool RecordFileProjectApplication::project_differs_from_file()
{
    const String path = project_path;
    if (!m_file.is_open() && !file_exists(path))
        return true;
    const bool opened_here = !m_file.is_open();
    if (opened_here && m_file.open(path, false) != RECORD_OPEN_OK)
        return true;
    // What a save would write is compared with the file as it is made, without a copy: nothing is
    // written, and the comparison stops at the first byte that differs. project_is_modified has just
    // collected the project.
    const uint32_t verify = PROJECT_SILENT | PROJECT_KEEP_VERSION | PROJECT_CLEAR_READ_ONLY
        | PROJECT_NO_VERIFY | PROJECT_TEMP_RECORD_FILE | PROJECT_NO_BACKUP | PROJECT_STRAIGHT
        | PROJECT_SAVING;
    RecordFile comparer;
    RecordFileArchive& archive = comparer.archive();
    archive.storing_set(true);
    bool differs = true;
    // The file this program saved last, still the same file (same inode, size and times): its record's
    // bytes are known from the save and are not read back.
    FileState now;
    const bool saved_here = m_saved.record.valid && m_saved.path.equals(path)
        && file_state_of_descriptor(m_file.handle(), now) && now.equals(m_saved.state)
        && now.changed_ns == m_saved.state.changed_ns;
    const bool created
        = saved_here ? comparer.compare_create(m_file, m_saved.record) : comparer.compare_create(m_file);
    if (created && comparer.record_begin(0) && project_serialise(archive, verify))
        differs = !comparer.record_end() || !comparer.compare_matches();
    comparer.close();
    if (opened_here && !lock_project)
        m_file.close();
    return differs;
}

void RecordFileProjectApplication::project_file_release()
{
    m_file.close();
}

void RecordFileProjectApplication::project_file_lock()
{
    if (project_open_flag && !project_path.is_empty() && !m_file.is_open())
        m_file.open(project_path, false);
}

int64_t RecordFileProjectApplication::project_file_size()
{
    if (!project_open_flag)
        return -1;
    return m_file.is_open() ? m_file.size64() : file_size_get(project_path);
}

DateTime RecordFileProjectApplication::project_file_time()
{
    if (!project_open_flag)
        return DateTime();
    DateTime time;
    if (m_file.is_open() && m_file.modified_time_get_datetime(time))
        return time;
    return file_modified_datetime_get(project_path, 0);
}

// ---- Restoring project backups ----

bool ProjectApplication::project_backup_restore()
{
    const char* folder = product_identity().project_backups_folder;
    if (!folder || !*folder)
        return false;
    // Backups in a folder that others can reach (a link, another user's) are not restored from: anybody
    // could have put their file there.
    String folder_wide, refusal, folder_native;
    path_to_wide(String(folder), folder_wide);
    struct stat info { };
    if (path_wide_to_native(folder_wide, folder_native) && ::lstat(folder_native.data(), &info) == 0
        && !backups_folder_ready(folder_wide, false, &refusal)) {
        error_show(0, refusal);
        return false;
    }
    if (!project_close_query())
        return false;
    // The project is closed while the dialog runs (a backup may be restored over its file); when
    // nothing is restored it is opened again, so that cancelling leaves the user where they were.
    const String reopened = project_open_flag ? project_path : String();
    project_close(0);
    String restored;
    if (!backup_restore_dialog_request(
            owner_window_get(), String(folder), project_extension_get(), restored)) {
        if (!reopened.is_empty())
            (void)project_open(reopened, 0);
        return false;
    }
    return project_open(restored, 0) == PROJECT_OPENED;
}

// ---- What the project window asks of the project ----

int32_t ProjectApplication::string_message_wide(uint32_t code, const String& text_wide) const
{
    if (code != PROJECT_PATH_QUERY || text_wide.length_wide() == 0 || !project_open_flag
        || project_path.is_empty())
        return 0;
    return text_wide.compare_wide_nocase(project_application_wide_of(project_path)) == 0 ? 1 : 0;
}

int32_t ProjectApplication::project_state_word(bool secondary)
{
    int32_t word = 4;
    if (project_open_flag)
        word = project_is_empty() ? 7 : 1;
    return secondary ? word + 8 : word;
}

String ProjectApplication::file_info_text()
{
    String text;
    const int64_t size = project_file_size();
    if (size >= 0) {
        String digits = string_format("%lld", static_cast<long long>(size));
        digits.insert_thousands_separators(false);
        text.append(string_format("File size:\t%s bytes\r\n", digits.data()));
    }
    const auto date_line = [&text](const char* name, const DateTime& when) {
        if (when.date.is_invalid())
            return;
        const String shown = when.format_locale(nullptr, nullptr, 0);
        if (!shown.is_empty())
            text.append(string_format("%s:\t%s\r\n", name, shown.data()));
    };
    date_line("Creation date", project_creation_date);
    date_line("Last change date", project_file_time());
    if (!project_version.is_empty())
        text.append(string_format("Product version:\t%s\r\n", project_version.data()));
    if (!project_version_original.is_empty())
        text.append(string_format("Version when created:\t%s\r\n", project_version_original.data()));
    while (text.length() > 0
        && (text.data()[text.length() - 1] == '\n' || text.data()[text.length() - 1] == '\r'))
        text.set_length(text.length() - 1);
    // The texts are kept in the ANSI code page; shown as UTF-8.
    String wide;
    string_multibyte_to_wide(text, wide, CODE_PAGE_WINDOWS_1252);
    String shown;
    string_wide_to_multibyte(wide, shown, CODE_PAGE_UTF8, nullptr, 0);
    return shown;
}

String ProjectApplication::title_text_wide_get() const
{
    String wide;
    const bool utf8 = utf8_is_well_formed(project_title.data(), project_title.length());
    string_multibyte_to_wide(project_title, wide, utf8 ? CODE_PAGE_UTF8 : CODE_PAGE_WINDOWS_1252);
    return wide;
}
