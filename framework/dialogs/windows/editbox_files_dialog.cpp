// editbox_files_dialog: how dropped or pasted files go into an editbox.

#include "framework/dialogs/windows/editbox_files_dialog.h"

#include "framework/controls/check_box.h"
#include "framework/persistence/framework_folders.h"

namespace {

// Asks what to insert for a set of files and where, and packs both answers into one mode number.
// editbox_files_insert_choose reads the stored mode, lets mode_set check the matching buttons,
// runs the dialog and gets the new number from mode_get, which it stores and returns. The number
// is the base of the "What" choice plus a place from 0 to 2, so both methods depend on WHAT_MODES.
// Cancelling returns -1 and leaves the stored mode alone.
constexpr const char* EDITBOX_FILES_DIALOG_SECTION = "Editbox";
constexpr const char* KEY_MODE = "DropMode";
constexpr int32_t GROUP_WHAT = 1;
constexpr int32_t GROUP_WHERE = 2;
// The first mode of each "What" choice, in the order of its buttons.
constexpr int32_t WHAT_MODES[4] = { 0, 6, 3, 10 };

// Null when no hook is set; before_modal tests for that.
EditboxFilesDialogStartHook g_editbox_files_dialog_start_hook = nullptr;

} // namespace

void editbox_files_dialog_start_hook_set(EditboxFilesDialogStartHook hook)
{
    g_editbox_files_dialog_start_hook = hook;
}

EditboxFilesDialog::EditboxFilesDialog(const String& message, bool has_selection, bool empty)
{
    DialogBuilder& b = builder_get();
    if (!message.is_empty())
        b.description_add(message);
    b.group_begin(ROW_NEW, String("What"));
    const char* whats[4] = { "File contents", "Filenames", "Filepaths", "Hyperlinks" };
    for (int32_t i = 0; i < 4; ++i) {
        m_what[i] = b.radio_add(ROW_NEW, String(whats[i]));
        // The two sets have different group numbers, so one "What" and one "Where" can be checked
        // at the same time.
        m_what[i]->group_set(GROUP_WHAT);
    }
    b.container_end();
    b.group_begin(ROW_NEW, String("Where"));
    const char* wheres[3] = { has_selection ? "Overwrite selection" : "Insert at caret", "Insert at end",
        "Replace all contents" };
    for (int32_t i = 0; i < 3; ++i) {
        m_where[i] = b.radio_add(ROW_NEW, String(wheres[i]));
        m_where[i]->group_set(GROUP_WHERE);
        // In an empty editbox every place is the same.
        if (empty)
            m_where[i]->enabled_set(false);
    }
    b.container_end();
    m_ok = buttons_standard_add(standard_buttons::OK_DEFAULT);
    escape_closes_set(true);
}

// Adds the two answers: "Filenames" with "Insert at end" is 6 + 1 = 7. A set with no checked
// button counts as 0. The place is read even when its buttons are disabled for an empty editbox,
// so the remembered place carries over.
int32_t EditboxFilesDialog::mode_get() const
{
    int32_t what = 0, where = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (m_what[i]->checked_get())
            what = WHAT_MODES[i];
    for (int32_t i = 0; i < 3; ++i)
        if (m_where[i]->checked_get())
            where = i;
    return what + where;
}

void EditboxFilesDialog::mode_set(int32_t mode)
{
    // 9 lies between the names (6 to 8) and the links (10 to 12) and matches no pair of buttons.
    // This test also covers a stored setting that is out of range.
    if (mode < 0 || mode > 12 || mode == 9)
        mode = 0;
    // Finds the largest base not above the mode, so the remainder is the place: 11 gives base 10
    // and place 1, links at the end. The bases here must agree with WHAT_MODES.
    const int32_t what = mode >= 10 ? 10 : mode >= 6 ? 6 : mode >= 3 ? 3 : 0;
    for (int32_t i = 0; i < 4; ++i)
        m_what[i]->checked_set(WHAT_MODES[i] == what, 0);
    for (int32_t i = 0; i < 3; ++i)
        m_where[i]->checked_set(i == mode - what, 0);
}

void EditboxFilesDialog::before_modal()
{
    // The base class prepares the dialog first, so the hook finds it ready.
    DialogWindow::before_modal();
    if (g_editbox_files_dialog_start_hook)
        g_editbox_files_dialog_start_hook(*this);
}

int32_t editbox_files_insert_choose(
    Window* owner, const String& caption, const String& message, bool has_selection, bool empty)
{
    EditboxFilesDialog dialog(message, has_selection, empty);
    dialog.mode_set(global_ini_read_int(EDITBOX_FILES_DIALOG_SECTION, KEY_MODE, 0));
    if (dialog.run_modal(owner, caption) != DIALOG_RESULT_OK)
        return -1;
    const int32_t mode = dialog.mode_get();
    (void)global_ini_write_int(
        EDITBOX_FILES_DIALOG_SECTION, KEY_MODE, mode); // an unwritable settings file only loses the default
    return mode;
}
