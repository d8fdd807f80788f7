// macro_manager: the macro manager window over the editbox's macro store.

#include "framework/dialogs/tools/macro_manager.h"

#include "framework/controls/editbox/editbox_macros.h"
#include "framework/controls/table/table.h"
#include "framework/persistence/framework_folders.h"
#include "framework/window/framework_worker.h"

#include <cstdio>

namespace {

// Shows the editbox's macro store as table rows and writes the table back on request. A row's
// index is its slot number. The constructor fills the rows; after that, edits, additions and
// deletions touch only the table until macros_store copies it to the store. OK, Play and Record do
// that, while Cancel leaves the store alone. run opens the window, adds the feature buttons and
// enters the modal loop; command sets m_result and closes the window, and run then returns that
// value.
constexpr int32_t COLUMN_SLOT = 0;
constexpr int32_t COLUMN_MACRO = 1;
constexpr int32_t MACRO_MANAGER_COMMAND_OK = 11021;
constexpr int32_t MACRO_MANAGER_COMMAND_CANCEL = 11022;

// One hook shared by every manager window; null means none is called.
MacroManagerWindow::ShownHook g_shown_hook = nullptr;

String number_text(int32_t n)
{
    // Room for the longest value, "-2147483648", which needs 11 characters and the ending zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return String(text);
}

} // namespace

void MacroManagerWindow::shown_hook_set(ShownHook hook)
{
    g_shown_hook = hook;
}

MacroManagerWindow::MacroManagerWindow()
{
    size_default_set(104, 24);
    TableControl& table = table_get();
    table.name_set("MacroTable");
    // The order of these calls fixes the column indexes 0 to 3 that the tips and rows_fill use.
    TableColumn* slot = table.column_text_add(String("Slot"), table_column_flag::READ_ONLY_TEXT, 0, 1.0);
    TableColumn* macro = table.column_text_add(String("Macro"), 0, 0, 4.0);
    TableColumn* play
        = table.column_text_add(String("Hotkey-Play"), table_column_flag::READ_ONLY_TEXT, 0, 1.0);
    TableColumn* record
        = table.column_text_add(String("Hotkey-Record"), table_column_flag::READ_ONLY_TEXT, 0, 1.0);
    (void)slot, (void)macro, (void)play, (void)record;
    table.column_tip_set(0, String("The slot number for the macro."));
    table.column_tip_set(1, String("The keystrokes that the macro will play out."));
    table.column_tip_set(2, String("The hotkey to play the macro (cannot be changed)."));
    table.column_tip_set(3, String("The hotkey to begin recording over the macro (cannot be changed)."));
    button_mode_set(0);
    button_add(String("OK"), MACRO_MANAGER_COMMAND_OK, String("Save changes and exit."), nullptr)
        ->font_scale_set(1.175);
    button_add(String("Cancel"), MACRO_MANAGER_COMMAND_CANCEL, String("Exit without saving."), nullptr)
        ->font_scale_set(1.175);
    help_button_add(String(), String("macro manager"))->font_scale_set(1.175);
    enter_is_ok();
    settings_set(String("Macros"), global_ini_path());
    // Needs the four columns above to exist, since it writes into their cells.
    rows_fill();
}

void MacroManagerWindow::rows_fill()
{
    TableControl& table = table_get();
    const int32_t count = macro_count_get();
    // Dropping the old rows first lets a repeated call reload the store instead of appending a
    // second copy.
    table.row_count_set(0);
    table.rows_append(count);
    for (int32_t i = 0; i < count; ++i) {
        String text;
        macro_text_read(i, text);
        table.cell_text_set(i, COLUMN_SLOT, number_text(i));
        table.cell_text_set(i, COLUMN_MACRO, text);
        table.cell_text_set(i, 2, macro_play_hotkey_text(i));
        table.cell_text_set(i, 3, macro_record_hotkey_text(i));
    }
}

// Slot numbers are plain cell text, so a deletion leaves them stale. With slots 0 to 14, deleting
// 12 leaves rows 12 and 13 reading "13" and "14" until this rewrites them.
void MacroManagerWindow::rows_renumber()
{
    TableControl& table = table_get();
    for (int32_t i = 0; i < table.row_count_get(); ++i)
        table.cell_text_set(i, COLUMN_SLOT, number_text(i));
}

void MacroManagerWindow::macros_store()
{
    TableControl& table = table_get();
    // Ends an edit still open in a cell before the cells are read.
    table.cell_edit_end(false);
    const int32_t rows = table.row_count_get();
    // The count goes first, so each index written below lies within the store's new size.
    macro_count_set(rows);
    // Only the macro text goes back; the slot number follows from the row.
    for (int32_t i = 0; i < rows; ++i)
        macro_text_write(i, table.cell_text_get(i, COLUMN_MACRO));
}

// Passes the feature buttons' commands to command, so a button and a command sent directly run the
// same code.
bool MacroManagerWindow::control_command(Control* control, int32_t id)
{
    switch (id) {
    case COMMAND_ADD:
    case COMMAND_DELETE:
    case COMMAND_PLAY:
    case COMMAND_RECORD:
        return command(id, 0);
    default:
        return TableWindow::control_command(control, id);
    }
}

bool MacroManagerWindow::command(int32_t id, os::LParam argument)
{
    TableControl& table = table_get();
    const int32_t row = table.focus_row_get();
    // The focus row may not be a real one, as in an empty table; Delete, Play and Record check
    // this before using it.
    const bool row_valid = row >= 0 && row < table.row_count_get();
    switch (id) {
    case COMMAND_ADD: {
        // The count before appending is the new row's index: 11 rows make the new one row 11. The
        // focus must reach its macro cell before editing begins, as the edit opens in the focused
        // cell.
        const int32_t added = table.row_count_get();
        table.rows_append(1);
        table.cell_text_set(added, COLUMN_SLOT, number_text(added));
        table.focus_cell_set(added, COLUMN_MACRO);
        table.focus_cell_edit_begin();
        table.feature_buttons_update();
        return true;
    }
    case COMMAND_DELETE:
        // Slots 0-10 own the hotkeys and stay.
        if (!row_valid || row < MACRO_HOTKEY_SLOTS) {
            // A refused command sounds and still answers true: it counts as handled, and the table
            // is unchanged.
            sound_system_hand_play();
            return true;
        }
        table.focus_row_delete();
        rows_renumber();
        table.feature_buttons_update();
        return true;
    case COMMAND_PLAY:
    case COMMAND_RECORD:
        if (!row_valid) {
            sound_system_hand_play();
            return true;
        }
        // Stored before closing, so the slot in the result refers to the macros as the table
        // showed them.
        macros_store();
        // The offset keeps 0 free for OK and Cancel: slot 3 gives 4 to play and -4 to record, slot
        // 0 gives 1 and -1.
        m_result = id == COMMAND_PLAY ? row + 1 : ~row;
        modal_result_set(m_result);
        (void)close(0);
        return true;
    case MACRO_MANAGER_COMMAND_OK:
        macros_store();
        m_result = 0;
        modal_result_set(0);
        (void)close(0);
        return true;
    case MACRO_MANAGER_COMMAND_CANCEL:
        m_result = 0;
        modal_result_set(0);
        (void)close(0);
        return true;
    default:
        return TableWindow::command(id, argument);
    }
}

int32_t MacroManagerWindow::run(WindowBase* owner)
{
    // A window that fails to open answers 0, the same as Cancel.
    if (!open(owner, String("Macro Manager")))
        return 0;
    // The feature buttons join the window the table is in.
    TableControl& table = table_get();
    table.feature_button_add(
        String("Add"), COMMAND_ADD, String("Add a new macro."), String(), 0, nullptr, String());
    table.feature_button_add(String("Delete"), COMMAND_DELETE, String("Delete the selected macro."), String(),
        0, nullptr, String());
    table.feature_button_add(
        String("Play"), COMMAND_PLAY, String("Play the selected macro."), String(), 0, nullptr, String());
    table.feature_button_add(String("Record"), COMMAND_RECORD, String("Record a new macro in this slot."),
        String(), 0, nullptr, String());
    m_result = 0;
    // The qualified name is needed because this class's own run hides the base's. The answer comes
    // from m_result, which stays 0 unless command sets it.
    TableWindow::run(0, 0);
    return m_result;
}

void MacroManagerWindow::shown()
{
    // The table has the focus once the window is shown.
    table_get().focus_request(true);
    if (g_shown_hook)
        g_shown_hook(*this);
}

int32_t macro_manager_run(Window* owner)
{
    MacroManagerWindow window;
    return window.run(owner);
}
