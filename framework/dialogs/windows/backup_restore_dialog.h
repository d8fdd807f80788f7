#pragma once
// The Restore Backup dialog: every backup in the backups folder in a table (the backed-up file's name,
// the backup's date, the backed-up file's folder and the backup's size), restoring the selected backup
// over the file it was made from or into another file (after backing up the file it replaces), and
// deleting backups. The table's layout is kept in the global INI file, section "Backup".
//
// backup_restore_dialog_install puts the dialog behind the persistence layer's request
// (backup_restore_dialog_request), which the project application base uses; message_windows_install
// calls it.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/builder/dialog_window.h"

#include <cstdint>

class Menu;
class TableControl;

inline constexpr int32_t COMMAND_BACKUP_RESTORE = 11464;
inline constexpr int32_t COMMAND_BACKUP_DELETE = 11387;
inline constexpr int32_t COMMAND_BACKUPS_EXPLORE = 11102;

// Columns of the backup table.
inline constexpr int32_t BACKUP_COLUMN_FILENAME = 0;
inline constexpr int32_t BACKUP_COLUMN_DATE = 1;
inline constexpr int32_t BACKUP_COLUMN_PATH = 2;
inline constexpr int32_t BACKUP_COLUMN_SIZE = 3;

class BackupRestoreDialog : public DialogWindow {
public:
    // The folder and the extension filter (without its dot; empty for all) are UTF-16. Builds the
    // controls: the table, Restore, Delete and Cancel.
    BackupRestoreDialog(const String& folder_wide, const String& extension_filter_wide);
    ~BackupRestoreDialog() override;

    // Lists the backups into the table (the busy indicator runs meanwhile), pruning the folder to its
    // newest 1,000 files, sorted by date; true when any row was added.
    bool populate();
    // Restores the selected backup after asking for the target; true when it was restored (the target
    // is then restored_path_get()).
    bool restore();
    // Deletes the selected backup and its row; a backup already gone loses just its row.
    void backup_delete();
    // Loads (or stores) the table's layout from the global INI file, section "Backup".
    void settings_exchange(bool loading);

    TableControl* table_get() const { return m_table; }
    ButtonControl* restore_button_get() const { return m_restore; }
    ButtonControl* delete_button_get() const { return m_delete; }
    const String& folder_get() const { return m_folder_wide; }
    // The file last written by restore (UTF-16); empty before.
    const String& restored_path_get() const { return m_restored_wide; }

    // ---- Operations of the dialog ----
    bool command(int32_t id, os::LParam argument) override;
    bool button_pressed(Control* control) override;
    bool data_exchange(bool to_controls, int32_t flags) override;
    void before_modal() override;
    void context_menu_filled(Control* control, Menu& menu) override;

private:
    // The question with the target field: true with the (maybe changed) target when confirmed.
    bool target_ask(const String& date_text_wide, String& target_wide);

    String m_folder_wide;
    String m_filter_wide;
    String m_restored_wide;
    TableControl* m_table = nullptr;
    ButtonControl* m_restore = nullptr;
    ButtonControl* m_delete = nullptr;
    ButtonControl* m_cancel = nullptr;
};

// The restore question: the message, a "Target:" file field holding the target with a "Browse" button
// that picks another file, then OK and Cancel.
class RestoreTargetWindow : public MessageWindow {
public:
    explicit RestoreTargetWindow(const String& target_wide);
    ~RestoreTargetWindow() override;

    EditboxControl& target_field() { return m_target; }
    ButtonControl& browse_button() { return m_browse; }
    // The target as the field holds it (UTF-16).
    String target_get();

    void layout_after_message(ControlPositionList& list) override;
    bool button_pressed(Control* control) override;
    bool control_key(Control* control, int32_t key, uint32_t modifiers) override;

private:
    EditboxControl m_target;
    ButtonControl m_browse;
};

// Runs the dialog for a backups folder and an extension filter (UTF-16, without the dot; empty for
// all). "No backups were found." and false when the folder has none; true when a backup was restored,
// with the file written in restored_path.
bool backup_restore_dialog_run(WindowBase* owner, const String& folder_wide,
    const String& extension_filter_wide, String& restored_path_wide);
// The same with narrow path forms.
bool backup_restore_dialog_run_narrow(
    WindowBase* owner, const String& folder, const String& extension_filter, String& restored_path);

// Adds "Explore backups folder" (COMMAND_BACKUPS_EXPLORE) to a menu.
void backups_explore_menu_item_add(Menu& menu);

// Puts the dialog behind backup_restore_dialog_request.
void backup_restore_dialog_install();

// A hook tests use to drive the dialog: called before its modal loop starts (null: none).
using BackupRestoreDialogShownHook = void (*)(BackupRestoreDialog& dialog);
void backup_restore_dialog_shown_hook_set(BackupRestoreDialogShownHook hook);
