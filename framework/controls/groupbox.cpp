// Group boxes: items, insets, caption, layout with scrolling, preferred sizes, hit test and painting.

#include "framework/controls/groupbox.h"

#include "framework/controls/window.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/drawing_region.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/shapes.h"
#include "framework/persistence/settings_store.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace control_state;

constexpr int32_t SETTING_CONTROL_BOX_THICKNESS = 60;
constexpr int32_t SETTING_BOX_TEXT_SHADOW = 89;
constexpr int32_t SETTING_BOX_TEXT_HILITE = 90;
constexpr int32_t COLOR_FIXED_WHITE = 59;
constexpr int32_t COLOR_CONTROL_BOX = 20;
// A measured height above this is not taken as a real height; height_preferred_get then falls back
// to a single line.
constexpr int32_t MEASURED_HEIGHT_LIMIT = 99000;

} // namespace

GroupboxControl::GroupboxControl()
{
    type_set(CONTROL_TYPE_GROUPBOX);
    // A new group has no caption and does not scroll. text_set switches FONT_FIXED off once there
    // is a caption, and scrollbar_show switches IGNORES_WHEEL off once the group scrolls.
    state_set(TRANSPARENT | VERTICAL | IGNORES_WHEEL | FONT_FIXED, true);
    font_scale_set(1.05);
    color_pair_set(COLOR_PAIR_NORMAL, COLOR_FIXED_WHITE, COLOR_CONTROL_BOX);
    m_scrollbar.vertical_set(true);
    m_scrollbar.hidden_set(true);
    // The bar is a subcontrol but never an entry of m_items, so scroll_to does not move it with
    // the items and clear does not detach it.
    subcontrol_add(&m_scrollbar);
}

GroupboxControl::~GroupboxControl()
{
    // The bar is a member and is destroyed before the base class part, so it is detached here
    // while both still exist.
    subcontrol_remove(&m_scrollbar);
}

// ---- Items ----

void GroupboxControl::item_add(Control* control, uint32_t flags)
{
    if ((flags & ROW_SKIP) || !Control::is_valid(control))
        return;
    subcontrol_add(control);
    if (Window* window = window_get(); window && control->window_get() != window)
        control->window_set(window);
    control->state_set(OUTSIDE_FOCUS_CHAIN | FOCUS_ROOT, true);
    // Only hiding is passed on: in a visible group the control keeps its own hidden state.
    if (state_has(HIDDEN))
        control->hidden_set(true);
    m_items.add(ControlPosition { control, flags });
}

void GroupboxControl::items_add(std::initializer_list<ControlPosition> items)
{
    for (const ControlPosition& item : items) {
        if (!item.control)
            break;
        item_add(item.control, item.flags);
    }
}

void GroupboxControl::items_add_from(const ControlPositionList& items)
{
    for (int32_t i = 0; i < items.count(); ++i) {
        const ControlPosition item = items.data()[i];
        if (!item.control)
            break;
        item_add(item.control, item.flags);
    }
}

void GroupboxControl::items_prune()
{
    // Runs from the end so that removing an entry does not shift the ones still to be checked.
    for (int32_t i = m_items.count() - 1; i >= 0; --i)
        if (!Control::is_valid(m_items.data()[i].control))
            m_items.remove_at(i);
}

// Steps over entries whose controls are gone instead of removing them, because the method is
// const. The result points into the storage of m_items, so use it before the list changes.
const GroupboxControl::GroupboxItem* GroupboxControl::item_find(const Control* control) const
{
    for (int32_t i = 0; i < m_items.count(); ++i) {
        const GroupboxItem* item = m_items.data() + i;
        if (Control::is_valid(item->control) && item->control->subtree_contains(control))
            return item;
    }
    return nullptr;
}

void GroupboxControl::margins_clear()
{
    // The zero margins take away only the gap part of the insets; the fixed padding takes away the
    // frame part, which padding_update sets to 0 under PADDING_FIXED.
    padding_fixed_set(true);
    m_margins = Margins { 0, 0, 0, 0 };
}

// ---- Insets and caption ----

int32_t GroupboxControl::padding_update()
{
    // The padding is cut down to whole pixels: an em of 12 pixels and a thickness of 0.25 give 12
    // * 0.25 * 0.62 = 1.86, so 1. Without a window there is no em to scale by and 2 stands in.
    // insets_get reads the stored result, so this has to run before it.
    if (state_has(PADDING_FIXED))
        m_group_padding = 0;
    else if (!window_get())
        m_group_padding = 2;
    else
        m_group_padding = int32_t(std::floor(
            em_pixels_exact_get(1, window_get()) * setting_get_double(SETTING_CONTROL_BOX_THICKNESS) * 0.62));
    return m_group_padding;
}

int32_t GroupboxControl::caption_inset_get()
{
    // A caption's inset replaces the padding at the top, it is not added to it: a line height of
    // 16 gives 18 whatever the padding is.
    return m_caption.is_empty() ? m_group_padding : line_height_get() + 2;
}

GroupboxControl::Insets GroupboxControl::insets_get()
{
    // A margin of 0 stays exactly 0 pixels. With a padding of 1, a gap of 6 pixels for a margin of
    // 1.0 and a caption inset of 18, the left inset is 1 + 6 = 7 and the top inset 18 + 6 = 24.
    auto gaps = [this](double x) { return x == 0 ? 0 : gap_pixels_get(x, window_get()); };
    Insets insets;
    insets.left = m_group_padding + gaps(m_margins.left);
    insets.right = m_group_padding + gaps(m_margins.right);
    insets.top = caption_inset_get() + gaps(m_margins.top);
    insets.bottom = m_group_padding + gaps(m_margins.bottom);
    return insets;
}

void GroupboxControl::caption_measure()
{
    Window* window = window_get();
    // An unassigned width marks the caption as not yet measured, so it is measured once per
    // text_set. Without a window the mark stays and the next layout tries again.
    if (m_caption_size.width != ROW_WIDTH_UNASSIGNED || !window)
        return;
    m_caption_gap = window->gap_get();
    if (m_caption.is_empty()) {
        m_caption_size = Size { 0, 0 };
        return;
    }
    // Measured where the window measures, also before it has a handle.
    Canvas& canvas = window->measuring_canvas_get();
    // The font is popped only when the push succeeded, otherwise the canvas would lose a font that
    // somebody else pushed.
    const bool pushed = canvas.font_push(font_get(), true) != nullptr;
    const Size text = canvas.text_size_gdi_get(m_caption.data(), m_caption.length());
    if (pushed)
        canvas.font_pop();
    // The 2 extra pixels hold the shadow and highlight offsets that paint uses. An image takes a
    // square of the caption's height plus the gap: a text of 40x14 gives 42x16, and with an image
    // and a gap of 6 the width becomes 42 + 6 + 16 = 64.
    m_caption_size = Size { text.width + 2, text.height + 2 };
    if (m_caption_image)
        m_caption_size.width += m_caption_gap + m_caption_size.height;
}

bool GroupboxControl::text_set(const char* text)
{
    m_caption = String(text ? text : "");
    // Has to be reset before layout runs, or caption_measure would keep the size of the old text.
    // A group that is not shown yet picks the new text up at its next layout.
    m_caption_size = Size { ROW_WIDTH_UNASSIGNED, 0 };
    state_set(FONT_FIXED, m_caption.is_empty());
    if (state_has(SHOWN))
        layout();
    invalidate();
    return true;
}

void GroupboxControl::clear()
{
    // The focus is dropped first, while item_find can still tell from m_items that it lies inside
    // this group. The items are only detached here, not destroyed, and the caption stays.
    if (Window* window = window_get())
        if (Control* focus = window->focus_control_get(); focus && item_find(focus))
            window->focus_drop(focus);
    // Destroyed controls must be gone from the list before the loop hands its entries to
    // subcontrol_remove.
    items_prune();
    for (int32_t i = 0; i < m_items.count(); ++i)
        subcontrol_remove(m_items.data()[i].control);
    m_items.clear();
    m_scroll_offset = 0;
    m_scroll_value = 0;
    m_scrolling = false;
    // Called after the reset because it reads m_scrolling to decide that the bar is hidden.
    scrollbar_show();
}

// ---- Layout ----

int32_t GroupboxControl::items_arrange(const Rect& area, uint32_t extra_flags)
{
    items_prune();
    Window* window = window_get();
    if (!window || m_items.count() == 0 || area.width() < 1)
        return 0;
    // Works on a copy because the column mode adds flags. m_items keeps the caller's flags, so the
    // next pass can split the columns differently for another height.
    ControlPositionList list = m_items;
    if (m_columns) {
        // Columns of equal rows: each column's first item starts a column, the rest stack below it.
        const int32_t gap = window->gap_get();
        const int32_t first = std::max(1, list.data()[0].control->height_preferred_get(area.width()));
        // The first item's height stands for all rows, and one gap is added because the last row
        // needs none below it. For a height of 100, a gap of 4 and a first item of 22 this is 104
        // / 26 = 4 rows, so items 0, 4 and 8 start columns.
        const int32_t rows = std::max(1, (area.height() + gap) / (first + gap));
        for (int32_t i = 0; i < list.count(); ++i)
            list.data()[i].flags |= (i % rows == 0) ? ROW_NO_WRAP : (ROW_STACKED | ROW_NO_WRAP);
    }
    const int32_t height = window->arrange_rows(m_arrange_flags | extra_flags, list, area);
    return std::max(0, height);
}

int32_t GroupboxControl::scroll_limit_get() const
{
    // The furthest useful offset, with the last content line at the bottom of the view: content of
    // 500 in a view of 200 gives 300. scroll_maximum_get is the end of the bar's range instead,
    // here 499.
    return std::max(0, m_content_height - m_visible_height);
}

// Arranges in up to two passes. The first uses the full area and yields the content height; only
// when that exceeds the area does a second pass arrange the items again in the room left beside
// the scroll bar.
void GroupboxControl::layout()
{
    // A call that comes back here while the items or the bar are being placed returns at once.
    // Both exits below must clear the flag, or the group would never be laid out again.
    if (m_in_layout)
        return;
    m_in_layout = true;
    // Padding and caption size come first because the caption rectangle and insets_get are
    // computed from them.
    padding_update();
    caption_measure();
    const Rect& bounds = bounds_get();
    if (!m_caption.is_empty() && m_caption_size.width != ROW_WIDTH_UNASSIGNED) {
        // Keeps the caption clear of the frame's corners: a height of 16, a padding of 1 and a gap
        // of 6 give 4 + 2 + 6 = 12 pixels from each side.
        const int32_t inset = m_caption_size.height / 4 + 2 * m_group_padding + m_caption_gap;
        const int32_t left = bounds.left + inset;
        const int32_t right = bounds.right - inset;
        int32_t x = left;
        // 97 centres, 98 aligns right and other values leave the caption at the left. Rectangles
        // include their right and bottom pixels: from 12 to 111 there are 100 pixels, so a caption
        // 40 wide starts at 12 + 60 / 2 = 42.
        if (m_caption_alignment == 97)
            x = left + (right - left + 1 - m_caption_size.width) / 2;
        else if (m_caption_alignment == 98)
            x = right - m_caption_size.width + 1;
        m_caption_rect
            = Rect(x, bounds.top, x + m_caption_size.width - 1, bounds.top + m_caption_size.height - 1);
    } else {
        m_caption_rect = Rect();
    }
    const Insets insets = insets_get();
    Rect area(bounds.left + insets.left, bounds.top + insets.top, bounds.right - insets.right,
        bounds.bottom - insets.bottom);
    content_rect_set(area);
    const bool hidden = state_has(HIDDEN);
    if (!hidden)
        m_scroll_offset = 0;
    const uint32_t extra = hidden ? ARRANGE_HIDE : 0;
    // With GROUP_NOT_ARRANGED the content height keeps its last value. That is 0 when the items
    // were never arranged here, and such a group does not scroll.
    if (!(m_group_flags & GROUP_NOT_ARRANGED)) {
        m_content_height = items_arrange(area, extra);
        m_scroll_offset = 0; // the items now stand where an offset of 0 puts them
    }
    m_visible_height = std::max(0, area.height());
    if ((m_group_flags & GROUP_NEVER_SCROLL) || m_content_height <= m_visible_height) {
        m_scrolling = false;
        m_scroll_value = 0;
        m_scrollbar_rect = Rect();
        scrollbar_show();
        m_in_layout = false;
        return;
    }
    m_scrolling = true;
    const int32_t bar_width = scrollbar_size_get();
    // With a caption the bar starts below the frame's top line, which paint draws through the
    // middle of the caption.
    const int32_t top = bounds.top + m_group_padding + (m_caption.is_empty() ? 0 : m_caption_size.height / 2);
    m_scrollbar_rect = Rect(bounds.right - m_group_padding - bar_width + 1, top,
        bounds.right - m_group_padding, bounds.bottom - m_group_padding);
    int32_t room = bar_width;
    // Mode 1 relies on a right margin to part the items from the bar. With a right edge of 199, a
    // padding of 1, a margin of 6 and a bar of 16, the area ends at 192 - 16 = 176 and the bar
    // starts at 183, which leaves 6 pixels free.
    if (m_gap_mode == 2 || (m_gap_mode == 1 && m_margins.right == 0))
        room += window_get() ? window_get()->gap_get() : 0;
    area.right -= room;
    content_rect_set(area);
    if (!(m_group_flags & GROUP_NOT_ARRANGED)) {
        // Narrower rows can wrap and grow taller, so the height is taken again; the scroll limit
        // below depends on this second value.
        m_content_height = items_arrange(area, extra);
        m_scroll_offset = 0;
    }
    // The scroll position survives a new layout but is fitted to the new content: a value of 300
    // becomes 200 when 400 pixels of content remain in a view of 200. The bar needs the fitted
    // value, and scroll_to then moves the freshly arranged items from offset 0 to it.
    m_scroll_value = std::clamp(m_scroll_value, 0, scroll_limit_get());
    scrollbar_show();
    scroll_to(m_scroll_value);
    m_in_layout = false;
    if (Window* window = window_get(); window && !m_keeps_scroll)
        if (Control* focus = window->focus_control_get(); focus && item_find(focus))
            item_show(focus, false);
}

void GroupboxControl::scrollbar_show()
{
    state_set(IGNORES_WHEEL, !m_scrolling);
    if (!m_scrolling) {
        m_scrollbar.hidden_set(true);
        return;
    }
    // The bar is attached late because the group has no window yet when its constructor adds the
    // bar.
    if (Window* window = window_get(); window && m_scrollbar.window_get() != window)
        m_scrollbar.window_set(window);
    // For content of 500 and a view of 200 the range is 0 to 499 with a page of 200. The last page
    // then starts at 499 - 200 + 1 = 300, which is scroll_limit_get.
    m_scrollbar.state_set(
        0, std::max(0, m_content_height - 1), std::max(1, m_visible_height), m_scroll_value);
    m_scrollbar.line_distance_set(std::max(1, line_height_get()));
    // A page is one line shorter than the view, so a line of the old page stays in sight: 200 - 16
    // = 184.
    m_scrollbar.page_distance_set(std::max(1, m_visible_height - line_height_get()));
    m_scrollbar.hidden_set(state_has(HIDDEN));
    m_scrollbar.rect_set(m_scrollbar_rect);
    if (state_has(SHOWN))
        m_scrollbar.shown_set(true);
}

void GroupboxControl::child_scrolled(ScrollbarControl* bar, int32_t value)
{
    // Reports of other scroll bars must not move this group's items, nor may the own bar while the
    // group does not scroll.
    if (bar != &m_scrollbar || !m_scrolling)
        return;
    m_scroll_value = std::clamp(value, 0, scroll_limit_get());
    scroll_to(m_scroll_value);
}

bool GroupboxControl::wheel(int32_t x, int32_t y, double delta)
{
    return m_scrolling && m_scrollbar.wheel(x, y, delta);
}

bool GroupboxControl::child_clip_get(const Control* child, Rect& clip) const
{
    const bool sliding = PanelControl::child_clip_get(child, clip);
    // The own bar lies outside the item area and would vanish if it were clipped to it. Items get
    // the item area, cut further by a clip from the base class.
    if (!m_scrolling || child == &m_scrollbar)
        return sliding;
    Rect area = content_rect_get();
    if (sliding)
        area.intersect(clip);
    clip = area;
    return true;
}

void GroupboxControl::scroll_to(int32_t offset)
{
    items_prune();
    // Items are moved by the difference, so m_scroll_offset must always match where they stand
    // now. Going from 40 to 100 moves them up by 60; this is why layout sets the offset to 0 after
    // arranging.
    const int32_t delta = offset - m_scroll_offset;
    if (delta != 0)
        for (int32_t i = 0; i < m_items.count(); ++i)
            m_items.data()[i].control->move_by(0, -delta);
    m_scroll_offset = offset;
    invalidate();
}

void GroupboxControl::item_show(Control* control, bool to_top)
{
    if (!m_scrolling)
        return;
    const GroupboxItem* item = item_find(control);
    if (!item)
        return;
    const Rect& area = content_rect_get();
    // Just enough scrolling shows the control itself, also where it lies in a taller item (a group of
    // its own): a click on a control in view then never moves the page under the pointer.
    const Rect& bounds = (to_top ? item->control : control)->bounds_get();
    // Adding the current offset turns the place on screen into a place in the content. With an
    // area from 100 to 299, an offset of 50 and a control from 310 to 329, top is 260 and bottom
    // is 80.
    const int32_t top = bounds.top + m_scroll_offset - area.top;
    int32_t value = top;
    if (!to_top) {
        const int32_t bottom = bounds.bottom + m_scroll_offset - area.bottom;
        // Bottom is the least offset that shows the lower edge and top the greatest that shows the
        // upper one. A value of 50 with bottom 80 and top 260 moves to 80; a control already in
        // view leaves the value as it is.
        value = std::min(std::max(m_scroll_value, bottom), top);
    }
    m_scroll_value = std::clamp(value, 0, scroll_limit_get());
    (void)m_scrollbar.value_set(m_scroll_value, false);
    if (m_scroll_value != m_scroll_offset)
        scroll_to(m_scroll_value);
}

void GroupboxControl::child_focus_changed(Control* child, bool gained)
{
    if (gained && !m_keeps_scroll && child && !child->state_has(UNCLIPPED))
        item_show(child, false);
}

int32_t GroupboxControl::height_preferred_get(int32_t width)
{
    Window* window = window_get();
    if (!window)
        return 2147483647;
    // A fixed height is the whole height: neither the insets nor the maximum are applied to it.
    if (m_fixed_height > 0)
        return m_fixed_height;
    padding_update();
    const Insets insets = insets_get();
    int32_t height = items_arrange(Rect(0, 0, width - 2 * insets.left - 1, 0), ARRANGE_MEASURE);
    if (height > MEASURED_HEIGHT_LIMIT)
        height = line_height_get();
    // The maximum limits the total with its insets: 300 + 24 + 7 = 331 under a maximum of 250
    // gives 250. The sum is made in 64 bits so that it cannot overflow.
    return std::min(int64_t(m_maximum_height), int64_t(height) + insets.top + insets.bottom);
}

int32_t GroupboxControl::width_preferred_get()
{
    if (m_width_mode != 1)
        return 0;
    items_prune();
    int32_t widest = 0;
    // The items are not summed: the group asks for the widest one, and the insets go on top.
    for (int32_t i = 0; i < m_items.count(); ++i)
        widest = std::max(widest, m_items.data()[i].control->width_preferred_get());
    const Insets insets = insets_get();
    return widest + insets.left + insets.right;
}

int32_t GroupboxControl::width_minimum_get()
{
    Window* window = window_get();
    if (!window || (m_group_flags & GROUP_NOT_ARRANGED))
        return 0;
    items_prune();
    const int32_t items = window->arrange_width_least(m_arrange_flags, m_items);
    // Without a least width from the items there is no minimum at all, so the insets alone are not
    // reported.
    if (items <= 0)
        return 0;
    padding_update();
    const Insets insets = insets_get();
    return items + insets.left + insets.right + (m_scrolling ? m_scrollbar.width_preferred_get() : 0);
}

bool GroupboxControl::hit_test(int32_t x, int32_t y)
{
    // A group that ignores the pointer can still be hit on its caption, but not on its frame or
    // the space between its items.
    if (state_has(IGNORES_POINTER))
        return visible_get() && x >= m_caption_rect.left && x <= m_caption_rect.right
            && y >= m_caption_rect.top && y <= m_caption_rect.bottom && !m_caption.is_empty();
    return Control::hit_test(x, y);
}

// ---- Painting ----

void GroupboxControl::paint(Canvas& canvas)
{
    const Rect& bounds = bounds_get();
    const int32_t p = m_group_padding;
    if (!state_has(TRANSPARENT)) {
        Region shape;
        // Round corners are used only with a visible frame and no scroll bar. If the region cannot
        // be made, the plain rectangle is filled instead.
        if (!m_scrolling && !state_has(PADDING_FIXED) && p > 0
            && shape.round_rect_set_inclusive(bounds, 3 * p, 3 * p))
            region_fill(canvas, shape.handle_get(), background_color_get());
        else
            rect_fill(canvas, bounds, background_color_get());
    }
    const Color frame = text_color_get();
    if (!m_caption.is_empty()) {
        const Rect& area = content_rect_get();
        // The frame's top line runs through the middle of the caption: a caption from 0 with a
        // height of 16 puts it at 8. The line is drawn in two parts that stop one gap before and
        // after the caption.
        const int32_t middle = m_caption_rect.top + m_caption_rect.height() / 2;
        const Rect box(
            bounds.left + p / 2, middle, bounds.right - p / 2, std::max(area.bottom, bounds.bottom - p / 2));
        const int32_t break_left = m_caption_rect.left - m_caption_gap;
        const int32_t break_right = m_caption_rect.right + m_caption_gap;
        if (break_left > box.left)
            line_colored_draw(canvas, box.left, box.top, break_left, box.top, frame);
        if (break_right < box.right)
            line_colored_draw(canvas, break_right, box.top, box.right + 1, box.top, frame);
        line_colored_draw(canvas, box.left, box.top, box.left, box.bottom + 1, frame);
        line_colored_draw(canvas, box.right, box.top, box.right, box.bottom + 1, frame);
        line_colored_draw(canvas, box.left, box.bottom, box.right + 1, box.bottom, frame);

        Rect text_rect = m_caption_rect;
        if (m_caption_image) {
            const int32_t side = m_caption_size.height;
            image_draw(canvas, *m_caption_image,
                Rect(text_rect.left, text_rect.top, text_rect.left + side, text_rect.top + side), 0, 2, 1.0);
            // Moves the text by the same amount caption_measure reserved for the image, 16 + 6 =
            // 22 in its example.
            text_rect.left += side + m_caption_gap;
        }
        const bool pushed = canvas.font_push(font_get(), false) != nullptr;
        auto draw = [&](int32_t dx, int32_t dy, Color color) {
            const Color previous = canvas.text_color_set(color);
            canvas.text_draw(Rect(text_rect.left + dx, text_rect.top + dy, text_rect.right + dx + 1,
                                 text_rect.bottom + dy + 1),
                m_caption.data(), TEXT_CENTER_VERTICAL, m_caption.length(), nullptr);
            canvas.text_color_set(previous);
        };
        if (m_group_flags & GROUP_CAPTION_LABEL) {
            rect_fill(canvas, m_caption_rect, highlight_background_color_get());
            draw(1, 1, highlight_text_color_get());
        } else {
            // The three copies overlap, so the order matters: shadow at offset 2, highlight at 0
            // and the text itself last at 1, on top of both.
            if (setting_get_bool(SETTING_BOX_TEXT_SHADOW))
                draw(2, 2, frame.shade_get(-0.75));
            if (setting_get_bool(SETTING_BOX_TEXT_HILITE))
                draw(0, 0, frame.shade_get(0.75));
            draw(1, 1, frame);
        }
        if (pushed)
            canvas.font_pop();
    } else if (p > 0) {
        line_colored_draw(canvas, bounds.left, bounds.top, bounds.right + 1, bounds.top, frame);
        line_colored_draw(canvas, bounds.left, bounds.bottom, bounds.right + 1, bounds.bottom, frame);
        line_colored_draw(canvas, bounds.left, bounds.top, bounds.left, bounds.bottom + 1, frame);
        line_colored_draw(canvas, bounds.right, bounds.top, bounds.right, bounds.bottom + 1, frame);
    }
}
