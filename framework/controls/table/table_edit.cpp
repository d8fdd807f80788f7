// TableControl: in-place editing of text and number cells through an editbox laid over the focus
// cell; its text goes back into the cell when the edit is committed.

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/glyph_combobox.h"
#include "framework/controls/table/table.h"
#include "framework/controls/window.h"
#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/core/var.h"
#include "framework/window/keyboard.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Stands for the glyph editor among the drop-down templates an editor was made from.
const ComboboxControl* glyph_editor_marker()
{
    // Only the address matters. It is never null, so it differs from the null that stands for a
    // plain editbox and from the address of any real template. The pointer must only be compared,
    // never dereferenced.
    static const char s_marker = 0;
    return reinterpret_cast<const ComboboxControl*>(&s_marker);
}

// The decimal integer at the start of a text (after blanks); false when it starts with no number, or
// with one too large for 64 bits.
bool leading_number_read(const String& text, int64_t& number)
{
    const char* start = text.data();
    // strtoll reports overflow through errno and does not clear it on success, so a leftover
    // ERANGE would make a good number look too large.
    errno = 0;
    char* end = nullptr;
    number = std::strtoll(start, &end, 10);
    // Text after the number is ignored: "12abc" reads as 12.
    return end != start && errno != ERANGE;
}

} // namespace

// The editor object outlives the edit to be used again, so a non-null m_editor does not mean that
// an edit is running.
Control* TableControl::editor_get()
{
    return m_editing ? m_editor.get() : nullptr;
}

// The caller owns the new control; cell_edit_begin keeps it in m_editor.
Control* TableControl::editor_create(int32_t, int32_t column)
{
    if (const ComboboxControl* dropdown = column_dropdown_get(column))
        return dropdown->clone();
    return new EditboxControl();
}

// True means that the cell has become the focus cell, not that an editor is open: a disabled table
// or one without a window also gets here without m_editing being set.
bool TableControl::cell_edit_begin(int32_t row, int32_t column)
{
    if (!state_has(control_state::SHOWN) || state_has(control_state::NOT_TAB_STOP))
        return false;
    // Must come before the steps that end the edit, or beginning again on the same cell would
    // close the editor under the typed text.
    if (cell_editing_is(row, column))
        return true;
    const TableColumn* record = column_get(column);
    const TableCell* cell = cell_get(row, column);
    if (!record || !cell || row_hidden_get(row) || m_edit_lock > 0)
        return false;
    if ((record->type != TABLE_COLUMN_TEXT && record->type != TABLE_COLUMN_NUMBER
            && record->type != TABLE_COLUMN_GLYPH)
        || (record->flags & (table_column_flag::READ_ONLY_TEXT | table_column_flag::READ_ONLY))
        || (cell->flags & table_cell_flag::DISABLED))
        return false;
    // The old edit is committed while the focus fields still point at its cell, since
    // cell_edit_commit writes to the cell they name.
    cell_edit_end(false);
    focus_leave(0x20);
    if (focus_changing_query(row, column, 1))
        return false;
    m_picked_row = m_picked_column = -1;
    m_focus_row = row;
    m_focus_column = column;
    cell_scroll_into_view(row, column, 0);
    scrollbars_update();
    if (!(m_table_flags & 0x10000000) && enabled_get() && window_get()) {
        focus_request(true);
        // Columns with different drop-downs need editors of their own.
        const ComboboxControl* wanted
            = record->type == TABLE_COLUMN_GLYPH ? glyph_editor_marker() : column_dropdown_get(column);
        // One editor serves successive cells as long as the template matches, so two plain text
        // columns share one editbox. The old editor leaves the subcontrols before it is reset.
        if (m_editor && m_editor_template != wanted) {
            subcontrol_remove(m_editor.get());
            m_editor.reset();
        }
        m_editor_template = wanted;
        if (!m_editor) {
            m_editor.reset(
                record->type == TABLE_COLUMN_GLYPH ? new GlyphCombobox() : editor_create(row, column));
            if (m_editor) {
                subcontrol_add(m_editor.get());
                m_editor->padding_fixed_set(true);
                m_editor->window_set(window_get());
            }
        }
        if (m_editor) {
            if (record->type == TABLE_COLUMN_GLYPH)
                m_editor->value_set(Var(cell_int_get(row, column)));
            else if (record->type == TABLE_COLUMN_NUMBER || !cell->wide_is())
                m_editor->text_set(cell_text_get(row, column).data());
            else
                m_editor->text_set_wide(cell->text.data_wide());
            // Must be set before editor_place, which does nothing unless an edit is running.
            m_editing = true;
            editor_place();
            m_editor->hidden_set(!visible_get());
            m_editor->shown_set(true);
            editor_created(row, column, m_editor.get());
            m_editor->focus_request(true);
        }
    }
    invalidate();
    header_brightness_update();
    feature_buttons_update();
    // Reported here because focus_cell_set returns straight after this method for a cell it edits,
    // without reaching its own focus_changed_notify.
    if (window_get())
        window_get()->table_cell_changed(this, row, column, 1);
    return true;
}

void TableControl::editor_place()
{
    if (!m_editing || !m_editor)
        return;
    Rect rect = cell_rect_get(m_focus_row, m_focus_column);
    // Without dividers the editor also covers the gap: a cell ending at 100 with a gap of 4 gets
    // an editor ending at 104.
    if (!column_dividers_on())
        rect.right += column_gap_get();
    m_editor->rect_set(rect);
}

// Writes the editor's content to the focus cell but leaves the edit open; cell_edit_end closes it.
// A refused number is passed on in two ways: m_range_to_say for the message in cell_edit_end, and
// m_refused with m_refused_text for cell_edit_enter.
void TableControl::cell_edit_commit()
{
    if (!m_editing || !m_editor || !focus_cell_valid())
        return;
    const int32_t row = m_focus_row;
    const int32_t column = m_focus_column;
    if (column_get(column)->type == TABLE_COLUMN_GLYPH) {
        Var chosen;
        m_editor->value_get(chosen);
        if (chosen.to_int() >= 0)
            narrow_text_commit(row, column, string_from_int(chosen.to_int()));
        return;
    }
    auto* editbox = dynamic_cast<EditboxControl*>(m_editor.get());
    String wide;
    if (editbox)
        editbox->text_wide_get(wide);
    else
        wide = wide_from_narrow(m_editor->text_get());
    if (const TableColumn* record = column_get(column); record->type == TABLE_COLUMN_NUMBER) {
        const String text = narrow_from_wide(wide);
        // An emptied editor empties the cell, whatever the column's range is.
        if (text.is_empty()) {
            cell_number_set(row, column, TABLE_NUMBER_EMPTY);
            return;
        }
        // A text without a number, or a number outside the column's range, is refused: the cell keeps
        // its value (never one the person did not type) and the range is said when the edit ends.
        int64_t number = 0;
        // The comparison is made in 64 bits, before the cast below: with a range of 0 to 100,
        // 4294967297 is refused here, while a cast first would have turned it into 1.
        if (!leading_number_read(text, number) || number < record->number_minimum
            || number > record->number_maximum) {
            m_range_to_say = true;
            m_refused = true;
            m_refused_text = text;
            return;
        }
        cell_number_set(row, column, int32_t(number));
        return;
    }
    const TableCell* cell = cell_get(row, column);
    if (cell->wide_is()) {
        const String old = cell->text.string_get();
        // Unchanged text stops here, so passing through a cell without typing neither marks the
        // table as changed nor reports a commit.
        if (old.compare_wide(wide) == 0)
            return;
        cell_text_set_wide(row, column, wide);
        changed_mark();
        if (window_get())
            window_get()->table_cell_committed(this, row, column, old);
        return;
    }
    narrow_text_commit(row, column, narrow_from_wide(wide));
}

// Glyph cells are committed here too, with their number as digits: glyph 5 is stored as "5".
void TableControl::narrow_text_commit(int32_t row, int32_t column, const String& text)
{
    const String old = cell_text_get(row, column);
    if (old == text)
        return;
    cell_text_set(row, column, text);
    changed_mark();
    if (window_get())
        window_get()->table_cell_committed(this, row, column, old);
}

// The result tells whether an edit was running, not whether its value was accepted; a refused
// number gives true as well.
bool TableControl::cell_edit_end(bool cancel)
{
    if (!m_editing)
        return false;
    // The commit has to run before m_editing is cleared and the editor is emptied, as it needs
    // both.
    if (!cancel)
        cell_edit_commit();
    else
        m_range_to_say = false; // given up: a number refused earlier in the edit is no longer said
    table_flags_set(0x20000000, !cancel);
    m_editing = false;
    row_repaint(m_focus_row);
    // Asked before the editor is hidden, so that the table takes the focus back only if its editor
    // had it.
    const bool had_focus = m_editor && m_editor->has_focus();
    if (m_editor) {
        m_editor->text_set("");
        m_editor->shown_set(false);
        m_editor->rect_set(Rect(-1, -1, -2, -2));
    }
    focus_child_clear(false);
    if (had_focus && window_get())
        focus_request(true);
    feature_buttons_update();
    // The message waits until the edit is closed. The flag is cleared first, so an edit ended
    // while the message shows does not repeat it.
    if (m_range_to_say && window_get()) {
        m_range_to_say = false;
        const TableColumn* record = column_get(m_focus_column);
        if (record)
            window_get()->control_message_show(this,
                string_format(
                    "The value must be between %d and %d.", record->number_minimum, record->number_maximum),
                narrow_from_wide(column_title_get(m_focus_column)), 0, 0);
    }
    return true;
}

// Ends the edit for the Enter key. If the number was refused, the same cell is opened again with
// the typed text selected for correction.
void TableControl::cell_edit_enter()
{
    const int32_t row = m_focus_row;
    const int32_t column = m_focus_column;
    const int32_t serial = serial_get();
    m_refused = false;
    cell_edit_end(false);
    // Ending the edit calls the window and may show a message, so the table may be gone
    // afterwards. The serial is checked first, before any member is read.
    if (!is_same(this, serial) || !m_refused)
        return;
    m_refused = false;
    const String typed = m_refused_text;
    m_refused_text.clear();
    // The refused text belongs to the old cell only, so it is dropped if the focus moved or
    // another edit began meanwhile.
    if (m_editing || m_focus_row != row || m_focus_column != column || !cell_edit_begin(row, column))
        return;
    if (auto* editbox = dynamic_cast<EditboxControl*>(m_editor.get())) {
        // cell_edit_begin has just filled the editor with the cell's kept value; the refused text
        // replaces it.
        editbox->text_set(typed.data());
        editbox->select_all(false);
    }
}

// Both bounds are included. They apply from the next commit on; numbers already in the column are
// not checked.
bool TableControl::column_number_range_set(int32_t column, int32_t minimum, int32_t maximum)
{
    TableColumn* record = column_get(column);
    if (!record || record->type != TABLE_COLUMN_NUMBER)
        return false;
    record->number_minimum = minimum;
    record->number_maximum = maximum;
    return true;
}

// Up, Down, the page keys and Tab go to key_down and can leave the cell, while Left, Right, Home
// and End are left to the editor.
bool TableControl::child_key_down(Control* child, int32_t key, uint32_t modifiers)
{
    if (!m_editing || child != m_editor.get())
        return false;
    switch (key) {
    case KEY_ESCAPE:
        cell_edit_end(true);
        return true;
    case KEY_ENTER:
        if (!(m_table_flags & table_flag::ENTER_ENDS_EDIT))
            return false;
        cell_edit_enter();
        return true;
    case KEY_UP:
    case KEY_DOWN:
    case KEY_PAGE_UP:
    case KEY_PAGE_DOWN:
    case KEY_TAB:
        return key_down(key, modifiers);
    default:
        return false;
    }
}

void TableControl::shown_changed(bool shown)
{
    // Hiding the table commits the edit rather than dropping it.
    if (!shown)
        cell_edit_end(false);
    Control::shown_changed(shown);
    cell_controls_place();
}
