// TableControl: drop-down cell editors. A column may carry a drop-down list as the template of its
// editor; each edit works on a copy, and the cells' values map to the template's entries by its
// storage mode (position, id or alias; text mode keeps the text).

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/table/table.h"

namespace {

// The template's entry whose text is the cell's text; -1 when none.
int32_t entry_of_text(const ComboboxControl& dropdown, const String& text, bool wide)
{
    const ListboxControl& list = const_cast<ComboboxControl&>(dropdown).list_get();
    return wide ? list.entry_find_text(text) : list.entry_find(text);
}

} // namespace

bool TableControl::column_dropdown_set(int32_t column, std::unique_ptr<ComboboxControl> dropdown)
{
    TableColumn* record = column_get(column);
    if (!record || (record->type != TABLE_COLUMN_TEXT && record->type != TABLE_COLUMN_NUMBER))
        return false;
    if (m_editing && m_focus_column == column)
        cell_edit_end(false);
    record->dropdown = std::shared_ptr<ComboboxControl>(std::move(dropdown));
    return true;
}

ComboboxControl* TableControl::column_dropdown_get(int32_t column) const
{
    const TableColumn* record = column_get(column);
    return record ? record->dropdown.get() : nullptr;
}

bool TableControl::column_dropdown_list_only(int32_t column) const
{
    const ComboboxControl* dropdown = column_dropdown_get(column);
    return dropdown && !dropdown->editable_is();
}

int32_t TableControl::cell_list_value_get(int32_t row, int32_t column) const
{
    const TableCell* cell = cell_get(row, column);
    if (cell && cell->control_get()) {
        // A drop-down in the cell gives its chosen entry's id; another control has none.
        auto* chosen = dynamic_cast<ComboboxControl*>(cell->control_get());
        const ListboxEntry* entry
            = chosen ? chosen->list_get().entry_get(chosen->current_index_get()) : nullptr;
        return entry ? entry->id : -1;
    }
    ComboboxControl* dropdown = column_dropdown_get(column);
    if (!cell || !dropdown)
        return -1;
    const int32_t index = entry_of_text(*dropdown, cell->text.string_get(), cell->wide_is());
    const ListboxEntry* entry = dropdown->list_get().entry_get(index);
    return entry ? entry->id : -1;
}

bool TableControl::column_stores_dropdown_value(int32_t column) const
{
    const ComboboxControl* dropdown = column_dropdown_get(column);
    return dropdown && column_get(column)->type == TABLE_COLUMN_TEXT
        && dropdown->storage_get() != COMBO_STORE_TEXT;
}

bool TableControl::dropdown_value_get(int32_t row, int32_t column, Var& out) const
{
    const TableCell* cell = cell_get(row, column);
    ComboboxControl* dropdown = column_dropdown_get(column);
    if (!cell || !column_stores_dropdown_value(column))
        return false;
    const int32_t index = entry_of_text(*dropdown, cell->text.string_get(), cell->wide_is());
    const ListboxEntry* entry = dropdown->list_get().entry_get(index);
    if (!entry)
        return true; // no entry: the value stays empty
    switch (dropdown->storage_get()) {
    case COMBO_STORE_POSITION:
        out = Var(index);
        break;
    case COMBO_STORE_ID:
        out = Var(entry->id);
        break;
    default:
        out = Var(entry->alias);
        break;
    }
    return true;
}

bool TableControl::dropdown_value_set(int32_t row, int32_t column, const Var& value)
{
    ComboboxControl* dropdown = column_dropdown_get(column);
    if (!cell_in_range(row, column) || !column_stores_dropdown_value(column))
        return false;
    // An empty value is no entry (as dropdown_value_get gives it), not position 0 or id 0.
    if (value.is_null() || value.to_string().is_empty())
        return cell_text_set(row, column, String());
    const ListboxControl& list = dropdown->list_get();
    int32_t index = -1;
    switch (dropdown->storage_get()) {
    case COMBO_STORE_POSITION:
        index = value.to_int();
        break;
    case COMBO_STORE_ID: {
        const String text = value.to_string();
        if (text == String("X"))
            index = list.entry_find_id(1);
        else if (value.kind() == VAR_STRING && !text.is_empty()
            && (text.data()[0] < '0' || text.data()[0] > '9') && text.data()[0] != '-')
            index = list.entry_find(text);
        else
            index = list.entry_find_id(value.to_int());
        break;
    }
    default:
        index = list.entry_find_alias(value.to_string());
        break;
    }
    const ListboxEntry* entry = list.entry_get(index);
    if (!entry)
        return cell_text_set(row, column, String());
    if (entry->has_wide())
        return cell_text_set_wide(row, column, entry->text_wide);
    return cell_text_set(row, column, entry->text);
}
