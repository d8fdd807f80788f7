// The CSV import's column mapping window.

#include "framework/dialogs/windows/csv_import_window.h"

#include "framework/containers/deque.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/core/code_page.h"
#include "framework/drawing/stock_images.h"

#include <memory>

namespace {

// Lets the user map the columns of a CSV file to those of a table, and asks for the file's
// character set. csv_import_mapping_ask fills the drop-down with the visible table columns, then
// adds one row per file column, which preselects equal names, and runs the window until the
// mapping passes the check or the user gives up. The table's column index travels as the entry id
// of the drop-down and comes back from the cells as the mapping. The character-set question is a
// separate dialog, which returns a code page with 0 standing for the system's own.
constexpr int32_t IMPORT_COLUMN = 0;
constexpr int32_t TABLE_COLUMN = 1;
constexpr int32_t COMMAND_CLEAR = 11075;
constexpr const char* CSV_IMPORT_WINDOW_CAPTION = "Import From CSV File";

// One hook for the whole program; null means none.
CsvImportShownHook g_csv_import_window_shown_hook = nullptr;

// The window with the hook called once its modal loop is about to run.
class CsvImportRun : public CsvImportWindow {
public:
    int32_t modal_loop_run() override
    {
        // Runs on each pass of the loop in csv_import_mapping_ask, so also after a refused
        // mapping.
        if (g_csv_import_window_shown_hook)
            g_csv_import_window_shown_hook(*this);
        return CsvImportWindow::modal_loop_run();
    }
};

} // namespace

void csv_import_shown_hook_set(CsvImportShownHook hook)
{
    g_csv_import_window_shown_hook = hook;
}

CsvImportWindow::CsvImportWindow()
{
    TableControl& table = table_get();
    // The two columns must be added in this order, as IMPORT_COLUMN and TABLE_COLUMN are their
    // positions.
    table.column_text_add_wide(
        String(u"Import Column"), table_column_flag::WIDE | table_column_flag::READ_ONLY_TEXT, 0, 1.0);
    table.column_tip_set(
        IMPORT_COLUMN, String(u"Each column in the import source appears here.  These cannot be edited."));
    table.column_text_add_wide(String(u"Table Column"), table_column_flag::WIDE | 0x10, 0, 1.0);
    table.column_tip_set(TABLE_COLUMN,
        String(u"For each cell in this column, select a table column from the drop down list.  The "
               u"column from the import file will be imported into this table column."));
    // One drop-down serves every row of the column. The table takes ownership, and choices_get
    // fetches it back from there.
    auto choices = std::make_unique<ComboboxControl>(true);
    // The entries are UTF-16, matching the wide texts that columns_set compares them with.
    choices->unicode_set(LIST_TEXT_UTF16);
    choices->feature_button_add(String(), COMMAND_CLEAR,
        String("Clear the selection so that the column is not imported."), 0, stock_image_named("Cancel"),
        String());
    table.column_dropdown_set(TABLE_COLUMN, std::move(choices));
    table.help_button_add();

    auto description = std::make_unique<StaticEditbox>();
    description->description_style_set();
    description->text_set(
        "Choose which column in the table that each column in the import file will map to.");
    header_set(std::move(description));
    checkbox_set(String("Reset table contents"), false);
    if (CheckboxControl* box = checkbox_get())
        box->balloon_help_set("Reset Table Contents",
            "If checked, all existing rows will be discarded from the table before the new rows are "
            "imported.",
            nullptr, 0);
    ButtonControl* import = m_import = button_add(
        String("Import"), 11021, String("Proceed with the import."), stock_image_named("Accept"));
    import->default_set(true);
    ButtonControl* cancel
        = button_add(String("Cancel"), 11022, String("Abort the import."), stock_image_named("Cancel"));
    for (ButtonControl* button : { import, cancel })
        button->font_scale_set(1.175);
    size_default_set(98.8, 26.4);
}

CsvImportWindow::~CsvImportWindow() = default;

ComboboxControl* CsvImportWindow::choices_get() const
{
    // The cast is needed because table_get is not const; nothing is changed here.
    return const_cast<CsvImportWindow*>(this)->table_get().column_dropdown_get(TABLE_COLUMN);
}

void CsvImportWindow::table_column_add(const String& header_wide, int32_t column_index)
{
    // The table index becomes the entry's id, which is what mapping_get later reads from the
    // cells.
    if (ComboboxControl* choices = choices_get())
        choices->entry_add_wide(header_wide, column_index, String(), 0);
}

// The drop-down must be filled before this call, because names are matched against its entries
// here. With the entries "Name" and "Size", a file column "Name" starts mapped and "Age" stays
// empty.
void CsvImportWindow::columns_set(const Deque<String>& names, int code_page)
{
    TableControl& table = table_get();
    table.row_count_set(names.count());
    ComboboxControl* choices = choices_get();
    for (int32_t i = 0; i < names.count(); ++i) {
        String name = *const_cast<Deque<String>&>(names).at(i);
        // name starts as a copy, so with code page 1200 it is used as it is; otherwise the
        // conversion overwrites it.
        if (code_page != 1200)
            string_multibyte_to_wide(*const_cast<Deque<String>&>(names).at(i), name, code_page);
        table.cell_text_set_wide(i, IMPORT_COLUMN, name);
        if (!choices)
            continue;
        ListboxControl& list = choices->list_get();
        // The first entry with the same text wins when several table columns share a title.
        for (int32_t e = 0; e < list.count_get(); ++e)
            if (list.entry_get(e)->text_wide == name) {
                table.cell_text_set_wide(i, TABLE_COLUMN, name);
                break;
            }
    }
    table.columns_autosize(2);
}

// The position in the result is the file column, the value the table column: 2 at position 0 sends
// the first file column to table column 2.
std::vector<int32_t> CsvImportWindow::mapping_get()
{
    TableControl& table = table_get();
    std::vector<int32_t> mapping;
    for (int32_t r = 0; r < table.row_count_get(); ++r)
        mapping.push_back(table.cell_list_value_get(r, TABLE_COLUMN));
    return mapping;
}

// Entries below zero are left-out columns and never clash. The mapping 3, -1, 3 is refused as a
// duplicate, -1, -1 as empty, and 3, -1 passes. The texts are literals, so the caller frees
// nothing.
const char* CsvImportWindow::mapping_check(const std::vector<int32_t>& mapping)
{
    bool any = false;
    for (size_t i = 0; i < mapping.size(); ++i) {
        if (mapping[i] < 0)
            continue;
        any = true;
        for (size_t j = i + 1; j < mapping.size(); ++j)
            if (mapping[j] == mapping[i])
                return "Two Import Columns cannot map to the same Table Column.";
    }
    return any ? nullptr : "You must choose at least one column to import.";
}

bool csv_import_mapping_ask(
    TableControl& table, const Deque<String>& names_wide, std::vector<int32_t>& mapping, bool& reset)
{
    // Built once, outside the loop, so that the user's choices are still there after a refusal.
    CsvImportRun window;
    // Hidden columns are skipped but the others keep their real index: with column 1 of three
    // hidden, the entries carry 0 and 2.
    for (int32_t c = 0; c < table.column_count_get(); ++c)
        if (!table.column_hidden_get(c))
            window.table_column_add(table.column_title_get(c), c);
    window.columns_set(names_wide, 1200);
    WindowBase* owner = table.window_get();
    for (;;) {
        if (!window.open(owner, String(CSV_IMPORT_WINDOW_CAPTION)))
            return false;
        // With no rows in the table there is nothing to discard, so the box is greyed.
        if (CheckboxControl* box = window.checkbox_get())
            box->enabled_set(table.row_count_get() > 0);
        // Only -2 stands for Import; any other result ends the question as cancelled.
        if (window.run(0, 0) != -2)
            return false;
        // Written before the check, so after a refusal and a cancel it holds the refused choice.
        // The caller may use it only when the result is true.
        mapping = window.mapping_get();
        if (const char* refusal = CsvImportWindow::mapping_check(mapping)) {
            message_box_show(
                String(CSV_IMPORT_WINDOW_CAPTION), String(refusal), 0, owner, message_flags::ICON_ERROR);
            continue;
        }
        CheckboxControl* box = window.checkbox_get();
        // A greyed box counts as unticked, even if its tick is set.
        reset = box && box->enabled_get() && box->checked_get();
        return true;
    }
}

CsvCharsetWindow::CsvCharsetWindow(int32_t code_page)
{
    DialogBuilder& b = builder_get();
    b.description_add(String("If the file is in a different character set, you may choose that here."));
    String system_name("The file is in the default character set:  ");
    system_name.append(code_page_name_get(ansi_code_page_get()));
    m_default = b.radio_add(ROW_NEW, system_name);
    m_alternate = b.radio_add(ROW_NEW, String("Alternate character set:"));
    m_pages = b.combobox_fixed_add(0);
    m_pages->encodings_fill(0x1 | 0x4);
    // A code page that is not in the list falls back to the entry with id 0.
    if (!m_pages->entry_select_by_id(code_page))
        m_pages->entry_select_by_id(0);
    m_default->checked_set(code_page == 0, 0);
    m_alternate->checked_set(code_page != 0, 0);
    buttons_standard_add(standard_buttons::OK_DEFAULT);
    escape_closes_set(true);
    size_default_set(85, 19);
    // The focus starts on whichever of the two choices is ticked.
    b.focus_control_set(code_page != 0 ? static_cast<Control*>(m_alternate) : m_default);
}

// With the alternate choice ticked, a list entry whose id is not positive still gives 0, the
// system's character set.
int32_t CsvCharsetWindow::code_page_chosen() const
{
    if (!m_alternate->checked_get())
        return 0;
    const int32_t id = m_pages->list_get().current_id_get();
    return id > 0 ? id : 0;
}

void CsvCharsetWindow::dropdown_choice_changed(Control* control, int32_t choice)
{
    DialogWindow::dropdown_choice_changed(control, choice);
    // Picking a character set means the alternate one.
    if (control == m_pages && !m_alternate->checked_get()) {
        m_alternate->checked_set(true, 0);
        m_default->checked_set(false, 0);
    }
}

// code_page works both ways: on entry it presets the window, on OK it receives the choice, and on
// cancel it keeps its value.
bool csv_import_charset_ask(WindowBase* owner, int32_t& code_page)
{
    CsvCharsetWindow window(code_page);
    if (window.run_modal(owner, String(CSV_IMPORT_WINDOW_CAPTION)) != DIALOG_RESULT_OK)
        return false;
    code_page = window.code_page_chosen();
    return true;
}
