// The scroll bar control: value, range, thumb, actions, mouse with auto-repeat, keys, wheel and painting.

#include "framework/controls/scrollbar.h"

#include "framework/controls/window.h"
#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/control_faces.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/shapes.h"
#include "framework/drawing/surface.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/os/window/clock.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/system_metrics.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/settings_store.h"
#include "framework/skins/skin_colors.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace control_state;

namespace {

// Reasons the bar wants the window's control tick.
constexpr uint32_t TICK_PRESS = 0x1;
constexpr uint32_t TICK_BLINK = 0x2;
// Each reason has a bit of its own, so the end of one, such as a press, leaves the ticks running
// for a blink or a hover fade that still needs them.
constexpr uint32_t TICK_HOVER = 0x4;

// Interface colours of the bar.
constexpr int32_t COLOR_TRACK_X = 12;
constexpr int32_t COLOR_TRACK_Y = 46;
constexpr int32_t COLOR_ARROW_X = 44;
constexpr int32_t COLOR_THUMB_X = 45;
constexpr int32_t COLOR_ARROW_Y = 47;
constexpr int32_t COLOR_THUMB_Y = 48;
constexpr int32_t COLOR_FOREGROUND = 49;

// The appearance settings: the arrow glyphs and the thumb's look.
constexpr int32_t SETTING_ARROW_X1 = 70;
constexpr int32_t SETTING_ARROW_X2 = 71;
constexpr int32_t SETTING_ARROW_Y1 = 72;
constexpr int32_t SETTING_ARROW_Y2 = 73;
constexpr int32_t SETTING_THUMB_X = 77;
constexpr int32_t SETTING_THUMB_Y = 78;
// The thumb looks that carry three grip lines.
constexpr int32_t THUMB_GRIP_X = 76;
constexpr int32_t THUMB_GRIP_Y = 77;

constexpr uint32_t HOVER_IN_MS = 180;
// The fade-out in hover_value_get loses 0.004 per millisecond, which is 1/250, so changing this
// length means changing that factor too.
constexpr uint32_t HOVER_OUT_MS = 250;

// Counts the steps between the first and the last value the bar can take. Range 0 to 99 with
// button size 10 gives 99 + 1 - 10 = 90; a negative button size means no visible part and gives
// 99. The result is at least 1 because the callers divide by it.
int32_t positions_for(int32_t minimum, int32_t maximum, int32_t button_size)
{
    const int64_t positions = int64_t(maximum) - minimum + (button_size >= 0 ? 1 - int64_t(button_size) : 0);
    return int32_t(std::clamp<int64_t>(positions, 1, INT32_MAX));
}

// With a button size the thumb takes the visible share of the track: size 10 in a range of 0 to 99
// on a track of 200 gives 10 * 200 / 100 = 20. With a negative button size it is a plain fraction
// of the track, and the minimum length does not apply.
int32_t thumb_length_for(int32_t track, int32_t minimum, int32_t maximum, int32_t button_size,
    double fraction, int32_t minimum_length)
{
    if (track <= 0)
        return 0;
    int64_t length;
    if (button_size < 0) {
        length = std::llround(track * fraction);
    } else {
        // Taken in 64 bits, since a range that spans most of int32_t would overflow the
        // subtraction.
        const int64_t span = int64_t(maximum) - minimum + 1;
        length = std::max<int64_t>(int64_t(button_size) * track / std::max<int64_t>(1, span), minimum_length);
    }
    // The cap comes after the minimum length, so on a very short track the thumb shrinks to the
    // track and does not stick out of it.
    return int32_t(std::clamp<int64_t>(length, 0, track));
}

// The last value the bar can take: the maximum, less the visible part while the button size is set.
int32_t end_value_for(int32_t minimum, int32_t maximum, int32_t button_size)
{
    // Range 0 to 99 with button size 10 ends at 99 - 10 + 1 = 90, where the visible part covers 90
    // to 99. A button size larger than the range would put the end below the minimum, hence the
    // lower bound on the next line.
    const int64_t end = button_size >= 0 ? int64_t(maximum) - button_size + 1 : int64_t(maximum);
    return int32_t(std::max<int64_t>(end, minimum));
}

} // namespace

// Spreads the values over the pixels the thumb leaves free. Track 200, range 0 to 99, button size
// 10 and value 45 give length 20, 180 free pixels and 90 positions, so the start is (2 * 180 * 45
// + 90) / 180 = 90, provided the minimum length is no more than 20.
ThumbPlace scrollbar_thumb_place(int32_t track, int32_t minimum, int32_t maximum, int32_t button_size,
    int32_t value, double fraction, int32_t minimum_length)
{
    ThumbPlace place;
    place.length = thumb_length_for(track, minimum, maximum, button_size, fraction, minimum_length);
    const int64_t free = int64_t(std::max(track, 0)) - place.length;
    const int64_t positions = positions_for(minimum, maximum, button_size);
    // A value outside the range still gives a thumb inside the track; range_set relies on this, as
    // it does not adjust the value.
    const int64_t at = std::clamp<int64_t>(int64_t(value) - minimum, 0, positions);
    // Rounded to the nearest pixel, so that a drag maps pixels and values onto each other both ways.
    place.start = int32_t((2 * free * at + positions) / (2 * positions));
    return place;
}

// The inverse of scrollbar_thumb_place: the offset is where the thumb starts, counted from the
// start of the track, not where the pointer is. With track 200, range 0 to 99 and button size 10,
// offset 90 gives (2 * 90 * 90 + 180) / 360 = 45. Both functions must use the same length and
// position count, or a drag would drift.
int32_t scrollbar_value_at(int32_t offset, int32_t track, int32_t minimum, int32_t maximum,
    int32_t button_size, double fraction, int32_t minimum_length)
{
    const int64_t free = int64_t(std::max(track, 0))
        - thumb_length_for(track, minimum, maximum, button_size, fraction, minimum_length);
    // The thumb fills the track or there is no track, so no offset can pick a value, and the
    // division below would be by zero.
    if (free <= 0)
        return minimum;
    const int64_t positions = positions_for(minimum, maximum, button_size);
    const int64_t at = std::clamp<int64_t>(offset, 0, free);
    const int64_t value = minimum + (2 * at * positions + free) / (2 * free);
    return int32_t(std::clamp<int64_t>(value, minimum, end_value_for(minimum, maximum, button_size)));
}

ScrollbarControl::ScrollbarControl()
{
    type_set(CONTROL_TYPE_SCROLLBAR);
    state_set(NOT_TAB_STOP | VERTICAL | FONT_FIXED, true);
    hot_mode_set(2);
    for (ControlColorPair pair : { COLOR_PAIR_NORMAL, COLOR_PAIR_HOT })
        color_pair_set(pair, color_id_get(pair, false), COLOR_FOREGROUND);
}

ScrollbarControl::~ScrollbarControl() = default;

// Times are unsigned 32-bit milliseconds. The callers compare differences such as now() - start,
// which stay right when the counter wraps round to zero.
uint32_t ScrollbarControl::now() const
{
    return m_clock ? m_clock() : os::tick_count_get();
}

void ScrollbarControl::bar_flags_set(uint32_t bits, bool on)
{
    const uint32_t flags = on ? (m_bar_flags | bits) : (m_bar_flags & ~bits);
    if (flags == m_bar_flags)
        return;
    m_bar_flags = flags;
    // These bits move the arrows or the track, so the stored rectangles have to be worked out
    // again; the other bits need just a repaint.
    if (bits & (SCROLLBAR_HORIZONTAL | SCROLLBAR_SHORT_ARROWS | SCROLLBAR_NO_ARROWS))
        layout();
    invalidate();
}

// ---- Values ----

int32_t ScrollbarControl::notch_step() const
{
    // Without notches a step is the line distance, which lets snap and action_run call this in
    // either mode.
    if (m_notches <= 0)
        return std::max(1, m_line_distance);
    // A count of n notches divides the range into n + 1 steps: 9 notches over 0 to 100 give 101 /
    // 10 = 10. With more notches than values the step stays at 1, so snap does not divide by zero.
    const int64_t span = int64_t(m_maximum) - m_minimum + 1;
    return int32_t(std::clamp<int64_t>(span / (m_notches + 1), 1, INT32_MAX));
}

int32_t ScrollbarControl::clamp_value(int32_t value) const
{
    return std::clamp(value, m_minimum, end_value_for(m_minimum, m_maximum, m_button_size));
}

// Rounds to the nearest multiple of the step, counted from the minimum. With range 0 to 100, no
// button size and step 10, 47 gives (47 + 5) / 10 = 5 and so 50, while 44 gives 40. The highest
// notch is rounded down, so the result does not pass the last value.
int32_t ScrollbarControl::snap(int32_t value) const
{
    const int64_t step = notch_step();
    const int64_t end = end_value_for(m_minimum, m_maximum, m_button_size);
    const int64_t offset = int64_t(value) - m_minimum;
    int64_t notch = (offset + step / 2) / step;
    notch = std::clamp<int64_t>(notch, 0, (end - m_minimum) / step);
    return int32_t(m_minimum + notch * step);
}

int32_t ScrollbarControl::positions_get() const
{
    return positions_for(m_minimum, m_maximum, m_button_size);
}

// Clamps and snaps before comparing, so a request that lands on the present value returns false
// and tells nobody. The result says whether the value changed. Handlers run from changed_tell may
// destroy the control, so no member is touched after that call.
bool ScrollbarControl::value_set(int32_t value, bool notify)
{
    value = clamp_value(value);
    if (m_bar_flags & SCROLLBAR_NOTCH_SNAP)
        value = snap(value);
    if (value == m_value)
        return false;
    m_value = value;
    balloon_hide();
    invalidate();
    if (notify)
        changed_tell();
    return true;
}

void ScrollbarControl::changed_tell()
{
    // The parent's handler may delete this control. The serial taken beforehand lets is_same find
    // that out before window_get is called on it.
    const int32_t serial = serial_get();
    if (Control* parent = parent_control_get())
        parent->child_scrolled(this, m_value);
    if (!Control::is_same(this, serial))
        return;
    if (Window* window = window_get())
        window->scrollbar_changed(this, m_value);
}

// Sets the limits and cuts the button size to the new range, but leaves the value alone even when
// it now lies outside, and notifies nobody. A later value_reapply brings the value back in.
void ScrollbarControl::range_set(int32_t minimum, int32_t maximum)
{
    if (minimum > maximum)
        minimum = maximum;
    if (minimum == m_minimum && maximum == m_maximum)
        return;
    m_minimum = minimum;
    m_maximum = maximum;
    if (m_button_size >= 0)
        m_button_size = int32_t(std::min<int64_t>(m_button_size, int64_t(maximum) - minimum + 1));
    invalidate();
}

// Replaces range, button size and value in one go, so the listeners see one notification with a
// consistent state and not one for each part. The value is clamped to the new limits but not
// snapped to notches. On a hidden bar the state is stored with no repaint and no notification.
void ScrollbarControl::state_set(int32_t minimum, int32_t maximum, int32_t button_size, int32_t value)
{
    if (minimum > maximum)
        minimum = maximum;
    button_size = int32_t(std::clamp<int64_t>(button_size, 1, int64_t(maximum) - minimum + 1));
    value = std::clamp(value, minimum, end_value_for(minimum, maximum, button_size));
    if (minimum == m_minimum && maximum == m_maximum && button_size == m_button_size && value == m_value)
        return;
    // Has to be worked out before m_value is overwritten below.
    const bool value_changed = value != m_value;
    m_minimum = minimum;
    m_maximum = maximum;
    m_button_size = button_size;
    m_value = value;
    if (!visible_get())
        return;
    invalidate();
    if (value_changed)
        changed_tell();
}

void ScrollbarControl::button_size_set(int32_t size, bool update)
{
    // A negative size passes through unclamped: it switches the visible part off, so the thumb
    // length then comes from m_thumb_fraction.
    if (size >= 0)
        size = int32_t(std::clamp<int64_t>(size, 1, int64_t(m_maximum) - m_minimum + 1));
    if (size == m_button_size)
        return;
    m_button_size = size;
    if (update)
        distances_update();
    invalidate();
}

void ScrollbarControl::distances_update()
{
    if (m_button_size < 0)
        m_page_distance = int32_t(std::max<int64_t>(1, (int64_t(m_maximum) - m_minimum + 1) / 10));
    else
        m_page_distance = std::max(1, m_button_size - 1);
    m_line_distance = std::max(1, m_page_distance / 10);
}

void ScrollbarControl::notches_set(int32_t count)
{
    if (count > 0) {
        // Stored before notch_step is called, because that method reads m_notches to find the
        // step. A page is then two notches.
        m_notches = count;
        m_bar_flags |= SCROLLBAR_NOTCH_SNAP | SCROLLBAR_TRACK_JUMPS;
        m_line_distance = notch_step();
        m_page_distance = std::max(1, 2 * m_line_distance);
    } else {
        m_notches = 0;
        m_bar_flags &= ~(SCROLLBAR_NOTCH_SNAP | SCROLLBAR_TRACK_JUMPS);
        distances_update();
    }
    transparent_set(m_notches > 0 || m_thickness_factor < 1.0f);
}

void ScrollbarControl::thickness_factor_set(float factor)
{
    m_thickness_factor = factor;
    transparent_set(m_notches > 0 || m_thickness_factor < 1.0f);
    invalidate();
}

void ScrollbarControl::vertical_set(bool vertical)
{
    // The direction is kept both in the bar flags and in the VERTICAL state, so both are compared;
    // if the two disagree, the call goes on and brings them together.
    if (vertical == vertical_is() && state_has(VERTICAL) == vertical)
        return;
    if (vertical)
        m_bar_flags &= ~SCROLLBAR_HORIZONTAL;
    else
        m_bar_flags |= SCROLLBAR_HORIZONTAL;
    state_set(VERTICAL, vertical);
    layout();
    invalidate();
}

bool ScrollbarControl::scrollable_is() const
{
    if (m_button_size < 0)
        return m_minimum < m_maximum;
    // The bar can move when the visible part is smaller than the range: size 100 over 0 to 99
    // shows it all and cannot scroll.
    return int64_t(m_button_size) < int64_t(m_maximum) - m_minimum + 1;
}

// Finds the value that puts the middle of the thumb at the point, by taking half the thumb length
// off. On a track of 200 with a thumb of 20, a point 100 pixels in becomes thumb start 90.
int32_t ScrollbarControl::value_from_point(int32_t x, int32_t y)
{
    const int32_t track = track_length_get();
    const int32_t length
        = thumb_length_for(track, m_minimum, m_maximum, m_button_size, m_thumb_fraction, thumb_minimum_get());
    const int32_t start = vertical_is() ? m_track.top : m_track.left;
    return scrollbar_value_at(along(x, y) - start - length / 2, track, m_minimum, m_maximum, m_button_size,
        m_thumb_fraction, thumb_minimum_get());
}

void ScrollbarControl::value_reapply()
{
    // Runs the present value through the clamp and the snap again, for use after the range or the
    // notches change, without notifying anyone.
    value_set(m_value, false);
}

int32_t ScrollbarControl::thickness_get()
{
    if (m_thickness_override != 0.0f)
        return em_pixels_get(m_thickness_override, nullptr);
    return vertical_is() ? scrollbar_width_get() : scrollbar_height_get();
}

int32_t ScrollbarControl::thumb_minimum_get() const
{
    return em_pixels_get(0.8, nullptr);
}

// ---- Actions and parts ----

bool ScrollbarControl::action_run(int32_t action)
{
    // The parent may take over a step or a page by returning true, and then the value here stays
    // as it is. Jumps to either end are not offered to it.
    if (action != SCROLL_TO_MINIMUM && action != SCROLL_TO_MAXIMUM) {
        if (Control* parent = parent_control_get(); parent && parent->child_scroll_action(this, action))
            return true;
    }
    const bool notched = m_bar_flags & SCROLLBAR_NOTCH_SNAP;
    // With snapping on, the step is worked out afresh, because m_line_distance was stored by
    // notches_set and does not follow a later change of range.
    const int64_t line = notched ? notch_step() : m_line_distance;
    int64_t target = m_value;
    switch (action) {
    case SCROLL_LINE_BACK:
        target -= line;
        break;
    case SCROLL_LINE_FORWARD:
        target += line;
        break;
    case SCROLL_PAGE_BACK:
        target -= m_page_distance;
        break;
    case SCROLL_PAGE_FORWARD:
        target += m_page_distance;
        break;
    case SCROLL_PAGES_BACK:
        target -= 5 * int64_t(m_page_distance);
        break;
    case SCROLL_PAGES_FORWARD:
        target += 5 * int64_t(m_page_distance);
        break;
    case SCROLL_TO_MINIMUM:
        target = m_minimum;
        break;
    case SCROLL_TO_MAXIMUM:
        // The plain maximum may lie past the last value, and value_set brings it down: with range
        // 0 to 99 and button size 10 the bar ends at 90.
        target = m_maximum;
        break;
    case SCROLL_WHEEL_DOWN:
        target += line;
        break;
    case SCROLL_WHEEL_UP:
        target -= line;
        break;
    default:
        return false;
    }
    // The target is kept in 64 bits and limited here, so a step near the ends of int32_t does not
    // wrap to the other end. True is returned even when the value stays put, so a key pressed at
    // the end of the range still counts as handled.
    value_set(int32_t(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)), true);
    return true;
}

int32_t ScrollbarControl::track_length_get() const
{
    return std::max(0, vertical_is() ? m_track.height() : m_track.width());
}

Rect ScrollbarControl::thumb_rect_get()
{
    const ThumbPlace place = scrollbar_thumb_place(track_length_get(), m_minimum, m_maximum, m_button_size,
        m_value, m_thumb_fraction, thumb_minimum_get());
    Rect r = m_track;
    if (vertical_is()) {
        r.top = m_track.top + place.start;
        // The right and bottom edges of these rectangles belong to them, hence the - 1: top 90
        // with length 20 ends at 109, and a length of 0 gives an empty rectangle.
        r.bottom = r.top + place.length - 1;
    } else {
        r.left = m_track.left + place.start;
        r.right = r.left + place.length - 1;
    }
    return r;
}

// Turns a point and the modifier keys into an action code, so a press, its repeats and its release
// can share one number. On the arrows Ctrl wins over Shift. On the track Shift asks for several
// pages and Ctrl has no effect. The thumb counts as its own part.
int32_t ScrollbarControl::part_at(int32_t x, int32_t y, uint32_t modifiers)
{
    const Point p { x, y };
    const bool shift = modifiers & INPUT_SHIFT;
    const bool ctrl = modifiers & INPUT_CTRL;
    if (m_first_arrow.width() > 0 && m_first_arrow.height() > 0 && m_first_arrow.contains(p))
        return ctrl ? SCROLL_TO_MINIMUM : shift ? SCROLL_PAGE_BACK : SCROLL_LINE_BACK;
    if (m_second_arrow.width() > 0 && m_second_arrow.height() > 0 && m_second_arrow.contains(p))
        return ctrl ? SCROLL_TO_MAXIMUM : shift ? SCROLL_PAGE_FORWARD : SCROLL_LINE_FORWARD;
    if (track_length_get() <= 0 || !m_track.contains(p))
        return SCROLL_NONE;
    const Rect thumb = thumb_rect_get();
    const int32_t at = along(x, y);
    if (at < (vertical_is() ? thumb.top : thumb.left))
        return shift ? SCROLL_PAGES_BACK : SCROLL_PAGE_BACK;
    if (at > (vertical_is() ? thumb.bottom : thumb.right))
        return shift ? SCROLL_PAGES_FORWARD : SCROLL_PAGE_FORWARD;
    return SCROLL_THUMB;
}

// ---- Values through Var ----

void ScrollbarControl::value_get(Var& out)
{
    out.set_int(m_value);
}

bool ScrollbarControl::value_set(const Var& value)
{
    return value_set(value.to_int(), true);
}

bool ScrollbarControl::value_is_default()
{
    return default_value_get().to_int() == m_value;
}

void ScrollbarControl::clear()
{
    // An empty range with no visible part makes scrollable_is false, so presses do nothing until a
    // new range is set. The line and page distances keep their values, and nobody is notified.
    m_minimum = m_maximum = 0;
    m_button_size = -1;
    m_value = 0;
    invalidate();
}

// ---- Sizes and layout ----

int32_t ScrollbarControl::height_preferred_get(int32_t)
{
    return thickness_get();
}

int32_t ScrollbarControl::width_preferred_get()
{
    // A horizontal bar asks for room for two square arrows and a track of the same length.
    return vertical_is() ? thickness_get() : 3 * thickness_get();
}

// Sets the arrow and track rectangles that hit testing, dragging and painting read, so it must run
// after a change of size, direction or arrow flags. With length 50 and thickness 17, starting at
// 0, the arrows take 0 to 16 and 33 to 49 and the track 17 to 32.
void ScrollbarControl::layout()
{
    Control::layout();
    const Rect content = content_rect_get();
    const Rect none { 0, 0, -1, -1 };
    if (m_bar_flags & SCROLLBAR_NO_ARROWS) {
        m_first_arrow = m_second_arrow = none;
        m_track = content;
        return;
    }
    const bool vertical = vertical_is();
    const int32_t thickness = std::max(0, vertical ? content.width() : content.height());
    const int32_t length = std::max(0, vertical ? content.height() : content.width());
    int32_t arrow = (m_bar_flags & SCROLLBAR_SHORT_ARROWS) ? std::max(1, thickness / 2) : thickness;
    // On a short bar the arrows share the length and do not overlap: length 20 with thickness 17
    // gives two arrows of 10 and an empty track.
    arrow = std::min(arrow, length / 2);
    m_first_arrow = m_second_arrow = m_track = content;
    if (vertical) {
        m_first_arrow.bottom = content.top + arrow - 1;
        m_second_arrow.top = content.bottom - arrow + 1;
        m_track.top = content.top + arrow;
        m_track.bottom = content.bottom - arrow;
    } else {
        m_first_arrow.right = content.left + arrow - 1;
        m_second_arrow.left = content.right - arrow + 1;
        m_track.left = content.left + arrow;
        m_track.right = content.right - arrow;
    }
}

// ---- Mouse ----

void ScrollbarControl::balloon_hide()
{
    Window* window = window_get();
    if (auto hide = window_base_hooks_get().balloon_help_hide; hide && window && window->has_handle())
        hide(window);
}

bool ScrollbarControl::mouse_left_down(int32_t x, int32_t y, uint32_t modifiers)
{
    // A disabled bar, Alt, or Shift together with Ctrl is answered with a sound. The press still
    // counts as handled, so true is returned.
    if (!enabled_get() || (modifiers & INPUT_ALT)
        || (modifiers & (INPUT_SHIFT | INPUT_CTRL)) == (INPUT_SHIFT | INPUT_CTRL)) {
        sound_system_hand_play();
        return true;
    }
    if (!scrollable_is())
        return true;
    // The point, time and modifiers of the press are kept for later: tick uses them to start the
    // repeat and to test the part, and mouse_left_up to see whether the pointer has moved away.
    m_press_point = m_pointer = { x, y };
    m_press_time = now();
    m_press_modifiers = modifiers;
    balloon_hide();
    const int32_t part = part_at(x, y, modifiers);
    if (part == SCROLL_NONE)
        return true;
    if (part == SCROLL_THUMB) {
        const Rect thumb = thumb_rect_get();
        // Remembers how far into the thumb it was caught, so that drag_to keeps that spot under
        // the pointer and the thumb does not jump at the first move.
        m_grab_offset = along(x, y) - (vertical_is() ? thumb.top : thumb.left);
    } else if ((m_bar_flags & SCROLLBAR_TRACK_JUMPS) && part >= SCROLL_PAGE_BACK
        && part <= SCROLL_PAGES_FORWARD && !m_first_arrow.contains({ x, y })
        && !m_second_arrow.contains({ x, y })) {
        // Moves straight to the point and starts no press, so there is no capture and no repeat.
        // The arrows are ruled out in the condition because an arrow pressed with Shift gives the
        // same page codes as the track.
        value_set(value_from_point(x, y), true);
        return true;
    }
    const int32_t serial = serial_get();
    m_active_part = part;
    m_bar_flags |= SCROLLBAR_PRESSED;
    invalidate();
    focus_request(true);
    // A focus change can run handlers that delete this control, so it is checked before the
    // capture is taken.
    if (!Control::is_same(this, serial))
        return true;
    // Pushed only when the bar does not hold the capture already, which keeps the one capture_pop
    // in press_end in balance.
    if (Window* window = window_get(); window && window->capture_control_get() != this)
        window->capture_push(this);
    tick_reasons_add(TICK_PRESS);
    return true;
}

// Takes the grab offset off the pointer to find the new thumb start. If the thumb starts at 90 on
// a track of 200 and is caught at 100, the offset is 10; moving to 110 asks for start 100, which
// is value 50 with range 0 to 99 and button size 10.
void ScrollbarControl::drag_to(int32_t x, int32_t y)
{
    const int32_t start = vertical_is() ? m_track.top : m_track.left;
    const int32_t value = scrollbar_value_at(along(x, y) - start - m_grab_offset, track_length_get(),
        m_minimum, m_maximum, m_button_size, m_thumb_fraction, thumb_minimum_get());
    const int32_t serial = serial_get();
    if (value_set(value, true) && Control::is_same(this, serial))
        if (Window* window = window_get(); window && window->has_handle())
            os::window_update(window->handle_get());
}

bool ScrollbarControl::mouse_move(int32_t x, int32_t y, uint32_t)
{
    // Kept for tick, which runs between mouse messages and needs the latest position.
    m_pointer = { x, y };
    if (m_active_part == SCROLL_THUMB)
        drag_to(x, y);
    return m_active_part != SCROLL_NONE;
}

bool ScrollbarControl::mouse_left_up(int32_t x, int32_t y, uint32_t)
{
    if (m_active_part == SCROLL_NONE)
        return false;
    m_pointer = { x, y };
    const int32_t distance = os::system_metrics_get().drag_distance;
    const bool still = std::abs(x - m_press_point.x) <= distance && std::abs(y - m_press_point.y) <= distance;
    const int32_t serial = serial_get();
    // A single step happens on release, not on press. SCROLLBAR_PRESSED is gone once tick has
    // repeated the action, so a long press does not get one more step at the end. Moving farther
    // than the drag distance cancels the step.
    if ((m_bar_flags & SCROLLBAR_PRESSED) && still && m_active_part != SCROLL_THUMB)
        action_run(m_active_part);
    if (Control::is_same(this, serial))
        press_end();
    return true;
}

void ScrollbarControl::press_end()
{
    // Makes a second call harmless, since both the release of the button and the loss of focus end
    // up here. The state is cleared before the capture is popped, so a call that comes back during
    // the pop returns at once.
    if (m_active_part == SCROLL_NONE && !(m_bar_flags & SCROLLBAR_PRESSED))
        return;
    m_active_part = SCROLL_NONE;
    m_bar_flags &= ~SCROLLBAR_PRESSED;
    tick_reason_clear(TICK_PRESS);
    Window* window = window_get();
    // Another control may have taken the capture meanwhile, and its capture must not be popped.
    if (window && window->capture_control_get() == this)
        window->capture_pop();
    invalidate();
    if (window)
        window->scrolling_ended(this);
}

// ---- Ticks: auto-repeat, focus blink and hover ----

void ScrollbarControl::tick()
{
    const uint32_t at = now();
    const int32_t serial = serial_get();
    if (m_active_part == SCROLL_THUMB) {
        // Repeats the drag at the last known position, so the value follows when the range or the
        // track changes under a pointer that is held still.
        drag_to(m_pointer.x, m_pointer.y);
    } else if (m_active_part != SCROLL_NONE && at - m_press_time >= SCROLLBAR_REPEAT_DELAY_MS
        && part_at(m_pointer.x, m_pointer.y, m_press_modifiers) == m_active_part) {
        // After the delay the action runs once per tick while the pointer stays on the part that
        // was pressed. Paging therefore stops by itself when the thumb arrives under the pointer,
        // as part_at then returns SCROLL_THUMB.
        m_bar_flags &= ~SCROLLBAR_PRESSED;
        action_run(m_active_part);
    }
    // The notifications above may have deleted the control, and everything below reads its
    // members.
    if (!Control::is_same(this, serial))
        return;
    if (has_focus() && at - m_blink_time >= SCROLLBAR_BLINK_MS) {
        m_bar_flags ^= SCROLLBAR_BLINK_PHASE;
        m_blink_time = at;
        invalidate();
    }
    // Hover state 0 is off, 1 fully on, 2 fading in and 3 fading out. A fade that has run its time
    // settles into 1 or 0, which also ends its ticks; the repaint after that draws the final look.
    if (m_hover_state >= 2) {
        const uint32_t elapsed = at - m_animation_start;
        if (m_hover_state == 2 && elapsed >= HOVER_IN_MS)
            hover_state_set(1);
        else if (m_hover_state == 3 && elapsed >= HOVER_OUT_MS)
            hover_state_set(0);
        invalidate();
    }
}

void ScrollbarControl::focus_changed(bool gained)
{
    if (gained) {
        m_blink_time = now();
        tick_reasons_add(TICK_BLINK);
    } else {
        // Without the focus a held arrow or thumb must not go on working. The blink phase is
        // cleared as well, or the thumb could stay in the highlight colour that paint gives it.
        press_end();
        m_bar_flags &= ~SCROLLBAR_BLINK_PHASE;
        tick_reason_clear(TICK_BLINK);
    }
    invalidate();
}

void ScrollbarControl::hover_state_set(int32_t state)
{
    m_hover_state = state;
    m_animation_start = now();
    // The two fading states need ticks to move on; the resting states 0 and 1 do not.
    if (state >= 2)
        tick_reasons_add(TICK_HOVER);
    else
        tick_reason_clear(TICK_HOVER);
}

// Gives the strength of the hover effect from 0 to 1, which paint uses to brighten the track and
// thumb. Halfway through either fade, at 90 ms in or 125 ms out, it is 0.5.
double ScrollbarControl::hover_value_get()
{
    const uint32_t elapsed = now() - m_animation_start;
    switch (m_hover_state) {
    case 1:
        return 1.0;
    case 2:
        return std::min(1.0, elapsed / double(HOVER_IN_MS));
    case 3:
        return std::max(0.0, 1.0 - elapsed * 0.004);
    default:
        return 0.0;
    }
}

void ScrollbarControl::mouse_enter(int32_t, int32_t, uint32_t)
{
    if (enabled_get() && m_hover_state != 1)
        hover_state_set(2);
    invalidate();
}

void ScrollbarControl::mouse_leave()
{
    if (m_hover_state != 0)
        hover_state_set(3);
    invalidate();
}

bool ScrollbarControl::cursor_apply(Point point)
{
    if (!enabled_get())
        return Control::cursor_apply(point);
    // During a drag the sizing cursor stays even when the pointer leaves the bar. Modifiers are
    // passed as 0, so an arrow gives its line code and matches the test for the hand whatever keys
    // are held.
    const int32_t part = m_active_part == SCROLL_THUMB ? SCROLL_THUMB : part_at(point.x, point.y, 0);
    int standard;
    if (part == SCROLL_THUMB)
        standard = vertical_is() ? os::IDC_SIZENS : os::IDC_SIZEWE;
    else if (part == SCROLL_LINE_BACK || part == SCROLL_LINE_FORWARD)
        standard = os::IDC_HAND;
    else
        return false;
    os::cursor_set(os::cursor_load(standard));
    return true;
}

// ---- Keys and wheel ----

bool ScrollbarControl::key_down(int32_t key, uint32_t modifiers)
{
    if (modifiers & INPUT_ALT)
        return false;
    // Shift or Ctrl raises each key by one size: an arrow key moves a page, and Page Up or Page
    // Down goes to the end of the range.
    const bool big = modifiers & (INPUT_SHIFT | INPUT_CTRL);
    switch (key) {
    case KEY_HOME:
        return action_run(SCROLL_TO_MINIMUM);
    case KEY_END:
        return action_run(SCROLL_TO_MAXIMUM);
    case KEY_PAGE_UP:
        return action_run(big ? SCROLL_TO_MINIMUM : SCROLL_PAGE_BACK);
    case KEY_PAGE_DOWN:
        return action_run(big ? SCROLL_TO_MAXIMUM : SCROLL_PAGE_FORWARD);
    case KEY_DOWN:
    case KEY_RIGHT:
        return action_run(big ? SCROLL_PAGE_FORWARD : SCROLL_LINE_FORWARD);
    case KEY_UP:
    case KEY_LEFT:
        return action_run(big ? SCROLL_PAGE_BACK : SCROLL_LINE_BACK);
    default:
        return false;
    }
}

bool ScrollbarControl::wheel(int32_t, int32_t, double delta)
{
    if (!usable_is() || delta == 0)
        return false;
    // The sign gives the direction alone and the amount below is taken from the absolute delta, so
    // the reversing flag needs to change just this one value.
    bool up = delta > 0;
    if (m_bar_flags & SCROLLBAR_WHEEL_REVERSED)
        up = !up;
    if (Control* parent = parent_control_get();
        parent && parent->child_scroll_action(this, up ? SCROLL_WHEEL_UP : SCROLL_WHEEL_DOWN))
        return true;
    int64_t amount;
    // With notches each wheel message moves one notch, whatever the size of its delta.
    if (m_notches > 0) {
        amount = notch_step();
    } else {
        double scale = 1;
        switch (m_wheel_mode) {
        case 1:
            scale = wnd::wheel_scroll_lines_get();
            break;
        case 2:
            scale = m_line_distance;
            break;
        case 3:
            scale = double(m_line_distance) * wnd::wheel_scroll_lines_get();
            break;
        case 4:
            scale = m_page_distance;
            break;
        case 5:
            scale = double(m_page_distance) * wnd::wheel_scroll_lines_get();
            break;
        default:
            break;
        }
        // With mode 3, line distance 5 and 3 wheel lines, a delta of 1 moves 15 and a delta of 0.5
        // moves 7.5, rounded to 8. An amount that rounds to 0 leaves the value alone, but the
        // message still counts as handled.
        amount = std::llround(std::fabs(delta) * scale);
    }
    const int64_t target = int64_t(m_value) + (up ? -amount : amount);
    value_set(int32_t(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)), true);
    return true;
}

bool ScrollbarControl::hwheel(int32_t, int32_t, double delta, uint32_t)
{
    if (vertical_is() || !usable_is() || delta == 0)
        return false;
    // One line per message, by the sign of the delta alone. The wheel mode, the reversing flag and
    // the parent play no part here.
    const int64_t target = int64_t(m_value) + (delta > 0 ? m_line_distance : -int64_t(m_line_distance));
    value_set(int32_t(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)), true);
    return true;
}

// ---- Painting ----

void ScrollbarControl::paint(Canvas& canvas)
{
    const bool vertical = vertical_is();
    const double hover = hover_value_get();
    if (!state_has(MARKED)) {
        if (Surface* track = colour_surface_get(vertical ? COLOR_TRACK_Y : COLOR_TRACK_X)) {
            Rect r = m_track;
            if (m_thickness_factor < 1.0f) {
                // Half of what is taken away goes on each side: a factor of 0.6 cuts 0.2 from
                // either edge. A negative factor counts as 0.
                const double cut = (1.0 - std::max(0.0f, m_thickness_factor)) / 2;
                vertical ? r.inset_horizontal_fraction(cut) : r.inset_vertical_fraction(cut);
            }
            surface_fill(canvas, r, *track, 1 + 0.15 * hover, 0);
            if (m_notches > 0) {
                const Color tick = interface_color_get(COLOR_FOREGROUND);
                const int32_t step = notch_step();
                const int32_t line = em_line_width_get(&canvas);
                const int32_t length = thumb_length_for(track_length_get(), m_minimum, m_maximum,
                    m_button_size, m_thumb_fraction, thumb_minimum_get());
                const int32_t end = end_value_for(m_minimum, m_maximum, m_button_size);
                // The counter is 64 bits wide, so a range that ends near INT32_MAX cannot wrap it
                // and loop without end.
                for (int64_t v = m_minimum; v <= end; v += step) {
                    const ThumbPlace place = scrollbar_thumb_place(track_length_get(), m_minimum, m_maximum,
                        m_button_size, int32_t(v), m_thumb_fraction, thumb_minimum_get());
                    // A mark stands where the middle of the thumb would be at that value, so thumb
                    // and marks line up, and so does a click on a mark, since value_from_point
                    // centres the thumb too.
                    const int32_t at = (vertical ? m_track.top : m_track.left) + place.start + length / 2;
                    const Rect mark = vertical
                        ? Rect(m_track.left, at, m_track.left + m_track.width() / 4, at + line - 1)
                        : Rect(at, m_track.top, at + line - 1, m_track.top + m_track.height() / 4);
                    rect_fill(canvas, mark, tick);
                }
            }
        }
    }
    const ControlColorPair pair = state_pair_get();
    // In these three states the arrows and the thumb take the colour of the state in place of
    // their usual ones.
    const bool own_look
        = pair == COLOR_PAIR_HIGHLIGHT || pair == COLOR_PAIR_DISABLED || pair == COLOR_PAIR_FOCUS;
    const Color glyph_color = state_text_color_get();
    auto box = [&](const Rect& r, int32_t surface_id, int32_t glyph, bool pressed) {
        if (r.width() <= 0 || r.height() <= 0)
            return;
        if (Surface* surface = colour_surface_get(surface_id))
            glyph_box_draw(canvas, r, glyph, glyph_color, *surface, 0,
                GLYPH_BOX_SQUARE | (pressed ? GLYPH_BOX_PRESSED : 0), 0.25, pressed ? 0.96 : 1.0);
    };
    const int32_t arrow_surface = own_look ? color_id_get(pair, false)
        : vertical                         ? COLOR_ARROW_Y
                                           : COLOR_ARROW_X;
    const auto arrow_pressed = [&](int32_t first, int32_t second, int32_t third) {
        return m_active_part == first || m_active_part == second || m_active_part == third;
    };
    box(m_first_arrow, arrow_surface, setting_get_int(vertical ? SETTING_ARROW_Y1 : SETTING_ARROW_X1),
        arrow_pressed(SCROLL_LINE_BACK, SCROLL_TO_MINIMUM, -1) && m_first_arrow.contains(m_press_point));
    box(m_second_arrow, arrow_surface, setting_get_int(vertical ? SETTING_ARROW_Y2 : SETTING_ARROW_X2),
        arrow_pressed(SCROLL_LINE_FORWARD, SCROLL_TO_MAXIMUM, -1) && m_second_arrow.contains(m_press_point));

    const Rect thumb = thumb_rect_get();
    if (thumb.width() <= 0 || thumb.height() <= 0)
        return;
    int32_t thumb_surface = vertical ? COLOR_THUMB_Y : COLOR_THUMB_X;
    // The blink phase flips in tick while the bar has the focus, so the thumb switches between the
    // highlight and its usual colour.
    if (pair == COLOR_PAIR_HIGHLIGHT || (m_bar_flags & SCROLLBAR_BLINK_PHASE))
        thumb_surface = color_id_get(COLOR_PAIR_HIGHLIGHT, false);
    else if (own_look)
        thumb_surface = color_id_get(pair, false);
    const int32_t look = setting_get_int(vertical ? SETTING_THUMB_Y : SETTING_THUMB_X);
    if (Surface* surface = colour_surface_get(thumb_surface))
        surface_box_draw(canvas, thumb, *surface, 0, 0, 1 + 0.15 * hover);
    const int32_t line = em_line_width_get(&canvas);
    const int32_t gap = 2 * line;
    const int32_t length = vertical ? thumb.height() : thumb.width();
    // The grip is left out on a short thumb: with a line width of 1 the gap is 2 and the thumb
    // must be at least 16 long. The three lines then stand at the middle and 2 pixels to either
    // side.
    if ((look == THUMB_GRIP_X || look == THUMB_GRIP_Y) && length >= 8 * gap) {
        const Color grip = hot_get() || m_hover_state == 1 ? glyph_color.lightness_scaled(1.15) : glyph_color;
        const int32_t middle = vertical ? (thumb.top + thumb.bottom) / 2 : (thumb.left + thumb.right) / 2;
        for (int32_t i = -1; i <= 1; ++i) {
            const int32_t at = middle + i * gap;
            const Rect r = vertical
                ? Rect(thumb.left + thumb.width() / 4, at, thumb.right - thumb.width() / 4, at + line - 1)
                : Rect(at, thumb.top + thumb.height() / 4, at + line - 1, thumb.bottom - thumb.height() / 4);
            rect_fill(canvas, r, grip);
        }
    }
}

String ScrollbarControl::diagnostics_get() const
{
    String out;
    out.append_format("Value: %d\r\n", m_value);
    out.append_format("Range: %d-%d\r\n", m_minimum, m_maximum);
    out.append_format("Button size: %d\r\n", m_button_size);
    out.append_format("Line/page distance: %d/%d\r\n", m_line_distance, m_page_distance);
    out.append_format("Scrollable: %d", scrollable_is() ? 1 : 0);
    return out;
}
