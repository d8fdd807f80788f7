// TableControl: the mouse. Presses and clicks on cells (focus, selection, check boxes, editing),
// double clicks, column resizing by a header border, drag selection with scrolling, hot cells, cursors,
// rows dragged out of the table and text and files dropped onto it.

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/table/table.h"
#include "framework/controls/window.h"
#include "framework/core/geometry.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/drag_data_object.h"
#include "framework/desktop/drop_info.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/interface_settings.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/file_finder.h"
#include "framework/platform/path.h"
#include "framework/platform/ticks.h"
#include "framework/window/framework_worker.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t TABLE_MOUSE_MOD_SHIFT = 1;
constexpr uint32_t TABLE_MOUSE_MOD_CTRL = 2;
constexpr uint32_t TABLE_MOUSE_MOD_ALT = 4;
// The modifiers argument carries key bits and the held-button bit together. Masking with MODS asks
// about the keys alone, so a plain drag with the left button down still counts as unmodified.
constexpr uint32_t MODS = TABLE_MOUSE_MOD_SHIFT | TABLE_MOUSE_MOD_CTRL | TABLE_MOUSE_MOD_ALT;
constexpr uint32_t MOUSE_LEFT_HELD = 0x8;
// While a selection is swept past the table's edge, tick() scrolls by one row and then waits at
// least this many milliseconds before the next row.
constexpr uint32_t DRAG_SELECTION_STEP_MS = 111;
// The dropped folder itself is depth 0, so levels 0 to 32 are read and level 33 returns at once.
// This bounds the recursion when a folder links back to one of its parents.
constexpr int32_t DROP_FOLDER_DEPTH_MAX = 32;

// Cuts off everything up to the last slash of either kind and compares the rest without regard to
// case. For C:\a\Thumbs.db the name starts at index 5 and matches, while a path that merely has
// such a name as a folder in its middle does not.
bool name_is_skipped(const String& path_wide)
{
    const char16_t* text = path_wide.data_wide();
    int32_t start = 0;
    for (int32_t i = 0; i < path_wide.length_wide(); ++i)
        if (text[i] == u'/' || text[i] == u'\\')
            start = i + 1;
    String name;
    name.append_wide(text + start, path_wide.length_wide() - start);
    return name.compare_wide_nocase(String(u"desktop.ini")) == 0
        || name.compare_wide_nocase(String(u"thumbs.db")) == 0;
}

// The files inside a folder (UTF-16 paths), sorted by name, with those of its subfolders when asked.
void folder_files_collect(const String& folder_wide, bool subfolders, int32_t depth, std::vector<String>& out)
{
    if (depth > DROP_FOLDER_DEPTH_MAX)
        return;
    String pattern = folder_wide;
    pattern.append_wide(u"/*", 2);
    FileFinder finder;
    FileInfoW entry;
    std::vector<String> files;
    std::vector<String> folders;
    // Files and folders go to separate lists so that a folder's own files come before those of its
    // subfolders, whatever order the finder reports them in.
    for (bool found = finder.find_first_wide(pattern, &entry); found; found = finder.find_next_wide(&entry)) {
        String path = folder_wide;
        path.append_wide_char(u'/');
        path.append_wide(entry.name.data_wide(), entry.name.length_wide());
        (entry.is_directory() ? folders : files).push_back(path);
    }
    auto by_name = [](const String& a, const String& b) { return a.compare_wide(b) < 0; };
    std::sort(files.begin(), files.end(), by_name);
    std::sort(folders.begin(), folders.end(), by_name);
    // The list is appended to and not cleared, so the recursion and several folders dropped
    // together share one output.
    for (String& file : files)
        out.push_back(std::move(file));
    if (subfolders)
        for (const String& sub : folders)
            folder_files_collect(sub, true, depth + 1, out);
}

// A path whose information cannot be read counts as not being a folder, and paths_drop_wide then
// keeps it in the list as an ordinary path.
bool folder_is(const String& path_wide)
{
    FileInfoW entry;
    return file_info_get_wide(path_wide, entry, true) && entry.is_directory();
}

} // namespace

// ---- Geometry under the pointer ----

TableCell* TableControl::cell_at_point(Point point, int32_t& display_position, int32_t& column)
{
    // Both outputs are -1 when the point misses the rows or the columns. Callers test the returned
    // cell before they use them.
    display_position = -1;
    column = -1;
    const int32_t row = row_at_point(point);
    if (row < 0)
        return nullptr;
    const int32_t c = column_at_point(point);
    if (c < 0)
        return nullptr;
    // The caller receives the place in the shown order, not the row index that cell_get takes. It
    // must go back through row_at before it addresses a cell.
    display_position = row_display_position(row);
    column = c;
    return cell_get(row, c);
}

// While this is true the mouse methods leave the point to the open editor: they return false
// instead of moving the focus or changing the selection.
bool TableControl::point_in_editor(Point point)
{
    Control* editor = editor_get();
    return m_editing && editor && editor->visible_get() && editor->bounds_get().contains(point);
}

// Returns the column whose right border lies near the point, or -1. Only the header strip counts,
// so a press between two columns further down is an ordinary cell press.
int32_t TableControl::column_border_hit(Point point)
{
    Window* window = window_get();
    if (!window || !visible_get())
        return -1;
    const Rect& content = content_rect_get();
    if (point.x < content.left || point.x > content.right || point.y < content.top
        || point.y > content.top + m_header_height - 1)
        return -1;
    const int32_t gap = column_gap_get();
    // Half the gap may be too thin to hit, so the reach is at least 0.06 of the scaled DPI value.
    // With a gap of 4 and a value of 96 that is max(2, 5) = 5 pixels to either side.
    const int32_t tolerance = std::max(gap / 2, int32_t(0.06 * screen_canvas_get().dpi_x_scaled_get()));
    // x runs along the middles of the gaps. With a left edge of 0, no scrolling, a gap of 4 and
    // widths of 50 and 30, the borders are at 52 and 86. Hidden columns add neither width nor gap.
    int32_t x = content.left + gap / 2 - m_scroll_x;
    for (int32_t c = 0; c < column_count_get(); ++c) {
        const TableColumn* record = m_columns.at(c);
        if (!record->shown_is())
            continue;
        x += record->width;
        // Where two narrow columns have overlapping zones, the first one in column order wins.
        if (point.x >= x - tolerance && point.x <= x + tolerance)
            return c;
        x += gap;
    }
    return -1;
}

// Does nothing when no resize is running, so the mouse methods can call it first to clear a resize
// whose button release did not arrive.
void TableControl::column_resize_end()
{
    if (m_resized_column < 0)
        return;
    m_resized_column = -1;
    // A running selection sweep needs the mouse capture and the ticks too, so they are given back
    // only when there is none.
    if (m_drag_selection_end < 0)
        ticks_release();
    cursor_set(std::max(0, m_cursor_before_resize));
    m_cursor_before_resize = -1;
    scrollbars_update();
}

// ---- Hot cells ----

bool TableControl::hot_cell_set(int32_t row, int32_t column)
{
    // The result tells whether the given cell is the hot one after the call.
    if (!setting_get_bool(SETTING_SEPARATE_HOT))
        return false;
    // Pointer moves inside one cell end here and cause no repaint.
    if (row == m_hot_row && column == m_hot_column)
        return true;
    // The old cell is cleared before the new one is checked, so a refused cell, or one reached
    // during a column resize, leaves the table with no hot cell.
    hot_cell_clear();
    if (m_resized_column >= 0)
        return false;
    const TableColumn* record = column_get(column);
    if (!record || (record->type == TABLE_COLUMN_TEXT && (record->flags & table_column_flag::READ_ONLY_TEXT)))
        return false;
    if (!cell_in_range(row, column))
        return false;
    m_hot_row = row;
    m_hot_column = column;
    cell_repaint(row, column);
    return true;
}

void TableControl::hot_cell_clear()
{
    if (m_hot_row < 0)
        return;
    const int32_t row = m_hot_row;
    const int32_t column = m_hot_column;
    // The fields are reset before the repaint, so that painting the old cell no longer finds it
    // hot.
    m_hot_row = -1;
    m_hot_column = -1;
    cell_repaint(row, column);
}

void TableControl::hot_cell_at_point(Point point)
{
    int32_t position = -1;
    int32_t column = -1;
    if (cell_at_point(point, position, column))
        hot_cell_set(row_at(position), column);
    else
        hot_cell_clear();
}

// ---- Presses and clicks ----

bool TableControl::mouse_left_down(int32_t x, int32_t y, uint32_t modifiers)
{
    column_resize_end();
    const Point point { x, y };
    // Borders are looked up only without Shift, Ctrl or Alt. A hit starts a resize that mouse_move
    // and tick() carry on and column_resize_end finishes.
    if (modifiers == 0 || !(modifiers & MODS)) {
        const int32_t border = column_border_hit(point);
        if (border >= 0) {
            m_resized_column = border;
            m_resize_anchor_x = x;
            m_cursor_before_resize = cursor_set(os::IDC_SIZEWE);
            m_left_held = true;
            mouse_capture_take(); // the pointer may leave the table while the border follows it
            tick_start();
            hot_cell_clear();
            return true;
        }
    }
    if (point_in_editor(point))
        return false;
    const int32_t row = row_at_point(point);
    const int32_t column = column_at_point(point);
    if (row < 0)
        return false;
    m_left_held = true;
    // This holds a display position, unlike m_drag_row, which holds a row index.
    // mouse_left_double_click compares it with the position under the pointer.
    m_pressed_row = row_display_position(row);
    // Shift extends the selection and Ctrl toggles one row. Both return before the drag is armed
    // and leave the rest of the selection handling below untouched; a press beside the columns
    // keeps the focused column.
    if (m_selection_mode == 2 && (modifiers & TABLE_MOUSE_MOD_SHIFT)) {
        rows_extend_select(m_pressed_row, column >= 0 ? column : m_focus_column, true);
        return true;
    }
    if (m_selection_mode == 2 && (modifiers & TABLE_MOUSE_MOD_CTRL)) {
        row_selected_toggle(row);
        focus_cell_set(
            row, column >= 0 ? column : m_focus_column, table_focus::NO_EDIT | table_focus::CLAMP_COLUMN);
        return true;
    }
    if (!enabled_get())
        return true;
    // Disabled cells and read-only columns refuse the click with the error sound.
    const TableCell* cell = cell_get(row, column);
    if ((cell && (cell->flags & table_cell_flag::DISABLED))
        || (column >= 0 && (m_columns.at(column)->flags & table_column_flag::READ_ONLY))) {
        sound_system_hand_play();
        return true;
    }
    // This must be read before the selection is rewritten below. Afterwards the pressed row would
    // count as selected, and a press on an unselected draggable row could no longer start a sweep.
    const bool was_selected = row_selected_get(row);
    if (m_selection_mode == 2) {
        rows_select_all(false, false);
        row_selected_set(row, true, 0);
    }
    // Rows can be dragged out from a selected row; a press elsewhere in a multi-row table sweeps a
    // selection once the pointer leaves the row.
    const bool draggable = m_drag_format != -32768 && (m_drag_column < 0 || m_drag_column == column);
    m_drag_row = -1;
    m_drag_armed = false;
    if (!(modifiers & MODS) && (draggable || m_selection_mode == 2)) {
        m_drag_row = row;
        m_drag_armed = true;
        // In a multi-row table a draggable row that was already selected is dragged out, and any
        // other press sweeps. Nothing starts yet: mouse_move calls drag_start once the pointer has
        // left the row.
        m_drag_sweep = m_selection_mode == 2 && (!draggable || !was_selected);
    }
    if (column_is_checkbox(column)) {
        checkbox_cell_click(point, row, column);
        return true;
    }
    // Without NO_EDIT this call may open an editor, which is why the editor is asked for only
    // after it.
    focus_cell_set(row, column >= 0 ? column : m_focus_column, table_focus::CLAMP_COLUMN);
    // A list-only drop-down opens its list at once; an editbox puts its caret at the point.
    if (auto* dropdown = dynamic_cast<ComboboxControl*>(editor_get())) {
        if (column_dropdown_list_only(column) && !dropdown->list_shown())
            dropdown->list_open(false);
    } else if (auto* editbox = dynamic_cast<EditboxControl*>(editor_get())) {
        editbox->caret_to_point(Point { x, y });
    }
    return true;
}

bool TableControl::mouse_left_up(int32_t, int32_t, uint32_t)
{
    column_resize_end();
    // A sweep took the capture and the ticks, so they are returned here. For a resize
    // column_resize_end has already done so.
    if (m_drag_selection_end >= 0)
        ticks_release();
    m_drag_selection_end = -1;
    m_drag_armed = false;
    m_left_held = false;
    return false;
}

bool TableControl::mouse_left_click(int32_t x, int32_t y, uint32_t modifiers)
{
    // A click outside the rows forgets the pressed row, so that a following double click is not
    // matched with an older press.
    m_pressed_row = row_display_position(row_at_point(Point { x, y })) >= 0 ? m_pressed_row : -1;
    if (!enabled_get())
        return false;
    // Alt must be the only modifier key. The first such click picks a cell, and a second on
    // another cell swaps the two and ends the pick. Alt on (2,1) and then on (5,1) exchanges both
    // cells; a click outside the editable cells drops the pick.
    if ((modifiers & MODS) == TABLE_MOUSE_MOD_ALT && (m_table_flags & table_flag::PICK_CELLS)) {
        int32_t position = -1;
        int32_t column = -1;
        if (cell_at_point(Point { x, y }, position, column) && column_is_editable(column)) {
            const int32_t row = row_at(position);
            if (m_picked_row >= 0 && !(m_picked_row == row && m_picked_column == column)) {
                cells_swap(m_picked_row, m_picked_column, row, column);
                m_picked_row = -1;
                m_picked_column = -1;
            } else {
                m_picked_row = row;
                m_picked_column = column;
            }
            invalidate();
        } else {
            m_picked_row = -1;
            m_picked_column = -1;
        }
        return true;
    }
    return false;
}

// Both the press and the double click come here, so two quick clicks on a check box toggle it
// twice instead of losing the second one.
bool TableControl::checkbox_cell_click(Point point, int32_t row, int32_t column)
{
    const TableColumn* record = column_get(column);
    const TableCell* cell = cell_get(row, column);
    if (!record || !cell)
        return false;
    if ((record->flags & table_column_flag::CHECKBOX_IMAGE) && (cell->flags & table_cell_flag::IMAGE)) {
        const Rect rect = cell_rect_get(row, column);
        const int32_t side = row_height_get();
        // The image occupies a square one row high, to the right of the square centred in the
        // cell. In a cell from 0 to 60 with a row height of 20, image_left is 40 and x from 41 to
        // 60 hits the image.
        const int32_t image_left = (rect.left + rect.right) / 2 + side / 2;
        if (point.x > image_left && point.x <= image_left + side) {
            // The table and then its parents are asked in turn, and the window is told if none of
            // them handles the click. In either case the check mark stays as it was.
            for (Control* c = this; c; c = c->parent_control_get())
                if (c->point_event(this, row, column))
                    return true;
            if (Window* window = window_get())
                window->table_cell_image_clicked(this, row, column);
            return true;
        }
    }
    if (m_table_flags & table_flag::CHECK_CLICK_SELECTS_ROW) {
        rows_select_all(false, false);
        row_selected_set(row, true, 0);
    }
    // The focus moves even when the cell turns out to be read-only or disabled. Those two cases
    // return false without toggling.
    focus_cell_set(row, column, table_focus::NO_EDIT);
    if (record->flags & table_column_flag::READ_ONLY_TEXT)
        return false;
    if (!cell_enabled_is(row, column))
        return false;
    // A cell's own check box or radio control takes its clicks itself.
    if (cell->control_get())
        return true;
    cell_checked_toggle(row, column);
    return true;
}

bool TableControl::mouse_left_double_click(int32_t x, int32_t y, uint32_t modifiers)
{
    const Point point { x, y };
    if (point_in_editor(point))
        return false;
    const int32_t border = column_border_hit(point);
    if (border >= 0 && !(modifiers & MODS)) {
        // A resize begun by a press on this border is ended first, so that later moves do not pull
        // at the width that column_autosize sets.
        column_resize_end();
        column_autosize(border, 0);
        return true;
    }
    int32_t position = -1;
    int32_t column = -1;
    if (!cell_at_point(point, position, column))
        return false;
    const int32_t row = row_at(position);
    if (!cell_enabled_is(row, column)) {
        sound_system_hand_play();
        return true;
    }
    if (column_is_checkbox(column)) {
        if (!(modifiers & MODS))
            checkbox_cell_click(point, row, column);
        return true;
    }
    // Two quick presses on different rows are not a double click on the second row. They are
    // handled as a new press there, which records its own pressed row.
    if (position != m_pressed_row) {
        m_pressed_row = -1;
        return mouse_left_down(x, y, modifiers);
    }
    if (modifiers & MODS)
        return false;
    // The event goes from the table up through its parents, then to the window, and last to the
    // command. The first taker stops it, and a command of 0 means there is none.
    for (Control* c = this; c; c = c->parent_control_get())
        if (c->child_cell_double_clicked(this, row, column))
            return true;
    if (Window* window = window_get())
        if (window->table_mouse(this, row, column))
            return true;
    if (m_double_click_command != 0)
        return command_dispatch(m_double_click_command, COMMAND_TO_WINDOW, this);
    return false;
}

// ---- The right button ----

bool TableControl::mouse_right_down(int32_t x, int32_t y, uint32_t modifiers)
{
    column_resize_end();
    if ((modifiers & MODS) || point_in_editor(Point { x, y }))
        return false;
    int32_t position = -1;
    int32_t column = -1;
    // Only the row is noted. mouse_move starts a drag on m_drag_armed, which this press does not
    // set.
    if (cell_at_point(Point { x, y }, position, column) && m_drag_format != -32768)
        m_drag_row = row_at(position);
    return false;
}

bool TableControl::mouse_right_click(int32_t x, int32_t y, uint32_t modifiers)
{
    column_resize_end();
    if ((modifiers & MODS) || point_in_editor(Point { x, y }))
        return false;
    int32_t position = -1;
    int32_t column = -1;
    if (!cell_at_point(Point { x, y }, position, column))
        return false;
    const int32_t row = row_at(position);
    // Action 1 focuses the cell and permits editing, 2 adds the row to the selection, and 3
    // focuses without editing. Action 3 keeps a selection that already contains the row, so a
    // right click on several selected rows does not reduce them to one.
    switch (m_right_click_action) {
    case 1:
        focus_cell_set(row, column, 0);
        break;
    case 2:
        row_selected_set(row, true, 0);
        break;
    case 3:
        focus_cell_set(row, column, table_focus::NO_EDIT);
        if (!row_selected_get(row)) {
            rows_select_all(false, false);
            row_selected_set(row, true, 0);
        }
        break;
    default:
        break;
    }
    return false;
}

// ---- Pointer moves, ticks and the cursor ----

int32_t TableControl::position_at_y(int32_t y)
{
    const Rect area = rows_area_get();
    const int32_t height = std::max(1, row_height_get());
    const int32_t offset = y - area.top;
    // Rounds downwards above the rows area as well. With a height of 20, offsets -1 and -20 give
    // step -1 and -21 gives -2; plain division would turn -1 into 0 and stay on the top row.
    const int32_t step = offset >= 0 ? offset / height : -((-offset + height - 1) / height);
    // In an empty table the upper bound is held at 0, so the result is 0 and not negative.
    return std::clamp(m_top_row + step, 0, std::max(0, m_visible_row_count - 1));
}

void TableControl::drag_selection_follow(int32_t position)
{
    const int32_t start = row_display_position(m_drag_row);
    const int32_t end = m_drag_selection_end;
    if (start < 0 || end < 0)
        return;
    // First the rows between the new and the old end are deselected, then the range from the start
    // is selected again. With start 3, end 5 and new position 1, positions 2 to 5 are cleared and
    // 1 to 3 selected, so crossing the start works too.
    if (position < end) {
        for (int32_t p = position + 1; p <= end; ++p)
            row_selected_set(row_at(p), false, table_select::NO_REPAINT);
    } else if (end < position) {
        for (int32_t p = end; p < position; ++p)
            row_selected_set(row_at(p), false, table_select::NO_REPAINT);
    }
    // The loop runs over display positions and converts each one, so the sweep follows the order
    // on screen even when it differs from the row indexes. One invalidate() then replaces a
    // repaint per row.
    for (int32_t p = std::min(start, position); p <= std::max(start, position); ++p)
        row_selected_set(row_at(p), true, table_select::NO_REPAINT);
    m_drag_selection_end = position;
    invalidate();
}

bool TableControl::mouse_move(int32_t x, int32_t y, uint32_t modifiers)
{
    const Point point { x, y };
    // tick() gets no coordinates and works with this last known point.
    m_pointer = point;
    if (m_drag_selection_end >= 0) {
        // A move without the held button means that the release went unnoticed, so the sweep ends
        // here and keeps what it has selected.
        if (!(modifiers & MOUSE_LEFT_HELD)) {
            m_drag_selection_end = -1;
            m_left_held = false;
            ticks_release();
            return false;
        }
        drag_selection_follow(position_at_y(y));
        return true;
    }
    if (m_resized_column >= 0) {
        if (!(modifiers & MOUSE_LEFT_HELD)) {
            m_left_held = false;
            column_resize_end();
            return false;
        }
        TableColumn* record = m_columns.at(m_resized_column);
        // The width cannot fall below 1. At a width of 50, a move of -70 is cut to -49.
        const int32_t delta = std::max(x - m_resize_anchor_x, 1 - record->width);
        if (delta != 0) {
            record->width += delta;
            m_widths_origin = TABLE_WIDTHS_CHOSEN;
            // The anchor advances by the applied change, not by the pointer's way. After the width
            // has hit 1, the pointer must come back to the border before the column grows again.
            m_resize_anchor_x += delta;
            relayout(0x10);
        }
        return true;
    }
    if (m_drag_armed) {
        if (!(modifiers & MOUSE_LEFT_HELD)) {
            m_drag_armed = false;
        } else if (!row_rect_get(m_drag_row).contains(point)) {
            // Disarmed before the call, so that moves arriving while drag_start runs do not start
            // a second drag.
            m_drag_armed = false;
            drag_start(x, y, modifiers);
            return true;
        }
    }
    hot_cell_at_point(point);
    return column_border_hit(point) >= 0;
}

void TableControl::mouse_leave()
{
    column_resize_end();
    hot_cell_clear();
}

void TableControl::ticks_release()
{
    mouse_capture_release();
    // Other tick reasons of the control keep it ticking.
    if (tick_reasons_get() == 0)
        tick_stop();
}

uint32_t TableControl::tick_now() const
{
    return tick_count_get();
}

void TableControl::tick()
{
    if (m_drag_selection_end >= 0 && m_left_held) {
        const uint32_t now = tick_now();
        // The unsigned difference stays right when the tick counter wraps: 10 minus 4294967290
        // gives 16.
        if (now - m_drag_tick < DRAG_SELECTION_STEP_MS)
            return;
        m_drag_tick = now;
        const Rect area = rows_area_get();
        const int32_t height = std::max(1, row_height_get());
        const int32_t offset = m_pointer.y - area.top;
        // However far the pointer is above the rows, it counts as one row above the top, which is
        // enough to scroll up by one.
        const int32_t position = m_top_row + (offset >= 0 ? offset / height : -1);
        int32_t top = m_top_row;
        if (position < m_top_row)
            top = m_top_row - 1;
        else if (position >= m_top_row + m_full_rows_visible - 1)
            top = m_top_row + 1;
        // The new top must still leave a full page of rows: with 20 rows and 5 full ones, 15 is
        // the last top allowed.
        if (top != m_top_row && top >= 0 && top + m_full_rows_visible <= m_visible_row_count) {
            top_row_set(top, 0);
            // The pointer may be resting while the rows move under it, so its last point is
            // replayed to extend the sweep. The held bit is required, because mouse_move would
            // otherwise end the sweep.
            mouse_move(m_pointer.x, m_pointer.y, MOUSE_LEFT_HELD);
        }
        return;
    }
    if (m_resized_column >= 0 && m_left_held) {
        // With the pointer on the vertical bar the column keeps growing tick by tick. Width and
        // scroll offset are raised by the same gap, at least 1, which holds the border at its x
        // and lets the resize anchor stay as it is.
        if (m_vertical_bar.bounds_get().contains(m_pointer)) {
            const int32_t gap = std::max(1, column_gap_get());
            m_columns.at(m_resized_column)->width += gap;
            m_widths_origin = TABLE_WIDTHS_CHOSEN;
            scroll_x_set(m_scroll_x + gap, 1);
            relayout(0x10);
        }
        return;
    }
    Control::tick();
}

// A result of 0 means that the table has no cursor for the point, and cursor_apply then passes it
// to Control. A running sweep or resize is tested first, so the cursor does not change with the
// cells passed over.
int32_t TableControl::cursor_at_point(Point point)
{
    if (m_drag_selection_end >= 0)
        return os::IDC_ARROW;
    if (m_resized_column >= 0 || column_border_hit(point) >= 0)
        return os::IDC_SIZEWE;
    int32_t position = -1;
    int32_t column = -1;
    if (!cell_at_point(point, position, column) || !enabled_get())
        return 0;
    if (!cell_enabled_is(row_at(position), column))
        return os::IDC_NO;
    const TableColumn* record = column_get(column);
    if (record->flags & table_column_flag::READ_ONLY_TEXT)
        return 0;
    if (record->type == TABLE_COLUMN_CHECKBOX || record->type == TABLE_COLUMN_GLYPH)
        return os::IDC_HAND;
    // The text cursor is shown where text can be typed. A list-only drop-down takes no typing and
    // gets the arrow.
    if (record->type == TABLE_COLUMN_TEXT || record->type == TABLE_COLUMN_NUMBER)
        return (m_table_flags & table_flag::ARROW_CURSOR) || column_dropdown_list_only(column)
            ? os::IDC_ARROW
            : os::IDC_IBEAM;
    return 0;
}

bool TableControl::cursor_apply(Point point)
{
    if (point_in_editor(point))
        return editor_get()->cursor_apply(point);
    const int32_t cursor = cursor_at_point(point);
    if (cursor == 0)
        return Control::cursor_apply(point);
    os::cursor_set(os::cursor_load(cursor));
    return true;
}

// ---- Rows dragged out ----

String TableControl::drag_text_get(int32_t row)
{
    return cell_text_get_wide(row, m_drag_column >= 0 ? m_drag_column : std::max(0, m_focus_column));
}

bool TableControl::drag_data_fill(String& text_wide)
{
    text_wide = String();
    const std::vector<int32_t> rows = selected_rows_get(table_collect::FOCUS_ROW);
    for (int32_t row : rows) {
        const String line = drag_text_get(row);
        // For files each path is closed by a zero and one more zero ends the list, as CF_HDROP
        // expects: two rows give a, 0, b, 0, 0. Other formats join the rows with line breaks.
        if (m_drag_format == wnd::CLIPBOARD_HDROP) {
            text_wide.append_wide(line.data_wide(), line.length_wide());
            text_wide.append_wide_char(0);
            continue;
        }
        // The break is written before a row and only once there is text, so empty rows at the
        // start add no blank lines.
        if (!text_wide.is_empty())
            text_wide.append_wide(u"\r\n", 2);
        text_wide.append_wide(line.data_wide(), line.length_wide());
    }
    if (m_drag_format == wnd::CLIPBOARD_HDROP && !text_wide.is_empty())
        text_wide.append_wide_char(0);
    return !text_wide.is_empty();
}

bool TableControl::drag_start(int32_t, int32_t y, uint32_t)
{
    // The row may have gone between the press and this move, so it is checked again.
    if (m_drag_row < 0 || !cell_in_range(m_drag_row, 0))
        return false;
    // Here the press becomes either a sweep or a drag out of the table. A value of 0 or more in
    // m_drag_selection_end marks a running sweep for mouse_move, tick() and mouse_left_up; it
    // starts at the pressed row, so drag_selection_follow has a valid old end.
    if (m_selection_mode == 2 && (m_drag_sweep || !row_selected_get(m_drag_row))) {
        m_drag_selection_end = row_display_position(m_drag_row);
        row_selected_set(m_drag_row, true, 0);
        m_drag_tick = tick_now();
        mouse_capture_take();
        tick_start();
        drag_selection_follow(position_at_y(y));
        return false;
    }
    if (m_drag_format == -32768)
        return false;
    String text_wide;
    // Nothing is dragged when the rows yield no text or when the hook returns true.
    if (!drag_data_fill(text_wide) || drag_start_hook())
        return false;
    DragDataObject object;
    const bool files = m_drag_format == wnd::CLIPBOARD_HDROP;
    object.format_add(files ? wnd::CLIPBOARD_HDROP : wnd::CLIPBOARD_UNICODETEXT, text_wide, true);
    object.allowed_effects = m_drag_effects;
    // The table may be destroyed while the drag runs. The serial is read beforehand so that
    // is_same can tell whether this object still exists before drag_end touches it.
    const int32_t serial = serial_get();
    const bool taken = drag_run(object);
    if (taken && is_same(this, serial))
        drag_end(int32_t(object.allowed_effects));
    return true;
}

void TableControl::drag_end(int32_t effect)
{
    // The low three bits must equal the move effect exactly. A combination such as copy and move,
    // 1 | 2 = 3, deletes nothing.
    if ((effect & 7) == os::DROPEFFECT_MOVE)
        selected_rows_delete(0);
}

// ---- Drops ----

bool TableControl::drop_accept_query(DropInfo& drop)
{
    if (!visible_get())
        return false;
    if (drop.format_available(wnd::CLIPBOARD_TEXT) || drop.format_available(wnd::CLIPBOARD_UNICODETEXT)) {
        int32_t position = -1;
        int32_t column = -1;
        if (!cell_at_point(drop.position, position, column))
            return false;
        const TableColumn* record = column_get(column);
        if (record->type != TABLE_COLUMN_TEXT || (record->flags & table_column_flag::READ_ONLY_TEXT)
            || column_dropdown_list_only(column))
            return false;
        // The query itself moves the focus and opens the cell's editor, since it is the editor
        // that decides about the text. If no editor opens, the drop is refused.
        focus_request(true);
        focus_cell_set(row_at(position), column, 0);
        Control* editor = editor_get();
        return m_editing && editor && editor->drop_accept_query(drop);
    }
    return Control::drop_accept_query(drop);
}

void TableControl::file_drop_column_set(int32_t column)
{
    state_set(control_state::ACCEPTS_FILES, true);
    m_file_drop_column = column;
}

// The return value tells the caller to stop, and both paths here return false to go on. Whether
// the row was used is reported through filled, so a skipped name leaves the row free for the next
// path.
bool TableControl::file_drop_row_fill_wide(int32_t row, const String& path_wide, bool& filled)
{
    filled = false;
    if (name_is_skipped(path_wide))
        return false;
    filled = cell_text_set_wide(row, m_file_drop_column, path_wide);
    return false;
}

bool TableControl::paths_drop_wide(const std::vector<String>& paths_wide)
{
    if (!window_get() || !column_get(m_file_drop_column))
        return false;
    std::vector<String> paths;
    for (const String& path : paths_wide) {
        if ((m_table_flags & table_flag::DROP_FOLDER_FILES) && folder_is(path))
            folder_files_collect(path, m_table_flags & table_flag::DROP_SUBFOLDERS, 0, paths);
        else
            paths.push_back(path);
    }
    // The hook sees the list after folders have been replaced by their files, and returning true
    // takes over the whole drop. An empty list, as from an empty folder, still counts as handled.
    if (files_drop_hook_wide(paths))
        return true;
    if (paths.empty())
        return true;
    const int32_t first = row_count_get();
    // Rows are appended for all paths at once and the unused ones cut off afterwards. With 10 rows
    // and 5 paths, one of them thumbs.db, the table grows to 15, rows 10 to 13 are filled and the
    // count is set to 14.
    if (rows_append(int32_t(paths.size())) < 0)
        return true;
    int32_t next = first;
    for (const String& path : paths) {
        bool filled = false;
        const bool stop = file_drop_row_fill_wide(next, path, filled);
        if (filled)
            ++next;
        if (stop)
            break;
    }
    row_count_set(next);
    rows_sort(0);
    if (next > first) {
        focus_cell_set(first, m_file_drop_column, 0);
        focus_row_scroll_into_view(0);
    }
    return true;
}

bool TableControl::files_drop(DropInfo&, const std::vector<String>& paths)
{
    std::vector<String> wide;
    for (const String& path : paths) {
        String converted;
        // A path that cannot be converted is left out, and the others are still dropped.
        if (path_to_wide(path, converted))
            wide.push_back(converted);
    }
    return paths_drop_wide(wide);
}

bool TableControl::folders_drop(DropInfo&, const std::vector<String>& paths_wide)
{
    return paths_drop_wide(paths_wide);
}
