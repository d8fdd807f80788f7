#pragma once
// The column mapping of a CSV import: one row per column of the file, each with a drop-down of the
// table's columns (or nothing: that file column is left out), and "Reset table contents" to empty
// the table first. Import refuses a mapping without any column and one that sends two file columns
// to the same table column, keeping the choices for the user to mend.

#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/windows/table_window.h"

#include <cstdint>
#include <vector>

class ComboboxControl;
class RadioControl;
template <typename T> class Deque;

class CsvImportWindow : public TableWindow {
public:
    CsvImportWindow();
    ~CsvImportWindow() override;

    // An entry of the "Table Column" list: the column's header text (UTF-16) and its table index.
    void table_column_add(const String& header_wide, int32_t column_index);
    // One row per name (converted to UTF-16 with the code page; 1200 means UTF-16 already); a name
    // equal to an entry of the list starts mapped to it.
    void columns_set(const Deque<String>& names, int code_page);
    // The table column of each file column, -1 where none is chosen.
    std::vector<int32_t> mapping_get();
    ComboboxControl* choices_get() const;
    ButtonControl* import_button_get() const { return m_import; }
    // Null when the choice passes, else the refusal to show.
    static const char* mapping_check(const std::vector<int32_t>& mapping);

private:
    ButtonControl* m_import = nullptr;
};

// Lets the user map the file's columns (UTF-16 names) to the table's visible columns and runs the
// checks; true on Import with the mapping and the reset choice, false when cancelled.
bool csv_import_mapping_ask(
    TableControl& table, const Deque<String>& names_wide, std::vector<int32_t>& mapping, bool& reset);

// A hook tests use to drive the window: called each time it is shown, before its modal loop starts.
using CsvImportShownHook = void (*)(CsvImportWindow& window);
void csv_import_shown_hook_set(CsvImportShownHook hook);

// The character-set question of an import whose file has no byte-order mark: the system's default
// character set, or an alternate one from the list of encodings (preset to the given code page; that
// choice starts ticked when a code page is given).
class CsvCharsetWindow : public DialogWindow {
public:
    explicit CsvCharsetWindow(int32_t code_page);

    RadioControl* default_get() const { return m_default; }
    RadioControl* alternate_get() const { return m_alternate; }
    ComboboxControl* pages_get() const { return m_pages; }
    // After OK: 0 for the system's character set, else the chosen code page (1200 and 1201 are UTF-16).
    int32_t code_page_chosen() const;

    void dropdown_choice_changed(Control* control, int32_t choice) override;

private:
    RadioControl* m_default = nullptr;
    RadioControl* m_alternate = nullptr;
    ComboboxControl* m_pages = nullptr;
};

// Asks the character set of a file without a byte-order mark; true with the code page (0: the
// system's), false when cancelled.
bool csv_import_charset_ask(WindowBase* owner, int32_t& code_page);
