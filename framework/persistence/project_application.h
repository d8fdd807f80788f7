#pragma once

#include "framework/containers/deque.h"
#include "framework/core/date_time.h"
#include "framework/core/settings_archive.h"
#include "framework/core/string.h"
#include "framework/core/var.h"
#include "framework/persistence/file_turn.h"
#include "framework/persistence/record_file.h"
#include "framework/platform/file_operations.h"

#include <cstdint>
#include <vector>

class WindowBase;
class Control;

// What the project base does with the option controls bound to it. Controls live in a layer above
// this one, which installs these operations when its first window is made; until then binding only
// records the control.
struct ProjectControlOperations {
    // Attaches the control to the window (null: none).
    void (*attach)(WindowBase* window, Control* control);
    // The control's settings key.
    void (*key_set)(Control* control, const String& key);
    // Key and default value; controls that can offer their default get the "Load default value" entry.
    void (*setting_bind)(Control* control, const String& key, const Var& default_value);
    // Whether the control still exists and takes part in exchanges.
    bool (*usable)(Control* control);
    // Before an exchange (history controls commit their text).
    void (*prepare)(Control* control);
    // The control's value under its key; a loading archive that lacks the key gives the default.
    void (*exchange)(Control* control, SettingsArchive& archive);
    bool (*is_default)(Control* control);
};
void project_control_operations_set(const ProjectControlOperations* operations);
const ProjectControlOperations* project_control_operations_get();

// The base of a main window that works on one project file at a time: the project's path and state,
// opening, saving, verifying and closing the project file, the project-information keys, the automatic
// backup, and a per-user global data file that remembers the window and these options between runs.
// Both files are record files using record 0, each exchanged by one serialising routine so that loading
// and saving walk the same keys.
//
// The window this base belongs to is reached through the window operations below (caption, repaint,
// bound controls, placement, the wait cursor, other instances); by default they do nothing, so the
// project operations also run without a window. Messages and questions go through user_notice_show.

// Option bits of the application.
inline constexpr uint32_t PROJECT_OPTION_OPEN_SHIPPED = 0x1;
inline constexpr uint32_t PROJECT_OPTION_SHIPPED_PROTECTED = 0x2;
inline constexpr uint32_t PROJECT_OPTION_NO_NEW_AT_START = 0x10;
inline constexpr uint32_t PROJECT_OPTION_NO_AUTO_OPEN = 0x20;
inline constexpr uint32_t PROJECT_OPTION_NO_SAVE = 0x40;

// Flags of the project operations.
inline constexpr uint32_t PROJECT_SAVING = 0x1;
inline constexpr uint32_t PROJECT_STRAIGHT = 0x2; // no temporary file, no replacement
inline constexpr uint32_t PROJECT_NO_BACKUP = 0x4;
inline constexpr uint32_t PROJECT_TEMP_RECORD_FILE = 0x8;
inline constexpr uint32_t PROJECT_KEEP_OPEN = 0x10;
inline constexpr uint32_t PROJECT_NO_VERIFY = 0x20;
inline constexpr uint32_t PROJECT_CLEAR_READ_ONLY = 0x40;
inline constexpr uint32_t PROJECT_NO_SAVE_AS = 0x80;
inline constexpr uint32_t PROJECT_KEEP_VERSION = 0x100;
inline constexpr uint32_t PROJECT_ONLY_MODIFIED = 0x200;
inline constexpr uint32_t PROJECT_SILENT = 0x400;
inline constexpr uint32_t PROJECT_CLOSE_FIRST = 0x1000;
inline constexpr uint32_t PROJECT_KEEP_HISTORY = 0x2000;
// Flags of project_close.
inline constexpr uint32_t PROJECT_CLOSE_NO_HISTORY = 0x1;
inline constexpr uint32_t PROJECT_CLOSE_NO_NOTICE = 0x2;
// Flag of global_data_exchange and globals_serialise: leave out the window placement.
inline constexpr uint32_t GLOBALS_NO_PLACEMENT = 0x2;

// Results of project_open.
inline constexpr int32_t PROJECT_OPENED = 0;
inline constexpr int32_t PROJECT_OPEN_FAILED = 1;
inline constexpr int32_t PROJECT_OPEN_EMPTY_PATH = 2;

// The window's list of recently used files, into which the project puts the paths of the projects it
// closes and takes out the path of the one it opens. The window that shows the list provides it.
class ProjectFileHistory {
public:
    virtual ~ProjectFileHistory() = default;
    // At the front (the same file moves there).
    virtual void add(const String& path) = 0;
    // Takes out the entry of the same file; true when there was one.
    virtual bool remove_path(const String& path) = 0;
    virtual void clear() = 0;
    // Stores or loads the list as "FileHistory"; loading keeps at most 30 entries.
    virtual void exchange(SettingsArchive& archive) = 0;
};

// The string message by which another running copy asks whether this one has a project open: the text
// is the project's path (UTF-16).
inline constexpr uint32_t PROJECT_PATH_QUERY = 11063;

class ProjectApplication {
public:
    ProjectApplication();
    virtual ~ProjectApplication() = default;
    ProjectApplication(const ProjectApplication&) = delete;
    ProjectApplication& operator=(const ProjectApplication&) = delete;

    // ---- Virtual operations ----
    virtual void caption_update();
    virtual bool project_exchange(const String& path, uint32_t flags) = 0;
    virtual String global_data_path();
    virtual void on_project_closing() { }
    virtual void on_project_closed() { command_states_update(); }
    virtual bool globals_controls_wanted(SettingsArchive&) { return true; }
    virtual void on_globals_controls_done(SettingsArchive&) { }
    virtual void on_globals_begin(SettingsArchive&) { }
    virtual bool on_globals_end(SettingsArchive&) { return true; }
    virtual bool globals_keys_wanted(SettingsArchive&) { return true; }
    virtual void on_globals_keys_done(SettingsArchive&) { }
    virtual bool on_project_serialise_begin(SettingsArchive&) { return true; }
    virtual bool project_keys_exchange(SettingsArchive&, uint32_t) { return true; }
    virtual void project_controls_exchange(SettingsArchive& archive);
    virtual void on_project_open_changed(bool) { }
    virtual bool project_info_wanted(SettingsArchive&) { return true; }
    virtual void on_project_info_done(SettingsArchive&) { }
    virtual bool globals_placement_wanted(SettingsArchive&) { return true; }
    virtual void on_globals_placement_done(SettingsArchive&) { }
    virtual void project_new_reset();
    virtual void on_project_opening(const String&) { }
    virtual void on_project_loaded(const String&, SettingsArchive*) { }
    virtual void on_project_open_finished(const String&, bool) { }
    virtual bool caption_override(const String&) { return false; }
    virtual void on_caption_set() { }
    virtual bool project_differs_from_file() = 0;
    virtual bool app_data_is_empty() { return true; }
    virtual bool on_project_saving(const String*, uint32_t) { return false; } // true vetoes
    virtual void on_project_serialised(const String&, SettingsArchive&) { }
    virtual void on_project_save_finished(const String&, bool) { }
    virtual String project_dir_default();
    virtual void project_file_release() = 0;
    virtual void project_file_lock() = 0;
    virtual bool project_is_empty();
    virtual int64_t project_file_size() = 0;
    virtual DateTime project_file_time() = 0;

    // ---- Window operations (nothing without a window) ----
    virtual void command_states_update() { }
    virtual void window_caption_set(const String& caption_wide) { (void)caption_wide; }
    virtual void window_repaint() { }
    virtual void window_placement_exchange(SettingsArchive&) { }
    virtual void window_settings_exchange(SettingsArchive&) { }
    virtual void window_global_controls_exchange(SettingsArchive&) { }
    // The bound option controls back to their defaults (each prepared, then loaded from a
    // DiscardArchive), and whether every one shows its default.
    virtual void project_controls_reset();
    virtual bool project_controls_are_default();
    virtual void wait_cursor_set(bool) { }
    virtual void peers_notify() { }
    // The Save As path the user picks (the file dialog); false when none is picked.
    virtual bool project_save_as_path_ask(String& path)
    {
        (void)path;
        return false;
    }
    // The error sound of a command that cannot run.
    virtual void error_sound_play() { }
    // Shows the message that the shipped project cannot be overwritten.
    virtual void protected_message_show();

    // ---- Restoring project backups ----
    // The window that owns the dialogs of the project (null: none).
    virtual WindowBase* owner_window_get() { return nullptr; }
    // Nothing without a backups folder. The project is closed (after the save question), the Restore
    // Backup dialog runs for the backups folder and the project extension, and a restored file is
    // opened; when the dialog ends without a restore, the project that was open opens again. True when
    // a backup was restored and opened.
    bool project_backup_restore();

    // ---- Option controls stored with the project ----
    // Attaches the control to the owner window and stores its value with the project.
    void control_project_bind(Control* control);
    // The same, under a key.
    void control_project_key_set(Control* control, const String& key);
    // The same, with a default value, which the control takes at once.
    void control_project_setting_bind(Control* control, const String& key, const Var& default_value);
    const std::vector<Control*>& project_controls_get() const { return m_project_controls; }

    // ---- Turns at the project file ----
    // Copies of the program take turns at a project file (file_turn.h): a save holds the file's turn
    // while it writes, a job (a command line that ends the program) while it reads, works and saves. A
    // save over a file that another program saved since this one read or saved it asks first
    // (project_file_change_ask).
    // How long a save or a job waits for its turn while another copy has it.
    int32_t turn_wait_ms = FILE_TURN_WAIT_MS;
    // Takes the turn at the project file (narrow path form) into turn; false, after the message that
    // the project is in use, when another copy kept it for the whole wait. Where no turn can be had at
    // all (no cache folder to keep the lock in) the work goes on without one.
    bool project_turn_take(FileTurn& turn, const String& path, uint32_t flags);
    // The path project_open opens for a name: made absolute, with the extension added when it has none.
    String project_path_of(const String& given) const;
    // The project file as this program last read or saved it (none: state_path empty).
    const String& file_state_path() const { return m_file_state_path; }
    const FileState& file_state() const { return m_file_state; }

    // ---- Operations ----
    int32_t project_open(const String& path, uint32_t flags);
    int32_t project_open_wide(const String& path_wide, uint32_t flags);
    bool project_new();
    bool project_save(uint32_t flags);
    bool project_save_to(const String& path, uint32_t flags);
    bool project_save_as(uint32_t flags);
    void project_close(uint32_t flags);
    bool project_close_query();
    bool project_is_modified();
    void project_set_current(const String& path, bool open);
    bool can_save(const String& path) const;
    // Only with option bit 0x2: whether the path is the shipped project (case ignored).
    bool path_is_protected(const String& path) const;
    bool project_is_protected() const { return path_is_protected(project_path); }
    String protected_message_text() const;
    // The answer to another copy's question PROJECT_PATH_QUERY: 1 when a project is open and the text
    // is its path (case ignored); 0 for any other code or text.
    int32_t string_message_wide(uint32_t code, const String& text_wide) const;
    // 1 with a project open (plus 6 when it is empty), 4 without one; plus 8 when `secondary`.
    int32_t project_state_word(bool secondary);
    // The project file's facts for the Properties dialog, one "name:\tvalue" line each (UTF-8).
    String file_info_text();
    // The project title as UTF-16: decoded as UTF-8 when it is valid UTF-8, else from code page 1252.
    String title_text_wide_get() const;
    bool global_data_exchange(bool loading, uint32_t flags);
    bool globals_serialise(SettingsArchive& archive, uint32_t flags);
    bool project_serialise(SettingsArchive& archive, uint32_t flags);
    String project_dir_get();
    String project_extension_get() const;
    String shipped_project_path() const;
    // The start and end of the main window.
    void interface_build();
    void project_startup_open();
    bool project_open_last();
    // Closes an open project without asking and saves the global data; a failure to save is reported.
    void window_destroyed();

    // ---- State ----
    uint32_t options = 0;
    String application_name_wide;
    String project_path;
    String project_dir;
    String last_open_project;
    bool project_open_flag = false;
    bool auto_save_project = false;
    bool auto_open_project = true;
    bool auto_backup = true;
    bool lock_project = false;
    bool full_path_on_caption = true;
    bool record_file_history = true;
    bool has_run = false;
    bool globals_save_skipped = false;
    int32_t save_modifiers = 3;
    String file_type_description_wide;
    String extension_wide; // without the dot
    String global_data_file_name;
    String globals_version;
    DateTime project_creation_date;
    String project_author, project_notes, project_title, project_manager, project_description,
        project_version, project_version_original;
    String shipped_project_name;
    // The window's file history (none: the project keeps no history).
    ProjectFileHistory* file_history = nullptr;
    String caption_text_wide; // the caption last set

protected:
    std::vector<Control*> m_project_controls; // in binding order

    // Answers of project_file_change_ask.
    enum class ChangedFileAnswer { SaveOver, Reopen, Cancel };
    // Asks whether to save over the project file that another program changed into `now`: Yes saves
    // over it, No opens the file as it is now (this program's changes are dropped), Cancel leaves it.
    // Silent saves and programs without anybody to answer get Cancel.
    virtual ChangedFileAnswer project_file_change_ask(
        const String& path, const FileState& now, uint32_t flags);
    // Remembers the file as read or saved now (an open file's descriptor); forgotten with the project.
    void file_state_record(const String& path, int descriptor, bool saved);
    void file_state_record(const String& path, const FileState& state, bool saved);
    void file_state_forget();

    // The file a save of the project at path writes (narrow path forms): the path itself, or, where it
    // is a symbolic link, the file the link leads to, so that the link stays and the file it names takes
    // the project, and the backups are that file's. False, after the message, where the link leads nowhere
    // (nothing is written then).
    bool project_file_written(const String& path, String& file, uint32_t flags);
    // Error boxes unless silent; text is UTF-8.
    void error_show(uint32_t flags, const String& text);
    String program_version() const;
    void file_history_remove(const String& path);
    void file_history_add(const String& path);

    // The backup of the state being saved, copied from the new file while the save waits for the new
    // file to reach the disk; it joins the backups only once the new file has replaced the project (a
    // save that fails discards it).
    FileCopyAhead m_saved_backup_ahead;

    // The folder of the file a save writes, opened once for the whole save (project_save_to): the look
    // at the file, the new file, the backups and the rename are made in that folder, whatever a link on
    // the project's path is changed to meanwhile.
    FolderFileReplacement m_save_folder;
    // The file the save expects to replace, as it found it in that folder (an identity of inode 0: no
    // file), when this program read or saved the file before; looked at once more right before the
    // rename. A file found changed then is not replaced: m_save_found_changed, and m_save_found is what
    // took its place.
    bool m_save_expected_set = false;
    FileState m_save_expected;
    bool m_save_found_changed = false;
    FileState m_save_found;

private:
    // The file's state now (looked at in the save's folder while it is open), when it is the file
    // recorded and another program changed it since; `found` tells whether a plain file is there.
    bool file_changed_since_recorded(const String& path, FileState& now, bool* found = nullptr) const;
    enum class SaveResult { Saved, Failed, Changed };
    // The save itself, once the file was found as expected (project_save_to).
    SaveResult project_save_now(const String& path, const String& file, uint32_t flags, bool accepted);

    String m_file_state_path; // narrow path form; empty when nothing is recorded
    FileState m_file_state;
    bool m_file_state_saved = false; // recorded by a save, not by the open
};

// The project application over a RecordFile: the project's record file, kept open between operations
// while LockProject is on (read-write and unshared, so no other framework process can open it).
class RecordFileProjectApplication : public ProjectApplication {
public:
    bool project_exchange(const String& path, uint32_t flags) override;
    bool project_differs_from_file() override;
    void project_file_release() override;
    void project_file_lock() override;
    int64_t project_file_size() override;
    DateTime project_file_time() override;
    RecordFile& project_file() { return m_file; }

private:
    bool project_load(const String& path, uint32_t flags);
    bool project_store(const String& path, uint32_t flags);
    int32_t project_file_validate(RecordFile& file, const String& path, uint32_t flags, bool keep_open);

    RecordFile m_file;
    // The file this program saved last, as it stood when the save was done: its record's fingerprint and
    // the file's identity (device, inode, size, modification and change times). While the project file is
    // still that file, the check after saving compares the project with the fingerprint instead of
    // reading the record's bytes back. A write into the file by anyone changes its change time, which
    // nobody can set back (a change after a look at the times is stamped finer than the clock's tick);
    // a file changed or replaced since is read and compared whole, as before.
    struct SavedFile {
        String path;
        RecordFingerprint record;
        FileState state;
    };
    SavedFile m_saved;
};
