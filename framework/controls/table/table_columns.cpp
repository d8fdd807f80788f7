// TableControl: columns (adders, properties, lookup), cells (text, numbers, values, defaults,
// enabling) and check box cells with the disabling column.

#include "framework/controls/check_box.h"
#include "framework/controls/control_factory.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/table/table.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// CENTER is tested first, so it wins when both alignment bits are set. The codes are the ones
// column_alignment_set takes: 97 centres, 98 aligns right, and 96 stands for neither bit.
int32_t TableColumn::alignment_get() const
{
    if (flags & table_column_flag::CENTER)
        return 97;
    return (flags & table_column_flag::RIGHT) ? 98 : 96;
}

// ---- Text forms ----

namespace {

// A template because both String and TableText come through here; it needs no more of them than a
// data pointer and a length.
template <typename Text> String wide_of(const Text& narrow, int code_page)
{
    String out;
    multibyte_to_wide(narrow.data(), narrow.length(), out, code_page);
    return out;
}

template <typename Text> String narrow_of(const Text& wide, int code_page)
{
    String out;
    wide_to_multibyte(wide.data_wide(), wide.length_wide(), out, code_page, "?", 0);
    return out;
}

} // namespace

// The four conversions between narrow and wide all use the table's own code page, so text
// converted one way is read back by the same rules. The const_cast lets these const methods call
// code_page_get.
String TableControl::wide_from_narrow(const String& narrow) const
{
    return wide_of(narrow, const_cast<TableControl*>(this)->code_page_get());
}

String TableControl::wide_from_narrow(const TableText& narrow) const
{
    return wide_of(narrow, const_cast<TableControl*>(this)->code_page_get());
}

String TableControl::narrow_from_wide(const String& wide) const
{
    return narrow_of(wide, const_cast<TableControl*>(this)->code_page_get());
}

String TableControl::narrow_from_wide(const TableText& wide) const
{
    return narrow_of(wide, const_cast<TableControl*>(this)->code_page_get());
}

// ---- Columns ----

TableColumn* TableControl::column_get(int32_t column)
{
    // Null for an index with no column. The setters and getters below lean on this as their range
    // check, so a stored index of -1 can be passed in as it is.
    return m_columns.get_or_null(column);
}

const TableColumn* TableControl::column_get(int32_t column) const
{
    return const_cast<Deque<TableColumn>&>(m_columns).get_or_null(column);
}

// Each column adder ends up here. It makes the record, hooks its header button into the table,
// gives every row a cell at the same index and moves the stored column indices along. The column's
// type is not known yet at this point: the adders set it afterwards and then reset cells or make
// controls where the type calls for it.
TableColumn* TableControl::column_insert(
    int32_t index, const String& name, uint32_t flags, int32_t parameter, double width_factor)
{
    // A negative index inserts at the front and one past the end appends, so no index is refused.
    index = std::clamp(index, 0, column_count_get());
    TableColumn* column = m_columns.insert_new(index);
    column->flags = flags;
    column->parameter = parameter;
    ButtonControl& header = column->header;
    subcontrol_add(&header);
    header.tabstop_set(false);
    header.text_set(name.data());
    header.name_set(name);
    header.state_set(control_state::bit(9), true);
    header.flags_set(0x100, true);
    // A table that is not in a window yet has none to pass on to the header.
    if (window_get())
        header.window_set(window_get());
    column->width_factor = width_factor;
    if (flags & table_column_flag::CHECKBOX_KIND)
        column->sort_kind = TABLE_SORT_NUMERIC;
    // Tested after CHECKBOX_KIND, so a column with both flags sorts as TABLE_SORT_NUMERIC_LOW.
    if (flags & table_column_flag::BLANKS_LOW)
        column->sort_kind = TABLE_SORT_NUMERIC_LOW;
    column_width_default_apply(index);
    m_fitted_stale = true;
    // The rows must gain their cell at the same index as the new record, since cells are found by
    // column index alone. For a WIDE column the new cells start out marked wide.
    m_rows.column_insert(index, (flags & table_column_flag::WIDE) ? table_cell_flag::WIDE : 0);
    // These members hold column indices, and the columns from the insertion point on have moved
    // one to the right. With a sort on column 2, inserting at 1 or at 2 makes it 3, while
    // inserting at 3 leaves it. Since index is at least 0, an unset -1 stays -1. A new member that
    // stores a column index belongs in this list and in columns_clear.
    for (int32_t* stored : { &m_primary_sort, &m_secondary_sort, &m_fallback_secondary, &m_disabling_column,
             &m_file_drop_column, &m_type_ahead_column, &m_focus_column })
        if (*stored >= index)
            ++*stored;
    // The subcontrol order: the two scroll bars, then the headers in column order.
    subcontrol_remove(&header);
    // The new header was added behind all the others, which is the wrong place unless the column
    // is the last one, so the headers are linked again in column order.
    subcontrols_link_headers();
    return column;
}

// Takes out all headers before adding the first one back. Removing and adding them one at a time
// in a single pass would mix moved headers with ones still waiting; two passes leave them together
// in column order.
void TableControl::subcontrols_link_headers()
{
    for (int32_t i = 0; i < m_columns.count(); ++i)
        subcontrol_remove(&m_columns.at(i)->header);
    for (int32_t i = 0; i < m_columns.count(); ++i)
        subcontrol_add(&m_columns.at(i)->header);
}

TableColumn* TableControl::column_add(
    const String& name, uint32_t flags, int32_t parameter, double width_factor)
{
    return column_insert(column_count_get(), name, flags, parameter, width_factor);
}

// The cells of existing rows were made before the type was set, so they are reset once it is
// known; this is what gives them the column's CHECKED_DEFAULT state. The column was appended,
// hence the index column_count_get() - 1.
TableColumn* TableControl::column_checkbox_add(
    const String& name, uint32_t flags, int32_t parameter, double width_factor)
{
    TableColumn* column = column_add(name, flags | 0x20000, parameter, width_factor);
    column->type = TABLE_COLUMN_CHECKBOX;
    for (int32_t r = 0; r < row_count_get(); ++r)
        cell_reset(r, column_count_get() - 1);
    return column;
}

TableColumn* TableControl::column_glyph_add(
    const String& name, uint32_t flags, int32_t parameter, double width_factor)
{
    TableColumn* column = column_add(name, flags | 0x20400, parameter, width_factor);
    column->type = TABLE_COLUMN_GLYPH;
    return column;
}

TableColumn* TableControl::column_text_add(
    const String& name, uint32_t flags, int32_t parameter, double width_factor)
{
    return column_text_insert(column_count_get(), name, flags, parameter, width_factor);
}

// Bit 0x10 of the caller's flags is dropped here. The number and wide-title adders come through
// this method too, so the bit reaches none of these columns.
TableColumn* TableControl::column_text_insert(
    int32_t index, const String& name, uint32_t flags, int32_t parameter, double width_factor)
{
    TableColumn* column = column_insert(index, name, flags & ~0x10u, parameter, width_factor);
    column->type = TABLE_COLUMN_TEXT;
    return column;
}

// Built as a text column and then retyped. The default number is kept as decimal text, which
// cell_default_apply turns back into a number: 5 is stored as "5" and gives cells whose data is 5.
TableColumn* TableControl::column_number_add(
    const String& name, uint32_t flags, int32_t parameter, double width_factor, int32_t default_number)
{
    TableColumn* column = column_text_add(name, flags, parameter, width_factor);
    column->type = TABLE_COLUMN_NUMBER;
    // With TABLE_NUMBER_EMPTY no default text is written, and a number column without one gives
    // empty cells.
    if (default_number != TABLE_NUMBER_EMPTY) {
        column->default_text.clear();
        column->default_text.append_int(default_number);
    }
    // Must follow the type and the default text, since the reset reads both.
    for (int32_t r = 0; r < row_count_get(); ++r)
        cell_reset(r, column_count_get() - 1);
    return column;
}

// The column is added with an empty narrow title, because column_insert takes only narrow names;
// the wide title is put on the header afterwards.
TableColumn* TableControl::column_text_add_wide(
    const String& title_wide, uint32_t flags, int32_t parameter, double width_factor)
{
    TableColumn* column = column_text_add(String(), flags, parameter, width_factor);
    column->header.text_set_wide(title_wide.data_wide());
    // column_insert applied the default width while the title was still empty, so it is applied
    // again with the real one.
    column_width_default_apply(column_count_get() - 1);
    return column;
}

// Each row gets a control of its own: a clone of the template if there is one, otherwise a new
// control of control_type. A template's type overrides the control_type passed in. The record
// keeps the template pointer and clones from it whenever a cell's control is made, so the template
// must stay alive as long as the column makes cells.
TableColumn* TableControl::column_control_add(const String& name, uint32_t flags, int32_t parameter,
    double width_factor, int32_t control_type, Control* control_template)
{
    TableColumn* column = column_add(name, flags, parameter, width_factor);
    if (column == nullptr)
        return nullptr;
    column->type = TABLE_COLUMN_CONTROL;
    column->control_type = control_template ? control_template->type_get() : control_type;
    column->control_template = control_template;
    const int32_t index = column_count_get() - 1;
    // Runs after the type, control_type and template are set: cell_control_make leaves a cell
    // alone unless its column is of the control type, and it reads the other two.
    for (int32_t r = 0; r < row_count_get(); ++r)
        cell_control_make(r, index);
    refresh(0);
    return column;
}

// Makes the control of one cell, registers it as a subcontrol of the table and hands ownership to
// the cell. For other column types it does nothing, so row_provided_fill can call it for every
// column. A control the cell already had is replaced.
void TableControl::cell_control_make(int32_t row, int32_t column)
{
    TableCell* cell = cell_get(row, column);
    const TableColumn* record = column_get(column);
    if (!cell || !record || record->type != TABLE_COLUMN_CONTROL)
        return;
    std::unique_ptr<Control> control(record->control_template ? control_clone(record->control_template)
                                                              : control_create_by_type(record->control_type));
    // If neither the clone nor the factory yields a control, the cell stays without one, so
    // callers of cell_control_get must expect null even in a control column.
    if (!control)
        return;
    subcontrol_add(control.get());
    if (window_get())
        control->window_set(window_get());
    // The table hands the keyboard focus to a cell's control itself, in editor_focus, so the
    // control takes no place of its own in the focus chain.
    control->state_set(control_state::OUTSIDE_FOCUS_CHAIN, true);
    control->padding_fixed_set(true);
    control->enabled_set(enabled_get());
    control->hidden_set(true); // until it is placed on its cell
    // A check box stands centred with its label in the cell; a static text keeps to one line.
    if (auto* box = dynamic_cast<CheckboxControl*>(control.get());
        box && box->type_get() == CONTROL_TYPE_CHECKBOX)
        box->label_side_set(2);
    else if (auto* text = dynamic_cast<StaticEditbox*>(control.get()))
        text->static_flags |= static_flags::ONE_LINE;
    // Comes last because the move leaves the local pointer null.
    cell->control_set(std::move(control));
}

// Null means either that the cell is out of range or that it has no control; callers cannot tell
// the two apart.
Control* TableControl::cell_control_get(int32_t row, int32_t column) const
{
    const TableCell* cell = cell_get(row, column);
    return cell ? cell->control_get() : nullptr;
}

// Searches the control columns cell by cell, so the cost grows with rows times control columns.
// Rows whose cells are not filled are skipped rather than filled. On false, row and column keep
// what the caller put in them.
bool TableControl::cell_of_control(const Control* control, int32_t& row, int32_t& column) const
{
    // Needed for the search, not just for caution: a null pointer would compare equal to the first
    // control cell that has no control. cell_of_inner_control passes null when its walk up the
    // parents never meets this table.
    if (control == nullptr)
        return false;
    for (int32_t c = 0; c < column_count_get(); ++c) {
        if (column_get(c)->type != TABLE_COLUMN_CONTROL)
            continue;
        for (int32_t r = 0; r < row_count_get(); ++r)
            if (const TableCell* cells = m_rows.cells_if_filled(r);
                cells && cells[c].control_get() == control) {
                row = r;
                column = c;
                return true;
            }
    }
    return false;
}

// A column that does not exist counts as hidden, so callers need no range check before leaving it
// out.
bool TableControl::column_hidden_get(int32_t column) const
{
    const TableColumn* record = column_get(column);
    return !record || record->hidden;
}

// False only for a missing column; asking for the state it already has returns true without
// sorting, layout or reports.
bool TableControl::column_hidden_set(int32_t column, bool hidden)
{
    TableColumn* record = column_get(column);
    if (!record)
        return false;
    if (record->hidden != hidden) {
        record->hidden = hidden;
        // The focus leaves after the hidden flag is set and before the new layout, so the focus
        // cell does not stay behind in a column that is no longer shown.
        if (hidden && column == m_focus_column)
            focus_leave(0);
        rows_sort(0);
        relayout(0);
        // The table's own handler hears of the change first, then its parents, both after the
        // layout is up to date.
        child_column_hidden(this, column, hidden);
        parents_tell([&](Control& p) { p.child_column_hidden(this, column, hidden); });
    }
    return true;
}

// Collapsing is kept as a flag bit, apart from the hidden member. If the state does not change,
// the method returns true at once and the sort and layout stay as they are.
bool TableControl::column_collapsed_set(int32_t column, bool collapsed)
{
    TableColumn* record = column_get(column);
    if (!record)
        return false;
    const bool was = record->flags & table_column_flag::COLLAPSED;
    if (was == collapsed)
        return true;
    record->flags = collapsed ? (record->flags | table_column_flag::COLLAPSED)
                              : (record->flags & ~table_column_flag::COLLAPSED);
    record->header.hidden_set(collapsed);
    // A collapsed column no longer serves as the primary sort; the sort is cleared before
    // rows_sort runs, so the rows are not ordered by it again.
    if (collapsed && column == m_primary_sort)
        sort_clear(161);
    if (column == m_secondary_sort)
        sort_clear(289);
    rows_sort(0);
    relayout(0);
    return true;
}

bool TableControl::column_alignment_set(int32_t column, int32_t code)
{
    TableColumn* record = column_get(column);
    if (!record)
        return false;
    // Both bits are cleared first. Otherwise going from centred to right would leave CENTER set,
    // and alignment_get would go on answering 97. Any code other than 97 or 98 ends with neither
    // bit, which reads back as 96.
    record->flags &= ~(table_column_flag::RIGHT | table_column_flag::CENTER);
    if (code == 97)
        record->flags |= table_column_flag::CENTER;
    else if (code == 98)
        record->flags |= table_column_flag::RIGHT;
    column_repaint(column);
    return true;
}

int32_t TableControl::column_sort_kind_get(int32_t column) const
{
    const TableColumn* record = column_get(column);
    return record ? record->sort_kind : -1;
}

// The range check relies on the sort kinds being numbered without gaps from TABLE_SORT_TEXT to
// TABLE_SORT_STORED_NUMBER; a kind added outside that range would be refused.
bool TableControl::column_sort_kind_set(int32_t column, int32_t kind)
{
    TableColumn* record = column_get(column);
    if (!record || kind < TABLE_SORT_TEXT || kind > TABLE_SORT_STORED_NUMBER)
        return false;
    if (record->sort_kind != kind) {
        record->sort_kind = kind;
        // Sorts again whenever some primary sort is set, whichever column it is on, since this
        // column may be ordering the rows as the secondary one.
        if (m_primary_sort >= 0)
            rows_sort(0);
    }
    return true;
}

bool TableControl::column_tip_set(int32_t column, const String& text)
{
    TableColumn* record = column_get(column);
    if (!record)
        return false;
    record->header.balloon_help_set(nullptr, text.data(), nullptr, 0);
    return true;
}

bool TableControl::column_help_topic_set(int32_t column, const String& document, const String& topic)
{
    TableColumn* record = column_get(column);
    if (!record)
        return false;
    record->header.help_topic_set(document, topic);
    return true;
}

// The title comes back as wide text; column_find_wide compares it in that form.
String TableControl::column_title_get(int32_t column) const
{
    const TableColumn* record = column_get(column);
    if (!record)
        return String();
    return const_cast<ButtonControl&>(record->header).text_get_wide();
}

bool TableControl::column_title_set(int32_t column, const String& text)
{
    TableColumn* record = column_get(column);
    if (!record)
        return false;
    record->header.text_set(text.data());
    invalidate();
    return true;
}

// The search goes from left to right, so of several columns with the same title the leftmost is
// found; -1 means none matches. Hidden and collapsed columns are searched too.
int32_t TableControl::column_find_wide(const String& name_wide, bool case_sensitive) const
{
    for (int32_t c = 0; c < column_count_get(); ++c)
        if (column_title_get(c).compare_wide_flag(name_wide, case_sensitive) == 0)
            return c;
    return -1;
}

// The name is converted with the table's code page, so both searches share one comparison.
int32_t TableControl::column_find(const String& name, bool case_sensitive) const
{
    return column_find_wide(wide_from_narrow(name), case_sensitive);
}

// Covers plain check box cells as well as control columns of check boxes or radio buttons. The
// cell methods use it to decide that a cell's content is its checked state and not its text.
bool TableControl::column_is_checkbox(int32_t column) const
{
    const TableColumn* record = column_get(column);
    if (record && record->type == TABLE_COLUMN_CONTROL)
        return record->control_type == CONTROL_TYPE_CHECKBOX || record->control_type == CONTROL_TYPE_RADIO;
    return record && record->type == TABLE_COLUMN_CHECKBOX;
}

// Only text and number columns qualify, so a control column is not editable in this sense even if
// its controls take input.
bool TableControl::column_is_editable(int32_t column) const
{
    const TableColumn* record = column_get(column);
    return record && (record->type == TABLE_COLUMN_TEXT || record->type == TABLE_COLUMN_NUMBER)
        && !(record->flags & table_column_flag::READ_ONLY_TEXT);
}

bool TableControl::column_is_text_like(int32_t column) const
{
    return column_is_editable(column);
}

// Lists every column in order, hidden ones included, so a position in the text matches a column
// index. Widths of 80, 120 and 60 give "80,120,60"; a table without columns gives an empty text.
String TableControl::column_widths_text_get() const
{
    String text;
    for (int32_t c = 0; c < column_count_get(); ++c) {
        if (c > 0)
            text.append(",");
        text.append_int(column_get(c)->width);
    }
    return text;
}

// Order matters here. The rows go first and the focus leaves while the columns still exist. The
// header buttons live inside the column records, so they are unlinked before the records are
// destroyed.
void TableControl::columns_clear()
{
    clear();
    focus_leave(0);
    m_focus_row = m_focus_column = -1;
    for (int32_t i = 0; i < m_columns.count(); ++i)
        subcontrol_remove(&m_columns.at(i)->header);
    m_columns.clear();
    m_rows.columns_clear();
    // Each index that column_insert shifts is put back to -1 here, the focus column above
    // included, so none points at a column that is gone.
    m_primary_sort = m_secondary_sort = m_fallback_secondary = -1;
    m_disabling_column = m_file_drop_column = m_type_ahead_column = -1;
    m_scroll_x = 0;
    relayout(0);
}

// ---- Cells ----

bool TableControl::cell_in_range(int32_t row, int32_t column) const
{
    return row >= 0 && column >= 0 && row < row_count_get() && column < column_count_get();
}

// Null outside the table, which is how most cell methods check their arguments. The range test has
// to come first, because the row's cells are then indexed directly.
TableCell* TableControl::cell_get(int32_t row, int32_t column)
{
    return cell_in_range(row, column) ? &m_rows.cells(row)[column] : nullptr;
}

const TableCell* TableControl::cell_get(int32_t row, int32_t column) const
{
    return cell_in_range(row, column) ? &m_rows.cells(row)[column] : nullptr;
}

// Always returns narrow text, whatever the cell holds: "1" or "0" for check boxes, the control's
// text, a number in decimal, or the stored text, converted if it is wide.
String TableControl::cell_text_get(int32_t row, int32_t column) const
{
    const TableCell* cell = cell_get(row, column);
    if (!cell)
        return String();
    // Must stand before the control branch: a check box control would otherwise answer with its
    // label instead of its state.
    if (column_is_checkbox(column))
        return String(cell_checked_get(row, column) ? "1" : "0");
    if (const Control* control = cell->control_get())
        return control->text_get();
    if (column_get(column)->type == TABLE_COLUMN_NUMBER) {
        String text;
        // An empty number cell reads as an empty text, not as the digits of the marker value.
        if (cell->data != TABLE_NUMBER_EMPTY)
            text.append_int(cell->data);
        return text;
    }
    return cell->wide_is() ? narrow_from_wide(cell->text) : cell->text.string_get();
}

// A wide cell returns its stored text directly, so characters outside the table's code page
// survive. The other cells are read as narrow text and converted.
String TableControl::cell_text_get_wide(int32_t row, int32_t column) const
{
    const TableCell* cell = cell_get(row, column);
    if (!cell)
        return String();
    if (cell->wide_is())
        return cell->text.string_get();
    return wide_from_narrow(cell_text_get(row, column));
}

namespace {

// A single-line cell keeps no line breaks: those at both ends go, every other one becomes a blank.
String single_line_text(const String& text)
{
    const char* p = text.data();
    int32_t start = 0;
    int32_t end = text.length();
    // Breaks at both ends are skipped before the copy and leave no blank. "\r\nA\r\nB\n" is cut
    // down to "A\r\nB" and comes out as "A B".
    while (start < end && (p[start] == '\r' || p[start] == '\n'))
        ++start;
    while (end > start && (p[end - 1] == '\r' || p[end - 1] == '\n'))
        --end;
    String out;
    for (int32_t i = start; i < end; ++i) {
        if (p[i] == '\r' || p[i] == '\n') {
            // A break of two different characters, such as "\r\n", is one line end and gives one
            // blank. Two equal ones are two line ends: "A\n\nB" becomes "A", two blanks and "B".
            if (i + 1 < end && (p[i + 1] == '\r' || p[i + 1] == '\n') && p[i + 1] != p[i])
                ++i;
            out.append(" ");
        } else
            out.append_bytes(p + i, 1);
    }
    return out;
}

} // namespace

// ---- TableCell ----

void TableCell::control_set(std::unique_ptr<Control> owned)
{
    control = std::move(owned);
    flags = control ? (flags | table_cell_flag::CONTROL) : (flags & ~table_cell_flag::CONTROL);
}

// A control's own state counts before the cell's CHECKED flag, which is read only when there is no
// control. A control that is neither a check box nor a radio button is never checked.
bool TableCell::checked_get() const
{
    if (const Control* c = control_get())
        return (c->type_get() == CONTROL_TYPE_CHECKBOX || c->type_get() == CONTROL_TYPE_RADIO)
            && c->checked_is();
    return flags & table_cell_flag::CHECKED;
}

void TableCell::checked_set(bool checked)
{
    if (Control* c = control_get()) {
        if (auto* box = dynamic_cast<CheckboxControl*>(c))
            box->checked_set(checked, CHECK_QUIET); // the table reports what the user changes
        // With a control present the CHECKED flag is not touched, so the state is kept in one
        // place only. A control that is no check box ignores the call.
        return;
    }
    flags = checked ? (flags | table_cell_flag::CHECKED) : (flags & ~table_cell_flag::CHECKED);
}

// Returns the stored bytes without conversion: for a wide cell these are 16-bit units.
// TableControl::cell_text_get is the one that converts.
String TableCell::text_get() const
{
    if (const Control* c = control_get())
        return c->text_get();
    return text.string_get();
}

// With a control the text lives in the control and the cell's own text is emptied, so there are
// never two copies to keep in step.
void TableCell::text_set(const String& narrow, bool single_line)
{
    if (Control* c = control_get()) {
        c->text_set(narrow.data());
        text.clear();
        return;
    }
    text = single_line ? single_line_text(narrow) : narrow;
    // The WIDE flag tells readers how to take the stored bytes, so it has to change together with
    // the text.
    flags &= ~table_cell_flag::WIDE;
}

void TableCell::text_wide_set(const String& wide)
{
    text = wide;
    flags |= table_cell_flag::WIDE;
}

bool TableControl::cell_text_set(int32_t row, int32_t column, const String& text)
{
    TableCell* cell = cell_get(row, column);
    if (!cell)
        return false;
    const TableColumn* record = column_get(column);
    // Text for a number cell is parsed as decimal up to the first character that does not fit:
    // "12abc" stores 12, "abc" stores 0. Only an empty text makes the cell empty.
    if (record->type == TABLE_COLUMN_NUMBER)
        return cell_number_set(row, column,
            text.is_empty() ? TABLE_NUMBER_EMPTY : int32_t(std::strtol(text.data(), nullptr, 10)));
    // A cell that holds wide text stays wide: the narrow text is converted instead of changing the
    // cell's form.
    if (cell->wide_is() && !cell->control_get())
        return cell_text_set_wide(row, column, wide_from_narrow(text));
    cell->text_set(text, !(record->flags & table_column_flag::MULTI_LINE));
    if (m_auto_refresh)
        cell_repaint(row, column);
    return true;
}

bool TableControl::cell_text_set_wide(int32_t row, int32_t column, const String& text_wide)
{
    return cell_text_set_units(row, column, text_wide.data_wide(), text_wide.length_wide());
}

// The count is in 16-bit units, not bytes. All wide writes end here.
bool TableControl::cell_text_set_units(int32_t row, int32_t column, const char16_t* units, int32_t count)
{
    TableCell* cell = cell_get(row, column);
    if (!cell)
        return false;
    // Builds a String only for the branches that need one; the plain cell below copies the units
    // straight into its text.
    auto text = [&] {
        String wide;
        wide.assign_wide(units, count);
        return wide;
    };
    if (column_get(column)->type == TABLE_COLUMN_NUMBER)
        return cell_text_set(row, column, narrow_from_wide(text()));
    if (Control* control = cell->control_get()) {
        // text_set_wide takes no length, so the counted units go through a String first.
        control->text_set_wide(text().data_wide());
        return true;
    }
    cell->text.assign_bytes(units, count * 2);
    cell->flags |= table_cell_flag::WIDE;
    if (m_auto_refresh)
        cell_repaint(row, column);
    return true;
}

// A missing or empty number cell gives TABLE_NUMBER_EMPTY. In other columns the cell's text is
// parsed, so "12 pcs" gives 12 and a text without leading digits gives 0, not the empty marker.
int32_t TableControl::cell_number_get(int32_t row, int32_t column) const
{
    const TableCell* cell = cell_get(row, column);
    if (!cell)
        return TABLE_NUMBER_EMPTY;
    if (column_get(column)->type == TABLE_COLUMN_NUMBER)
        return cell->data;
    return int32_t(std::strtol(cell_text_get(row, column).data(), nullptr, 10));
}

// Outside number columns the number is written as decimal text through cell_text_set.
bool TableControl::cell_number_set(int32_t row, int32_t column, int64_t number)
{
    TableCell* cell = cell_get(row, column);
    if (!cell)
        return false;
    if (column_get(column)->type != TABLE_COLUMN_NUMBER) {
        String text;
        text.append_int64(number);
        return cell_text_set(row, column, text);
    }
    // Keeps the low 32 bits, so 4294967297 is stored as 1. A number equal to TABLE_NUMBER_EMPTY
    // makes the cell read as empty.
    cell->data = int32_t(uint32_t(uint64_t(number)));
    if (m_auto_refresh)
        cell_repaint(row, column);
    return true;
}

// True means only that the cell exists. For an unchecked box or an empty number, out is left as it
// was, so callers should pass in a fresh Var.
bool TableControl::cell_value_get(int32_t row, int32_t column, Var& out) const
{
    const TableCell* cell = cell_get(row, column);
    if (!cell)
        return false;
    const TableColumn* record = column_get(column);
    if (Control* control = cell->control_get()) {
        control->value_get(out);
        return true;
    }
    if (column_is_checkbox(column)) {
        if (cell_checked_get(row, column))
            out = Var(String("X"));
        return true;
    }
    if (record->type == TABLE_COLUMN_NUMBER) {
        if (cell->data != TABLE_NUMBER_EMPTY)
            out = Var(int32_t(cell->data));
        return true;
    }
    // Tried before the plain text, so a cell that has a drop-down value reports that value and not
    // the text it shows.
    if (dropdown_value_get(row, column, out))
        return true;
    out = Var(cell_text_get(row, column));
    return true;
}

// The counterpart of cell_value_get, with the cases in the same order: control, check box, number,
// drop-down value, text.
bool TableControl::cell_value_set(int32_t row, int32_t column, const Var& value)
{
    if (!cell_in_range(row, column))
        return false;
    if (Control* control = cell_control_get(row, column))
        return control->value_set(value);
    if (column_is_checkbox(column)) {
        const String text = value.to_string();
        // "X" is accepted because cell_value_get reports a checked box that way; other texts count
        // as the Var's own truth value, and an empty one unchecks.
        cell_checked_set(row, column, !text.is_empty() && (text == String("X") || value.to_bool()));
        return true;
    }
    if (column_get(column)->type == TABLE_COLUMN_NUMBER)
        return cell_number_set(row, column, value.is_empty() ? TABLE_NUMBER_EMPTY : value.to_int());
    if (column_stores_dropdown_value(column))
        return dropdown_value_set(row, column, value);
    return cell_text_set(row, column, value.to_string());
}

// Puts only the content back to the column's default. Flags such as BOLD and DISABLED stay, and a
// cell's control keeps its state.
void TableControl::cell_reset(int32_t row, int32_t column)
{
    if (TableCell* cell = cell_get(row, column))
        cell_default_apply(column, *cell);
}

// Works on the cell passed in rather than on a row, so cell_peek can use it on a scratch cell. The
// column must exist: its record is used unchecked.
void TableControl::cell_default_apply(int32_t column, TableCell& cell) const
{
    const TableColumn* record = column_get(column);
    switch (record->type) {
    case TABLE_COLUMN_CONTROL:
        break;
    case TABLE_COLUMN_CHECKBOX:
        cell.flags = (cell.flags & ~table_cell_flag::CHECKED)
            | ((record->flags & table_column_flag::CHECKED_DEFAULT) ? table_cell_flag::CHECKED : 0);
        break;
    case TABLE_COLUMN_NUMBER:
        cell.data = record->default_text.is_empty() ? TABLE_NUMBER_EMPTY : record->default_text.to_int();
        break;
    default:
        if (record->default_text.is_empty())
            cell.text.clear(); // the common case, without a conversion
        else
            cell.text = record->all_wide_is() ? wide_from_narrow(record->default_text) : record->default_text;
        // The flag follows the column even when the default text is empty, so a later
        // cell_text_set keeps the cell in wide form.
        cell.flags
            = (cell.flags & ~table_cell_flag::WIDE) | (record->all_wide_is() ? table_cell_flag::WIDE : 0);
        break;
    }
}

// Reads a cell of a row that has a provider source without filling the row: the default goes into
// scratch and the provided content over it. The result may point to scratch, so it holds only
// until scratch is used again or goes away. Rows without a source return their real cell.
const TableCell* TableControl::cell_peek(int32_t row, int32_t column, TableCell& scratch) const
{
    const int32_t source = row_source_get(row);
    if (source < 0 || !column_get(column))
        return cell_get(row, column);
    // Clears what an earlier peek left in scratch; flags such as BOLD would otherwise carry over
    // to this cell.
    scratch = TableCell();
    cell_default_apply(column, scratch);
    cell_provide(source, column, scratch);
    return &scratch;
}

void TableControl::row_provided_fill(int32_t row, int32_t source)
{
    // Filled while it is painted or read: no repaint is asked for.
    const bool refresh = m_auto_refresh;
    m_auto_refresh = false;
    for (int32_t c = 0; c < column_count_get(); ++c) {
        // For each cell the control comes first, then the default, then the provided content, so
        // that the provider has the last word.
        cell_control_make(row, c);
        cell_reset(row, c);
        if (TableCell* cells = m_rows.cells_if_filled(row))
            cell_provide(source, c, cells[c]);
    }
    // Puts back the saved value rather than true, since the caller may have switched refreshing
    // off itself.
    m_auto_refresh = refresh;
}

// A cell is enabled only if nothing stands against it: its own flag, a READ_ONLY column, its
// control's state or its row's disabling check box. A cell outside the table counts as disabled.
bool TableControl::cell_enabled_is(int32_t row, int32_t column) const
{
    const TableCell* cell = cell_get(row, column);
    if (!cell || (cell->flags & table_cell_flag::DISABLED))
        return false;
    if (column_get(column)->flags & table_column_flag::READ_ONLY)
        return false;
    if (const Control* control = cell->control_get(); control && !control->enabled_get())
        return false;
    // The disabling column itself is exempt; otherwise checking its box would lock that box too,
    // and the row could not be enabled again.
    return column == m_disabling_column || !row_disabled_is(row);
}

bool TableControl::cell_enabled_set(int32_t row, int32_t column, bool enabled)
{
    TableCell* cell = cell_get(row, column);
    if (!cell)
        return false;
    // With a control the state is kept in the control and the cell's DISABLED flag is left alone;
    // cell_enabled_is asks both.
    if (Control* control = cell->control_get()) {
        control->enabled_set(enabled);
        return true;
    }
    cell->flags
        = enabled ? (cell->flags & ~table_cell_flag::DISABLED) : (cell->flags | table_cell_flag::DISABLED);
    if (m_auto_refresh)
        cell_repaint(row, column);
    return true;
}

bool TableControl::cell_bold_set(int32_t row, int32_t column, bool bold)
{
    TableCell* cell = cell_get(row, column);
    if (!cell)
        return false;
    cell->flags = bold ? (cell->flags | table_cell_flag::BOLD) : (cell->flags & ~table_cell_flag::BOLD);
    if (m_auto_refresh)
        cell_repaint(row, column);
    return true;
}

// Number columns are refused because the glyph goes into the same data member that holds their
// number. A cell shows a glyph or an image, so setting one drops the flag of the other.
bool TableControl::cell_glyph_set(int32_t row, int32_t column, int32_t glyph)
{
    TableCell* cell = cell_get(row, column);
    if (!cell || column_get(column)->type == TABLE_COLUMN_NUMBER)
        return false;
    cell->flags = (cell->flags & ~table_cell_flag::IMAGE) | table_cell_flag::GLYPH;
    cell->data = glyph;
    if (m_auto_refresh)
        cell_repaint(row, column);
    return true;
}

bool TableControl::cell_image_set(int32_t row, int32_t column, CommandImage* image)
{
    TableCell* cell = cell_get(row, column);
    if (!cell || column_get(column)->type == TABLE_COLUMN_NUMBER || cell->control_get())
        return false;
    cell->image = image;
    cell->flags = image ? ((cell->flags & ~table_cell_flag::GLYPH) | table_cell_flag::IMAGE)
                        : (cell->flags & ~table_cell_flag::IMAGE);
    if (m_auto_refresh)
        cell_repaint(row, column);
    return true;
}

// Text columns only. 1.5 is stored as 1, while -0.2 and a NaN are stored as 0, because a NaN fails
// the comparison.
bool TableControl::cell_meter_set(int32_t row, int32_t column, float fraction)
{
    TableCell* cell = cell_get(row, column);
    if (!cell || column_get(column)->type != TABLE_COLUMN_TEXT)
        return false;
    // Outside 0..1 (or not a number) the bar would leave its cell.
    cell->meter = fraction > 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    // A fraction of 0 removes the meter instead of showing an empty one.
    cell->flags = cell->meter > 0.0f ? (cell->flags | table_cell_flag::METER)
                                     : (cell->flags & ~table_cell_flag::METER);
    if (m_auto_refresh)
        cell_repaint(row, column);
    return true;
}

bool TableControl::cell_focusable(int32_t row, int32_t column) const
{
    const TableColumn* record = column_get(column);
    if (!record || !cell_in_range(row, column) || !record->shown_is())
        return false;
    if (record->flags & table_column_flag::READ_ONLY_TEXT)
        return false;
    return cell_enabled_is(row, column);
}

bool TableControl::cell_is_wide(int32_t row, int32_t column) const
{
    const TableCell* cell = cell_get(row, column);
    return cell && cell->wide_is();
}

// Changes only the flag and converts nothing, so text already in the cell would be read in the
// wrong form. The caller has to store text of the new form with it.
bool TableControl::cell_wide_set(int32_t row, int32_t column, bool wide)
{
    TableCell* cell = cell_get(row, column);
    if (!cell)
        return false;
    cell->flags = wide ? (cell->flags | table_cell_flag::WIDE) : (cell->flags & ~table_cell_flag::WIDE);
    return true;
}

// Goes through the text in every column, so an empty number cell gives 0 here where
// cell_number_get gives TABLE_NUMBER_EMPTY.
int32_t TableControl::cell_int_get(int32_t row, int32_t column) const
{
    return int32_t(std::strtol(cell_text_get(row, column).data(), nullptr, 10));
}

bool TableControl::cell_int_set(int32_t row, int32_t column, int32_t value)
{
    String text;
    text.append_int(value);
    return cell_text_set(row, column, text);
}

double TableControl::cell_double_get(int32_t row, int32_t column) const
{
    const String text = cell_text_get(row, column);
    const char* p = text.data();
    // Skips to the first character that can begin a number: in "EUR 12.50" that is position 4. A
    // text without one gives 0.
    for (int32_t i = 0; p[i]; ++i)
        if ((p[i] >= '0' && p[i] <= '9') || p[i] == '-' || p[i] == '+' || p[i] == '.')
            return text.find_double(i);
    return 0.0;
}

bool TableControl::cell_text_copy(int32_t from_row, int32_t from_column, int32_t to_row, int32_t to_column)
{
    if (!cell_in_range(from_row, from_column) || !cell_in_range(to_row, to_column))
        return false;
    // A wide source is copied as wide text, so characters that the code page lacks are not lost on
    // the way.
    if (cell_is_wide(from_row, from_column))
        return cell_text_set_wide(to_row, to_column, cell_text_get_wide(from_row, from_column));
    return cell_text_set(to_row, to_column, cell_text_get(from_row, from_column));
}

// Swaps content only: flags such as BOLD or DISABLED stay with their place. Both columns must be
// editable and of the same type; a cell is not swapped with itself.
bool TableControl::cells_swap(int32_t row1, int32_t column1, int32_t row2, int32_t column2)
{
    if (!cell_in_range(row1, column1) || !cell_in_range(row2, column2)
        || (row1 == row2 && column1 == column2))
        return false;
    const int32_t type = column_get(column1)->type;
    if (type != column_get(column2)->type || !column_is_editable(column1) || !column_is_editable(column2))
        return false;
    if (type == TABLE_COLUMN_NUMBER) {
        std::swap(m_rows.cells(row1)[column1].data, m_rows.cells(row2)[column2].data);
    } else if (cell_is_wide(row1, column1) == cell_is_wide(row2, column2)) {
        std::swap(m_rows.cells(row1)[column1].text, m_rows.cells(row2)[column2].text);
    } else {
        // Mixed widths: each side takes the other's text in its own width.
        const String first = cell_text_get_wide(row1, column1);
        // Both texts are read before either cell is written; otherwise the second write would copy
        // the first cell's new text back.
        const String second = cell_text_get_wide(row2, column2);
        cell_is_wide(row1, column1) ? cell_text_set_wide(row1, column1, second)
                                    : cell_text_set(row1, column1, narrow_from_wide(second));
        cell_is_wide(row2, column2) ? cell_text_set_wide(row2, column2, first)
                                    : cell_text_set(row2, column2, narrow_from_wide(first));
    }
    cell_repaint(row1, column1);
    cell_repaint(row2, column2);
    return true;
}

// ---- Check boxes ----

bool TableControl::cell_checked_get(int32_t row, int32_t column) const
{
    const TableCell* cell = cell_get(row, column);
    return cell && cell->checked_get();
}

// Returns false when the box already has that state, and cell_checked_set_notify relies on this to
// report real changes only. This method itself marks no change and tells no one.
bool TableControl::cell_checked_set(int32_t row, int32_t column, bool checked)
{
    TableCell* cell = cell_get(row, column);
    if (!cell || !column_is_checkbox(column) || cell_checked_get(row, column) == checked)
        return false;
    cell->checked_set(checked);
    // The check was set quietly, so child_radio_changed does not run for it; the rule of one
    // checked row per radio column has to be applied here.
    if (cell->control_get() && cell->control_get()->type_get() == CONTROL_TYPE_RADIO)
        radio_column_follow(row, column, checked);
    if (column == m_disabling_column) {
        const bool refresh = m_auto_refresh;
        // The other cells of the row change without a repaint each; the row is repainted once
        // below if refreshing was on.
        m_auto_refresh = false;
        for (int32_t c = 0; c < column_count_get(); ++c)
            if (c != column)
                cell_enabled_set(row, c, !checked);
        m_auto_refresh = refresh;
        if (refresh)
            row_repaint(row);
    } else if (m_auto_refresh)
        cell_repaint(row, column);
    return true;
}

// The form for changes made by the user: it marks the table changed and passes the change on. A
// plain check box cell has no control, so receivers get null for it.
bool TableControl::cell_checked_set_notify(int32_t row, int32_t column, bool checked)
{
    if (!cell_checked_set(row, column, checked))
        return false;
    changed_mark();
    cell_changed_notify(row, column, cell_control_get(row, column));
    return true;
}

bool TableControl::cell_checked_toggle(int32_t row, int32_t column)
{
    return cell_checked_set_notify(row, column, !cell_checked_get(row, column));
}

// Mode 1 inverts each box, mode 2 checks them, and any other mode unchecks them.
bool TableControl::column_check_all(int32_t column, int32_t mode)
{
    if (!column_is_checkbox(column))
        return false;
    const bool refresh = m_auto_refresh;
    m_auto_refresh = false;
    // Hidden rows keep their state, so only what the user can see is changed.
    for (int32_t r = 0; r < row_count_get(); ++r)
        if (!m_rows.at(r)->hidden)
            cell_checked_set(r, column, mode == 1 ? !cell_checked_get(r, column) : mode == 2);
    m_auto_refresh = refresh;
    feature_buttons_update();
    invalidate();
    changed_mark();
    // One report stands for the whole column, with row -1 and no control, so receivers must not
    // take the row for a real one. It comes last because a receiver may destroy the table.
    cell_changed_notify(-1, column, nullptr);
    return true;
}

// Counts hidden rows as well, unlike column_check_all, which passes over them.
int32_t TableControl::column_checked_count(int32_t column) const
{
    int32_t count = 0;
    for (int32_t r = 0; r < row_count_get(); ++r)
        count += cell_checked_get(r, column) ? 1 : 0;
    return count;
}

// With no disabling column the index is -1 and no row is disabled.
bool TableControl::row_disabled_is(int32_t row) const
{
    return m_disabling_column >= 0 && cell_checked_get(row, m_disabling_column);
}

// Brings all rows in line with the disabling column at once; cell_checked_set does the same for
// one row when its box changes.
void TableControl::disabling_column_apply()
{
    if (m_disabling_column < 0 || m_disabling_column >= column_count_get())
        return;
    for (int32_t r = 0; r < row_count_get(); ++r) {
        const bool enabled = !cell_checked_get(r, m_disabling_column);
        for (int32_t c = 0; c < column_count_get(); ++c) {
            if (c == m_disabling_column)
                continue;
            TableCell& cell = m_rows.cells(r)[c];
            // In a row whose box is unchecked this also clears DISABLED flags that were set cell
            // by cell with cell_enabled_set, so such cells have to be disabled again afterwards.
            cell.flags = enabled ? (cell.flags & ~table_cell_flag::DISABLED)
                                 : (cell.flags | table_cell_flag::DISABLED);
        }
    }
    invalidate();
}
