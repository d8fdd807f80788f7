/*
 * Shows proposed file names in a table where the user can edit the new name or mark a row as
 * ignored, and copies those two columns back on OK. The constructor fills the rows, run_for opens
 * the window, runs it and reads the rows, while shown and settings_exchange apply and store the
 * column widths. The vector given to run_for should be the one the constructor was given, because
 * rows refer to it by index.
 */
#include "app/tools/rename_preview_window.h"

#include "framework/controls/table/table.h"

namespace {

RenamePreviewShownHook g_shown_hook = nullptr;

} // namespace

void rename_preview_shown_hook_set(RenamePreviewShownHook hook)
{
    g_shown_hook = hook;
}

RenamePreviewWindow::RenamePreviewWindow(const std::vector<RenameProposal>& proposals, String& column_widths,
    CommandImage* icon, const String& help_topic)
    : m_column_widths(column_widths)
{
    size_default_fraction_set(0.8);
    if (icon)
        icon_set(icon);
    TableControl& table = table_get();
    // Columns must be added in the order of the Column enum, whose values serve as column indexes.
    table.column_checkbox_add(String("Ignore"), 0, 0, 0.6);
    table.column_text_add_wide(String(u"Location"), table_column_flag::READ_ONLY_TEXT, 1024, 3.0);
    table.column_text_add_wide(String(u"Old Filename"), table_column_flag::READ_ONLY_TEXT, 256, 2.0);
    table.column_text_add_wide(String(u"New Filename"), 0, 256, 2.0);
    table.row_count_set(int32_t(proposals.size()));
    for (size_t i = 0; i < proposals.size(); ++i) {
        const int32_t row = int32_t(i);
        table.cell_checked_set(row, IGNORE, proposals[i].ignore);
        table.cell_text_set_wide(row, LOCATION, proposals[i].folder);
        table.cell_text_set_wide(row, OLD_NAME, proposals[i].old_name);
        table.cell_text_set_wide(row, NEW_NAME, proposals[i].new_name);
        // Ties the row to its proposal; run_for goes by this value and not by the row's place in
        // the table.
        table.row_value_set(row, row);
    }
    ok_button_add();
    cancel_button_add();
    help_button_add(String(), help_topic);
}

bool RenamePreviewWindow::run_for(
    WindowBase* owner, const String& title, std::vector<RenameProposal>& proposals)
{
    // Any result but -2 leaves the proposals untouched.
    if (!open(owner, title) || run(0, 0) != -2)
        return false;
    TableControl& table = table_get();
    for (int32_t row = 0; row < table.row_count_get(); ++row) {
        const int32_t index = table.row_value_get(row);
        if (index < 0 || index >= int32_t(proposals.size()))
            continue;
        proposals[size_t(index)].ignore = table.cell_checked_get(row, IGNORE);
        proposals[size_t(index)].new_name = table.cell_text_get_wide(row, NEW_NAME);
    }
    return true;
}

bool RenamePreviewWindow::settings_exchange(bool loading)
{
    if (!loading) {
        // Closing: a cell still being edited keeps what was typed.
        table_get().cell_edit_commit();
        m_column_widths = table_get().column_widths_text_get();
    }
    return true;
}

void RenamePreviewWindow::shown()
{
    // The run has given the columns their default widths; the kept ones replace them.
    TableControl& table = table_get();
    // No widths are kept yet, so the contents decide; the widths stored on closing are used next
    // time.
    if (m_column_widths.is_empty())
        table.columns_fit_content(0);
    else
        table.column_widths_restore(m_column_widths);
    table.refresh();
    // Called last, so the hook sees the final widths.
    if (g_shown_hook)
        g_shown_hook(*this);
}
