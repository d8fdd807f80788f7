// editbox_statistics_window: the table window of the editbox's statistics report.

#include "framework/dialogs/windows/editbox_statistics_window.h"

#include "framework/controls/table/table.h"
#include "framework/core/code_page.h"
#include "framework/desktop/clipboard.h"
#include "framework/persistence/framework_folders.h"

#include <cstring>

namespace {

// Splits a text report into name and value rows, shows them in a sortable table and can copy the
// report to the clipboard. The constructor does the parsing and keeps the original text, because
// Copy sends that text and not the table's rows. show opens the window, adds the help button and
// runs the modal loop, while command answers the two buttons. The hook is shared by every window
// of this class, and null means none.
EditboxStatisticsWindow::ShownHook g_editbox_statistics_window_shown_hook = nullptr;

} // namespace

void EditboxStatisticsWindow::shown_hook_set(ShownHook hook)
{
    g_editbox_statistics_window_shown_hook = hook;
}

// Parses the report while building the window. A line "Words:", tab, "120" becomes the row "Words"
// and "120"; without a tab the whole line is the name and the value is empty.
EditboxStatisticsWindow::EditboxStatisticsWindow(const String& report)
    : m_report(report)
{
    size_default_set(104, 31);
    // A report to read and leave: Escape closes it as Close does.
    state2_set(WINDOW_STATE2_ESCAPE_CLOSES, true);
    TableControl& table = table_get();
    table.column_text_add(String("Statistic"), table_column_flag::READ_ONLY_TEXT, 0, 3.5);
    table.column_text_add(String("Value"), table_column_flag::READ_ONLY_TEXT, 0, 3.5);
    button_mode_set(0);
    button_add(String("Copy"), COMMAND_COPY, String("Copy the report text to the clipboard."), nullptr);
    button_add(String("Close"), COMMAND_CLOSE, String(), nullptr);
    settings_set(String("EditboxStats"), global_ini_path());
    // One row a line: the name up to the first tab (without its ':'), the value after it.
    const char* text = report.data() ? report.data() : "";
    for (const char* line = text; *line;) {
        // The last line may lack its CR LF, in which case it runs to the end of the text. An empty
        // line in the middle still gives an empty row.
        const char* end = std::strstr(line, "\r\n");
        const size_t length = end ? size_t(end - line) : std::strlen(line);
        const std::string row(line, length);
        const size_t tab = row.find('\t');
        // When there is no tab, find returns npos and substr takes the whole line.
        std::string name = row.substr(0, tab);
        if (!name.empty() && name.back() == ':')
            name.pop_back();
        // The count before the append is the index of the new row.
        const int32_t index = table.row_count_get();
        table.rows_append(1);
        table.cell_text_set(index, 0, String(name.c_str()));
        // A further tab stays in the value. The temporary from substr lives until the end of the
        // full expression, so its pointer is still valid while the String is built.
        table.cell_text_set(index, 1, String(tab == std::string::npos ? "" : row.substr(tab + 1).c_str()));
        // Skips the line and its two-character ending if it had one; without an ending this lands
        // on the terminating zero and stops the loop.
        line += length + (end ? 2 : 0);
    }
    // Sorting waits until the rows are filled, since the loop addresses them by the position at
    // which they were appended.
    table.sort_set(0, true, true);
}

bool EditboxStatisticsWindow::command(int32_t id, os::LParam argument)
{
    if (id == COMMAND_COPY) {
        String wide;
        string_multibyte_to_wide(m_report, wide, 0);
        wnd::clipboard_unicode_text_set(wide, 0);
        return true;
    }
    // The result is set before the close so that it is in place when the modal loop ends.
    if (id == COMMAND_CLOSE) {
        modal_result_set(0);
        (void)close(0);
        return true;
    }
    return TableWindow::command(id, argument);
}

void EditboxStatisticsWindow::shown()
{
    if (g_editbox_statistics_window_shown_hook)
        g_editbox_statistics_window_shown_hook(*this);
}

int32_t EditboxStatisticsWindow::show(WindowBase* owner, const String& caption)
{
    // -1 tells a window that failed to open from one that ran.
    if (!open(owner, caption))
        return -1;
    // The feature button joins the window the table is in.
    table_get().help_feature_button_add(String("editbox statistics"));
    return run(0, 0);
}

void editbox_statistics_window_show(Window* owner, const String& report, const String& caption)
{
    // The window lives on the stack, which is enough because show returns after the modal loop.
    // Its result is dropped, so a failed open passes silently.
    EditboxStatisticsWindow window(report);
    window.show(owner, caption);
}
