// The CSV export's window: the check list of columns with the rows, encoding and header choices below.

#include "framework/dialogs/windows/csv_export_window.h"

#include "framework/controls/row_layout.h"
#include "framework/drawing/stock_images.h"
#include "framework/platform/codecs/csv.h"
#include "framework/platform/shell.h"

namespace {

// Asks the choices of a CSV export and hands them back to the caller and the table.
// csv_export_options_ask is the way in: it commits an open cell edit, lets the window lay itself
// out for the table and run, and after OK copies the encoding, the header option and the columns
// out. The window keeps the exportable columns and their titles in two lists of the same order,
// and a check list entry's id is read as a position in them. Controls that do not apply to the
// table are left out, and the flags noting this decide what the getters answer.
constexpr const char16_t* CAPTION_WIDE = u"Export To CSV File";
constexpr const char* UNICODE_PAGE = "https://www.unicode.org/standard/WhatIsUnicode.html";

struct EncodingEntry {
    const char* name;
    int32_t id;
};
constexpr EncodingEntry ENCODINGS[] = {
    { "8-bit ASCII", CSV_ANSI },
    { "UTF-8", CSV_UTF8 },
    { "16-bit Unicode (little endian)", CSV_UTF16_LE },
    { "16-bit Unicode (big endian)", CSV_UTF16_BE },
};

} // namespace

CsvExportWindow::CsvExportWindow()
{
    size_default_set(76.5, 24);
    m_selected_rows.text_set("Export only selected rows");
    m_encoding_label.text_set("Encoding: ");
    // The entry ids are the CSV_ constants themselves, so the chosen id can go to the table
    // without translation.
    for (const EncodingEntry& entry : ENCODINGS)
        m_encoding.entry_add(String(entry.name), entry.id, String(), 0);
    m_encoding_help.setup("", stock_image_named("Help"), COMMAND_ENCODING_HELP, "What is Unicode?");
}

void CsvExportWindow::prepare(const TableControl& table, uint32_t options)
{
    // m_names must keep the order of m_columns, since choice_get turns an entry's id back into a
    // column by position.
    m_columns = table.csv_export_columns();
    m_names.clear();
    for (int32_t c : m_columns)
        m_names.push_back(table.column_title_get(c));
    const bool header_offered = options & 0x20;
    if (header_offered) {
        checkbox_set(String("Export column names on first line"), String(), String());
        // Bit 0x40 is inverted: options 0x20 starts the box ticked, 0x60 starts it unticked.
        checkbox_get().checked_set(!(options & 0x40), CHECK_QUIET);
    }
    // Offered only in selection mode 2 and with at least one row selected.
    m_selected_offered = table.selection_mode_get() == 2 && table.selected_rows_count() > 0;
    if (m_selected_offered)
        // Beside the column-names box (the row does not break when their captions need more room).
        extra_control_add(&m_selected_rows, header_offered ? ROW_NO_WRAP : ROW_NEW);
    m_encoding_offered = !(table.table_flags_get() & table_flag::KEEPS_ENCODING);
    if (m_encoding_offered) {
        m_encoding.entry_select_by_id(table.text_encoding_get());
        extra_control_add(&m_encoding_label, ROW_NEW | ROW_FIXED_WIDTH);
        extra_control_add(&m_encoding, 0);
        extra_control_add(&m_encoding_help, 0);
    }
}

bool CsvExportWindow::run_for(TableControl& table, uint32_t options)
{
    prepare(table, options);
    // The column names are UTF-16, and so are the window's texts with them.
    return check_list_run(table.window_get(), String(CAPTION_WIDE),
        String(u"Choose which columns will be exported."), m_names,
        choice_flags::ALL_SELECTED | choice_flags::WIDE | choice_flags::OK_NEEDS_CHECK);
}

TableControl::CsvExportChoice CsvExportWindow::choice_get()
{
    TableControl::CsvExportChoice choice;
    // Ticks are gathered by id first and read in m_columns order afterwards, so the list's own
    // order does not matter. With m_columns 0, 2, 5 and the entries 2 and 0 ticked, the result is
    // columns 0 and 5.
    std::vector<bool> ticked(m_columns.size(), false);
    ListboxControl& list = list_get();
    for (int32_t i = 0; i < list.count_get(); ++i) {
        const int32_t id = list.entry_id_get(i);
        if (id >= 0 && size_t(id) < ticked.size() && list.entry_selected_get(i))
            ticked[size_t(id)] = true;
    }
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (ticked[i])
            choice.columns.push_back(m_columns[i]);
    // A box that was not offered counts as unticked, so all rows go out.
    choice.selected_rows_only = m_selected_offered && m_selected_rows.checked_get();
    return choice;
}

int32_t CsvExportWindow::encoding_chosen()
{
    if (!m_encoding_offered)
        return -1;
    return m_encoding.list_get().current_id_get();
}

bool CsvExportWindow::command(int32_t id, os::LParam argument)
{
    if (id == COMMAND_ENCODING_HELP) {
        shell_address_open(String(UNICODE_PAGE));
        return true;
    }
    return CheckListWindow::command(id, argument);
}

bool csv_export_options_ask(TableControl& table, uint32_t& options, TableControl::CsvExportChoice& choice)
{
    // Comes before the window opens, so the commit stands even when the user then cancels.
    table.cell_edit_commit();
    CsvExportWindow window;
    if (!window.run_for(table, options))
        return false;
    const int32_t encoding = window.encoding_chosen();
    // Keeps out the -1 of a window without an encoding choice. The test relies on CSV_ANSI and
    // CSV_UTF16_BE being the lowest and highest encoding ids.
    if (encoding >= CSV_ANSI && encoding <= CSV_UTF16_BE)
        table.text_encoding_set(encoding);
    // Bit 0x8 means no column names: options 0x20 becomes 0x28 when the box is unticked, and 0x28
    // becomes 0x20 when it is ticked. Without 0x20 the caller's 0x8 stays untouched.
    if (options & 0x20) {
        if (window.checkbox_get().checked_get())
            options &= ~0x8u;
        else
            options |= 0x8;
    }
    choice = window.choice_get();
    return true;
}
