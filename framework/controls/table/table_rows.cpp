// TableControl: construction, the owner's and the enclosing controls' refusals, rows (count,
// append, insert, duplicate, move, hide, delete), row records and the display order kept beside them.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/table/table.h"
#include "framework/controls/window.h"

#include <algorithm>

// Keeps the rows in storage order in m_rows and the order they are shown in m_order, with each
// record's display_position leading back from a row to its place on screen. Growing goes through
// row_count_set or rows_provided_set and shrinking ends in rows_delete; these ask the window
// before they change anything and report to it afterwards, as far as their flags allow. When
// storage indexes shift, the order map is renumbered first, and only then may rows_sort rebuild
// the display order from the records. Callers making several changes put the sort off with a flag
// and run it once at the end.
TableControl::TableControl()
{
    type_set(CONTROL_TYPE_TABLE);
    state_set(control_state::VERTICAL | control_state::DOUBLE_CLICKS | control_state::KEYS_TO_FOCUS_CHILD
            | control_state::REMEMBERS_FOCUS_CHILD | control_state::NO_FOCUS_LOOK
            | control_state::FULL_COLOR_FACTOR,
        true);
    color_pair_set(COLOR_PAIR_NORMAL, 52, 53); // TableBackground, TableText
    color_pair_set(COLOR_PAIR_HIGHLIGHT, 69, 70); // Highlight2Background, Highlight2Text
    // The filler holds a bare this pointer, which is sound because the store is a member and goes
    // with the table. It is called on the first use of a provided row's cells, so even a plain
    // read through m_rows.cells can run row_provided_fill.
    m_rows.filler_set([this](int32_t row, int32_t source) { row_provided_fill(row, source); });
    m_vertical_bar.vertical_set(true);
    m_horizontal_bar.vertical_set(false);
    m_horizontal_bar.range_set(0, 10000);
    subcontrol_add(&m_vertical_bar);
    subcontrol_add(&m_horizontal_bar);
}

// Takes things apart in the order of their dependence: the edit ends while its rows and columns
// still exist, and the headers, which live inside the column records, are unlinked before the
// columns are cleared. Clearing first would leave the control with links to headers that are gone.
TableControl::~TableControl()
{
    cell_edit_end(false);
    m_rows.clear();
    m_order.clear();
    for (int32_t i = 0; i < m_columns.count(); ++i)
        subcontrol_remove(&m_columns.at(i)->header);
    m_columns.clear();
    if (m_editor)
        subcontrol_remove(m_editor.get());
    m_editor.reset();
    m_editor_template = nullptr;
    subcontrol_remove(&m_horizontal_bar);
    subcontrol_remove(&m_vertical_bar);
}

// Links the two scroll bars and each column's header as subcontrols again. The cell editor is not
// among them.
void TableControl::subcontrols_link()
{
    subcontrol_add(&m_vertical_bar);
    subcontrol_add(&m_horizontal_bar);
    for (int32_t i = 0; i < m_columns.count(); ++i)
        subcontrol_add(&m_columns.at(i)->header);
}

// ---- Refusals and reports ----

bool TableControl::window_refuses(const std::function<bool(Window&)>& query)
{
    // Without a window there is nobody to refuse, so the answer is false and the change goes
    // ahead.
    Window* window = window_get();
    return window && query(*window);
}

bool TableControl::parents_refuse(const std::function<bool(Control&)>& query)
{
    // Walks from the nearest enclosing control outwards and stops at the first refusal, so
    // controls further out may not be asked. A query must therefore not count on reaching each of
    // them; parents_tell, in contrast, goes through the whole chain.
    for (Control* p = parent_control_get(); p; p = p->parent_control_get())
        if (query(*p))
            return true;
    return false;
}

void TableControl::parents_tell(const std::function<void(Control&)>& tell)
{
    for (Control* p = parent_control_get(); p; p = p->parent_control_get())
        tell(*p);
}

// ---- Row records ----

TableRow* TableControl::row_record_get(int32_t row)
{
    // Null for an index outside the store, which the setters below use as their range check. For a
    // provided row this may make the records of its block, but not its cells.
    return m_rows.get_or_null(row);
}

int32_t TableControl::row_at(int32_t display_position) const
{
    // The way from a place on screen to a storage index; row_display_position is the way back.
    // Both give -1 when out of range, so the result of one can be passed to the other unchecked.
    return display_position >= 0 && display_position < m_order.size() ? m_order[display_position] : -1;
}

int32_t TableControl::row_display_position(int32_t row) const
{
    if (row < 0 || row >= row_count_get())
        return -1;
    return m_rows.at(row)->display_position;
}

bool TableControl::row_hidden_get(int32_t row) const
{
    if (row < 0 || row >= row_count_get())
        return false;
    return m_rows.at(row)->hidden;
}

int32_t TableControl::row_value_get(int32_t row) const
{
    if (row < 0 || row >= row_count_get())
        return TABLE_ROW_VALUE_NONE;
    return m_rows.at(row)->value;
}

bool TableControl::row_value_set(int32_t row, int32_t value)
{
    TableRow* record = row_record_get(row);
    if (!record)
        return false;
    record->value = value;
    return true;
}

String TableControl::row_tag_get(int32_t row) const
{
    if (row < 0 || row >= row_count_get())
        return String();
    return m_rows.at(row)->tag;
}

bool TableControl::row_tag_set(int32_t row, const String& text)
{
    TableRow* record = row_record_get(row);
    if (!record)
        return false;
    record->tag = text;
    return true;
}

bool TableControl::row_text_color_set(int32_t row, Color color)
{
    TableRow* record = row_record_get(row);
    if (!record)
        return false;
    record->text_color = color;
    // With automatic refresh off the color is only stored, and showing it is left to a later
    // repaint.
    if (m_auto_refresh)
        row_repaint(row);
    return true;
}

void TableControl::summary_row_set(int32_t row)
{
    // An index outside the table means no summary row and is kept as -1. The sort that follows is
    // what moves the row to the end of the visible rows, or back among the others.
    m_summary_row = row >= 0 && row < row_count_get() ? row : -1;
    rows_sort(0);
}

// After a row moved from one storage index to another (the rows between shifting by one), the order
// map and the display positions name the same rows as before.
void TableControl::order_reset_checked()
{
    // Writes the inverse of the order map: with m_order 2, 0, 1, row 2 gets position 0, row 0 gets
    // 1 and row 1 gets 2. The map must name only rows that exist, since at() checks no range. The
    // walk touches each row's record and so makes the records of provided rows too, a cost
    // rows_provided_set avoids.
    for (int32_t p = 0; p < m_order.size(); ++p)
        m_rows.at(m_order[p])->display_position = p;
}

bool TableControl::order_is_storage_order() const
{
    // The sizes are compared as well, because a map left from an earlier row count can be in
    // storage order and still miss rows.
    return m_order.size() == m_rows.count() && m_order.is_storage_order();
}

void TableControl::order_storage_set()
{
    m_order.storage_set(m_rows.count());
    order_reset_checked();
}

namespace {

// Gives the new index of row r after one row went from `from` to `to`. Moving 2 to 5 turns 2 into
// 5 and 3, 4, 5 into 2, 3, 4; moving 5 to 2 turns 5 into 2 and 2, 3, 4 into 3, 4, 5. Rows outside
// that span keep their index, and so does -1.
int32_t moved_index(int32_t r, int32_t from, int32_t to)
{
    if (r == from)
        return to;
    if (from < to && r > from && r <= to)
        return r - 1;
    if (from > to && r >= to && r < from)
        return r + 1;
    return r;
}

} // namespace

// ---- Row count ----

void TableControl::row_count_set(int32_t count, uint32_t flags, uint32_t delete_flags)
{
    // Flag 1 leaves the window unasked and untold, flag 2 leaves out the sort and repaint. Both
    // count for growing; when the table shrinks, the rest is handed to rows_delete, which goes by
    // delete_flags alone.
    count = std::max(count, 0);
    const int32_t old_count = row_count_get();
    if (count == old_count)
        return;
    if (!(flags & 1) && window_refuses([&](Window& w) { return w.table_row_count_changing(this, count); }))
        return;
    focus_leave(0);
    if (count < old_count) {
        rows_delete(count, old_count - 1, delete_flags);
        return;
    }
    const int32_t columns = column_count_get();
    m_rows.append(count - old_count);
    // Records, order map and visible count are completed for all the new rows before any cell is
    // set up, so the calls in the second loop meet a table whose parts agree on the row count.
    for (int32_t r = old_count; r < count; ++r) {
        TableRow* record = m_rows.at(r);
        record->value = m_new_row_value;
        record->display_position = r;
        m_order.push_back(r);
        ++m_visible_row_count;
    }
    for (int32_t r = old_count; r < count; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            cell_control_make(r, c);
            cell_reset(r, c);
        }
    }
    if (!(flags & 2))
        rows_changed();
    if (!(flags & 1) && window_get())
        window_get()->table_row_count_changed(this, old_count);
    feature_buttons_update();
}

void TableControl::rows_provided_set(int32_t count)
{
    // The old rows go first, and that can be refused. The row count is therefore looked at again
    // below: rows still there mean the refusal stands and nothing is added.
    rows_delete_all();
    count = std::max(count, 0);
    if (count == 0 || row_count_get() != 0)
        return;
    if (window_refuses([&](Window& w) { return w.table_row_count_changing(this, count); }))
        return;
    focus_leave(0);
    // The new rows stand in storage order, each record told its place as it is made.
    m_rows.append_provided(count, 0, m_new_row_value);
    // The display positions are not written here, since order_reset_checked would make a record
    // for each row and undo the saving. No cell is set up either; that waits for the filler.
    m_order.storage_set(count);
    m_visible_row_count += count;
    rows_changed();
    if (window_get())
        window_get()->table_row_count_changed(this, 0);
    feature_buttons_update();
}

int32_t TableControl::rows_append(int32_t n, uint32_t flags)
{
    if (n < 1)
        return -1;
    const int32_t first = row_count_get();
    row_count_set(first + n, flags);
    // The window may have refused, so success is read from the count and not assumed. The result
    // is the index of the first new row, or -1.
    return row_count_get() > first ? first : -1;
}

bool TableControl::row_count_at_least(int32_t count, uint32_t flags)
{
    // True says that the table was too short and a change was tried, not that the window let it
    // through. row_count_at_most answers in the same way.
    if (row_count_get() >= count)
        return false;
    row_count_set(count, flags);
    return true;
}

bool TableControl::row_count_at_most(int32_t count, uint32_t flags)
{
    if (row_count_get() <= count)
        return false;
    row_count_set(count, flags);
    return true;
}

int32_t TableControl::row_insert(int32_t position, uint32_t flags)
{
    // A row is inserted by adding it at the end and moving it into place. With 10 rows and
    // position 3, the new row is made at 10 and moved to 3, and the old rows 3 to 9 become 4 to
    // 10. Flag 2 holds back the sort until the indexes below are renumbered.
    const int32_t added = rows_append(1, flags | 2);
    if (added < 0)
        return -1;
    // The position is a storage index, and one out of range is pulled to the nearest end. Where
    // the row shows up is decided by rows_sort.
    position = std::clamp(position, 0, added);
    if (position != added) {
        m_rows.element_move(added, position);
        for (int32_t& r : m_order.rows())
            r = moved_index(r, added, position);
        order_reset_checked();
        if (m_focus_row >= position)
            m_focus_row = moved_index(m_focus_row, added, position);
        if (m_summary_row >= position)
            m_summary_row = moved_index(m_summary_row, added, position);
    }
    if (!(flags & 2))
        rows_sort(0);
    return position;
}

int32_t TableControl::row_add()
{
    // This question is about adding a row by itself; the count change inside rows_append asks the
    // window once more, so either answer can stop it.
    if (window_refuses([&](Window& w) { return w.table_row_appending(this); }))
        return -1;
    const int32_t row = rows_append(1);
    if (row < 0)
        return -1;
    focus_cell_set(row, m_focus_column >= 0 ? m_focus_column : m_new_row_focus_column, 0);
    if (window_get())
        window_get()->table_row_appended(this, row);
    return row;
}

void TableControl::row_cells_copy(int32_t from, int32_t to)
{
    if (from < 0 || to < 0 || from >= row_count_get() || to >= row_count_get() || from == to)
        return;
    for (int32_t c = 0; c < column_count_get(); ++c) {
        const TableColumn* column = m_columns.at(c);
        // Such columns keep the fresh contents the new row was given.
        if (column->flags & table_column_flag::NOT_DUPLICATED)
            continue;
        const TableCell& source = m_rows.cells(from)[c];
        TableCell& target = m_rows.cells(to)[c];
        // A cell with a control has its value in the control, so this is tested before the column
        // type. When the target has no control, nothing is copied for that cell.
        if (Control* control = source.control_get()) {
            // A cell control's copy takes the source control's value.
            if (Control* copy = target.control_get()) {
                Var value;
                control->value_get(value);
                copy->value_set(value);
            }
        } else if (column_is_checkbox(c))
            target.checked_set(source.checked_get());
        else if (column->type == TABLE_COLUMN_NUMBER)
            target.data = source.data;
        else {
            target.text = source.text;
            // The WIDE flag tells how the text is stored and has to travel with it; without it
            // wide text would be read as narrow or the reverse. The target's other flags stay its
            // own.
            target.flags = (target.flags & ~table_cell_flag::WIDE) | (source.flags & table_cell_flag::WIDE);
        }
    }
}

// Copies a row into a new one at the position given, or at the end when the position is outside
// the table. Flag 8 suppresses the message for a missing row, 2 the sort and repaint, and 0x10 the
// move of the focus. Returns the new row's index or -1.
int32_t TableControl::row_duplicate(int32_t row, int32_t position, uint32_t flags)
{
    if (row < 0 || row >= row_count_get()) {
        if (!(flags & 8))
            message_box_show(
                "Duplicate Row", "You must first select the row to be duplicated.", 0, window_get(), 0);
        return -1;
    }
    if (window_refuses([&](Window& w) { return w.table_row_inserting(this, row); }))
        return -1;
    int32_t added;
    if (position >= 0 && position < row_count_get()) {
        added = row_insert(position, flags | 2);
        // A copy put at or above the source pushes the source down by one. Duplicating row 5 at
        // position 2 leaves the source at 6, and without this step the cells would be copied from
        // the wrong row.
        if (added >= 0 && added <= row)
            ++row;
    } else
        added = rows_append(1, flags | 2);
    if (added < 0)
        return -1;
    row_cells_copy(row, added);
    if (!(flags & 2))
        rows_changed();
    disabling_column_apply();
    if (!(flags & 0x10))
        focus_cell_set(added, m_focus_column >= 0 ? m_focus_column : m_new_row_focus_column, 0);
    if (window_get())
        window_get()->table_row_inserted(this, row, added);
    return added;
}

int32_t TableControl::focus_row_duplicate()
{
    int32_t position = -1;
    // Placement 0 puts the copy first and 2 puts it right after the focused row. Any other value
    // leaves position at -1, which row_duplicate takes as the end; so does 2 on the last row,
    // where the position equals the row count.
    switch (m_duplicate_placement) {
    case 0:
        position = 0;
        break;
    case 2:
        position = m_focus_row + 1;
        break;
    default:
        break;
    }
    return row_duplicate(m_focus_row, position, 0);
}

// ---- Deletion ----

bool TableControl::rows_delete(int32_t first, int32_t last, uint32_t flags)
{
    first = std::max(first, 0);
    last = std::min(last, row_count_get() - 1);
    if (last < first)
        return false;
    const int32_t old_count = row_count_get();
    // The window and then the enclosing controls are asked before anything is touched, so a
    // refusal leaves the table as it was.
    if (!(flags & table_delete::NO_WINDOW) && window_refuses([&](Window& w) {
            return w.table_rows_deleting(this, first, last) || w.table_row_count_changing(this, old_count);
        }))
        return false;
    if (!(flags & table_delete::NO_PARENTS)
        && parents_refuse([&](Control& p) { return p.child_table_rows_deleting(this, first, last); }))
        return false;
    int32_t kept = (flags & table_delete::KEEP_FOCUS) ? focus_row_display_get() : -1;
    focus_leave(0);
    m_picked_row = m_picked_column = -1;
    const int32_t removed = last - first + 1;
    // Selection and visible count are settled while the records still exist; remove_range resets
    // them.
    for (int32_t r = first; r <= last; ++r) {
        if (flags & table_delete::DESELECT)
            row_selected_set(r, false, table_select::NO_REPAINT | table_select::QUIET);
        const TableRow* record = m_rows.at(r);
        if (!record->hidden)
            --m_visible_row_count;
        if (kept >= 0 && record->display_position < kept)
            --kept;
    }
    m_rows.remove_range(first, last);
    // The order map loses the deleted rows and keeps the others in their order.
    TableRowOrder order;
    order.reserve(m_rows.count());
    for (int32_t p = 0; p < m_order.size(); ++p) {
        const int32_t r = m_order[p];
        if (r < first)
            order.push_back(r);
        else if (r > last)
            order.push_back(r - removed);
    }
    m_order = std::move(order);
    order_reset_checked();
    // Indexes kept by the table follow the rows that stay (a focus the owner kept on a deleted row
    // goes away, so it never lands on another row).
    auto follow = [&](int32_t& r) {
        if (r > last)
            r -= removed;
        else if (r >= first)
            r = -1;
    };
    follow(m_focus_row);
    if (m_focus_row < 0)
        m_focus_column = -1;
    follow(m_summary_row);
    follow(m_hot_row);
    changed_mark();
    // With NO_REBUILD the order map is already complete and valid, but sorting, scrolling and
    // painting are left to the caller, as selected_rows_delete does between its runs.
    if (!(flags & table_delete::NO_REBUILD)) {
        for (int32_t c = 0; c < column_count_get(); ++c)
            if (m_columns.at(c)->selected_row >= row_count_get())
                m_columns.at(c)->selected_row = -1;
        rows_sort(71);
        top_row_set(m_top_row, 71);
        refresh(0);
        feature_buttons_update();
    }
    if (!(flags & table_delete::NO_WINDOW) && window_get()) {
        window_get()->table_rows_deleted(this, first, last);
        window_get()->table_row_count_changed(this, old_count);
    }
    if (!(flags & table_delete::NO_PARENTS))
        parents_tell([&](Control& p) { p.child_table_rows_deleted(this, first, last); });
    if ((flags & table_delete::KEEP_FOCUS) && kept >= 0 && row_count_get() > 0) {
        kept = std::min(kept, row_count_get() - 1);
        const int32_t row = row_at(kept);
        if (m_selection_mode == 1)
            focus_row_set(row);
        else {
            const int32_t column = m_focus_column >= 0 ? m_focus_column : row_first_usable_column(row);
            focus_cell_set(row, column, 0);
            row_selected_set(row, true, 0);
        }
    }
    return true;
}

void TableControl::rows_delete_all(uint32_t flags)
{
    if (row_count_get() == 0)
        return;
    if ((flags & table_delete::ASK)
        && !message_box_yes_no(
            "Delete All Rows?", "Are you sure you want to delete all rows in the table?", 0, window_get(), 0))
        return;
    focus_leave(0);
    rows_delete(0, row_count_get() - 1, flags);
}

bool TableControl::focus_row_delete(uint32_t flags)
{
    const int32_t row = m_focus_row;
    const int32_t column = m_focus_column;
    // Row, column and display position are taken before the deletion, which clears the focus. The
    // row that then stands at the same position takes it: of 5 rows with the last one deleted,
    // position 4 is cut to 3, the new last row.
    const int32_t position = focus_row_display_get();
    if (row < 0 || !rows_delete(row, row, flags))
        return false;
    if (row_count_get() == 0)
        return true;
    if (m_selection_mode == 2 && (m_table_flags & table_flag::KEYS_MOVE_SELECTION)) {
        rows_select_all(false, false);
        row_selected_set(row_at(std::min(position, row_count_get() - 1)), true, 0);
    }
    const int32_t target = row_at(std::min(position, row_count_get() - 1));
    focus_cell_set(target, column >= 0 ? column : row_first_usable_column(target), table_focus::CLAMP_COLUMN);
    return true;
}

void TableControl::selected_rows_delete(uint32_t flags)
{
    if (m_selection_mode != 2) {
        focus_row_delete(flags);
        return;
    }
    // Hidden rows are passed over even when they are selected. With no row selected, the focused
    // row is deleted in their place.
    std::vector<int32_t> rows;
    for (int32_t r = 0; r < row_count_get(); ++r)
        if (!m_rows.at(r)->hidden && m_rows.at(r)->selected)
            rows.push_back(r);
    if (rows.empty()) {
        if (m_focus_row < 0)
            return;
        rows.push_back(m_focus_row);
    }
    const int32_t column = m_focus_column;
    // Ends up as the topmost display position among the focused and the deleted rows, where the
    // focus goes afterwards. INT32_MAX means that no position was found yet.
    int32_t position = focus_row_display_get() >= 0 ? focus_row_display_get() : INT32_MAX;
    // Runs of consecutive rows from the highest down; the table is rebuilt once, after the last run.
    int32_t i = int32_t(rows.size()) - 1;
    // Rows 2, 3, 4 and 7 go as 7 to 7 and then 2 to 4. Working downwards keeps the indexes still
    // waiting in the list valid, since a deletion shifts only the rows after it.
    while (i >= 0) {
        const int32_t last = rows[i];
        int32_t first = last;
        while (i > 0 && rows[i - 1] == first - 1) {
            --i;
            --first;
        }
        for (int32_t r = first; r <= last; ++r)
            position = std::min(position, row_display_position(r));
        --i;
        rows_delete(first, last, flags | (i >= 0 ? table_delete::NO_REBUILD : 0));
    }
    if (row_count_get() == 0 || position == INT32_MAX)
        return;
    const int32_t target = row_at(std::min(position, row_count_get() - 1));
    focus_cell_set(target, column >= 0 ? column : row_first_usable_column(target), table_focus::CLAMP_COLUMN);
}

// ---- Moving and hiding ----

bool TableControl::rows_move(int32_t from, int32_t to, uint32_t flags)
{
    const int32_t count = row_count_get();
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return false;
    if (from == m_summary_row || to == m_summary_row)
        return false;
    const int32_t step = to > from ? 1 : -1;
    if (!(flags & 1)) {
        // The move is put to the window and the controls as single steps: from 2 to 5 they are
        // asked about 2 to 3, 3 to 4 and 4 to 5. One refusal stops the whole move, as nothing has
        // been moved yet.
        for (int32_t e = from; e != to; e += step) {
            const int32_t next = e + step;
            if (window_refuses([&](Window& w) { return w.table_rows_moving(this, e, next); })
                || child_table_row_moving(this, e, next)
                || parents_refuse([&](Control& p) { return p.child_table_row_moving(this, e, next); }))
                return false;
        }
    }
    // The edit is finished before the storage indexes shift.
    cell_edit_commit();
    m_rows.element_move(from, to);
    for (int32_t& r : m_order.rows())
        r = moved_index(r, from, to);
    order_reset_checked();
    m_focus_row = m_focus_row >= 0 ? moved_index(m_focus_row, from, to) : -1;
    if (!(flags & 2)) {
        rows_sort(0);
        changed_mark();
    }
    if (!(flags & 1)) {
        for (int32_t e = from; e != to; e += step) {
            const int32_t next = e + step;
            if (window_get())
                window_get()->table_rows_moved(this, e, next);
            child_table_row_moved(this, e, next);
            parents_tell([&](Control& p) { p.child_table_row_moved(this, e, next); });
        }
    }
    return true;
}

bool TableControl::row_hidden_set(int32_t row, bool hidden, uint32_t flags)
{
    TableRow* record = row_record_get(row);
    if (!record || record->hidden == hidden)
        return false;
    // The row is deselected and gives up the focus while it still counts as visible.
    if (hidden) {
        row_selected_set(row, false, 0);
        if (row == m_focus_row) {
            focus_leave(0);
            if (row == m_focus_row) // not shown: nothing asked, the hidden row cannot keep the focus
                m_focus_row = m_focus_column = -1;
        }
    }
    record->hidden = hidden;
    // The early return for an unchanged state keeps this count right; rows_sort compares it with
    // the row count to learn whether any row is hidden.
    m_visible_row_count += hidden ? -1 : 1;
    if (!(flags & 1))
        rows_sort(0);
    return true;
}

void TableControl::rows_changed()
{
    // The sort comes before the repaint, so that the new order is what gets painted.
    rows_sort(7);
    changed_mark();
    refresh(0);
}

void TableControl::clear()
{
    cell_edit_end(true);
    row_count_set(0);
    m_vertical_bar.state_set(0, 0, 0, 0);
    m_horizontal_bar.range_set(0, 10000);
    invalidate();
}
