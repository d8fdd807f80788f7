// The Restore Backup dialog: the backup table, restoring, deleting, the target question and the
// dialog's request from the persistence layer.

#include "framework/dialogs/windows/backup_restore_dialog.h"

#include "framework/controls/table/table.h"
#include "framework/core/date_time.h"
#include "framework/core/number_text.h"
#include "framework/desktop/message_pumps.h"
#include "framework/persistence/file_backup.h"
#include "framework/persistence/ini_archive.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/shell.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"

namespace {

constexpr double BACKUP_RESTORE_DIALOG_DEFAULT_SIZE_FRACTION = 0.7475;
constexpr const char* BACKUP_RESTORE_DIALOG_SETTINGS_SECTION = "Backup";

// Shared by the whole process: before_modal reads it for whichever dialog is about to run.
BackupRestoreDialogShownHook g_shown_hook = nullptr;

// A backup's last-write time (UTC) as local date and time in the user's format.
String backup_date_text(const FileStamp& stamp_utc)
{
    FileTime time;
    // A stamp that cannot be converted leaves the date cell empty.
    if (!file_stamp_to_filetime(stamp_utc, &time))
        return String();
    const DateTime local = filetime_to_datetime(filetime_utc_to_local(time));
    return local.format_locale(nullptr, nullptr, 0);
}

// Text and the last error's text, for a failure message.
String failure_text(const char* text)
{
    String out(text);
    // The last error is read at this point, so the function has to be called before anything else
    // overwrites the error left by the failed operation.
    out.append(error_text_get(last_error_get()));
    return out;
}

} // namespace

// ---- BackupRestoreDialog ----

BackupRestoreDialog::BackupRestoreDialog(const String& folder_wide, const String& extension_filter_wide)
    : m_folder_wide(folder_wide)
    , m_filter_wide(extension_filter_wide)
{
    size_default_fraction_set(BACKUP_RESTORE_DIALOG_DEFAULT_SIZE_FRACTION);
    DialogBuilder& builder = builder_get();
    m_table = builder.table_add(ROW_NEW | ROW_STRETCH_VERTICAL);
    m_table->name_set("Table");
    m_table->selection_mode_row_set();
    // Double click, the Restore button and Enter share one command id, so they all arrive in
    // command() and from there in restore().
    m_table->double_click_command_set(COMMAND_BACKUP_RESTORE);
    // The columns are added in the order of the BACKUP_COLUMN_ constants, 0 to 3. populate and
    // restore address cells by these numbers, so a column inserted between them would shift the
    // cells they read and write.
    m_table->column_text_add("Filename", table_column_flag::WIDE | table_column_flag::READ_ONLY_TEXT, 0, 2.5);
    m_table->column_text_add("Date", table_column_flag::READ_ONLY_TEXT, 0, 2.2);
    m_table->column_sort_kind_set(BACKUP_COLUMN_DATE, TABLE_SORT_DATE);
    m_table->column_text_add("Path", table_column_flag::WIDE | table_column_flag::READ_ONLY_TEXT, 0, 5.5);
    m_table->column_text_add("Size", table_column_flag::READ_ONLY_TEXT, 0, 1.7);
    // The size cells hold display text, in which plain text order would put 10 before 9, so the
    // column needs a sort kind of its own. The same goes for the dates above.
    m_table->column_sort_kind_set(BACKUP_COLUMN_SIZE, TABLE_SORT_MEMORY);
    builder.focus_control_set(m_table);

    builder.button_divider_add(ROW_NEW);
    m_restore = builder.button_add(ROW_NEW, "Restore");
    m_restore->setup(
        "Restore", nullptr, COMMAND_BACKUP_RESTORE, "Overwrite the original file with the selected backup.");
    m_delete = builder.button_add(0, "Delete");
    m_delete->setup("Delete", nullptr, COMMAND_BACKUP_DELETE, "Delete the selected backup.");
    m_cancel = builder.cancel_button_add(0);

    hotkey_add(KEY_DELETE, 0, COMMAND_BACKUP_DELETE);
    hotkey_add(KEY_ENTER, 0, COMMAND_BACKUP_RESTORE);
}

BackupRestoreDialog::~BackupRestoreDialog() = default;

// Rebuilds the table from the folder's current content. backup_restore_dialog_run calls it before
// the window is run, so that a folder without backups ends in a message and not in an empty
// dialog.
bool BackupRestoreDialog::populate()
{
    wnd::BusyIndicator busy;
    busy.start();
    m_table->rows_delete_all();
    Deque<BackupEntry> entries;
    backups_list(m_folder_wide, m_filter_wide, entries);
    const int32_t count = entries.count();
    for (int32_t i = 0; i < count; ++i) {
        // The fraction runs from 0 to just below 1: four entries give 0, 0.25, 0.5 and 0.75. With
        // no entries the loop is not entered, so there is no division by zero.
        wnd::taskbar_progress_fraction_set(double(i) / double(count));
        const BackupEntry& entry = *entries.at(i);
        String original_wide;
        path_to_wide(entry.original_path, original_wide);
        const int32_t row = m_table->row_add();
        // A negative index means no row was added; the filling stops and the rows added so far
        // stay.
        if (row < 0)
            break;
        m_table->cell_text_set_wide(row, BACKUP_COLUMN_FILENAME, path_file_name_get_wide(original_wide));
        m_table->cell_text_set(row, BACKUP_COLUMN_DATE, backup_date_text(entry.modified));
        m_table->cell_text_set_wide(row, BACKUP_COLUMN_PATH, path_directory_get_wide(original_wide));
        m_table->cell_text_set(row, BACKUP_COLUMN_SIZE, string_from_byte_size(entry.size));
        // The tag ties the row to its backup: restore and backup_delete join or pass this name
        // with the folder, whatever order the table is sorted in.
        m_table->row_tag_set(row, entry.backup_name);
    }
    // Newest first. Loading the settings later can put a stored order in its place.
    m_table->sort_set(BACKUP_COLUMN_DATE, false);
    wnd::taskbar_progress_state_set(0);
    // The list was read with the busy cursor up and the window not answering: clicks made then
    // were made on a list that was not there yet.
    wnd::input_messages_discard();
    busy.stop();
    return m_table->row_count_get() > 0;
}

// target_wide goes in as the proposed file and comes out as the field's text. Cancelling leaves it
// as it was; an empty field after OK counts as not confirmed.
bool BackupRestoreDialog::target_ask(const String& date_text_wide, String& target_wide)
{
    String text(u"Are you sure the file specified below should be deleted and replaced by the backup dated ");
    text.append_wide(date_text_wide.data_wide(), date_text_wide.length_wide());
    const String rest(u" ?  Click 'Browse' to extract the backup to a different file.");
    text.append_wide(rest.data_wide(), rest.length_wide());
    RestoreTargetWindow question(target_wide);
    question.answer_ok_cancel_add();
    const int32_t answer = question.run_wide(this, String(u"Restore"), text,
        message_flags::FIRST_DEFAULT | message_flags::CANCELLABLE | message_flags::ICON_QUESTION);
    // Answers are numbered in the order they were added, so 0 is OK and any other result means no
    // restore.
    if (answer != 0)
        return false;
    target_wide = question.target_get();
    return !target_wide.is_empty();
}

// Goes through four steps, each of which can end it with false: a selected row, a backup still on
// disk, a confirmed target and the restore itself. A declined question ends it silently, the
// others with a message. m_restored_wide changes on success alone.
bool BackupRestoreDialog::restore()
{
    const int32_t row = m_table->selected_row_get();
    if (row < 0) {
        message_box_show(
            "Restore", "Please select a backup first.", 0, this, message_flags::ICON_INFORMATION);
        return false;
    }
    const String backup = path_join_wide(m_folder_wide, m_table->row_tag_get(row));
    // The table is a snapshot from populate, so the file may have gone since; this is checked
    // before the user is asked anything.
    if (!file_exists_wide(backup)) {
        message_box_show("Restore", "The backup file no longer exists.", 0, this, message_flags::ICON_ERROR);
        return false;
    }
    // The proposed target is put together from the Path and Filename cells, the two halves
    // populate made of the original path. Changing what these cells show therefore changes where a
    // restore writes.
    String target = path_join_wide(m_table->cell_text_get_wide(row, BACKUP_COLUMN_PATH),
        m_table->cell_text_get_wide(row, BACKUP_COLUMN_FILENAME));
    if (!target_ask(m_table->cell_text_get_wide(row, BACKUP_COLUMN_DATE), target))
        return false;
    if (!backup_restore(backup, target, m_folder_wide)) {
        message_box_show(
            "Failed", failure_text("Failed to restore backup.\r\n\r\n"), 0, this, message_flags::ICON_ERROR);
        return false;
    }
    m_restored_wide = target;
    return true;
}

void BackupRestoreDialog::backup_delete()
{
    const int32_t row = m_table->selected_row_get();
    if (row < 0) {
        message_box_show(
            "Delete Backup", "Please select a backup first.", 0, this, message_flags::ICON_INFORMATION);
        return;
    }
    // The leading :: picks the free function. Without it the name would find this method, which
    // takes no arguments, and the call would not compile.
    if (::backup_delete(m_folder_wide, m_table->row_tag_get(row))) {
        // The row is removed singly, without reading the folder again, so the other rows and their
        // order stay.
        m_table->rows_delete(row, row, table_delete::KEEP_FOCUS);
        return;
    }
    message_box_show(
        "Delete Backup", failure_text("Failed to delete file.\r\n\r\n"), 0, this, message_flags::ICON_ERROR);
}

void BackupRestoreDialog::settings_exchange(bool loading)
{
    INI_Archive archive;
    // Without an INI file, or when the section cannot be entered, nothing is exchanged and the
    // table keeps the layout and order it has.
    if (archive.file().is_empty() || !archive.enter_path(BACKUP_RESTORE_DIALOG_SETTINGS_SECTION))
        return;
    // One options_exchange call serves both directions, so the direction has to be set on the
    // archive before it.
    archive.storing_set(!loading);
    m_table->options_exchange(archive);
    // Without a stored order the newest backups come first.
    if (loading && m_table->sort_column_get() < 0)
        m_table->sort_set(BACKUP_COLUMN_DATE, false);
}

bool BackupRestoreDialog::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case COMMAND_BACKUP_RESTORE:
        // restore runs message boxes and a question, and the dialog may be destroyed while they
        // are up; is_valid is asked before the dialog is touched again. After a failed or declined
        // restore the dialog stays open for another try.
        if (restore() && is_valid(this))
            end_with(COMMAND_BACKUP_RESTORE);
        return true;
    case COMMAND_BACKUP_DELETE:
        backup_delete();
        return true;
    case COMMAND_BACKUPS_EXPLORE:
        if (!folder_explore(m_folder_wide, 0))
            message_box_show("Explore", failure_text(""), 0, this, message_flags::ICON_ERROR);
        return true;
    case COMMAND_CANCEL:
        end_with(DIALOG_RESULT_CLOSED);
        return true;
    default:
        return DialogWindow::command(id, argument);
    }
}

bool BackupRestoreDialog::button_pressed(Control* control)
{
    if (control == m_restore || control == m_delete) {
        // The cast holds because the control was just found to be one of the two ButtonControl
        // members.
        command(static_cast<ButtonControl*>(control)->command_get(BUTTON_CLICK), 0);
        return true;
    }
    return DialogWindow::button_pressed(control);
}

bool BackupRestoreDialog::data_exchange(bool to_controls, int32_t flags)
{
    const bool result = DialogWindow::data_exchange(to_controls, flags);
    // The direction flag doubles as "loading": filling the controls reads the layout from the INI
    // file, reading them back stores it.
    settings_exchange(to_controls);
    return result;
}

void BackupRestoreDialog::before_modal()
{
    DialogWindow::before_modal();
    // The hook comes after the base class's preparation, so it gets a dialog that is ready to run.
    if (g_shown_hook)
        g_shown_hook(*this);
}

void BackupRestoreDialog::context_menu_filled(Control* control, Menu& menu)
{
    DialogWindow::context_menu_filled(control, menu);
    // The extra entry goes below what the base class put in, and only into the table's own menu.
    if (control == m_table) {
        menu.separator_add();
        backups_explore_menu_item_add(menu);
    }
}

// ---- RestoreTargetWindow ----

RestoreTargetWindow::RestoreTargetWindow(const String& target_wide)
{
    // Wide storage comes before the text, so that the UTF-16 path is not put into a narrow field.
    m_target.wide_storage_set();
    m_target.label_set("Target:");
    m_target.text_set_wide(target_wide.data_wide());
    // Browse carries no command; button_pressed recognises it by its address.
    m_browse.setup("Browse", nullptr, COMMAND_NONE, nullptr);
}

RestoreTargetWindow::~RestoreTargetWindow()
{
    // The field and the button are members of this class and are destroyed before the base class's
    // destructor runs, so the window has to let go of them here.
    controls_release();
}

String RestoreTargetWindow::target_get()
{
    String out;
    m_target.text_wide_get(out);
    return out;
}

void RestoreTargetWindow::layout_after_message(ControlPositionList& list)
{
    // Controls that already have a window are passed over, so the layout can be asked for more
    // than once.
    for (Control* control : { static_cast<Control*>(&m_target), static_cast<Control*>(&m_browse) })
        if (!control->window_get())
            control->window_set(this);
    ControlPosition field;
    field.control = &m_target;
    field.flags = ROW_NEW;
    list.add(field);
    ControlPosition browse;
    browse.control = &m_browse;
    // Without ROW_NEW the button stays on the row of the target field.
    browse.flags = 0;
    list.add(browse);
}

bool RestoreTargetWindow::button_pressed(Control* control)
{
    if (control != &m_browse)
        return MessageWindow::button_pressed(control);
    String path = target_get();
    // The path goes in as the field's current target and comes back as the picked file. When the
    // file dialog is cancelled the field is left alone, and the press counts as handled in both
    // cases.
    if (file_dialog_run(handle_get(), FILE_DIALOG_SAVE, path, String(u"All files|*.*"), String(), String()))
        m_target.text_set_wide(path.data_wide());
    return true;
}

bool RestoreTargetWindow::control_key(Control* control, int32_t key, uint32_t modifiers)
{
    // Keys typed into the target field are kept away from MessageWindow's key handling; Escape is
    // the exception and still reaches it.
    if (control == &m_target && key != KEY_ESCAPE)
        return false;
    return MessageWindow::control_key(control, key, modifiers);
}

// ---- Running the dialog ----

bool backup_restore_dialog_run(WindowBase* owner, const String& folder_wide,
    const String& extension_filter_wide, String& restored_path_wide)
{
    BackupRestoreDialog dialog(folder_wide, extension_filter_wide);
    if (!dialog.populate()) {
        message_box_show(
            "Restore Backup", "No backups were found.", 0, owner, message_flags::ICON_INFORMATION);
        return false;
    }
    if (dialog.run_modal(owner, "Restore Backup") != COMMAND_BACKUP_RESTORE)
        return false;
    // The path is copied out before the dialog goes out of scope. On the false returns the
    // caller's string is untouched.
    restored_path_wide = dialog.restored_path_get();
    return true;
}

bool backup_restore_dialog_run_narrow(
    WindowBase* owner, const String& folder, const String& extension_filter, String& restored_path)
{
    // The dialog works in UTF-16, so both inputs are widened first and the result is narrowed
    // back, which happens only after a successful restore.
    String folder_wide, filter_wide, restored_wide;
    path_to_wide(folder, folder_wide);
    path_to_wide(extension_filter, filter_wide);
    if (!backup_restore_dialog_run(owner, folder_wide, filter_wide, restored_wide))
        return false;
    wide_to_path(restored_wide, restored_path, 0);
    return true;
}

void backups_explore_menu_item_add(Menu& menu)
{
    // This adds just the entry. The window showing the menu has to handle the command itself, as
    // BackupRestoreDialog::command does.
    menu.option_add("Explore backups folder", COMMAND_BACKUPS_EXPLORE, nullptr, 0);
}

void backup_restore_dialog_install()
{
    backup_restore_dialog_hook_set(backup_restore_dialog_run_narrow);
}

void backup_restore_dialog_shown_hook_set(BackupRestoreDialogShownHook hook)
{
    g_shown_hook = hook;
}
