// TableControl: what the controls inside the table report. A control column's check boxes, radio
// buttons and drop-down lists tell the table when the user changes them; the table marks itself
// changed and passes the change on to its enclosing controls and its window. A radio column keeps one
// checked row, the column's selected row. A cell control that takes the keyboard focus makes its cell
// the focus cell, and the table hands the focus it gains on to the editor or the focus cell's control.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/table/table.h"
#include "framework/controls/window.h"

namespace {

// An editbox reports its text changes with this kind (drop-down lists report their choices with the
// list's reasons).
constexpr int32_t CHANGE_KIND_TEXT = 1;

// Set while the table hands the keyboard focus on: the control taking it reports back to the table.
bool g_editor_focusing = false;

} // namespace

bool TableControl::cell_of_inner_control(const Control* control, int32_t& row, int32_t& column) const
{
    while (control && control->parent_control_get() != this)
        control = control->parent_control_get();
    return cell_of_control(control, row, column);
}

void TableControl::cell_changed_notify(int32_t row, int32_t column, Control* control)
{
    const TableColumn* record = column_get(column);
    if (!record)
        return;
    const int32_t serial = serial_get();
    for (Control* p = parent_control_get(); p; p = p->parent_control_get()) {
        if (p->child_cell_editor_event(this, control, row, column))
            return;
        if (!is_same(this, serial))
            return;
    }
    Window* window = window_get();
    if (!window)
        return;
    window->table_cell_value_changed(this, control, row, column);
    if (is_same(this, serial) && WindowBase::is_valid(window)
        && (record->flags & table_column_flag::DEPENDENCIES))
        window->controls_enable_update();
}

int32_t TableControl::column_selected_row_get(int32_t column) const
{
    const TableColumn* record = column_get(column);
    return record ? record->selected_row : -1;
}

void TableControl::radio_column_follow(int32_t row, int32_t column, bool checked)
{
    TableColumn* record = column_get(column);
    if (!record)
        return;
    if (!checked) {
        if (record->selected_row == row)
            record->selected_row = -1;
        return;
    }
    record->selected_row = row;
    // Radio buttons of one group leave each other; the table's own rule holds whatever their groups.
    for (int32_t r = 0; r < row_count_get(); ++r)
        if (r != row)
            if (auto* radio = dynamic_cast<RadioControl*>(cell_control_get(r, column));
                radio && radio->checked_get())
                radio->checked_set(false, CHECK_QUIET);
}

void TableControl::child_checked_changed(Control* control, bool)
{
    int32_t row = -1;
    int32_t column = -1;
    if (control->parent_control_get() != this || !cell_of_control(control, row, column))
        return;
    changed_mark();
    cell_changed_notify(row, column, control);
}

void TableControl::child_radio_changed(Control* control)
{
    int32_t row = -1;
    int32_t column = -1;
    if (control->parent_control_get() != this || !cell_of_control(control, row, column))
        return;
    const bool checked = control->checked_is();
    radio_column_follow(row, column, checked);
    if (!checked)
        return; // the row that lost the check; the row that took it reports the change
    changed_mark();
    const int32_t serial = serial_get();
    cell_changed_notify(row, column, control);
    if (is_same(this, serial) && Control::is_valid(control) && window_get())
        window_get()->table_cell_radio_changed(this, control, row, column);
}

void TableControl::child_list_shown(Control* control, bool shown)
{
    int32_t row = -1;
    int32_t column = -1;
    if (control != this && cell_of_inner_control(control, row, column) && window_get())
        window_get()->table_cell_list_shown(this, control, shown, row, column);
}

void TableControl::child_choice_changing(Control* control, int32_t kind)
{
    int32_t row = -1;
    int32_t column = -1;
    const bool editor = m_editing && control == m_editor.get();
    if (!window_get() || (!editor && !cell_of_inner_control(control, row, column)))
        return;
    if (kind == CHANGE_KIND_TEXT)
        window_get()->table_editor_changing(this, control);
    else
        window_get()->table_choice_changing(this, control, kind);
}

void TableControl::child_choice_changed(Control* control, int32_t kind)
{
    int32_t row = -1;
    int32_t column = -1;
    const bool editor = m_editing && control == m_editor.get();
    if (!editor && !cell_of_inner_control(control, row, column))
        return;
    const int32_t serial = serial_get();
    if (kind == CHANGE_KIND_TEXT) {
        changed_mark();
        if (window_get())
            window_get()->table_editor_changed(this, control);
        return;
    }
    if (editor)
        cell_edit_commit();
    changed_mark();
    if (!editor && dynamic_cast<ComboboxControl*>(control)) {
        cell_changed_notify(row, column, control);
        if (!is_same(this, serial) || !Control::is_valid(control))
            return;
    }
    if (window_get())
        window_get()->table_choice_changed(this, control, kind);
}

void TableControl::child_focus_changed(Control* control, bool gained)
{
    if (!gained || (m_editor && control == m_editor.get()))
        return;
    int32_t row = -1;
    int32_t column = -1;
    if (!cell_of_inner_control(control, row, column) || (row == m_focus_row && column == m_focus_column))
        return;
    // The control has the focus already: the owner hears of the new focus cell but cannot keep the old.
    const int32_t serial = serial_get();
    if (m_editing) {
        // The edit of the cell left is kept; ending it lets go of the table's focus child, so the
        // control takes the focus once more and that report moves the focus cell.
        cell_edit_end(false);
        if (!is_same(this, serial) || !Control::is_valid(control))
            return;
        if (!control->has_focus()) {
            control->focus_request(true);
            return;
        }
    }
    focus_changing_query(row, column, 1);
    if (!is_same(this, serial) || !cell_in_range(row, column))
        return;
    m_focus_row = row;
    m_focus_column = column;
    cell_scroll_into_view(row, column, 0);
    focus_changed_notify(row, column, 1);
    if (is_same(this, serial))
        invalidate();
}

void TableControl::focus_changed(bool gained)
{
    Control::focus_changed(gained);
    if (!gained)
        return;
    // A subcontrol being focused (a click into a cell's control) takes the focus for itself.
    for (Control* child : subcontrols_get())
        if (child->state_has(control_state::BEING_FOCUSED))
            return;
    editor_focus();
}

void TableControl::editor_focus()
{
    if (g_editor_focusing || !window_get())
        return;
    Control* target = m_editing && m_editor ? m_editor.get() : cell_control_get(m_focus_row, m_focus_column);
    if (!target || target->has_focus() || !target->usable_get())
        return;
    g_editor_focusing = true;
    target->focus_request(true);
    g_editor_focusing = false;
}
