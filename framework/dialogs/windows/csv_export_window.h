#pragma once
// The choices of a table's CSV export: which columns go out (a check list of the columns that may be
// exported, all ticked), whether only the selected rows do, the text encoding, and whether the first
// line holds the column names.

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/table/table.h"
#include "framework/dialogs/windows/choice_windows.h"

#include <cstdint>
#include <vector>

inline constexpr int32_t COMMAND_ENCODING_HELP = 11349;

class CsvExportWindow : public CheckListWindow {
public:
    CsvExportWindow();

    // Lays out the window for the table (not yet opened). options: 0x20 offers "Export column names on
    // first line", 0x40 starts it unticked.
    void prepare(const TableControl& table, uint32_t options);
    // Opens and runs the window; true on OK.
    bool run_for(TableControl& table, uint32_t options);
    // After OK: the ticked columns (table indexes, in table order) and the rows' choice.
    TableControl::CsvExportChoice choice_get();
    // After OK: the chosen encoding, or -1 when the window offered none.
    int32_t encoding_chosen();

    CheckboxControl& selected_rows_get() { return m_selected_rows; }
    ComboboxControl& encoding_get() { return m_encoding; }
    ButtonControl& encoding_help_get() { return m_encoding_help; }
    bool selected_rows_offered() const { return m_selected_offered; }
    bool encoding_offered() const { return m_encoding_offered; }

    bool command(int32_t id, os::LParam argument) override;

private:
    std::vector<int32_t> m_columns;
    std::vector<String> m_names;
    bool m_selected_offered = false;
    bool m_encoding_offered = false;
    CheckboxControl m_selected_rows;
    StaticEditbox m_encoding_label;
    ComboboxControl m_encoding { true };
    ButtonControl m_encoding_help;
};

// Asks the export's choices for the table. On OK the chosen encoding becomes the table's remembered one
// (unless the table keeps its encoding, table flag 0x80000000) and, with option 0x20, an unticked
// column-names box sets option 0x8. False when cancelled.
bool csv_export_options_ask(TableControl& table, uint32_t& options, TableControl::CsvExportChoice& choice);
