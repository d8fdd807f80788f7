// TableControl: the focus cell, the three selection modes (cells, the focus row, many rows), their
// reports to the enclosing controls and the owner window, the keyboard moves and the plain mouse
// clicks on cells.

#include "framework/controls/message_window.h"
#include "framework/controls/table/table.h"
#include "framework/controls/window.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"

#include <algorithm>

namespace {

constexpr uint32_t MOD_SHIFT = 1;
constexpr uint32_t MOD_CTRL = 2;
constexpr uint32_t MOD_ALT = 4;

// Keeps a flag set for the length of one call.
class ReentryGuard {
public:
    // m_entered is read from the flag before the body sets it, so only the outermost guard enters
    // and only that one clears the flag again. A nested caller must test entered() and give up.
    explicit ReentryGuard(bool& flag)
        : m_flag(flag)
        , m_entered(!flag)
    {
        m_flag = true;
    }
    ~ReentryGuard()
    {
        if (m_entered)
            m_flag = false;
    }
    bool entered() const { return m_entered; }

private:
    bool& m_flag;
    bool m_entered;
};

} // namespace

// ---- Queries and reports ----

bool TableControl::focus_changing_query(int32_t row, int32_t column, int32_t entering)
{
    // True means refused, and a cell outside the table counts as refused. entering is 1 for the
    // cell about to get the focus and 0 for the one about to lose it.
    if (!cell_in_range(row, column))
        return true;
    // The enclosing controls are asked first; if they refuse, the window is not asked.
    if (parents_refuse([&](Control& p) { return p.child_cell_changing(this, row, column, entering); }))
        return true;
    return window_refuses([&](Window& w) { return w.table_cell_changing(this, row, column, entering); });
}

// Sent after the fact, so there is no answer to wait for. A cell that is no longer in the table is
// not reported.
void TableControl::focus_changed_notify(int32_t row, int32_t column, int32_t entering)
{
    if (!cell_in_range(row, column))
        return;
    parents_tell([&](Control& p) { p.child_cell_changed(this, row, column, entering); });
    if (window_get())
        window_get()->table_cell_changed(this, row, column, entering);
}

// The report climbs the enclosing controls until one returns true; those further out and the
// window then hear nothing. A column of -1 stands for a whole row, and -1 for both stands for many
// rows changed at once by rows_select_all.
void TableControl::selection_changed_notify(int32_t row, int32_t column, bool selected)
{
    for (Control* p = parent_control_get(); p; p = p->parent_control_get())
        if (p->child_table_event(this, row, column, selected))
            return;
    if (window_get())
        window_get()->table_selection_changed(this, row, column, selected);
}

// ---- Focus ----

bool TableControl::focus_cell_get(int32_t& row, int32_t& column) const
{
    // Without a valid focus cell, row and column keep what the caller had in them.
    if (!focus_cell_valid())
        return false;
    row = m_focus_row;
    column = m_focus_column;
    return true;
}

// Gives -1 when every cell of the row is disabled or in a read-only text column; focus_row_set
// then falls back to the row alone.
int32_t TableControl::row_first_usable_column(int32_t row) const
{
    for (int32_t c = 0; c < column_count_get(); ++c)
        if (!(column_get(c)->flags & table_column_flag::READ_ONLY_TEXT) && cell_enabled_is(row, c))
            return c;
    return -1;
}

// After the checks a move takes one of two ways: a cell to be edited is handed to cell_edit_begin,
// which does the whole move, while another is handled here by leaving the old cell, asking,
// storing the new one and reporting.
bool TableControl::focus_cell_set(int32_t row, int32_t column, uint32_t flags)
{
    // Leaving and entering cells call out to the enclosing controls and the window. A handler that
    // sets the focus again meanwhile gets false instead of starting a move inside this one.
    ReentryGuard guard(m_in_focus_set);
    if (!guard.entered())
        return false;
    if (row < 0 || row >= row_count_get() || m_rows.at(row)->hidden)
        return false;
    // A column out of range keeps the present focus column unless CLAMP_COLUMN is given. With 5
    // columns, 9 becomes 4 with the flag.
    if (column < 0 || column >= column_count_get())
        column = (flags & table_focus::CLAMP_COLUMN) ? std::clamp(column, 0, column_count_get() - 1)
                                                     : m_focus_column;
    const TableColumn* record = column_get(column);
    if (!record)
        return false;
    // Only cell mode keeps the focus out of read-only text; in the row modes such a cell can still
    // carry the focus for its row.
    if ((record->flags & table_column_flag::READ_ONLY_TEXT) && m_selection_mode == 0)
        return false;
    if (record->flags & table_column_flag::READ_ONLY)
        return false;
    const bool shown = state_has(control_state::SHOWN);
    const bool editable
        = (record->type == TABLE_COLUMN_TEXT && !(record->flags & table_column_flag::READ_ONLY_TEXT))
        || record->type == TABLE_COLUMN_GLYPH || record->type == TABLE_COLUMN_NUMBER;
    if (editable && !shown)
        return false;
    // A glyph cell gets the focus without its editor; its edit has to be started through
    // cell_edit_begin.
    const bool starts_edit = editable && !(flags & table_focus::NO_EDIT) && !(m_table_flags & 0x10000000)
        && record->type != TABLE_COLUMN_GLYPH;
    // On the present focus cell only scrolling is left to do, unless an edit is due and not
    // running. Without that last test, an ended edit could not be opened again by setting the
    // focus to the same cell.
    if (row == m_focus_row && column == m_focus_column && (!starts_edit || cell_editing_is(row, column))) {
        if (shown) {
            if (flags & table_focus::ROW_ONLY)
                row_scroll_into_view(row_display_position(row), 0);
            else
                cell_scroll_into_view(row, column, 0);
        }
        return true;
    }
    if (editable) {
        cell_edit_end(false);
        invalidate();
        if (starts_edit)
            return cell_edit_begin(row, column);
    }
    cell_edit_end(false);
    focus_leave(0);
    if (focus_changing_query(row, column, 1))
        return false;
    if (m_table_flags & table_flag::PICK_CELLS) {
        cell_selected_set(m_picked_row, m_picked_column, false, 0);
        m_picked_row = m_picked_column = -1;
    }
    const int32_t old_row = m_focus_row;
    m_focus_row = row;
    m_focus_column = column;
    if (shown) {
        if (flags & table_focus::ROW_ONLY)
            row_scroll_into_view(row_display_position(row), 0);
        else
            cell_scroll_into_view(row, column, 0);
        if (window_get())
            focus_request(true);
        invalidate();
        header_brightness_update();
        feature_buttons_update();
    }
    (void)old_row;
    // Reported after the fields are stored, so a handler that asks for the focus cell gets the new
    // one. This happens for a hidden table too.
    focus_changed_notify(row, column, 1);
    return true;
}

// A position counts rows as displayed, a row number counts them as stored. If row 7 is displayed
// first, position 0 gives the focus to row 7.
bool TableControl::focus_cell_set_display(int32_t position, int32_t column)
{
    return focus_cell_set(row_at(position), column, 0);
}

// The scrolling is done even if focus_cell_set then refuses the cell.
bool TableControl::focus_cell_scroll_set(int32_t row, int32_t column, uint32_t scroll_flags)
{
    if (row < 0 || row >= row_count_get())
        return false;
    row_scroll_into_view(row_display_position(row), scroll_flags | 0x80);
    column_scroll_into_view(column, scroll_flags);
    return focus_cell_set(row, column, 0);
}

// Keeps the focus column if there is one, else takes the row's first usable column. If the row has
// none, column 0 is tried with ROW_ONLY, which scrolls to the row but not sideways.
bool TableControl::focus_row_set(int32_t row)
{
    if (m_focus_column >= 0)
        return focus_cell_set(row, m_focus_column, 0);
    const int32_t column = row_first_usable_column(row);
    return column >= 0 ? focus_cell_set(row, column, 0) : focus_cell_set(row, 0, table_focus::ROW_ONLY);
}

bool TableControl::focus_row_set_display(int32_t position)
{
    return focus_row_set(row_at(position));
}

bool TableControl::focus_leave(uint32_t flags)
{
    if (!state_has(control_state::SHOWN) || !focus_cell_valid())
        return false;
    if (focus_changing_query(m_focus_row, m_focus_column, 0))
        return true;
    // Must come before the focus fields are cleared, because the commit finds its cell through
    // them.
    cell_edit_end(false);
    // Kept for the report at the end, when the fields already hold -1.
    const int32_t row = m_focus_row;
    const int32_t column = m_focus_column;
    cell_repaint(row, column);
    m_focus_row = m_focus_column = -1;
    focus_child_clear(true);
    m_hot_row = m_hot_column = -1;
    header_brightness_update();
    if (!(flags & 0x20))
        feature_buttons_update();
    focus_changed_notify(row, column, 0);
    return true;
}

// ---- Selection ----

bool TableControl::cell_selected_get(int32_t row, int32_t column) const
{
    const TableCell* cell = cell_get(row, column);
    return cell && (cell->flags & table_cell_flag::SELECTED);
}

bool TableControl::cell_selected_set(int32_t row, int32_t column, bool selected, uint32_t flags)
{
    // The reports below can lead a handler back into this method; such a nested change returns
    // false.
    ReentryGuard guard(m_in_cell_select);
    if (!guard.entered())
        return false;
    TableCell* cell = cell_get(row, column);
    if (!cell)
        return false;
    // A request already met succeeds without a report. Past this point the state is known to
    // differ, which is what lets the flag be flipped with an exclusive or further down.
    if (cell_selected_get(row, column) == selected)
        return true;
    if (selected && m_rows.at(row)->hidden)
        return false;
    TableColumn* record = column_get(column);
    // A column without SELECT_MANY holds one selected cell, remembered in selected_row. With row 3
    // selected, selecting row 8 clears and reports row 3 first, then stores 8; deselecting stores
    // -1. Many-rows mode does without this record.
    if (!(record->flags & table_column_flag::SELECT_MANY) && m_selection_mode != 2) {
        if (selected && record->selected_row >= 0 && record->selected_row != row) {
            if (TableCell* old = cell_get(record->selected_row, column)) {
                // Cleared directly, since a nested cell_selected_set would be turned away by the
                // guard.
                old->flags &= ~table_cell_flag::SELECTED;
                selection_changed_notify(record->selected_row, column, false);
            }
        }
        record->selected_row = selected ? row : -1;
    }
    cell->flags ^= table_cell_flag::SELECTED;
    if (!(flags & table_select::QUIET))
        feature_buttons_update();
    if (!(flags & table_select::NO_REPAINT))
        cell_repaint(row, column);
    // Selecting a cell marks the table as changed; row_selected_set does not do so for a row.
    changed_mark();
    selection_changed_notify(row, column, selected);
    return true;
}

bool TableControl::cell_selected_toggle(int32_t row, int32_t column)
{
    return cell_selected_set(row, column, !cell_selected_get(row, column), table_select::NO_REPAINT);
}

bool TableControl::column_select_all(int32_t column, bool selected)
{
    const TableColumn* record = column_get(column);
    if (!record || !(record->flags & (table_column_flag::SELECT_ONE | table_column_flag::SELECT_MANY)))
        return false;
    // Selecting a whole column needs SELECT_MANY or many-rows mode, but clearing it is also
    // allowed in a SELECT_ONE column.
    if (selected && !(record->flags & table_column_flag::SELECT_MANY) && m_selection_mode != 2)
        return false;
    // Buttons and repainting wait until after the loop. Each cell that changes is still reported,
    // because QUIET silences only the button update in cell_selected_set. Cells in hidden rows
    // keep their state.
    for (int32_t r = 0; r < row_count_get(); ++r)
        if (!m_rows.at(r)->hidden)
            cell_selected_set(r, column, selected, table_select::NO_REPAINT | table_select::QUIET);
    feature_buttons_update();
    invalidate();
    return true;
}

bool TableControl::row_selected_get(int32_t row) const
{
    return m_selection_mode == 2 && row >= 0 && row < row_count_get() && m_rows.at(row)->selected;
}

bool TableControl::row_selected_set(int32_t row, bool selected, uint32_t flags)
{
    if (m_selection_mode != 2)
        return false;
    // With DISPLAY the caller gives a display position, which is turned into a stored row before
    // use.
    if (flags & table_select::DISPLAY)
        row = row_at(row);
    TableRow* record = row_record_get(row);
    if (!record)
        return false;
    if (record->selected == selected)
        return true;
    // A hidden row can be deselected but not selected.
    if (selected && record->hidden)
        return false;
    record->selected = selected;
    if (!(flags & table_select::NO_REPAINT))
        row_repaint(row);
    // Here QUIET silences the report as well as the buttons, unlike in cell_selected_set.
    if (!(flags & table_select::QUIET)) {
        feature_buttons_update();
        selection_changed_notify(row, -1, selected);
    }
    return true;
}

bool TableControl::rows_all_in_state(bool selected) const
{
    // A table without visible rows counts as wholly unselected, so asking whether all rows are
    // selected gives false.
    if (m_visible_row_count == 0)
        return !selected;
    int32_t count = 0;
    for (int32_t r = 0; r < row_count_get(); ++r)
        count += row_selected_get(r) ? 1 : 0;
    return selected ? count == m_visible_row_count : count == 0;
}

bool TableControl::rows_select_all(bool selected, bool toggle)
{
    if (m_selection_mode != 2)
        return false;
    // With toggle, a request that is already met is turned round: asking to select all when all
    // are selected clears them.
    if (toggle && rows_all_in_state(selected))
        selected = !selected;
    bool changed = false;
    for (int32_t r = 0; r < row_count_get(); ++r) {
        TableRow* record = m_rows.at(r);
        if (record->hidden || record->selected == selected)
            continue;
        record->selected = selected;
        changed = true;
    }
    // The rows are written directly, so a change of 500 rows gives one report and one repaint
    // instead of 500.
    if (changed) {
        selection_changed_notify(-1, -1, selected);
        feature_buttons_update();
        invalidate();
    }
    return true;
}

// row may be null. It gets the row only if exactly one counts as selected; for none or several it
// gets -1. Outside many-rows mode the focus row is the one that counts.
int32_t TableControl::selected_rows_count(int32_t* row) const
{
    int32_t count = 0;
    int32_t found = -1;
    if (m_selection_mode == 2) {
        for (int32_t r = 0; r < row_count_get(); ++r)
            if (row_selected_get(r)) {
                ++count;
                found = r;
            }
        if (count != 1)
            found = -1;
    } else if (m_focus_row >= 0 && m_focus_row < row_count_get()) {
        count = 1;
        found = m_focus_row;
    }
    if (row)
        *row = found;
    return count;
}

bool TableControl::selection_any() const
{
    if (m_selection_mode == 2)
        return selected_rows_count() > 0;
    return m_focus_row >= 0 && m_focus_row < row_count_get();
}

// Differs from selection_any in many-rows mode: there a focus row is enough here, even when no row
// is selected.
bool TableControl::selection_exists() const
{
    return (m_focus_row >= 0 && m_focus_row < row_count_get())
        || (m_selection_mode == 2 && selected_rows_count() > 0);
}

bool TableControl::selected_is(int32_t row, int32_t column) const
{
    // Mode 1 goes by the focus row, mode 2 by the row's own flag, and cell mode by the cell's
    // flag, the only one to use the column.
    switch (m_selection_mode) {
    case 1:
        return row >= 0 && row == m_focus_row;
    case 2:
        return row_selected_get(row);
    default:
        return cell_selected_get(row, column);
    }
}

bool TableControl::selected_set(int32_t row, int32_t column, bool selected)
{
    switch (m_selection_mode) {
    // Selecting a row in this mode means moving the focus to it. The value of selected is not
    // used, so a row cannot be deselected this way.
    case 1:
        return focus_cell_set(row, column, 0);
    case 2:
        return row_selected_set(row, selected, 0);
    default:
        return cell_selected_set(row, column, selected, table_select::NO_REPAINT);
    }
}

void TableControl::selected_toggle(int32_t row, int32_t column)
{
    switch (m_selection_mode) {
    case 1:
        focus_cell_set(row, column, 0);
        break;
    case 2:
        cell_edit_end(false);
        row_selected_toggle(row);
        break;
    default:
        if (const TableColumn* record = column_get(column))
            if (record->flags & (table_column_flag::SELECT_ONE | table_column_flag::SELECT_MANY))
                cell_selected_toggle(row, column);
        break;
    }
}

void TableControl::rows_range_select(int32_t from, int32_t to, bool selected)
{
    if (row_count_get() == 0)
        return;
    // The bounds are display positions, both included and in either order. In a table of 10 rows,
    // 12 to 7 becomes 9 to 7 and, after the swap, 7 to 9.
    from = std::clamp(from, 0, row_count_get() - 1);
    to = std::clamp(to, 0, row_count_get() - 1);
    if (from > to)
        std::swap(from, to);
    for (int32_t p = from; p <= to; ++p)
        row_selected_set(p, selected, table_select::DISPLAY);
}

// Selects the rows between the nearest selected one and position, looking up first and then down.
// With positions 2 and 9 selected, position 6 gives 3 to 6; with only 9 selected it gives 6 to 9.
// If nothing is selected, the range runs from the focus row, or is position alone without one.
bool TableControl::rows_extend_select(int32_t position, int32_t column, bool move_focus)
{
    if (position < 0 || position >= row_count_get())
        return false;
    // The smallest int32_t asks for the focus column; -1 could not be told from a column that was
    // not found.
    if (column == int32_t(0x80000000))
        column = m_focus_column;
    const TableColumn* record = column_get(column);
    if (!record || !((record->flags & table_column_flag::SELECT_MANY) || m_selection_mode == 2))
        return false;
    int32_t from = -1;
    int32_t to = -1;
    for (int32_t p = position - 1; p >= 0 && from < 0; --p)
        if (selected_is(row_at(p), column)) {
            from = p + 1;
            to = position;
        }
    for (int32_t p = position + 1; p < row_count_get() && from < 0; ++p)
        if (selected_is(row_at(p), column)) {
            from = position;
            to = p;
        }
    if (from < 0) {
        const int32_t focus = focus_row_display_get();
        from = focus >= 0 ? std::min(focus, position) : position;
        to = focus >= 0 ? std::max(focus, position) : position;
    }
    // The window, the table itself and the enclosing controls can each refuse, and are asked
    // before any row changes. The reports after the selection follow in the same order.
    if (window_refuses([&](Window& w) { return w.table_range_selecting(from, to); }))
        return false;
    if (child_range_selecting(this, from, to)
        || parents_refuse([&](Control& p) { return p.child_range_selecting(this, from, to); }))
        return false;
    for (int32_t p = from; p <= to; ++p)
        selected_set(row_at(p), column, true);
    // After a range there is no single selected cell for the column to remember.
    column_get(column)->selected_row = -1;
    if (move_focus)
        focus_cell_set(row_at(position), column, table_focus::NO_EDIT);
    feature_buttons_update();
    invalidate();
    if (window_get())
        window_get()->table_range_selected(from, to);
    child_range_selected(this, from, to);
    parents_tell([&](Control& p) { p.child_range_selected(this, from, to); });
    return true;
}

// Hands over the selected rows, in display order unless STORAGE_ORDER is given. The fallbacks
// below are tried in turn only while nothing has been taken. The row count is read once at the
// start, so the collector must not remove rows.
int32_t TableControl::selected_rows_collect(const RowCollector& collector, uint32_t flags)
{
    int32_t count = 0;
    auto take = [&](int32_t row) {
        collector(row);
        ++count;
    };
    const int32_t rows = row_count_get();
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t row = (flags & table_collect::STORAGE_ORDER) ? i : row_at(i);
        if (row < 0 || (m_rows.at(row)->hidden && !(flags & table_collect::HIDDEN_TOO)))
            continue;
        // In cell mode no row counts as selected, so there only the fallbacks give rows.
        if (m_selection_mode == 2 ? m_rows.at(row)->selected : (m_selection_mode == 1 && row == m_focus_row))
            take(row);
    }
    // The focus row is taken even if it is hidden; the same holds for the single row at the end.
    if (count == 0 && (flags & table_collect::FOCUS_ROW) && m_focus_row >= 0 && m_focus_row < rows)
        take(m_focus_row);
    if (count == 0 && (flags & table_collect::ALL_ROWS))
        for (int32_t i = 0; i < rows; ++i) {
            const int32_t row = (flags & table_collect::STORAGE_ORDER) ? i : row_at(i);
            if (!m_rows.at(row)->hidden || (flags & table_collect::HIDDEN_TOO))
                take(row);
        }
    if (count == 0 && (flags & table_collect::SINGLE_ROW) && rows == 1)
        take(0);
    return count;
}

std::vector<int32_t> TableControl::selected_rows_get(uint32_t flags)
{
    std::vector<int32_t> rows;
    selected_rows_collect([&](int32_t row) { rows.push_back(row); }, flags);
    return rows;
}

// ---- Keyboard ----

int32_t TableControl::row_step(int32_t position, int32_t direction, int32_t amount, bool usable_only) const
{
    // Takes a display position but returns a stored row, or -1 if none fits. An amount of 0 is the
    // next row, 2 the far end, and other values a page.
    if (direction != TABLE_UP && direction != TABLE_DOWN)
        return -1;
    const int32_t count = row_count_get();
    // For the last of 10 rows the walk starts at 10 and goes up, so position 9 is tried first.
    if (amount == 2) {
        // From the far side: the first acceptable row seen walking back is the one nearest the edge.
        position = direction == TABLE_UP ? -1 : count;
        direction = direction == TABLE_UP ? TABLE_DOWN : TABLE_UP;
        amount = 0;
    }
    // One place beyond either end is allowed, so that the first step can land on an edge row: from
    // -1, the position without a focus row, Down starts with position 0.
    position = std::clamp(position, -1, count);
    const int32_t step = direction == TABLE_DOWN ? 1 : -1;
    auto acceptable = [&](int32_t row) {
        return !usable_only || m_focus_column < 0 || cell_enabled_is(row, m_focus_column);
    };
    if (amount == 0) {
        for (int32_t p = position + step; p >= 0 && p < count; p += step) {
            const int32_t row = row_at(p);
            if (row_hidden_get(row))
                continue;
            if (acceptable(row))
                return row;
        }
        return -1;
    }
    // Hidden rows do not count towards the page. If the row a page away is not acceptable the walk
    // goes on, and if the table ends first the last acceptable row is used: with a page of 10 and
    // 4 usable rows left, the fourth is returned.
    const int32_t page = page_rows_get();
    int32_t walked = 0;
    int32_t last = -1;
    for (int32_t p = position + step; p >= 0 && p < count; p += step) {
        const int32_t row = row_at(p);
        if (row_hidden_get(row))
            continue;
        ++walked;
        if (walked >= page && acceptable(row))
            return row;
        if (acceptable(row))
            last = row;
    }
    return last;
}

bool TableControl::type_ahead(int32_t character, int32_t column)
{
    if (character >= 'a' && character <= 'z')
        character -= 'a' - 'A';
    const int32_t count = row_count_get();
    const int32_t start = focus_row_display_get();
    for (int32_t i = 1; i <= count; ++i) {
        // The search starts after the focus row and wraps round, trying the focus row last. With 5
        // rows and the focus at 3 the order is 4, 0, 1, 2, 3; without a focus it starts at 0.
        // Typing the same letter again thus goes on to the next match.
        const int32_t position = ((start < 0 ? -1 : start) + i) % count;
        const int32_t row = row_at(position);
        const String text = cell_text_get(row, column);
        if (text.is_empty())
            continue;
        // Read as unsigned, so that a byte above 127 does not turn negative where char is signed.
        int32_t first = static_cast<unsigned char>(text.data()[0]);
        if (first >= 'a' && first <= 'z')
            first -= 'a' - 'A';
        if (first != character)
            continue;
        if (m_selection_mode == 1)
            selected_row_set(row);
        else
            focus_cell_set(row, column, 0);
        return true;
    }
    return false;
}

bool TableControl::key_move(int32_t direction, int32_t amount, uint32_t flags)
{
    if (row_count_get() == 0)
        return false;
    // Flag 0x1, set for Alt, moves the focus row itself instead of the focus.
    if (flags & 0x1) {
        if (direction == TABLE_LEFT || direction == TABLE_RIGHT)
            return false;
        // Agreeing only turns the sorting off; the row stays where it is until the key is pressed
        // again.
        if (m_primary_sort >= 0) {
            if (message_box_ok_cancel(
                    "Rows cannot be moved because the table is sorted.  Would you like to disable sorting?",
                    "Move Row", 0, window_get(), message_flags::ICON_QUESTION))
                sort_clear(0);
            return false;
        }
        const int32_t position = focus_row_display_get();
        if (position < 0)
            return false;
        // The row may move to any place that is not hidden, even where the focus column is
        // disabled, so usable_only is false.
        const int32_t target = row_step(position, direction, amount, false);
        if (target < 0 || !rows_move(m_focus_row, target, 0))
            return false;
        return focus_row_set(target);
    }
    const int32_t column = m_focus_column >= 0 ? m_focus_column : 0;
    if (m_selection_mode != 0 && (m_table_flags & table_flag::KEYS_MOVE_SELECTION)) {
        if (direction != TABLE_UP && direction != TABLE_DOWN)
            return false;
        int32_t position = std::max(focus_row_display_get(), 0);
        const int32_t step = direction == TABLE_UP ? -1 : 1;
        if (amount == 1)
            position += step * page_rows_get();
        else if (amount == 2)
            position = direction == TABLE_UP ? 0 : m_visible_row_count - 1;
        else
            position += step;
        // With 20 visible rows and a page of 8, Page Down from position 15 gives 23, which is held
        // to 19. The inner max keeps the upper bound from falling below the lower one when no row
        // is visible, as std::clamp requires.
        position = std::clamp(position, 0, std::max(0, m_visible_row_count - 1));
        const int32_t target = row_at(position);
        if (m_selection_mode == 2 && (flags & 0x2)) {
            // A single step onto a row already selected shrinks the selection: the row being left
            // is deselected and the focus moves on. Otherwise the selection grows as far as the
            // target.
            if (amount != 0 || !row_selected_get(target)) {
                // A refused extension still counts as handled, so key_down plays no sound for it.
                if (!rows_extend_select(position, column, false))
                    return true;
                focus_cell_set_display(position, column);
            } else {
                row_selected_set(m_focus_row, false, 0);
                focus_cell_set(target, column, table_focus::NO_EDIT);
            }
            cell_scroll_into_view(m_focus_row, m_focus_column, 0);
            return true;
        }
        if (m_selection_mode == 2) {
            // The old selection is cleared first; in the other order the target would be cleared
            // along with it.
            rows_select_all(false, false);
            if (!row_selected_set(target, true, 0))
                return false;
        } else if (m_selection_mode == 1) {
            if (!selected_row_set(target))
                return false;
        }
        focus_cell_set(target, column, 0);
        cell_scroll_into_view(m_focus_row, m_focus_column, 0);
        invalidate();
        return true;
    }
    if (!focus_cell_valid())
        return false;
    if (direction == TABLE_UP || direction == TABLE_DOWN) {
        const int32_t target = row_step(focus_row_display_get(), direction, amount, true);
        return target >= 0 && focus_cell_set(target, m_focus_column, 0);
    }
    const int32_t count = column_count_get();
    const int32_t step = direction == TABLE_RIGHT ? 1 : -1;
    const int32_t start_column = m_focus_column;
    const int32_t start_position = focus_row_display_get();
    int32_t c = start_column + step * (amount == 0 ? 1 : (amount == 1 ? 4 : count));
    // -1 and count both mean that the row's end was passed. With 6 columns, jumping to the far
    // right from column 2 gives 8, held to 6.
    c = std::clamp(c, -1, count);
    if (amount == 0) {
        int32_t position = start_position;
        // A single step runs on into the neighbouring row and from the table's end to its start:
        // with 3 columns, going right from position 4, column 2 tries position 5, column 0. Cells
        // that cannot take the focus are passed over, and coming back to the start cell ends the
        // search. The counter bounds the loop in any case.
        for (int32_t guard = 0; guard <= count * (row_count_get() + 1); ++guard) {
            if (c < 0 || c >= count) {
                position += step;
                if (position < 0)
                    position = row_count_get() - 1;
                else if (position >= row_count_get())
                    position = 0;
                c = step > 0 ? 0 : count - 1;
            }
            if (position == start_position && c == start_column)
                return false;
            const int32_t row = row_at(position);
            if (cell_focusable(row, c))
                return focus_cell_set(row, c, 0);
            c += step;
        }
        return false;
    }
    const int32_t row = m_focus_row;
    // Longer jumps stay in the row. They look onward from the target column, then from the far
    // edge back towards the start. With 8 columns, a jump of 4 from column 1 tries 5, 6, 7 and
    // then 7 down to 2. Home and End begin outside the row, so only the second loop serves them.
    for (int32_t k = c; k >= 0 && k < count; k += step)
        if (k != start_column && cell_focusable(row, k))
            return focus_cell_set(row, k, 0);
    for (int32_t k = step > 0 ? count - 1 : 0; k != start_column; k -= step)
        if (cell_focusable(row, k))
            return focus_cell_set(row, k, 0);
    return false;
}

bool TableControl::key_down(int32_t key, uint32_t modifiers)
{
    const bool shift = modifiers & MOD_SHIFT;
    const bool ctrl = modifiers & MOD_CTRL;
    const bool alt = modifiers & MOD_ALT;
    int32_t amount = ctrl ? 2 : (shift ? 1 : 0);
    // A letter without modifiers is used up by the search even if no row matches.
    if (m_type_ahead_column >= 0 && !ctrl && !alt && !shift
        && ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'))) {
        type_ahead(key, m_type_ahead_column);
        return true;
    }
    uint32_t flags = 0;
    if (alt) {
        if (!focus_cell_valid())
            return false;
        flags |= 0x1;
    }
    // In many-rows mode Shift extends the selection, so it no longer makes an arrow move by a
    // page: Shift+Down takes one row, and Ctrl+Shift+Down goes to the end.
    if (m_selection_mode == 2 && shift) {
        if (alt)
            return false;
        flags |= 0x2;
        amount = ctrl ? 2 : 0;
    }
    bool moved;
    switch (key) {
    case KEY_TAB:
        if (!m_tab_through || ctrl || alt || !focus_cell_valid())
            return false;
        moved = key_move(shift ? TABLE_LEFT : TABLE_RIGHT, 0, 0);
        break;
    case KEY_ESCAPE:
        // Escape is used only while an edit is running; otherwise it is returned unhandled.
        if (alt || !editor_get())
            return false;
        cell_edit_end(true);
        return true;
    case KEY_ENTER:
        // Enter reaches the table here while its editor has the table's focus (the keys go to the
        // editor first, which leaves Enter alone when it holds one line).
        if (!m_editing || (modifiers & (MOD_SHIFT | MOD_CTRL | MOD_ALT))
            || !(m_table_flags & table_flag::ENTER_ENDS_EDIT))
            return false;
        cell_edit_enter();
        return true;
    case KEY_SPACE:
        if (alt)
            return false;
        // In many-rows mode a focus on read-only text, or none at all, makes Space select the row;
        // otherwise it toggles the cell's check.
        if (m_selection_mode == 2
            && (m_focus_column < 0
                || (column_get(m_focus_column)->flags & table_column_flag::READ_ONLY_TEXT)))
            row_selected_toggle(m_focus_row);
        else
            cell_checked_toggle(m_focus_row, m_focus_column);
        return true;
    case KEY_PAGE_UP:
    case KEY_PAGE_DOWN:
        // The amount worked out above is not used: these keys move by a page without Shift, and to
        // the end with Ctrl.
        moved = key_move(key == KEY_PAGE_UP ? TABLE_UP : TABLE_DOWN, ctrl ? 2 : 1, flags);
        break;
    case KEY_UP:
    case KEY_DOWN:
        moved = key_move(key == KEY_UP ? TABLE_UP : TABLE_DOWN, amount, flags);
        break;
    case KEY_LEFT:
        // A row moves only up and down, so Alt with Left or Right counts as a failed move and ends
        // in the sound below.
        moved = !alt && key_move(TABLE_LEFT, 0, flags | (ctrl ? 0x4 : 0));
        break;
    case KEY_RIGHT:
        moved = !alt && key_move(TABLE_RIGHT, 0, flags);
        break;
    case KEY_HOME:
    case KEY_END: {
        // With Ctrl the first or last row, without it the first or last cell of the row.
        if (alt)
            return false;
        const bool home = key == KEY_HOME;
        moved = ctrl ? key_move(home ? TABLE_UP : TABLE_DOWN, 2, flags)
                     : key_move(home ? TABLE_LEFT : TABLE_RIGHT, 2, flags);
        break;
    }
    default:
        return false;
    }
    // A move that failed still uses up the key; the sound is the only answer the person gets.
    if (!moved)
        sound_system_hand_play();
    invalidate();
    return true;
}
