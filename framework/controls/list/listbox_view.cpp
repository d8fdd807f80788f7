// ListboxControl: geometry of rows, heading and feature bar; layout with the scroll bar and the
// feature buttons; scrolling that keeps an entry in view; hover; painting of the rows.

#include "framework/controls/list/listbox.h"
#include "framework/controls/window.h"
#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/control_faces.h"
#include "framework/drawing/glyph_table.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/pen.h"
#include "framework/drawing/shapes.h"
#include "framework/drawing/surface.h"
#include "framework/persistence/settings_store.h"

#include <algorithm>
#include <cmath>

namespace {

// Read with setting_get_bool(). When on, paint() draws a black frame round the field and the
// checklist uses another check style.
constexpr int32_t SETTING_BLACK_CONTROL_EDGE = 29;
// This and the next three are keys for interface_color_get(). The two disabled colours replace the
// check mark's own pair while the list is disabled.
constexpr int32_t COLOR_CONTROL_BACKGROUND_DISABLED = 8;
constexpr int32_t COLOR_CONTROL_TEXT_DISABLED = 9;
constexpr int32_t COLOR_CHECKMARK_BACKGROUND = 56;
constexpr int32_t COLOR_CHECKMARK_FOREGROUND = 57;

// Rectangles here include their right and bottom edges, so left equal to right is still one pixel
// wide. Rect(0, 0, -1, -1), which layout() gives an unused scroll bar, is empty.
bool empty(const Rect& r)
{
    return r.right < r.left || r.bottom < r.top;
}

} // namespace

int32_t ListboxControl::em_to_pixels(double em) const
{
    return em_pixels_get(em, window_get());
}

// ---- Geometry ----

int32_t ListboxControl::row_height_get()
{
    // The two paddings are converted separately, so the upper one equals the text offset that
    // entries_paint() stores for the rows.
    return line_height_get() + em_to_pixels(m_text_padding.top) + em_to_pixels(m_text_padding.bottom);
}

int32_t ListboxControl::heading_height_get() const
{
    return m_heading.height_get(*this);
}

int32_t ListboxControl::feature_bar_height_get()
{
    // The first button's height stands for the whole bar. No buttons, no bar.
    if (m_feature_buttons.count() == 0)
        return 0;
    const Rect& b = bounds_get();
    const int32_t button = m_feature_buttons.at(0)->button.height_preferred_get(b.right - b.left + 1);
    const int32_t room = (b.bottom - b.top + 1) - heading_height_get() - 2 * padding_get();
    // The bar gives way on a low list: it needs room for twice its height. With a button height of
    // 20, a room of 39 gives 0 and a room of 40 gives 20; layout() hides the buttons on 0.
    return room < 2 * button ? 0 : button;
}

// The pixels of a height left for rows.
int32_t ListboxControl::rows_room_get(int32_t height)
{
    // The feature bar's share follows the present bounds, not the height passed in.
    return height - heading_height_get() - feature_bar_height_get()
        - em_to_pixels(m_frame_margins.top + m_frame_margins.bottom) - 2 * padding_get();
}

int32_t ListboxControl::rows_fit(int32_t height)
{
    const int32_t row = row_height_get();
    const int32_t room = rows_room_get(height);
    // Counts whole rows only. With rows of 18 and a room of 100 it gives 5, where
    // rows_fit_partial() rounds up to 6 and includes the row cut off at the bottom. The tests also
    // keep a row height of 0 out of the division.
    return row <= 0 || room <= 0 ? 0 : room / row;
}

int32_t ListboxControl::rows_fit_partial(int32_t height)
{
    const int32_t row = row_height_get();
    const int32_t room = rows_room_get(height);
    return row <= 0 || room <= 0 ? 0 : (room + row - 1) / row;
}

int32_t ListboxControl::height_for_rows(int32_t rows)
{
    int32_t height = rows * row_height_get() + em_to_pixels(m_frame_margins.top + m_frame_margins.bottom)
        + 2 * padding_get() + heading_height_get() + 1;
    // Taken from the button itself, because feature_bar_height_get() answers 0 while the present
    // bounds are low, and this height is meant for bounds still to come.
    if (m_feature_buttons.count() > 0)
        height += m_feature_buttons.at(0)->button.height_preferred_get(
            bounds_get().right - bounds_get().left + 1);
    return height;
}

int32_t ListboxControl::height_preferred_get(int32_t)
{
    return height_for_rows(m_preferred_rows);
}

Rect ListboxControl::rows_rect_get()
{
    // The content rectangle comes from layout(), which has already taken off the heading, the
    // feature bar, the padding and the scroll bar. After a change to one of those, layout() has to
    // run before this is right.
    const Rect& c = content_rect_get();
    return Rect(c.left + em_to_pixels(m_frame_margins.left), c.top + em_to_pixels(m_frame_margins.top),
        c.right - em_to_pixels(m_frame_margins.right), c.bottom - em_to_pixels(m_frame_margins.bottom));
}

Rect ListboxControl::entry_rect_get(int32_t index)
{
    const Rect rows = rows_rect_get();
    const int32_t row = row_height_get();
    // Rows out of view get a rectangle too, above or below the visible area. With the area's top
    // at 10, rows of 18 and m_top 3, entry 5 spans 46 to 63 and entry 2 starts at -8.
    const int32_t top = rows.top + (index - m_top) * row;
    return Rect(rows.left, top, rows.right, top + row - 1);
}

int32_t ListboxControl::entry_at_point(int32_t x, int32_t y)
{
    const Rect rows = rows_rect_get();
    const int32_t row = row_height_get();
    if (row <= 0 || x < rows.left || x > rows.right || y < rows.top || y > rows.bottom)
        return -1;
    // The reverse of entry_rect_get(): with the same numbers, y = 50 gives 40 / 18 = 2, plus 3, so
    // entry 5. The result is not held against the count, so callers must expect a row past the
    // last entry.
    return (y - rows.top) / row + m_top;
}

int32_t ListboxControl::page_up_index_get() const
{
    // Moves one row less than a page, so that a row of the old page stays as a link. With 10 full
    // rows, entry 25 leads up to 16 and down to 34.
    return std::max(0, m_current - m_rows_full + 1);
}

int32_t ListboxControl::page_down_index_get() const
{
    return std::min(count_get() - 1, m_current + m_rows_full - 1);
}

// ---- Layout ----

void ListboxControl::layout()
{
    if (!visible_get())
        return;
    const Rect& b = bounds_get();
    const int32_t heading = heading_height_get();
    const int32_t bar = feature_bar_height_get();
    // Without a usable row height the counts from the last layout stay in force.
    if (row_height_get() > 0) {
        m_rows_full = rows_fit(b.bottom - b.top + 1);
        m_rows_partial = rows_fit_partial(b.bottom - b.top + 1);
    }
    const bool no_bar = m_options & listbox_option::NO_SCROLLBAR;
    // The bar runs at the right edge between the heading and the feature bar. With NO_SCROLLBAR it
    // takes no width and is not shown, though the rows can still be scrolled by scroll_to().
    if (m_rows_full < count_get()) {
        const int32_t thickness = scrollbar_size_get();
        m_scrollbar.rect_set(Rect(b.right - thickness + 1, b.top + heading, b.right, b.bottom - bar));
        m_scrollbar.hidden_set(no_bar || !visible_get());
        m_scrollbar.shown_set(!no_bar);
        m_scrollbar_width = no_bar ? 0 : thickness;
    } else {
        // With enough room for the entries, the list goes back to the top, and the bar's width is
        // free for the rows.
        m_scrollbar_width = 0;
        m_top = 0;
        m_scrollbar.shown_set(false);
        m_scrollbar.rect_set(Rect(0, 0, -1, -1));
    }
    const int32_t pad = padding_get();
    // Has to follow the scroll bar decision, since its width is taken off the right side.
    content_rect_set(
        Rect(b.left + pad, b.top + heading + pad, b.right - pad - m_scrollbar_width, b.bottom - pad - bar));
    // Without a current entry the rows stay where they were scrolled to.
    if (m_rows_full > 0 && m_current >= 0)
        scroll_to(m_current, 0);
    // top_set() refreshes the bar only if the top row moves. The count or the page size may have
    // changed with the top row in place, so it is done here too.
    scrollbar_range_update();

    int32_t left = b.left + pad;
    for (int32_t i = 0; i < m_feature_buttons.count(); ++i) {
        ListboxFeatureButton* feature = m_feature_buttons.at(i);
        ButtonControl& button = feature->button;
        // A bar height of 0 hides the whole row of buttons. A hidden button is passed over without
        // moving left, so the others close up.
        const bool hidden = bar == 0 || (feature->rule & listbox_feature::HIDDEN);
        button.hidden_set(hidden);
        if (hidden)
            continue;
        button.shown_set(true);
        const int32_t width = button.width_preferred_get();
        button.rect_set(Rect(left, b.bottom - bar + 1, left + width - 1, b.bottom));
        left += width;
    }
}

void ListboxControl::scrollbar_range_update()
{
    if (!m_scrollbar.state_has(control_state::SHOWN))
        return;
    // Setting the bar can bring a call to child_scrolled(); the flag keeps that from being taken
    // for a scroll by the user.
    m_bar_updating = true;
    m_scrollbar.state_set(0, std::max(0, count_get() - 1), m_rows_full, m_top);
    m_bar_updating = false;
    scroll_distances_update();
}

void ListboxControl::scroll_distances_update()
{
    if (!m_scrollbar.state_has(control_state::SHOWN))
        return;
    m_scrollbar.line_distance_set(1);
    // At least 1, so that paging still moves a list too low for one full row.
    m_scrollbar.page_distance_set(std::max(1, m_rows_full));
}

// ---- Scrolling ----

void ListboxControl::scroll_to(int32_t index, int32_t mode)
{
    // Needs the row count from layout(); before that there is no page to place the entry in.
    if (!visible_get() || m_rows_full <= 0)
        return;
    const int32_t count = count_get();
    index = std::clamp(index, 0, count);
    int32_t top = m_top;
    // The mode only proposes a top row; the limits below then keep the entry in view. Mode 1
    // centres it, 2 proposes the end, which puts the entry in the first row, and 3 proposes the
    // start, which puts it in the last row as far as the list allows. Other modes move as little
    // as possible.
    switch (mode) {
    case 1:
        top = index - (m_rows_full - 1) / 2;
        break;
    case 2:
        top = count;
        break;
    case 3:
        top = 0;
        break;
    default:
        break;
    }
    // Takes 100 entries, 10 full rows, a top of 0 and entry 25. Mode 0 stays at 0 here and the
    // next line lifts it to 16, showing 16 to 25. Mode 1 gives 21, mode 2 gives 25 and mode 3
    // gives 16.
    top = std::min(top, std::min(index, count - m_rows_full));
    top_set(std::max(top, std::max(0, index - m_rows_full + 1)));
}

void ListboxControl::top_set(int32_t top)
{
    // Allows one row beyond the last full page: with 100 entries and 10 full rows the limit is 91,
    // while scroll_to() stops at 90.
    top = count_get() == 0 ? 0 : std::clamp(top, 0, std::max(0, count_get() - m_rows_full + 1));
    if (top == m_top)
        return;
    m_top = top;
    // Another entry is now under the pointer, so the old hover no longer holds.
    hot_set(-1);
    invalidate();
    scrollbar_range_update();
    scrolled();
}

void ListboxControl::child_scrolled(ScrollbarControl* bar, int32_t value)
{
    // Values that scrollbar_range_update() sets itself are ignored; the rest move the rows.
    if (bar == &m_scrollbar && !m_bar_updating)
        top_set(value);
}

// ---- Hover and repaint ----

void ListboxControl::hot_set(int32_t index)
{
    if (index < 0 || index >= count_get())
        index = -1;
    if (index == m_hot)
        return;
    const int32_t old = m_hot;
    // Stored before the repaints, so that the old row is drawn without its frame. The timer then
    // runs just while a row is hot.
    m_hot = index;
    entry_repaint(old);
    entry_repaint(index);
    if (index >= 0)
        tick_start();
    else
        tick_stop();
}

void ListboxControl::entry_repaint(int32_t index)
{
    // Rows out of view cost no repaint. The minimum of 1 lets the top row count even if no partial
    // rows have been worked out. A row in view invalidates the whole list.
    if (index < 0 || index >= count_get() || index < m_top || index >= m_top + std::max(m_rows_partial, 1))
        return;
    invalidate();
}

void ListboxControl::tick()
{
    // While the pointer stays inside, a tick has work only for the animated frame, which moves by
    // being painted again.
    if (m_hot >= 0 && state_has(control_state::MOUSE_INSIDE)) {
        if (m_animated_hover)
            entry_repaint(m_hot);
        return;
    }
    // The pointer has left or no row is hot, so the hover ends together with the timer.
    m_hot = -1;
    tick_stop();
    invalidate();
}

// ---- State changes ----

void ListboxControl::shown_changed(bool shown)
{
    if (shown) {
        // Sorted first, so that FIRST_ON_SHOW selects the entry that ends up at the top.
        sort_if_needed();
        if ((m_options & listbox_option::FIRST_ON_SHOW) && count_get() > 0)
            entry_selected_set(0, true);
    } else {
        // A hidden list must not keep the mouse, an open rename or a running timer.
        m_scrollbar.mouse_capture_release();
        entry_edit_end(true, 0);
        m_hot = -1;
        tick_stop();
    }
    Control::shown_changed(shown);
}

void ListboxControl::font_changed(int32_t flags)
{
    Control::font_changed(flags);
    // layout() returns early for a hidden list, so the width is renewed here as well.
    if (m_scrollbar.state_has(control_state::SHOWN) && !(m_options & listbox_option::NO_SCROLLBAR))
        m_scrollbar_width = scrollbar_size_get();
    layout();
}

void ListboxControl::window_attached()
{
    // The scroll bar and the buttons hold a window of their own and have to be given the list's.
    // Buttons added later get it in feature_button_add().
    m_scrollbar.window_set(window_get());
    for (int32_t i = 0; i < m_feature_buttons.count(); ++i)
        m_feature_buttons.at(i)->button.window_set(window_get());
}

void ListboxControl::subcontrols_link()
{
    subcontrol_add(&m_scrollbar);
    for (int32_t i = 0; i < m_feature_buttons.count(); ++i)
        subcontrol_add(&m_feature_buttons.at(i)->button);
}

// ---- Feature buttons ----

ButtonControl* ListboxControl::feature_button_add(const String& caption, int32_t command, uint32_t rule)
{
    // Added at the end, so the buttons stand from left to right in the order of the calls. The
    // list keeps the button; the caller gets a pointer to it for further setup.
    ListboxFeatureButton* feature = m_feature_buttons.insert_new(m_feature_buttons.count());
    feature->rule = rule;
    feature->button.text_set(caption.data());
    feature->button.command_set(BUTTON_CLICK, command);
    subcontrol_add(&feature->button);
    // Before the list has a window this is left to window_attached().
    if (window_get())
        feature->button.window_set(window_get());
    feature_buttons_update();
    layout();
    return &feature->button;
}

void ListboxControl::feature_buttons_update()
{
    for (int32_t i = 0; i < m_feature_buttons.count(); ++i) {
        ListboxFeatureButton* feature = m_feature_buttons.at(i);
        // The rule bits add up: a button with several of them is enabled only while all their
        // conditions hold, and one without these bits stays enabled.
        bool enable = true;
        if (feature->rule & listbox_feature::WHILE_FOCUSED)
            enable = enable && has_focus();
        if (feature->rule & listbox_feature::WHILE_ENTRIES)
            enable = enable && count_get() > 0;
        if (feature->rule & listbox_feature::WHILE_SELECTION)
            enable = enable && (multiple_is() ? next_selected(-1) >= 0 : m_current >= 0);
        // Set only on a real change, as this runs after each change of the selection or the
        // current entry.
        if (feature->button.enabled_get() != enable)
            feature->button.enabled_set(enable);
    }
}

// ---- Widths ----

int32_t ListboxControl::widest_entry_get(Canvas& canvas)
{
    FontSpec spec;
    font_spec_get(spec);
    // The font is popped below only if this push succeeded, so the canvas's font stack stays
    // balanced.
    const bool pushed = canvas.font_push(spec, true) != nullptr;
    int32_t widest = 0;
    bool squares = false;
    for (int32_t i = 0; i < count_get(); ++i) {
        const ListboxEntry* entry = entry_get(i);
        const int32_t width = entry->has_wide()
            ? canvas.text_width_gdi_wide_get(entry->text_wide.data_wide(), entry->text_wide.length_wide())
            : canvas.text_width_gdi_get(entry->text.data(), entry->text.length());
        widest = std::max(widest, width);
        // One entry with a glyph or an image reserves a square for the whole list. One is enough,
        // because entry_paint() draws either the glyph or the image, and the square is as wide as
        // a row is high.
        squares = squares || entry->glyph != 0 || entry->image.get() != nullptr;
    }
    if (pushed)
        canvas.font_pop();
    return widest + (squares ? row_height_get() : 0);
}

int32_t ListboxControl::preferred_width_get(Window* window)
{
    int32_t width = 0;
    if (window) {
        // Measured on a small canvas made like the screen's, which has a device context at any time,
        // in the font quality the window paints with (glyph advances differ between qualities).
        MemoryCanvas measure;
        const bool made = measure.create_for(screen_canvas_get(), Size { 1, 1 });
        if (made)
            measure.font_quality_set(window->font_quality_get());
        // If the small canvas cannot be made, the window itself measures. With no window at all,
        // the width holds just the padding, the margins and the buttons.
        width = made ? widest_entry_get(measure) : widest_entry_get(*window);
    }
    width += em_to_pixels(m_text_padding.left + m_text_padding.right)
        + em_to_pixels(m_frame_margins.left + m_frame_margins.right) + 2 * padding_get();
    int32_t buttons = 0;
    for (int32_t i = 0; i < m_feature_buttons.count(); ++i)
        buttons += m_feature_buttons.at(i)->button.width_preferred_get();
    // The buttons stand side by side in one row, so the list is at least as wide as their sum.
    return std::max(width, buttons);
}

// ---- Painting ----

void ListboxControl::paint(Canvas& canvas)
{
    FontSpec spec;
    font_spec_get(spec);
    const bool pushed = canvas.font_push(spec, true) != nullptr;
    const Rect& b = bounds_get();
    const int32_t heading = heading_height_get();
    if (heading > 0)
        m_heading.paint(
            canvas, Rect(b.left, b.top, b.right, b.top + heading - 1), padding_get(), color_factor_get());
    const Rect content = content_rect_get();
    const int32_t pad = padding_get();
    // The content grown by its padding: the background and the frames cover it, and leave out the
    // heading, the feature bar and the scroll bar.
    const Rect field(content.left - pad, content.top - pad, content.right + pad, content.bottom + pad);
    if (Surface* surface = state_background_get()) {
        // Textures scroll with the rows.
        const int32_t shift
            = m_scrollbar.state_has(control_state::SHOWN) ? m_scrollbar.value_get() * row_height_get() : 0;
        // The surface outlives this call, so the shift is taken back right after the fill;
        // otherwise it would add up with each paint. At a scroll value of 3 and rows of 18 it is
        // 54 pixels.
        surface->offsety += shift;
        surface_fill(canvas, field, *surface, color_factor_get(), 0);
        surface->offsety -= shift;
    }
    if (setting_get_bool(SETTING_BLACK_CONTROL_EDGE))
        frame_draw(canvas, field, 0, Color(0), 1, 0);
    // The keyboard focus: a ring in the text's colour round the field, as the edit fields show it.
    if (has_focus())
        frame_draw(canvas, field, 0, state_text_color_get(), 2, 0);
    const Rect rows = rows_rect_get();
    // A list smaller than its margins leaves no area for rows.
    if (!empty(rows))
        entries_paint(canvas, rows);
    if (pushed)
        canvas.font_pop();
}

void ListboxControl::entries_paint(Canvas& canvas, const Rect& rect)
{
    // FULL_ROWS_ONLY leaves out the row cut off at the bottom. The next line limits the count to
    // the entries from m_top on.
    int32_t rows = (m_options & listbox_option::FULL_ROWS_ONLY) ? m_rows_full : m_rows_partial;
    rows = std::min(rows, count_get() - m_top);
    // What the rows have in common is worked out once per paint. entry_paint() and
    // hover_frame_paint() read it from here, so they depend on this having run first.
    m_cache.row_height = row_height_get();
    m_cache.text = state_text_color_get();
    if (m_options & listbox_option::CHECKLIST) {
        m_cache.check_style = setting_get_bool(SETTING_BLACK_CONTROL_EDGE) ? 3 : 1;
        m_cache.check_background = interface_color_get(
            enabled_get() ? COLOR_CHECKMARK_BACKGROUND : COLOR_CONTROL_BACKGROUND_DISABLED);
        m_cache.check_mark
            = interface_color_get(enabled_get() ? COLOR_CHECKMARK_FOREGROUND : COLOR_CONTROL_TEXT_DISABLED);
        // A tenth of the row, but at least one pixel: a row of 24 gives 2, a row of 8 gives 1.
        m_cache.check_inset = std::max(m_cache.row_height / 10, 1);
    }
    m_cache.selected_text = highlight_text_color_get();
    if (!enabled_get())
        m_cache.selected_text.shade(-0.15);
    m_cache.text_left = em_to_pixels(m_text_padding.left);
    m_cache.text_top = em_to_pixels(m_text_padding.top);
    if (m_cache.row_height <= 0)
        return;
    // Keeps the last, partly visible row from painting over what lies below the rows.
    canvas.clip_push_rect(rect);
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t index = m_top + i;
        // The row being renamed is left to its editor.
        if (index == m_edited_index)
            continue;
        const int32_t top = rect.top + i * m_cache.row_height;
        entry_paint(canvas, index, Rect(rect.left, top, rect.right, top + m_cache.row_height - 1));
    }
    canvas.clip_pop();
}

void ListboxControl::entry_paint(Canvas& canvas, int32_t index, const Rect& rect)
{
    const ListboxEntry* entry = entry_get(index);
    if (!entry)
        return;
    // The row height is also the side of the squares for check mark, colour, glyph and image. Each
    // one drawn moves left on by this much, and the text gets what remains.
    const int32_t side = rect.bottom - rect.top + 1;
    int32_t left = rect.left;
    Color text = m_cache.text;
    // In a checklist the mark shows the selection, so the row gets neither the highlight nor its
    // text colour.
    if (m_options & listbox_option::CHECKLIST) {
        const int32_t in = m_cache.check_inset;
        checkbox_face_draw(canvas, Rect(left + in, rect.top + in, left + side - 1 - in, rect.bottom - in),
            m_cache.check_background, m_cache.check_mark, entry->selected() ? FACE_CHECKED : 0);
        left += side;
    } else if (multiple_is() ? entry->selected() : index == m_current) {
        if (Surface* surface = highlight_background_get())
            surface_fill(canvas, rect, *surface, 1.0, 0);
        text = m_cache.selected_text;
    }
    if (!entry->color.is_none()) {
        bevel_fill(canvas, Rect(left, rect.top, left + side - 1, rect.bottom), 0, entry->color, 0);
        left += side;
    }
    if (entry->glyph != 0) {
        const int32_t in = std::lround(side * 0.1);
        glyph_draw(canvas, entry->glyph,
            Rect(left + in, rect.top + in, left + side - 1 - in, rect.bottom - in), text);
        left += side;
    } else if (CommandImage* image = entry->image.get()) {
        // The inset is a fraction of the square, so images keep their proportion when the row
        // height changes.
        const int32_t in = std::lround(side * m_image_inset);
        image_draw(canvas, *image, Rect(left + in, rect.top + in, left + side - 1 - in, rect.bottom - in), 0,
            2, 1.0);
        left += side;
    }
    const bool has_text = entry->has_wide() || !entry->text.is_empty();
    // The dotted focus outline steps back while a row is hot, so that it does not compete with the
    // hover frame.
    if (index == m_current && has_focus() && has_text && m_hot < 0) {
        Pen pen;
        pen.dotted_create(text, &canvas);
        rect_outline_draw(canvas, rect, pen);
    }
    int32_t right = rect.right;
    if (index == m_current && m_current_glyph != 0) {
        const int32_t in = std::lround(side * 0.17);
        glyph_draw(
            canvas, m_current_glyph, Rect(right - side + 1, rect.top + in, right, rect.bottom - in), text);
        // The glyph of the current entry stands at the right edge, and the text box ends before
        // it.
        right -= side;
    }
    if (index == m_hot)
        hover_frame_paint(canvas, rect);
    const Color previous = canvas.text_color_set(text);
    const Rect box(left + m_cache.text_left, rect.top + m_cache.text_top, right, rect.bottom);
    // On a narrow list the squares can use up the row, and then no text is drawn.
    if (!empty(box)) {
        const String wide = entry_text_wide_get(index);
        canvas.text_draw_wide(box, wide.data_wide(), 0, wide.length_wide(), nullptr);
    }
    canvas.text_color_set(previous);
}

void ListboxControl::hover_frame_paint(Canvas& canvas, const Rect& rect)
{
    Pen pen;
    // The moving pen needs the repaints that tick() asks for; the dotted one stands still. Its
    // width is at least one pixel, even if 0.06 em rounds to 0.
    if (m_animated_hover)
        pen.marching_ants_create(m_cache.text, std::max(1, em_to_pixels(0.06)));
    else
        pen.dotted_create(m_cache.text, &canvas);
    rect_outline_draw(canvas, rect, pen);
}
