// TableControl: measures (header, rows, gaps), layout of headers and scroll bars, column widths,
// scrolling, repaints and painting of cells, dividers, alternating rows and the empty text.

#include "framework/controls/table/table.h"
#include "framework/controls/window.h"
#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/control_faces.h"
#include "framework/drawing/glyph_table.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/shapes.h"
#include "framework/drawing/surface.h"
#include "framework/persistence/settings_store.h"
#include "framework/skins/skin_colors.h"
#include "framework/window/window_arithmetic.h"

#include <algorithm>
#include <cmath>

namespace {

// Measures, lays out, scrolls and paints a table whose row and header heights are cached in
// members. Layout runs as a chain: fitted widths, the need for a horizontal bar, the content
// rectangle, the row counts, the clamped scroll offset, then headers, scroll bars and cell
// controls. Painting and hit testing start from the content rectangle, m_scroll_x and m_top_row,
// so they agree with each other once a layout has run. Width changes usually end in relayout and
// scrolling in refresh, whose flag bits leave out single steps. Rows go by two numbers, a row
// index and a display position; m_top_row is a display position.
constexpr int32_t SETTING_BLACK_CONTROL_EDGE = 29;
constexpr int32_t SETTING_TABLE_DIVIDER_WIDTH = 88;
constexpr int32_t SETTING_ALTERNATING_ROWS = 109;
constexpr int32_t SETTING_ROW_DIVIDERS = 110;
constexpr int32_t SETTING_ODD_ROW_BRIGHTNESS = 113;
constexpr int32_t SETTING_SHOW_COLUMN_DIVIDERS = 114;
constexpr int32_t SETTING_TABLE_PADDING_Y = 115;

// The background entries are looked up with colour_surface_get and give a surface to fill with;
// the text and divider entries are looked up with interface_color_get and give a plain colour.
constexpr int32_t COLOR_DISABLED_BACKGROUND = 8;
constexpr int32_t COLOR_DISABLED_TEXT = 9;
constexpr int32_t COLOR_FOCUS_BACKGROUND = 13;
constexpr int32_t COLOR_FOCUS_TEXT = 14;
constexpr int32_t COLOR_HOT_BACKGROUND = 21;
constexpr int32_t COLOR_HOT_TEXT = 22;
constexpr int32_t COLOR_DIVIDER_X = 60;
constexpr int32_t COLOR_DIVIDER_Y = 61;
constexpr int32_t COLOR_DIVIDER_FOCUS_X = 62;
constexpr int32_t COLOR_DIVIDER_FOCUS_Y = 63;
constexpr int32_t COLOR_SELECTED_BACKGROUND = 69;
constexpr int32_t COLOR_SELECTED_TEXT = 70;
constexpr int32_t COLOR_METER_BACKGROUND = 79; // "MeterBG"
constexpr int32_t COLOR_METER_BAR = 80; // "MeterFG"

// Centring adds 8 and right alignment adds 16 to the 36 that all three share.
constexpr uint32_t TEXT_LEFT_FLAGS = 36;
constexpr uint32_t TEXT_CENTER_FLAGS = 44;
constexpr uint32_t TEXT_RIGHT_FLAGS = 52;

bool rect_empty(const Rect& r)
{
    // Edges are inclusive, so left equal to right is still one pixel wide. Only a crossed pair is
    // empty, such as (0, 0, -1, -1), which the geometry methods return for "nothing".
    return r.right < r.left || r.bottom < r.top;
}

bool tri_state_on(int32_t mode, int32_t setting)
{
    // Mode 2 is on whatever the setting says, mode 1 follows the setting, and any other mode is
    // off. The setting is read again at each call.
    return mode == 2 || (mode == 1 && setting_get_bool(setting));
}

} // namespace

// ---- Measures ----

bool TableControl::column_dividers_on() const
{
    return tri_state_on(m_column_dividers, SETTING_SHOW_COLUMN_DIVIDERS);
}
bool TableControl::row_dividers_on() const
{
    return tri_state_on(m_row_dividers, SETTING_ROW_DIVIDERS);
}
bool TableControl::alternating_rows_on() const
{
    return tri_state_on(m_alternating_rows, SETTING_ALTERNATING_ROWS);
}

void TableControl::row_dividers_set(int32_t mode)
{
    // Modes outside 0 to 2 are pulled to the nearest end, so tri_state_on meets only the three it
    // tells apart.
    m_row_dividers = std::clamp(mode, 0, 2);
    // Any value of 1 or less marks the cached height as stale. The divider is part of the row
    // height, and relayout does nothing while the table is hidden, so the mark has to be set here.
    m_row_height = 1;
    relayout(0);
}

void TableControl::empty_text_set(const String& text, bool wide)
{
    m_empty_text = text;
    m_empty_text_wide = wide;
    invalidate();
}

int32_t TableControl::column_gap_get()
{
    // The largest 32-bit value means that no gap was set for this table, and the gap is then
    // derived from the font size.
    if (m_column_gap != 2147483647)
        return m_column_gap;
    if (!window_get())
        return 4;
    FontSpec spec;
    font_spec_get(spec);
    // Rounding up keeps any positive product at one pixel or more: a setting of 5 with font size
    // 12 gives 0.9, which becomes 1.
    return int32_t(std::ceil(setting_get_double(SETTING_TABLE_DIVIDER_WIDTH) * spec.size * 0.015));
}

int32_t TableControl::row_divider_height_get()
{
    // Row dividers grow with the font but never vanish while they are on: a line height of 16
    // gives 0.6, which rounds to 1, and the lower limit of 1 catches smaller results.
    return row_dividers_on() ? std::max(1, int32_t(std::lround(line_height_get() * 0.0375))) : 0;
}

int32_t TableControl::row_height_get()
{
    // The measure is taken on demand and kept. It also sets m_row_divider_height, so code that
    // reads that member relies on this method having run since the last reset.
    if (m_row_height <= 1) {
        m_row_divider_height = row_divider_height_get();
        // Padding 4, line height 16 and a divider of 1 make 1 + 4 + 16 + 1 = 22. The lower limit
        // of 4 keeps a measured height apart from the stale mark and keeps divisions by it away
        // from zero.
        m_row_height = std::max(
            4, 1 + setting_get_int(SETTING_TABLE_PADDING_Y) + line_height_get() + m_row_divider_height);
    }
    return m_row_height;
}

Rect TableControl::rows_area_get()
{
    Rect area = content_rect_get();
    // Uses the cached header height, so the result is only as current as the last layout or
    // measure. A header taller than the content leaves a crossed, empty rectangle.
    area.top += m_header_height;
    return area;
}

int32_t TableControl::height_preferred_get(int32_t)
{
    // There are no window fonts to measure with yet, so a fixed height stands in.
    if (!window_get())
        return 80;
    // Asking for the preferred height also refreshes the cached header and row heights; it is not
    // a pure query.
    m_header_height
        = column_count_get() > 0 ? m_columns.at(0)->header.height_preferred_get(0) : line_height_get();
    m_row_height = 1;
    // The horizontal bar's height is counted even if no bar is needed, so the wanted rows still
    // fit in full when one appears.
    return m_rows_wanted * row_height_get() + m_header_height + scrollbar_height_get() + 2 * padding_get()
        + feature_row_height_get();
}

// ---- Layout ----

void TableControl::layout()
{
    // A hidden or empty table keeps its old geometry. Callers that change widths or fonts in that
    // state depend on a later layout.
    if (!visible_get() || rect_empty(bounds_get()))
        return;
    // The feature buttons take a row of their own below the grid.
    Rect b = bounds_get();
    if (!m_feature_buttons.empty()) {
        feature_buttons_place();
        b.bottom -= feature_row_height_get();
    }
    // The first column's header sets the height for all headers; a table without columns reserves
    // one text line instead.
    m_header_height
        = column_count_get() > 0 ? m_columns.at(0)->header.height_preferred_get(0) : line_height_get();
    // The row height is measured afresh at each layout, since the font, the padding setting or the
    // divider mode may have changed.
    m_row_height = 1;
    const int32_t row = row_height_get();
    const int32_t v = scrollbar_width_get();
    const int32_t pad = padding_get();
    // Has to come before the question whether a horizontal bar is needed, because it sets the
    // widths that the answer is computed from. The vertical bar's width is always taken off.
    if (m_widths_origin == TABLE_WIDTHS_FITTED)
        columns_fitted_apply(b.right - b.left + 1 - 2 * pad - v);
    // The horizontal bar takes room only when the columns are wider than the rows area.
    const bool wide = horizontal_bar_needed();
    const int32_t h = wide ? scrollbar_height_get() : 0;
    content_rect_set(Rect(b.left + pad, b.top + pad, b.right - pad - v, b.bottom - pad - h));
    const Rect& content = content_rect_get();
    const int32_t room = content.bottom - m_header_height - content.top + 1;
    // With content from 10 to 129 and a header of 20, the room is 100 pixels. Rows of 22 then give
    // 4 full rows here and 5 below, where the cut-off row counts too.
    m_full_rows_visible = room > 0 ? room / row : 0;
    m_rows_visible = room > 0 ? (room + row - 1) / row : 0;
    const int32_t excess
        = columns_shown_width() + column_count_get() * column_gap_get() + content.left - content.right - 1;
    // When the columns fit, excess is negative; std::clamp needs its upper bound no lower than its
    // lower one, hence the inner maximum with 0.
    m_scroll_x = std::clamp(m_scroll_x, 0, std::max(0, excess));
    int32_t bar_top = b.top;
    if (m_help_button) {
        // The help button sits in the corner above the vertical scroll bar.
        m_help_button->hidden_set(false);
        m_help_button->shown_set(true);
        m_help_button->rect_set(
            Rect(b.right - v + 1, b.top, b.right, b.top + std::max(v, m_header_height) - 1));
        // The vertical bar starts right below the help button, whose height is the larger of the
        // bar's width and the header's height.
        bar_top = b.top + std::max(v, m_header_height);
    }
    m_vertical_bar.rect_set(Rect(b.right - v + 1, bar_top, b.right, b.bottom));
    // With no bar h is 0, which puts the top one pixel below the bottom: an empty rectangle. Both
    // bars use the outer bounds and so ignore the padding.
    m_horizontal_bar.rect_set(Rect(b.left, b.bottom - h + 1, b.right - v, b.bottom));
    m_vertical_bar.shown_set(true);
    m_horizontal_bar.shown_set(wide);
    headers_place();
    // Must follow the shown_set call for the horizontal bar: the update compares the bar's shown
    // state with the need for one to decide whether another layout is due.
    scrollbars_update();
    cell_controls_place();
}

void TableControl::headers_place()
{
    const Rect& b = bounds_get();
    const Rect area = rows_area_get();
    // Scrolling sideways moves the headers by the same offset as the cells; scrolling by rows
    // leaves them in place.
    int32_t x = area.left - m_scroll_x;
    const int32_t gap = column_gap_get();
    for (int32_t c = 0; c < column_count_get(); ++c) {
        TableColumn* column = m_columns.at(c);
        ButtonControl& header = column->header;
        // A hidden column takes no width, while a shown one beyond the right edge still advances
        // x. A header hidden here keeps the rectangle it had before.
        if (!column->shown_is() || x > area.right) {
            header.hidden_set(true);
            if (column->shown_is())
                x += column->width + gap;
            continue;
        }
        // The headers are controls of their own, so they have to follow the table's visibility.
        header.hidden_set(!visible_get());
        header.shown_set(true);
        header.rect_set(Rect(
            x, b.top + padding_get(), x + column->width - 1, b.top + padding_get() + m_header_height - 1));
        x += column->width + gap;
    }
}

void TableControl::cell_controls_place()
{
    const Rect area = rows_area_get();
    const int32_t gap = column_gap_get();
    const int32_t row_height = std::max(1, row_height_get());
    // Right less than left and bottom less than top make this an empty rectangle, used for
    // controls that are out of view.
    const Rect none(-1, -1, -2, -2);
    int32_t x = area.left - m_scroll_x;
    for (int32_t c = 0; c < column_count_get(); ++c) {
        const TableColumn* column = m_columns.at(c);
        const bool shown = column->shown_is();
        if (column->type == TABLE_COLUMN_CONTROL) {
            // Walks the rows outside the view as well, because a control that has just scrolled
            // out must be hidden here.
            for (int32_t r = 0; r < row_count_get(); ++r) {
                // A row waiting for its cells has no control yet.
                const TableCell* cells = m_rows.cells_if_filled(r);
                Control* control = cells ? cells[c].control_get() : nullptr;
                if (!control)
                    continue;
                const TableRow* line = m_rows.at(r);
                // The row's slot in the view, 0 for the top row. It is negative for rows above and
                // at least m_rows_visible for rows below.
                const int32_t i = line->display_position - m_top_row;
                const int32_t top = area.top + i * row_height;
                const Rect cell(x, top, x + column->width - 1, top + row_height - m_row_divider_height - 1);
                // A cell control is shown only when its cell fits in the rows area as a whole; one
                // cut at the left, right or bottom is hidden. The top needs no test, since slot 0
                // starts exactly at the area's top.
                const bool in_view = shown && !line->hidden && i >= 0 && i < m_rows_visible
                    && cell.left >= area.left && cell.right <= area.right && cell.bottom <= area.bottom;
                control->rect_set(in_view ? cell : none);
                control->hidden_set(!in_view || !visible_get());
                if (in_view)
                    control->shown_set(true);
            }
        }
        if (shown)
            x += column->width + gap;
    }
    // The cell being edited may have moved (a new size, a scroll): its editor goes with it.
    editor_place();
}

void TableControl::refresh(uint32_t flags)
{
    // Each low bit leaves out one step: 4 the headers and cell controls, 2 the scroll bars, 1 the
    // repaint. With 0 everything is brought up to date.
    if (!(flags & 4)) {
        headers_place();
        cell_controls_place();
    }
    if (!(flags & 2))
        scrollbars_update();
    if (!(flags & 1))
        invalidate();
}

void TableControl::relayout(uint32_t flags)
{
    // While hidden nothing is moved or measured, so a change made then must leave its own stale
    // marks for the next layout.
    if (!visible_get())
        return;
    // Bit 8 brings the focus column into view first; bit 0x10 keeps the horizontal offset from
    // being pulled back before the layout.
    if (flags & 8)
        column_scroll_into_view(m_focus_column, 0);
    // Only ever reduces the offset, for columns that have shrunk. The 1 holds back the repaint,
    // which the refresh at the end asks for.
    if (!(flags & 0x10))
        scroll_x_set(std::min(m_scroll_x,
                         std::max(0, scroll_range_get() - (rows_area_get().right - rows_area_get().left))),
            1);
    layout();
    // layout has no repaint request of its own, so this call is what gets the new geometry
    // painted.
    refresh(0);
}

bool TableControl::horizontal_bar_needed()
{
    const Rect& b = bounds_get();
    // Worked out from the bounds and not from the content rectangle, because layout asks before it
    // sets that. A table 300 wide with padding 2 and a bar of 16 leaves 280: columns of 280 need
    // no bar, 281 do.
    const int32_t width = b.right - b.left + 1 - 2 * padding_get() - scrollbar_width_get();
    return scroll_range_get() > width;
}

void TableControl::scrollbars_update()
{
    // The flag stops endless recursion: the layout below calls this method again, and that inner
    // call skips the test.
    if (!m_bars_updating && visible_get() && !rect_empty(bounds_get())
        && horizontal_bar_needed() != m_horizontal_bar.state_has(control_state::SHOWN)) {
        // Columns grew past the rows area or shrank into it: the bar comes or goes with a new layout.
        m_bars_updating = true;
        layout();
    }
    // Set again even after the branch above, because the inner call made by layout has cleared it.
    // While it is set, child_scrolled ignores what the bars report, so setting their state cannot
    // scroll the table.
    m_bars_updating = true;
    // An empty table counts as one row, which gives the bar the range 0 to 0 instead of a negative
    // end.
    const int32_t rows = std::max(1, m_visible_row_count);
    m_vertical_bar.state_set(0, rows - 1, std::max(1, m_full_rows_visible), m_top_row);
    m_vertical_bar.line_distance_set(1);
    m_vertical_bar.page_distance_set(std::max(1, m_full_rows_visible));
    const int32_t width = content_width_get();
    const Rect area = rows_area_get();
    m_horizontal_bar.state_set(0, scroll_range_get(), std::max(1, area.right - area.left + 1), m_scroll_x);
    // A line step is an eighth of the width of all shown columns: 800 pixels of columns move by
    // 100.
    m_horizontal_bar.line_distance_set(std::max(1, width / 8));
    m_horizontal_bar.page_distance_set(std::max(1, width));
    m_bars_updating = false;
}

void TableControl::font_changed(int32_t flags)
{
    Control::font_changed(flags);
    // The caches are dropped before layout, which returns early for a hidden table; the next
    // layout or measure then finds them stale.
    m_row_height = 1;
    m_fitted_stale = true;
    if (column_count_get() > 0)
        m_header_height = m_columns.at(0)->header.height_preferred_get(0);
    layout();
}

void TableControl::enabled_changed(bool enable)
{
    Control::enabled_changed(enable);
    // The focus column's header is brightened only while the table is enabled, so the change has
    // to reach the headers.
    header_brightness_update();
}

void TableControl::window_attached()
{
    // Rows whose cells are not filled yet are passed over, so attaching a window does not fill
    // them.
    for (int32_t r = 0; r < m_rows.count(); ++r)
        if (const TableCell* cells = m_rows.cells_if_filled(r))
            for (int32_t c = 0; c < m_rows.width(); ++c)
                if (Control* control = cells[c].control_get())
                    control->window_set(window_get());
    m_vertical_bar.window_set(window_get());
    m_horizontal_bar.window_set(window_get());
    // Kept aside because column_width_reset goes through column_width_set, which marks the widths
    // as chosen.
    const TableWidthsOrigin origin = m_widths_origin;
    for (int32_t c = 0; c < column_count_get(); ++c) {
        m_columns.at(c)->header.window_set(window_get());
        // Bit 2 leaves out the relayout and 0x100 the scrolling. The reset also sets
        // width_measured, so the loop for unmeasured columns further down leaves these columns
        // alone.
        if (m_columns.at(c)->width < 1)
            column_width_reset(c, 2 | 0x100);
    }
    m_widths_origin = origin; // a width made up here was not chosen by anyone
    // Fitted widths measured without this window's fonts no longer hold; the next layout measures
    // them again.
    m_fitted_stale = true;
    // Columns added before the table had a window got their default width from the windowless header
    // measure (20 pixels); they get it again from the window's fonts.
    if (window_get())
        for (int32_t c = 0; c < column_count_get(); ++c)
            if (!m_columns.at(c)->width_measured)
                column_width_default_apply(c);
    if (column_count_get() > 0)
        m_header_height = m_columns.at(0)->header.height_preferred_get(0);
}

void TableControl::setting_changed(int32_t setting, int32_t)
{
    // These are setting numbers; 79 and 80 have nothing to do with the meter colours of the same
    // value above.
    if (setting == 79 || setting == 80 || setting == 117 || setting == 118)
        sort_icons_update();
}

// ---- Geometry of cells ----

Rect TableControl::cell_rect_get(int32_t row, int32_t column)
{
    const Rect none(0, 0, -1, -1);
    const TableColumn* record = column_get(column);
    const TableRow* line = row_record_get(row);
    if (!record || !line || line->hidden || !record->shown_is())
        return none;
    const int32_t position = line->display_position;
    // Uses the count that includes a cut-off last row, so such a row still has a rectangle.
    // Sideways there is no such test: a column scrolled out gets a rectangle outside the rows
    // area.
    if (position < m_top_row || position >= m_top_row + m_rows_visible)
        return none;
    const int32_t left = content_rect_get().left - m_scroll_x + column_left_x(column);
    const int32_t top = rows_area_get().top + row_height_get() * (position - m_top_row);
    // The divider below the cell is left out. With the rows area at 40, rows of 22, a divider of 1
    // and slot 2, the cell runs from 84 to 104 and the divider lies at 105.
    return Rect(left, top, left + record->width - 1, top + row_height_get() - m_row_divider_height - 1);
}

Rect TableControl::row_rect_get(int32_t row)
{
    const TableRow* line = row_record_get(row);
    if (!line || line->hidden)
        return Rect(0, 0, -1, -1);
    const Rect area = rows_area_get();
    // The position is not checked against the view, so a row above the top row gets a rectangle
    // above the rows area.
    const int32_t top = area.top + row_height_get() * (line->display_position - m_top_row);
    Rect rect(area.left, top, area.right, top + row_height_get() - 1);
    // Takes in the divider line above the row and one divider height below it, since the lines
    // around the focus row have a colour of their own.
    if (row_dividers_on()) {
        rect.top -= m_row_divider_height;
        rect.bottom += m_row_divider_height;
    }
    return rect;
}

int32_t TableControl::row_at_point(Point point)
{
    const Rect area = rows_area_get();
    if (point.x < area.left || point.x > area.right || point.y < area.top || point.y > area.bottom)
        return -1;
    // The test above guarantees a point at or below the area's top; otherwise division toward zero
    // would count pixels just above it as the first row. With the top at 40 and rows of 22, y = 90
    // gives slot 2.
    const int32_t row = row_at(m_top_row + (point.y - area.top) / row_height_get());
    return row_hidden_get(row) ? -1 : row;
}

int32_t TableControl::column_at_point(Point point)
{
    if (!visible_get())
        return -1;
    const Rect& content = content_rect_get();
    // Checks against the content rectangle and not the rows area, so a point on a header also
    // finds its column.
    if (point.x < content.left || point.x > content.right || point.y < content.top
        || point.y > content.bottom)
        return -1;
    int32_t x = content.left - m_scroll_x;
    const int32_t gap = column_gap_get();
    for (int32_t c = 0; c < column_count_get(); ++c) {
        const TableColumn* column = m_columns.at(c);
        if (!column->shown_is())
            continue;
        // A point in the gap between two columns belongs to neither and ends in -1.
        if (point.x >= x && point.x < x + column->width)
            return c;
        x += column->width + gap;
    }
    return -1;
}

bool TableControl::column_rect_get(int32_t column, Rect& out)
{
    const TableColumn* record = column_get(column);
    if (!record)
        return false;
    // Read from the header's rectangle, so it reflects the last headers_place that put this header
    // in view.
    const Rect& header = record->header.bounds_get();
    out = Rect(header.left, header.bottom + 1, header.right, content_rect_get().bottom);
    return true;
}

void TableControl::column_repaint(int32_t column)
{
    Rect rect;
    // The rectangle itself is not used: the call only tells whether the column exists, and the
    // whole control is repainted.
    if (visible_get() && window_get() && column_rect_get(column, rect))
        invalidate();
}

void TableControl::cell_repaint(int32_t row, int32_t column)
{
    // A row scrolled out of view gives an empty rectangle, so changes to its cells cause no
    // repaint.
    if (visible_get() && !rect_empty(cell_rect_get(row, column)))
        invalidate();
}

void TableControl::row_repaint(int32_t row)
{
    // Unlike a cell's rectangle, the row's is not limited to the view, so a row that is scrolled
    // out still causes a repaint.
    if (visible_get() && !rect_empty(row_rect_get(row)))
        invalidate();
}

void TableControl::header_brightness_update()
{
    // With the highlight off this leaves the headers as they are; resetting them is the work of
    // focus_column_highlight_set.
    if (m_table_flags & table_flag::NO_FOCUS_HEADER)
        return;
    for (int32_t c = 0; c < column_count_get(); ++c)
        m_columns.at(c)->header.brightness_set(c == m_focus_column && enabled_get() ? 1.14 : 1.0);
}

void TableControl::focus_column_highlight_set(bool on)
{
    // The flag has to change first, because header_brightness_update returns at once while it is
    // set.
    table_flags_set(table_flag::NO_FOCUS_HEADER, !on);
    if (on)
        header_brightness_update();
    else
        for (int32_t c = 0; c < column_count_get(); ++c)
            m_columns.at(c)->header.brightness_set(1.0);
}

// ---- Column widths ----

int32_t TableControl::column_header_width_get(int32_t column, uint32_t flags)
{
    TableColumn* record = column_get(column);
    // Without a window the header cannot be measured, so the minimum of 20 is returned;
    // window_attached later repeats defaults that were taken this way.
    if (!record || !window_get())
        return 20;
    int32_t width = record->header.width_preferred_get() + 4;
    // Adds room for the sort mark unless bit 0x20 asks for the bare title. A title of 60 with line
    // height 16 gives 60 + 4 + 16 = 80, or 64 with the bit.
    if (!(flags & 0x20) && !(record->parameter & 0x8) && !column_is_checkbox(column))
        width += line_height_get();
    return std::max(width, 20);
}

int32_t TableControl::column_width_default_get(int32_t column)
{
    TableColumn* record = column_get(column);
    if (!record)
        return 20;
    int32_t half;
    if (window_get())
        half = window_get()->client_size_get().width / 2;
    else {
        const os::Rect screen = primary_work_area();
        half = (screen.right - screen.left) / 2;
    }
    // A factor of 3 on a header of 80 gives 240, which a window 400 wide cuts to 200. A factor of
    // 0.5 gives 40, which the last step raises to the bare title's width.
    int32_t width = int32_t(column_header_width_get(column, 0) * record->width_factor);
    // A window too small to give a sensible half sets no limit.
    if (half >= 20)
        width = std::min(width, half);
    // A narrow factor still leaves the header's own title readable (room for the sort mark aside).
    return std::max({ width, column_header_width_get(column, 0x20), 20 });
}

void TableControl::column_width_default_apply(int32_t column)
{
    if (TableColumn* record = column_get(column)) {
        record->width = column_width_default_get(column);
        // Records whether the fonts of a window were used. window_attached applies the default
        // again to columns where this is false.
        record->width_measured = window_get() != nullptr;
    }
}

void TableControl::columns_autosize(uint32_t flags)
{
    // Giving up the chosen state lets columns_fit_view take over the widths again.
    m_widths_origin = TABLE_WIDTHS_DEFAULT;
    for (int32_t c = 0; c < column_count_get(); ++c)
        column_width_default_apply(c);
    if (!(flags & 2))
        relayout(0);
}

int32_t TableControl::column_width_get(int32_t column) const
{
    const TableColumn* record = column_get(column);
    return record ? record->width : -1;
}

bool TableControl::column_width_set(int32_t column, int32_t width)
{
    TableColumn* record = column_get(column);
    if (!record)
        return false;
    // Only the record changes; the caller has to relayout. No width set here falls below 20.
    record->width = std::max(width, 20);
    record->width_measured = true;
    // Each call counts as a deliberate choice, which ends the fitted mode in layout and makes
    // columns_fit_view refuse. Code that does not mean this has to restore the origin afterwards.
    m_widths_origin = TABLE_WIDTHS_CHOSEN;
    return true;
}

void TableControl::column_width_reset(int32_t column, uint32_t flags)
{
    // False means the column does not exist; then there is nothing to scroll to or lay out.
    if (!column_width_set(column, column_header_width_get(column, flags & 0x20)))
        return;
    if (!(flags & 0x100))
        column_scroll_into_view(column, 0);
    if (!(flags & 2))
        relayout(0);
}

void TableControl::column_widths_reset(uint32_t flags)
{
    // Bit 2 is forced on so that the table is laid out once at the end and not once for each
    // column.
    for (int32_t c = 0; c < column_count_get(); ++c)
        column_width_reset(c, flags | 2);
    if (!(flags & 2))
        relayout(8);
}

int32_t TableControl::column_content_width_get(int32_t column)
{
    // Check boxes and glyph columns hold no text to measure, so they report 0 and are sized by
    // header and margins alone.
    if (!window_get() || !column_get(column) || column_is_checkbox(column)
        || column_get(column)->type == TABLE_COLUMN_GLYPH)
        return 0;
    // An edit in progress is committed before the texts are read, so that the measure includes it.
    cell_edit_commit();
    MemoryCanvas measure;
    Canvas* canvas = window_get();
    // If the memory canvas cannot be made, the window's own canvas does the measuring.
    if (measure.create_for(screen_canvas_get(), Size { 1, 1 })) {
        // In the font quality the window paints with: glyph advances differ between qualities.
        measure.font_quality_set(window_get()->font_quality_get());
        canvas = &measure;
    }
    FontSpec spec;
    font_spec_get(spec);
    const bool pushed = canvas->font_push(spec, true) != nullptr;
    FontSpec heavy = spec;
    heavy.flags |= FONT_BOLD;
    int32_t widest = 0;
    // Measures every row that is not hidden, in view or not, so the cost grows with the table.
    // Callers avoid it when nothing has changed.
    for (int32_t r = 0; r < row_count_get(); ++r) {
        if (m_rows.at(r)->hidden)
            continue;
        const String text = cell_text_get_wide(r, column);
        // As the cell is painted: a bold cell in the bold font, after its picture or glyph.
        const TableCell& cell = m_rows.cells(r)[column];
        // The bold font goes on top of the normal one for this cell only, and is popped only if
        // the push worked, which keeps the font stack balanced.
        const bool bold = (cell.flags & table_cell_flag::BOLD) && !(spec.flags & FONT_BOLD)
            && canvas->font_push(heavy, true) != nullptr;
        int32_t width = canvas->text_width_gdi_wide_get(text.data_wide(), text.length_wide());
        if (bold)
            canvas->font_pop();
        // Reserves the full row height for the picture or glyph; paint uses a square of the cell's
        // height, which leaves out the divider, so the text is not measured too narrow.
        if (cell.image_get() || (cell.flags & table_cell_flag::GLYPH))
            width += row_height_get();
        widest = std::max(widest, width);
    }
    if (pushed)
        canvas->font_pop();
    return widest;
}

int32_t TableControl::cell_text_inset_get()
{
    // The text margin, but never so thin that a cell's text touches the next column: at least a
    // quarter of the control font's size on each side.
    return std::max(em_pixels_get(m_text_margin, window_get()), em_pixels_get(0.25, window_get()));
}

int32_t TableControl::column_text_room_get(int32_t column)
{
    // Uses the same margin as paint: a widest text of 70 with a margin of 5 needs 80.
    return std::max(column_content_width_get(column), 0) + 2 * cell_text_inset_get();
}

int32_t TableControl::column_width_to_fit_get(int32_t column, uint32_t flags)
{
    const TableColumn* record = column_get(column);
    if (!record)
        return -1;
    // A column of controls other than check boxes has no texts to measure: its default width.
    if (record->type == TABLE_COLUMN_CONTROL && !column_is_checkbox(column))
        return column_width_default_get(column);
    // Only returns the width and sets nothing, so columns_fitted_apply can use it without marking
    // the widths as chosen.
    return std::max(column_text_room_get(column), column_header_width_get(column, flags & 0x20));
}

void TableControl::column_autosize(int32_t column, uint32_t flags)
{
    if (!column_get(column))
        return;
    int32_t width = column_text_room_get(column);
    width = std::min(width, content_width_get() - column_gap_get() + 1);
    // Applied after the limit above, so the header's width wins when the two conflict.
    width = std::max(width, column_header_width_get(column, flags & 0x20));
    column_width_set(column, width);
    if (!(flags & 2)) {
        // 71 contains bits 1, 2 and 4, so refresh does none of its steps here; the relayout that
        // follows does them all.
        column_scroll_into_view(column, 71);
        relayout(0);
    }
}

void TableControl::columns_fit_content(uint32_t flags)
{
    if (!window_get())
        return;
    // Without rows there are no texts to go by, so the columns get their default widths.
    if (row_count_get() > 0)
        for (int32_t c = 0; c < column_count_get(); ++c)
            column_autosize(c, (flags & 0x60) | 2);
    else
        columns_autosize(2);
    // Mode 3 starts from the widths just set and 0x80 allows only widening, so columns that
    // already fill the room stay as they are.
    if (flags & TABLE_FIT_SHARE_ROOM)
        columns_fit(3, 0x80);
    if (!(flags & 2))
        relayout(flags);
}

bool TableControl::columns_fit(int32_t mode, uint32_t flags)
{
    // A hidden table is refused, since the room to share is taken from its last layout.
    if (mode < 1 || mode > 5 || !visible_get())
        return false;
    const int32_t n = column_count_get();
    if (n == 0)
        return false;
    const Rect area = rows_area_get();
    // One gap is set aside for each column, the last one included.
    const int32_t available = (area.right - area.left + 1) - n * column_gap_get();
    if (available <= 0)
        return false;
    std::vector<int32_t> base(size_t(n), 0);
    int64_t sum = 0;
    for (int32_t c = 0; c < n; ++c) {
        // The mode picks the starting width: 1 the default, 2 and 4 the header, 3 the present
        // width, and 5 the wider of header and text.
        switch (mode) {
        case 1:
            base[c] = column_width_default_get(c);
            break;
        case 2:
        case 4:
            base[c] = column_header_width_get(c, 0);
            break;
        case 3:
            base[c] = column_width_get(c);
            break;
        default:
            base[c] = std::max(column_header_width_get(c, 0), column_text_room_get(c));
            break;
        }
        // Mode 4 splits the whole room and not just what is left over, so its starting widths are
        // not summed and serve only as lower limits.
        if (mode != 4)
            sum += base[c];
    }
    int64_t extra = mode == 4 ? available : available - sum;
    // An exact fit changes nothing and reports false. Bit 0x80 also refuses when the columns are
    // too wide.
    if (extra == 0 || ((flags & 0x80) && extra < 1))
        return false;
    // Bit 1 keeps the columns from shrinking; they still get their starting widths.
    if (flags & 1)
        extra = std::max<int64_t>(extra, 0);
    // Mode 5 sets the measured widths and shares nothing, but it reaches this point only if they
    // do not fit exactly.
    if (mode == 5)
        extra = 0;
    // Integer shares that differ by at most one, the larger ones first.
    const int64_t share = extra >= 0 ? extra / n : -((-extra) / n);
    // An extra of 10 over 4 columns gives a share of 2 and a rest of 2, so 3, 3, 2, 2. With -10 it
    // is -3, -3, -2, -2.
    const int64_t rest = extra - share * n;
    for (int32_t c = 0; c < n; ++c) {
        int64_t part = share;
        if (rest > 0 && c < rest)
            ++part;
        else if (rest < 0 && c < -rest)
            --part;
        const int32_t width = mode == 4 ? std::max<int32_t>(base[c], int32_t(part)) : int32_t(base[c] + part);
        // column_width_set raises anything below 20, so after shrinking the columns can still be
        // wider than the room. It also marks the widths as chosen.
        column_width_set(c, width);
    }
    if (!(flags & 2))
        relayout(flags);
    return true;
}

void TableControl::column_widths_restore(const String& text)
{
    // An empty text stands for "nothing stored" and brings back the default widths.
    if (text.is_empty()) {
        columns_autosize(0);
        return;
    }
    std::vector<int32_t> values;
    const char* p = text.data();
    while (*p) {
        // An entry that is not a number reads as 0, and characters after a number are skipped up
        // to the comma. "120,80," gives two values, because the loop ends at the end of the text.
        values.push_back(int32_t(std::strtol(p, nullptr, 10)));
        while (*p && *p != ',')
            ++p;
        if (*p == ',')
            ++p;
    }
    // A list made for another number of columns is dropped as a whole, and the present widths
    // stay.
    if (int32_t(values.size()) != column_count_get())
        return;
    // Written straight to the record, with a lower limit of 10 instead of the 20 that
    // column_width_set keeps.
    for (int32_t c = 0; c < column_count_get(); ++c)
        m_columns.at(c)->width = std::max(10, values[c]);
    m_widths_origin = TABLE_WIDTHS_CHOSEN;
    relayout(0);
}

bool TableControl::columns_fit_view()
{
    // Widths that were chosen or restored are not overwritten.
    if (m_widths_origin == TABLE_WIDTHS_CHOSEN)
        return false;
    m_widths_origin = TABLE_WIDTHS_FITTED;
    m_fitted_stale = true;
    // No usable view width is negative, so -1 makes the next layout apply the widths whatever the
    // table's size.
    m_fitted_view_width = -1;
    // A table that is hidden, empty or without a window only records the mode; the widths follow
    // at its next layout.
    if (visible_get() && window_get() && !rect_empty(bounds_get())) {
        // This layout applies the fitted widths; relayout then pulls the scroll offset back to
        // them and repaints.
        layout();
        relayout(0);
    }
    return true;
}

void TableControl::columns_fitted_apply(int32_t view_width)
{
    // layout calls this each time in fitted mode, so an unchanged width with measures still valid
    // must cost nothing.
    if (view_width <= 0 || !window_get() || (!m_fitted_stale && view_width == m_fitted_view_width))
        return;
    const int32_t n = column_count_get();
    if (m_fitted_stale) {
        // The measured width is kept apart from the width in use. A resize then shares room from
        // the measures again and does not build on earlier stretching.
        for (int32_t c = 0; c < n; ++c)
            m_columns.at(c)->fitted_width = column_width_to_fit_get(c, 0);
        m_fitted_stale = false;
    }
    m_fitted_view_width = view_width;
    // No column wider than the view; the room left over goes to the text columns (to every column when
    // there are none), in shares that differ by at most one.
    int32_t shown = 0, takers = 0;
    int64_t sum = 0;
    auto takes = [&](const TableColumn& column) {
        return column.type == TABLE_COLUMN_TEXT || column.type == TABLE_COLUMN_NUMBER;
    };
    for (int32_t c = 0; c < n; ++c) {
        const TableColumn& column = *m_columns.at(c);
        if (!column.shown_is())
            continue;
        ++shown;
        takers += takes(column) ? 1 : 0;
        sum += std::min(column.fitted_width, view_width);
    }
    if (shown == 0)
        return;
    const bool all_take = takers == 0;
    // With a view of 400, a gap of 2, text columns of 100 and 151 and a check box column of 30,
    // the room is 400 - 281 - 4 = 115.
    const int64_t room = std::max<int64_t>(0, view_width - sum - int64_t(column_gap_get()) * (shown - 1));
    const int64_t count = all_take ? shown : takers;
    // The divisor is not 0: at least one column is shown here, and when no text column is among
    // them all shown columns count. A room of 115 for 2 takers gives 57 with a rest of 1, so the
    // text columns become 158 and 208.
    const int64_t share = room / count;
    int64_t rest = room % count;
    for (int32_t c = 0; c < n; ++c) {
        TableColumn& column = *m_columns.at(c);
        // Hidden columns also get their fitted width, without a share, so they have a usable one
        // when they are shown.
        int64_t width = std::min(column.fitted_width, view_width);
        if (column.shown_is() && (all_take || takes(column))) {
            width += share;
            if (rest > 0) {
                ++width;
                --rest;
            }
        }
        // Written directly and not through column_width_set, which would mark the widths as chosen
        // and so end the fitted mode.
        column.width = std::max(int32_t(width), 20);
        column.width_measured = true;
    }
    // Room left over means all the shown columns fit, so an old scroll offset would only cut off
    // the first ones.
    if (room > 0)
        m_scroll_x = 0;
}

int32_t TableControl::column_left_x(int32_t column)
{
    // A column equal to the count is allowed and gives the x behind the last gap.
    if (column < 0 || column > column_count_get())
        return -1;
    const int32_t gap = column_gap_get();
    int32_t x = 0;
    // Measured from the unscrolled left edge; hidden columns take neither width nor gap. With 100,
    // a hidden column and a gap of 2, the third column starts at 102.
    for (int32_t c = 0; c < column; ++c)
        if (m_columns.at(c)->shown_is())
            x += m_columns.at(c)->width + gap;
    return x;
}

int32_t TableControl::column_right_x(int32_t column)
{
    if (column < 0 || column >= column_count_get())
        return -1;
    // The last pixel of the column itself, without the gap behind it.
    return column_left_x(column) + m_columns.at(column)->width - 1;
}

int32_t TableControl::columns_shown_width() const
{
    int32_t width = 0;
    for (int32_t c = 0; c < column_count_get(); ++c) {
        const TableColumn* column = column_get(c);
        if (column->shown_is())
            width += column->width;
    }
    return width;
}

int32_t TableControl::content_width_get()
{
    int32_t shown = 0;
    for (int32_t c = 0; c < column_count_get(); ++c)
        shown += m_columns.at(c)->shown_is() ? 1 : 0;
    // Counts a gap behind each shown column, the last one too.
    return columns_shown_width() + column_gap_get() * shown;
}

int32_t TableControl::scroll_range_get()
{
    // Drops the gap behind the last column. With every column hidden the difference would be
    // negative, hence the lower limit of 0.
    return column_count_get() == 0 ? 0 : std::max(0, content_width_get() - column_gap_get());
}

// ---- Scrolling ----

void TableControl::top_row_set(int32_t display_position, uint32_t flags)
{
    // Limits the top so that the last page stays full: 100 rows with 4 in full view allow at most
    // 96. Bit 8 takes the position as given.
    if (!(flags & 8))
        display_position
            = std::clamp(display_position, 0, std::max(0, m_visible_row_count - m_full_rows_visible));
    if (display_position < 0 || display_position == m_top_row)
        return;
    m_top_row = display_position;
    refresh(flags);
}

void TableControl::scroll_x_set(int32_t x, uint32_t flags)
{
    // Only the lower end is limited here; layout and relayout limit the upper one.
    x = std::max(x, 0);
    if (x == m_scroll_x)
        return;
    m_scroll_x = x;
    refresh(flags);
}

bool TableControl::scroll_home()
{
    // Worked out before the reset, so that a table already at its start is not refreshed.
    const bool moved = m_scroll_x != 0 || m_top_row != 0;
    m_scroll_x = 0;
    m_top_row = 0;
    if (moved)
        refresh(0);
    return moved;
}

void TableControl::row_scroll_into_view(int32_t position, uint32_t flags)
{
    if (position < 0 || position >= row_count_get() || m_full_rows_visible <= 0)
        return;
    const bool fully = position >= m_top_row && position < m_top_row + m_full_rows_visible;
    int32_t top = m_top_row;
    // Bit 0x80 centres the row, and 0x100 with it leaves a row alone that is already in full view.
    // With 10 full rows, position 50 centred gives a top of 45.
    if ((flags & 0x80) && !((flags & 0x100) && fully))
        top = position - m_full_rows_visible / 2;
    else if (position < m_top_row)
        top = position;
    else if (position >= m_top_row + m_full_rows_visible)
        top = position - m_full_rows_visible + 1;
    // Bit 8 is removed so that top_row_set limits the result; centring position 2 with 10 full
    // rows asks for -3 and ends at 0. Coming from above without centring, position 50 gives 41.
    top_row_set(top, flags & ~8u);
}

void TableControl::column_scroll_into_view(int32_t column, uint32_t flags)
{
    if (!column_get(column) || !visible_get())
        return;
    const Rect area = rows_area_get();
    const int32_t visible = area.right - area.left + 1;
    const int32_t left = column_left_x(column);
    const int32_t right = column_right_x(column);
    int32_t x = m_scroll_x;
    // A column wider than the view is aligned by its left edge, which shows its beginning.
    // Otherwise the view moves as little as possible: with 200 visible from offset 0, a column
    // from 180 to 259 gives 60.
    if (right - left + 1 > visible || left < x)
        x = left;
    else if (right >= x + visible)
        x = right - visible + 1;
    scroll_x_set(x, flags);
}

void TableControl::cell_scroll_into_view(int32_t row, int32_t column, uint32_t flags)
{
    // Rows are scrolled by display position, so the row index is converted first.
    row_scroll_into_view(row_display_position(row), flags);
    column_scroll_into_view(column, flags);
}

void TableControl::child_scrolled(ScrollbarControl* bar, int32_t value)
{
    // Reports that come while scrollbars_update is setting the bars are not scrolling by the user
    // and must not move the table.
    if (m_bars_updating)
        return;
    // 10 is 8 + 2: the bar's value is taken without limiting, and the bars are not set again while
    // one of them is reporting.
    if (bar == &m_vertical_bar)
        top_row_set(value, 10);
    else if (bar == &m_horizontal_bar)
        scroll_x_set(value, 0);
}

bool TableControl::wheel(int32_t x, int32_t y, double delta)
{
    // The control under the pointer first (an editor, a cell's control), then the horizontal bar when
    // the pointer is on it, else the vertical bar.
    for (Control* child : subcontrols_get()) {
        // Both bars are left to the code after the loop, which sends the wheel to the vertical one
        // even when the pointer is not on it.
        if (child == &m_vertical_bar || child == &m_horizontal_bar || !child->visible_get())
            continue;
        const Rect& r = child->bounds_get();
        // A child that returns false does not end the search, so a control with nothing to scroll
        // lets the table scroll instead.
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom && child->wheel(x, y, delta))
            return true;
    }
    const Rect& h = m_horizontal_bar.bounds_get();
    if (m_horizontal_bar.visible_get() && x >= h.left && x <= h.right && y >= h.top && y <= h.bottom)
        return m_horizontal_bar.wheel(x, y, delta);
    return m_vertical_bar.wheel(x, y, delta);
}

// ---- Painting ----

void TableControl::cell_colors_get(
    Color& text, int32_t& background, int32_t row, int32_t column, const TableCell& cell, int32_t column_type)
{
    const TableColumn* record = column_get(column);
    // The disabled look comes first and hides selection, focus and hot state. Where no case
    // applies, text and background keep the values the caller put in.
    if (!enabled_get() || (cell.flags & table_cell_flag::DISABLED)
        || (record->flags & table_column_flag::READ_ONLY)) {
        background = COLOR_DISABLED_BACKGROUND;
        text = interface_color_get(COLOR_DISABLED_TEXT);
        return;
    }
    const bool focus_look = has_focus() || (m_table_flags & table_flag::FOCUS_LOOK_ALWAYS);
    // Mode 1 selects the focus row without a mark of its own; mode 2 reads the mark kept in each
    // row.
    const bool row_selected = (m_selection_mode == 1 && row == m_focus_row)
        || (m_selection_mode == 2 && m_rows.at(row)->selected);
    const bool hot = row == m_hot_row && column == m_hot_column;
    // Check box and glyph cells show focus by their fill, ahead of selection and hot state. The
    // other column types have no focus fill here.
    if (column_type == TABLE_COLUMN_CHECKBOX || column_type == TABLE_COLUMN_GLYPH) {
        if (focus_look && row == m_focus_row && column == m_focus_column) {
            background = COLOR_FOCUS_BACKGROUND;
            text = interface_color_get(COLOR_FOCUS_TEXT);
        } else if (row_selected) {
            background = COLOR_SELECTED_BACKGROUND;
            text = interface_color_get(COLOR_SELECTED_TEXT);
        } else if (hot) {
            background = COLOR_HOT_BACKGROUND;
            text = interface_color_get(COLOR_HOT_TEXT);
        }
        return;
    }
    if ((cell.flags & table_cell_flag::SELECTED) || row_selected) {
        background = COLOR_SELECTED_BACKGROUND;
        text = interface_color_get(COLOR_SELECTED_TEXT);
    } else if (hot) {
        background = COLOR_HOT_BACKGROUND;
        text = interface_color_get(COLOR_HOT_TEXT);
    }
}

void TableControl::paint(Canvas& canvas)
{
    const Rect& b = bounds_get();
    Surface* surface = state_background_get();
    if (surface) {
        // The background's offsets are shifted by the scroll position while it is drawn, so its
        // pattern moves along with the rows, and then put back because the surface outlives this
        // call.
        const int32_t dx = m_scroll_x;
        const int32_t dy = row_count_get() > 0 ? m_top_row * row_height_get() : 0;
        surface->offsetx += dx;
        surface->offsety += dy;
        surface_fill(canvas, b, *surface, color_factor_get(), 0);
        surface->offsetx -= dx;
        surface->offsety -= dy;
    }
    if (setting_get_bool(SETTING_BLACK_CONTROL_EDGE))
        frame_draw(canvas, b, 0, Color(0), 1, 0);
    if (m_background_only)
        return;
    const Rect content = content_rect_get();
    if (rect_empty(content))
        return;
    const Rect area = rows_area_get();
    const int32_t row_height = row_height_get();
    const int32_t gap = column_gap_get();
    const bool dividers = column_dividers_on();
    const int32_t last_right = content.left - m_scroll_x + content_width_get() - 1 - (dividers ? 0 : 0);

    // Alternating rows: every odd display position in view.
    if (surface && alternating_rows_on()) {
        const double brightness = setting_get_double(SETTING_ODD_ROW_BRIGHTNESS);
        // With column dividers on, the stripe stops before the gap behind the last column; without
        // them it covers that gap.
        const int32_t right = std::min(area.right, dividers ? last_right - gap : last_right);
        for (int32_t i = 0; i < m_rows_visible; ++i) {
            const int32_t position = m_top_row + i;
            if (position >= m_visible_row_count)
                break;
            // Goes by display position and not by slot, so a stripe stays with its row while the
            // table scrolls.
            if (position % 2 == 0)
                continue;
            const int32_t top = area.top + i * row_height;
            surface_fill(canvas, Rect(area.left, top, right, top + row_height - m_row_divider_height - 1),
                *surface, brightness, 0);
        }
    }

    // The first column in view may start left of the content and the last row may run below it;
    // the clip cuts both. Leaving the method before the matching clip_pop would leave the clip on
    // the canvas.
    canvas.clip_push_rect(content);
    FontSpec spec;
    font_spec_get(spec);
    const bool pushed = canvas.font_push(spec, true) != nullptr;
    const int32_t check_size = row_height * 3 / 4;
    const Color table_text = state_text_color_get();
    const bool focus_look = has_focus() || (m_table_flags & table_flag::FOCUS_LOOK_ALWAYS);
    const int32_t margin = cell_text_inset_get();
    Color divider_x = interface_color_get(COLOR_DIVIDER_X);
    Color divider_y = interface_color_get(COLOR_DIVIDER_Y);
    if (!enabled_get()) {
        divider_x = divider_x.shade_get(0.15);
        divider_y = divider_y.shade_get(0.15);
    }
    const int32_t focus_position = focus_row_display_get();
    int32_t x = content.left - m_scroll_x;
    for (int32_t c = 0; c < column_count_get() && x <= content.right; ++c) {
        const TableColumn* column = m_columns.at(c);
        if (!column->shown_is())
            continue;
        const int32_t right = x + column->width - 1;
        // Without dividers the fill also covers the gap, so a selected row looks unbroken across
        // its columns.
        const int32_t fill_right = dividers ? right : right + gap;
        for (int32_t i = 0; i < m_rows_visible; ++i) {
            const int32_t row = row_at(m_top_row + i);
            // A negative index means that the positions have run past the last row.
            if (row < 0)
                break;
            const TableRow* line = m_rows.at(row);
            if (line->hidden)
                continue;
            const TableCell& cell = m_rows.cells(row)[c];
            if (column->type == TABLE_COLUMN_CONTROL)
                break; // the cell controls paint themselves
            const int32_t top = area.top + i * row_height;
            const Rect rect(x, top, right, top + row_height - m_row_divider_height - 1);
            // A hook that returns true has painted the whole cell, so even its fill is left out
            // here.
            if ((column->flags & table_column_flag::OWNER_PAINTS) && cell_paint_hook(canvas, rect, row, c))
                continue;
            // A row colour below 0x1000000 is used as a real colour; anything else means that the
            // row has none and takes the table's.
            Color text = line->text_color.value() < 0x1000000 ? line->text_color : table_text;
            // -1 means no fill, so the table's background or stripe stays visible.
            int32_t background = -1;
            cell_colors_get(text, background, row, c, cell, column->type);
            Surface* fill = background >= 0 ? colour_surface_get(background) : nullptr;
            const Rect filled(rect.left, rect.top, fill_right, rect.bottom);
            if (column->type == TABLE_COLUMN_CHECKBOX) {
                if (fill)
                    surface_fill(canvas, filled, *fill, 1.0, 0);
                // The box takes its colour from what lies under it: the cell's fill, else the
                // table's background, else white.
                Color box = fill ? fill->average_color_get().shade_get(0.13)
                                 : (surface ? surface->average_color_get().shade_get(0.13) : Color(0xFFFFFF));
                // Called after the fill, so the owner's box stands on the same background as the
                // standard one.
                if ((column->flags & table_column_flag::OWNER_PAINTS)
                    && checkbox_paint_hook(canvas, rect, row, c, text, box))
                    continue;
                const int32_t cx = (rect.left + rect.right) / 2;
                const int32_t cy = (rect.top + rect.bottom) / 2;
                // The far edges are counted from the near ones, which keeps odd sizes exact: a
                // size of 15 around 50 runs from 43 to 57.
                const Rect square(cx - check_size / 2, cy - check_size / 2,
                    cx - check_size / 2 + check_size - 1, cy - check_size / 2 + check_size - 1);
                checkbox_face_draw(
                    canvas, square, box, text, (cell.flags & table_cell_flag::CHECKED) ? FACE_CHECKED : 0);
                continue;
            }
            if (column->type == TABLE_COLUMN_GLYPH) {
                if (fill)
                    surface_fill(canvas, filled, *fill, 1.0, 0);
                // In a glyph column the cell's text holds the glyph's number; the glyph beside a
                // text further down comes from cell.data instead.
                const int32_t glyph
                    = cell.wide_is() ? cell.text.string_get().to_int_wide() : cell.text.string_get().to_int();
                const int32_t side = std::min(rect.width(), rect.height());
                const int32_t in = int32_t(side * 0.12);
                const int32_t cx = (rect.left + rect.right) / 2;
                glyph_draw(canvas, glyph,
                    Rect(cx - side / 2 + in, rect.top + in, cx - side / 2 + side - 1 - in, rect.bottom - in),
                    text);
                continue;
            }
            const float meter = column->type == TABLE_COLUMN_TEXT ? cell.meter_get() : 0.0f;
            // A meter takes the place of the selected or hot fill, while the text keeps the colour
            // chosen for that state.
            if (meter > 0.0f) {
                // A meter: its background over the cell and a bar over the fraction of its width.
                if (Surface* back = colour_surface_get(COLOR_METER_BACKGROUND))
                    surface_fill(canvas, filled, *back, 1.0, 0);
                // A fraction of 0.25 in a cell 120 wide fills 30 pixels. One that rounds to 0
                // shows the background without a bar.
                const int32_t bar = int32_t(std::lround((rect.right - rect.left + 1) * double(meter)));
                if (Surface* front = colour_surface_get(COLOR_METER_BAR); front && bar > 0)
                    surface_fill(
                        canvas, Rect(rect.left, rect.top, rect.left + bar - 1, rect.bottom), *front, 1.0, 0);
            } else if (fill) {
                surface_fill(canvas, filled, *fill, 1.0, 0);
            }
            // An empty number cell keeps its fill but shows no text, so the marker value is not
            // printed as a number.
            if (column->type == TABLE_COLUMN_NUMBER && cell.data == TABLE_NUMBER_EMPTY)
                continue;
            Rect text_rect = rect;
            // A picture wins over a glyph when a cell has both. Either takes a square at the left,
            // and the text starts behind it.
            if (CommandImage* image = cell.image_get()) {
                const int32_t side = rect.height();
                image_draw(
                    canvas, *image, Rect(rect.left, rect.top, rect.left + side - 1, rect.bottom), 0, 2, 1.0);
                text_rect.left += side;
            } else if (cell.flags & table_cell_flag::GLYPH) {
                const int32_t side = rect.height();
                glyph_draw(
                    canvas, cell.data, Rect(rect.left, rect.top, rect.left + side - 1, rect.bottom), text);
                text_rect.left += side;
            }
            String shown;
            if (column->type == TABLE_COLUMN_NUMBER)
                shown = wide_from_narrow(cell_text_get(row, c));
            else
                shown = cell.wide_is() ? cell.text.string_get() : wide_from_narrow(cell.text);
            if (shown.length_wide() == 0)
                continue;
            if (column->flags & table_column_flag::PASSWORD) {
                String stars;
                // One star for each UTF-16 unit; line breaks become stars as well and need no
                // replacing.
                for (int32_t k = 0; k < shown.length_wide(); ++k)
                    stars.append_wide(u"*", 1);
                shown = stars;
            } else {
                // Each line break character becomes one space, so the length stays the same and
                // the text remains on one line.
                char16_t* units = shown.buffer_wide();
                for (int32_t k = 0; k < shown.length_wide(); ++k)
                    if (units[k] == u'\r' || units[k] == u'\n')
                        units[k] = u' ';
            }
            uint32_t flags = TEXT_LEFT_FLAGS;
            // Centring wins when a column has both alignment flags.
            if (column->flags & table_column_flag::CENTER)
                flags = TEXT_CENTER_FLAGS;
            else if (column->flags & table_column_flag::RIGHT)
                flags = TEXT_RIGHT_FLAGS;
            // The text keeps the margin on both sides and ends with an ellipsis when it is cut.
            text_rect.left += margin;
            text_rect.right -= margin;
            // The same rule as in column_content_width_get; the two must agree, or bold texts
            // would not fit a width measured for them.
            const bool bold = (cell.flags & table_cell_flag::BOLD) && !(spec.flags & FONT_BOLD);
            bool bold_pushed = false;
            if (bold) {
                FontSpec heavy = spec;
                heavy.flags |= FONT_BOLD;
                bold_pushed = canvas.font_push(heavy, true) != nullptr;
            }
            const Color previous = canvas.text_color_set(text);
            // In a very narrow column the two margins cross and no text is drawn.
            if (text_rect.right >= text_rect.left)
                canvas.text_draw_ellipsis_wide(text_rect, shown.data_wide(), flags, shown.length_wide());
            canvas.text_color_set(previous);
            if (bold_pushed)
                canvas.font_pop();
        }
        // Row dividers at the bottom of each fully visible row.
        if (m_row_divider_height > 0) {
            // Stops at the last row and leaves out a cut-off one, whose divider would lie below
            // the rows area.
            for (int32_t i = 0; i < m_full_rows_visible && m_top_row + i < m_visible_row_count; ++i) {
                const int32_t position = m_top_row + i;
                // Marks both lines around the focus row: the one below it, at its own position,
                // and the one above, which belongs to the position before.
                const bool next_to_focus = (focus_position == position || focus_position == position + 1)
                    && !(m_table_flags & table_flag::PLAIN_ROW_DIVIDERS) && enabled_get();
                // The divider fills the last pixels of the slot, which the cell rectangles leave
                // free. With the area at 40, rows of 22 and a divider of 1, the first cell ends at
                // 60 and its divider is at 61.
                const int32_t bottom = area.top + (i + 1) * row_height - 1;
                rect_fill(canvas,
                    Rect(x, bottom - m_row_divider_height + 1, right + gap - (dividers ? 1 : 0), bottom),
                    next_to_focus ? interface_color_get(COLOR_DIVIDER_FOCUS_X) : divider_x);
            }
        }
        x += column->width;
        if (gap > 0) {
            // The gaps on both sides of the focus column are marked, the left one while painting
            // the column before it.
            const bool focus = (c == m_focus_column || c + 1 == m_focus_column)
                && !(m_table_flags & table_flag::PLAIN_COLUMN_DIVIDERS) && enabled_get()
                && row_count_get() > 0;
            // With column dividers off, the gap is still drawn between the headers but ends just
            // above the rows.
            const int32_t bottom = dividers ? content.bottom : area.top - 1;
            rect_fill(canvas, Rect(x, content.top, x + gap - 1, bottom),
                focus ? interface_color_get(COLOR_DIVIDER_FOCUS_Y) : divider_y);
        }
        x += gap;
    }
    (void)focus_look;

    if (row_count_get() == 0 && enabled_get() && !m_empty_text.is_empty()) {
        const String text = m_empty_text_wide ? m_empty_text : wide_from_narrow(m_empty_text);
        Color color = table_text;
        // Mixing in the background's average colour sets the empty text apart from normal cell
        // text.
        if (surface)
            color.mix(surface->average_color_get(), 0.66);
        const Color previous = canvas.text_color_set(color);
        canvas.text_draw_wide(
            area, text.data_wide(), TEXT_CENTER | TEXT_CENTER_VERTICAL, text.length_wide(), nullptr);
        canvas.text_color_set(previous);
    }
    // Font and clip are taken off in the reverse of the order in which they were pushed.
    if (pushed)
        canvas.font_pop();
    canvas.clip_pop();
}
