// Dividers and splitters: measuring, line placement, painting, the fraction and dragging.

#include "framework/controls/divider.h"

#include "framework/controls/window.h"
#include "framework/core/settings_archive.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/shapes.h"
#include "framework/drawing/surface.h"
#include "framework/window/framework_gui.h"

#include <algorithm>
#include <cmath>

namespace {

// Measures, places and paints a dividing line, and lets a splitter drag it to change a fraction.
// The line's place inside the bounds follows from the thickness and the margins, and painting
// starts from that same rectangle. A drag begins at the button press, which stores the point and
// the fraction; each move works out a new fraction from these two, and the release gives the mouse
// capture back. A changed fraction makes the window lay itself out again, which is what moves the
// line on the screen.
constexpr uint32_t MODIFIER_KEYS = 0x1 | 0x2 | 0x4;
constexpr uint32_t MOUSE_LEFT_HELD = 0x8;
constexpr double FRACTION_STEP_MINIMUM = 0.005;
constexpr int32_t COLOR_DIVIDER = 19;
constexpr int32_t COLOR_SPLITTER = 77;

} // namespace

// ---- DividerControl ----

DividerControl::DividerControl()
{
    type_set(CONTROL_TYPE_DIVIDER);
    color_pair_set(COLOR_PAIR_NORMAL, COLOR_DIVIDER, color_id_get(COLOR_PAIR_NORMAL, true));
    state_set(control_state::FONT_FIXED, true);
}

void DividerControl::vertical_set(bool vertical)
{
    m_vertical = vertical;
    state_set(control_state::VERTICAL, vertical);
    // Overwrites margins set earlier, so margins_set must come after the orientation.
    m_margins = vertical ? Margins { 0, 0, 0, 0 } : Margins { 0, 0.4, 0, 0.4 };
}

int32_t DividerControl::margin_pixels(double gaps) const
{
    return gaps == 0 ? 0 : gap_pixels_get(gaps, window_get());
}

// The automatic thickness is worked out only here, while the preferred sizes and line_rect_get
// just read it, so this must run before them when the scaling changes. The minimum of 3 keeps the
// padding, a third of the thickness, at 1 or more.
int32_t DividerControl::padding_update()
{
    if (m_thickness_automatic)
        m_thickness = std::max(3, em_pixels_get(0.25, window_get()));
    return m_thickness / 3;
}

// Only the direction across the line has a size of its own. Along the line the divider asks for
// next to nothing, 1 here and 0 in width_preferred_get, and leaves its length to the layout.
int32_t DividerControl::height_preferred_get(int32_t)
{
    if (m_vertical)
        return 1;
    return margin_pixels(m_margins.top) + margin_pixels(m_margins.bottom) + m_thickness;
}

int32_t DividerControl::width_preferred_get()
{
    if (!m_vertical)
        return 0;
    return margin_pixels(m_margins.left) + margin_pixels(m_margins.right) + m_thickness;
}

int32_t DividerControl::width_maximum_get()
{
    // A horizontal line may grow to any width, so it gives the largest int32_t; an upright one is
    // held to its preferred width.
    return m_vertical ? width_preferred_get() : 2147483647;
}

void DividerControl::layout()
{
    content_rect_set(bounds_get());
}

Rect DividerControl::line_rect_get() const
{
    Rect line = bounds_get();
    const int32_t left = margin_pixels(m_margins.left);
    const int32_t top = margin_pixels(m_margins.top);
    const int32_t right = margin_pixels(m_margins.right);
    const int32_t bottom = margin_pixels(m_margins.bottom);
    // The free room across the line is shared by the ratio of the two margins across it, as given (their
    // pixel sizes are rounded each on its own and would shift the line).
    auto place = [](int32_t free, double before, double after) {
        // Without margins the line is centred, which also avoids dividing by zero.
        if (before + after == 0)
            return free / 2;
        // With a height of 12, a thickness of 4 and margins of 1 and 3, the free room is 8 and 9 *
        // 1 / 4 rounds to 2: two pixels before the line and six after it.
        return int32_t(std::lround(double(free + 1) * before / (before + after)));
    };
    if (m_vertical) {
        line.left += place(line.width() - m_thickness, m_margins.left, m_margins.right);
        // The right edge is inclusive: a thickness of 4 from left 10 covers 10 to 13.
        line.right = line.left + m_thickness - 1;
        line.top += top;
        line.bottom -= bottom;
    } else {
        line.top += place(line.height() - m_thickness, m_margins.top, m_margins.bottom);
        line.bottom = line.top + m_thickness - 1;
        line.left += left;
        line.right -= right;
    }
    return line;
}

void DividerControl::paint(Canvas& canvas)
{
    const Rect line = line_rect_get();
    // Margins larger than the bounds leave no line, and then nothing is painted, not even style 3,
    // which would fill the bounds.
    if (line.width() < 1 || line.height() < 1)
        return;
    // Only values from 0 to 0xFFFFFF are colours; the default of -1 means that the background
    // colour is used.
    const bool has_own_color = m_color >= 0 && m_color < 0x1000000;
    const Color color = has_own_color ? Color(uint32_t(m_color)) : background_color_get();
    switch (m_style) {
    case DIVIDER_ETCHED: {
        Rect first = line;
        Rect second = line;
        if (m_vertical) {
            // The first half is rounded down and the second takes the rest: a width of 5 from left
            // 10 splits into 10 to 11 and 12 to 14.
            first.right = line.left + line.width() / 2 - 1;
            second.left = first.right + 1;
        } else {
            first.bottom = line.top + line.height() / 2 - 1;
            second.top = first.bottom + 1;
        }
        rect_fill(canvas, first, color.shade_get(-0.1));
        rect_fill(canvas, second, color.shade_get(0.15));
        break;
    }
    case DIVIDER_RAISED: {
        const Color dark = color.shade_get(-0.24);
        if (m_vertical) {
            // The two lines lie one pixel either side of the middle: for a rectangle from 10 to 13
            // the middle is 11, so they are at 10 and 12.
            const int32_t middle = (line.left + line.right) / 2;
            line_colored_draw(canvas, middle - 1, line.top, middle - 1, line.bottom + 1, dark);
            line_colored_draw(canvas, middle + 1, line.top, middle + 1, line.bottom + 1, dark);
        } else {
            const int32_t middle = (line.top + line.bottom) / 2;
            line_colored_draw(canvas, line.left, middle - 1, line.right + 1, middle - 1, dark);
            line_colored_draw(canvas, line.left, middle + 1, line.right + 1, middle + 1, dark);
        }
        break;
    }
    case DIVIDER_SOLID:
    // A style number outside the enum is painted like style 3.
    default: {
        // A colour of its own fills the line (style 2) or the whole rectangle (style 3); without one the
        // state's background surface does.
        const Rect area = m_style == DIVIDER_SOLID ? line : bounds_get();
        Surface* surface = has_own_color ? nullptr : state_background_get();
        if (surface)
            surface_fill(canvas, area, *surface, 1.0, 0);
        else
            rect_fill(canvas, area, color);
        break;
    }
    }
}

// ---- SplitterControl ----

SplitterControl::SplitterControl()
{
    type_set(CONTROL_TYPE_SPLITTER);
    style_set(DIVIDER_RAISED);
    // Equal to the initial fraction, so a new splitter counts as unchanged.
    default_value_set(Var(0.5));
    color_pair_set(COLOR_PAIR_NORMAL, COLOR_SPLITTER, color_id_get(COLOR_PAIR_NORMAL, true));
}

void SplitterControl::vertical_set(bool vertical)
{
    DividerControl::vertical_set(vertical);
}

bool SplitterControl::fraction_set(double fraction)
{
    // std::clamp needs a minimum no greater than the maximum, a rule that callers of
    // fraction_limits_set must keep.
    fraction = std::clamp(fraction, m_fraction_minimum, m_fraction_maximum);
    if (fraction == m_fraction)
        return false;
    m_fraction = fraction;
    // A hidden or unattached splitter only stores the fraction, which the next layout can then
    // use.
    if (window_get() && visible_get())
        window_get()->relayout();
    return true;
}

double SplitterControl::default_fraction_get() const
{
    return default_value_get().to_double();
}

void SplitterControl::value_get(Var& out)
{
    out = Var(m_fraction);
}

bool SplitterControl::value_set(const Var& value)
{
    return fraction_set(value.to_double());
}

// True even when the fraction already was the default, unlike value_set, which reports whether it
// changed.
bool SplitterControl::value_reset()
{
    fraction_set(default_fraction_get());
    return true;
}

bool SplitterControl::value_is_default()
{
    return m_fraction == default_fraction_get();
}

bool SplitterControl::options_exchange(SettingsArchive& archive)
{
    if (!name_get().is_empty()) {
        Var value(m_fraction);
        if (archive.is_storing()) {
            (void)archive.exchange(name_get().data(), value);
        } else if (archive.exchange(name_get().data(), value)) {
            const double loaded = value.to_double();
            // Set directly, so loading causes no layout. A stored value outside the limits is not
            // clamped but replaced by the default: with limits of 0.05 and 0.95, a loaded 0.99
            // becomes 0.5 unless another default was set.
            m_fraction = (loaded >= m_fraction_minimum && loaded <= m_fraction_maximum)
                ? loaded
                : default_fraction_get();
        }
    }
    return Control::options_exchange(archive);
}

bool SplitterControl::cursor_apply(Point)
{
    os::cursor_set(framework_cursor_get(vertical_get() ? CURSOR_SIZEWE : CURSOR_SIZENS));
    return true;
}

bool SplitterControl::mouse_left_down(int32_t x, int32_t y, uint32_t modifiers)
{
    if (modifiers & MODIFIER_KEYS)
        return false;
    // Moves are measured from this point and not from the previous move, so rounding and skipped
    // small steps do not add up.
    m_press_point = Point { x, y };
    m_press_fraction = m_fraction;
    m_dragging = true;
    if (Window* window = window_get())
        window->capture_push(this);
    return true;
}

bool SplitterControl::mouse_move(int32_t x, int32_t y, uint32_t modifiers)
{
    if (!m_dragging)
        return false;
    // The button may have been released without this control hearing of it; the first move without
    // it ends the drag.
    if (!(modifiers & MOUSE_LEFT_HELD)) {
        drag_finish();
        return true;
    }
    cursor_apply(Point { x, y });
    // A span of 0 cannot be divided by; the drag stays active but moves nothing.
    if (m_drag_span == 0)
        return true;
    const int32_t offset = vertical_get() ? x - m_press_point.x : y - m_press_point.y;
    // With a span of 400 and a press at 0.5, a move of 40 pixels gives 0.6.
    const double fraction
        = std::clamp(m_press_fraction + double(offset) / m_drag_span, m_fraction_minimum, m_fraction_maximum);
    // Skips changes too small to be worth a layout: with a span of 300 one pixel is 0.0033 and is
    // ignored, two are 0.0067 and count.
    if (std::fabs(fraction - m_fraction) < FRACTION_STEP_MINIMUM)
        return true;
    Window* window = window_get();
    const int32_t serial = serial_get();
    // The window sees the new fraction first; when it returns true it has dealt with the move, and
    // the fraction is not set here.
    if (window && window->splitter_moving(this, fraction, x, y))
        return true;
    // The window's handler may have destroyed this splitter, so the serial taken before the call
    // is compared before any member is touched.
    if (Control::is_same(this, serial))
        fraction_set(fraction);
    return true;
}

bool SplitterControl::mouse_left_up(int32_t, int32_t, uint32_t)
{
    if (!m_dragging)
        return false;
    drag_finish();
    return true;
}

void SplitterControl::drag_finish()
{
    m_dragging = false;
    Window* window = window_get();
    // Pops the capture only while this splitter holds it, so that another control's capture is not
    // removed.
    if (window && window->capture_control_get() == this)
        window->capture_pop();
}

// Offers the click to each parent from the inside out until one takes it; the splitter's own
// command runs only when none did.
bool SplitterControl::mouse_left_double_click(int32_t x, int32_t y, uint32_t modifiers)
{
    const int32_t serial = serial_get();
    for (Control* parent = parent_control_get(); parent; parent = parent->parent_control_get()) {
        if (parent->child_splitter_clicked(this, x, y, modifiers))
            return true;
        // A parent may destroy the splitter even when it declines the click, so the walk stops
        // there and reports the click as handled.
        if (!Control::is_same(this, serial))
            return true;
    }
    if (m_double_click_command != COMMAND_NONE)
        command_dispatch(m_double_click_command, COMMAND_TO_WINDOW);
    return true;
}
