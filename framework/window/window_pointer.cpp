// The pointer in a window's client area: button presses and releases classified into clicks and double
// clicks, the drag watch on mouse moves, and the wheel offered to the child windows under the pointer.

#include "framework/desktop/drag_data_object.h"
#include "framework/desktop/window_services.h"
#include "framework/os/drawing/gdi.h"
#include "framework/window/message_table.h"
#include "framework/window/window_base.h"
#include "framework/window/window_coordinates.h"

namespace {

// These bits are added to the caller's flags. A press can gain only the second-press bit, and a
// release gains the other three as they apply, so a double click carries 0x20, 0x40 and 0x80
// together.
constexpr uint32_t FLAG_SECOND_PRESS = 0x400;
constexpr uint32_t FLAG_RELEASE = 0x20;
constexpr uint32_t FLAG_CLICK = 0x40;
constexpr uint32_t FLAG_DOUBLE_CLICK = 0x80;
constexpr uint32_t CLICK_MS = 500;
constexpr uint32_t DOUBLE_CLICK_MS = 1000;

// The subtraction wraps at 32 bits, so a clock that rolls over between the two times still gives a
// short gap: now 5 and then 0xFFFFFFFB give 10. The sign is dropped, and negating in 64 bits keeps
// the lowest int32_t value defined.
uint32_t elapsed(uint32_t now, uint32_t then)
{
    const int32_t difference = int32_t(now - then);
    return uint32_t(difference < 0 ? -int64_t(difference) : difference);
}

// Compares squared distances, so no root is needed and a point exactly on the circle counts as
// near. With tolerance 9, an offset of (6, 6) passes with 72 against 81, while (7, 6) fails with
// 85.
bool near(os::Point a, os::Point b, int32_t tolerance)
{
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    return dx * dx + dy * dy <= int64_t(tolerance) * tolerance;
}

} // namespace

uint32_t WindowBase::click_time_get() const
{
    return m_click_clock ? uint32_t(m_click_clock->now_ms()) : os::message_time_get();
}

// Integer division: 96 DPI allows 9 pixels of movement, 192 DPI allows 19.
int32_t WindowBase::click_tolerance_get()
{
    return os::screen_dpi_get() / 10;
}

void WindowBase::mouse_button(MouseButton button, bool down, os::Point point, uint32_t flags)
{
    mouse_button_process(button, down, flags, point);
}

// The click state is brought up to date before any handler runs, because a handler may close the
// window and its members cannot be touched after that.
void WindowBase::mouse_button_process(MouseButton button, bool down, uint32_t flags, os::Point point)
{
    // Press and click points are kept with the origin added, as are the points mouse_move_resend
    // passes to mouse_move, so they compare directly.
    const Point canvas_point = point_origin_add(*this, Point { point.x, point.y });
    os::Point const at { canvas_point.x, canvas_point.y };
    const int32_t tolerance = click_tolerance_get();
    const uint32_t now = click_time_get();
    // Each button has its own record, so a left click followed by a right click cannot pair up.
    // The value also indexes the operations table and must stay within 0 to 2.
    ButtonClicks& clicks = m_clicks[int32_t(button)];
    if (down) {
        clicks.press_time = now;
        clicks.press_point = at;
        // A click_time of 0 means no earlier click is waiting for a partner. The press only reads
        // that click; the release decides whether it completes a double click.
        if (clicks.click_time != 0 && near(at, clicks.click_point, tolerance)
            && elapsed(now, clicks.click_time) < DOUBLE_CLICK_MS)
            flags |= FLAG_SECOND_PRESS;
    } else {
        drag_watch_clear();
        flags |= FLAG_RELEASE;
        if (near(at, clicks.press_point, tolerance) && elapsed(now, clicks.press_time) < CLICK_MS) {
            clicks.press_time = 0;
            flags |= FLAG_CLICK;
            // Measured from release to release: after a click released at 10000, one released at
            // 10700 makes a double click, while one at 11000 starts a new pair. Clearing the
            // record after a double click makes a quick third click count as a single one.
            if (clicks.click_time != 0 && near(at, clicks.click_point, tolerance)
                && elapsed(now, clicks.click_time) < DOUBLE_CLICK_MS) {
                flags |= FLAG_DOUBLE_CLICK;
                clicks.click_time = 0;
                clicks.click_point = {};
            } else {
                clicks.click_time = now;
                clicks.click_point = at;
            }
        }
    }
    if (mouse_button_route(at.x, at.y, flags) || !is_valid(this))
        return;
    using Operation = void (WindowBase::*)(int32_t, int32_t, uint32_t);
    struct Operations {
        Operation down, up, click, double_click;
    };
    static constexpr Operations table[3] = {
        { &WindowBase::left_down, &WindowBase::left_up, &WindowBase::left_click,
            &WindowBase::left_double_click },
        { &WindowBase::right_down, &WindowBase::right_up, &WindowBase::right_click,
            &WindowBase::right_double_click },
        { &WindowBase::middle_down, &WindowBase::middle_up, &WindowBase::middle_click,
            &WindowBase::middle_double_click },
    };
    // The rows follow the button numbers 0 left, 1 right, 2 middle, the same order as button_flags
    // in mouse_move.
    const Operations& operations = table[int32_t(button)];
    if (down) {
        (this->*operations.down)(at.x, at.y, flags);
        return;
    }
    (this->*operations.up)(at.x, at.y, flags);
    if (!is_valid(this))
        return;
    // The double click is tested first because its flags include the click bit too. The second
    // click of a pair therefore calls down, up and double_click, but not click.
    if (flags & FLAG_DOUBLE_CLICK)
        (this->*operations.double_click)(at.x, at.y, flags);
    else if (flags & FLAG_CLICK)
        (this->*operations.click)(at.x, at.y, flags);
}

// A window has one watch at a time, so a new call replaces the last. The data pointer is stored as
// it is and must stay usable until the watch is cleared or the drag it starts is over.
void WindowBase::drag_watch(int32_t button, const Rect& rect, void* data)
{
    m_drag_button = button;
    m_drag_rect = rect;
    m_drag_data = data;
}

void WindowBase::drag_watch_clear()
{
    m_drag_button = -1;
    m_drag_rect = {};
    m_drag_data = nullptr;
}

void WindowBase::mouse_move(int32_t x, int32_t y, uint32_t flags)
{
    static constexpr uint32_t button_flags[3]
        = { INPUT_LEFT_BUTTON, INPUT_RIGHT_BUTTON, INPUT_MIDDLE_BUTTON };
    // With every button up the previous drag has ended: the next press may start one.
    if (!(flags & (button_flags[0] | button_flags[1] | button_flags[2])))
        drag_permission_set(true);
    // The range check guards the indexing of m_clicks and button_flags below; -1 is the value
    // drag_watch_clear leaves.
    if (!is_valid(this) || m_drag_button < 0 || m_drag_button > 2)
        return;
    DragState state;
    state.button = m_drag_button;
    state.drag_rect = m_drag_rect;
    state.press_time = m_clicks[m_drag_button].press_time;
    state.press_point
        = Point { m_clicks[m_drag_button].press_point.x, m_clicks[m_drag_button].press_point.y };
    // Taken out beforehand because the callback clears the watch, and m_drag_data with it, before
    // drag_begin needs the pointer.
    void* const data = m_drag_data;
    drag_start_check(state, Point { x, y }, click_time_get(), (flags & button_flags[m_drag_button]) != 0,
        !is_closing() && drag_allowed(), [this, data](Point press, int32_t button, uint32_t) {
            drag_watch_clear();
            drag_begin(press.x, press.y, button, data);
        });
    // A negative button left in the state ends the watch. The drag may have closed the window,
    // hence the validity test.
    if (state.button < 0 && is_valid(this))
        drag_watch_clear();
}

// Goes depth first: a child's own children are asked before the child, and the first to take the
// turn ends the search. The rectangle is tested only after the recursion, so a descendant lying
// outside its parent is still reached.
bool WindowBase::wheel_offer_children(bool horizontal, int32_t notches, os::Point screen, uint32_t flags)
{
    // A copy: a child may close while it handles the turn.
    const std::vector<WindowBase*> children = m_child_windows;
    for (WindowBase* child : children) {
        if (!is_valid(child) || !child->has_handle())
            continue;
        if (child->wheel_offer_children(horizontal, notches, screen, flags))
            return true;
        // Checked again because a descendant may have closed this child while refusing the turn.
        if (!is_valid(child) || !os::window_rect_get(child->handle_get()).contains(screen))
            continue;
        const bool taken = horizontal ? child->wheel_offer_horizontal(notches, screen, flags)
                                      : child->wheel_offer_vertical(notches, screen, flags);
        if (taken)
            return true;
    }
    return false;
}

void WindowBase::wheel_process(bool horizontal, int32_t notches, os::Point screen, uint32_t flags)
{
    if (wheel_offer_children(horizontal, notches, screen, flags) || !is_valid(this))
        return;
    if (horizontal)
        wheel_horizontal(notches, screen, flags);
    else
        wheel_vertical(notches, screen, flags);
}

void WindowBase::mouse_move_resend(uint32_t flags)
{
    if (!has_handle())
        return;
    os::Point const cursor = os::window_screen_to_client(m_handle, os::cursor_position_get());
    const Size client = client_size_get();
    // The right and bottom edges are exclusive: in a client area 200 wide, x 199 is inside and 200
    // is not.
    if (cursor.x < 0 || cursor.y < 0 || cursor.x >= client.width || cursor.y >= client.height)
        return;
    const Point at = point_origin_add(*this, Point { cursor.x, cursor.y });
    mouse_move(at.x, at.y, flags);
}

void WindowBase::mouse_move_resend_current()
{
    mouse_move_resend(key_modifiers_get());
}

void WindowBase::nc_mouse_move_resend()
{
    if (!is_shown_unminimized())
        return;
    os::Point const cursor = os::cursor_position_get();
    os::Rect const window = os::window_rect_get(m_handle);
    // Relative to the window's outer corner, not its client area: a cursor at (130, 50) over a
    // window at (100, 40) gives (30, 10).
    nc_mouse_move(os::Point { cursor.x - window.left, cursor.y - window.top });
}

bool WindowBase::mouse_inside() const
{
    return is_shown_unminimized() && os::window_rect_get(m_handle).contains(os::cursor_position_get());
}

void WindowBase::mouse_capture()
{
    if (has_handle())
        os::mouse_capture_set(m_handle);
}

void WindowBase::mouse_leave()
{
    state_set(WINDOW_STATE_HOVER, false);
    const WindowBaseHooks& hooks = window_base_hooks_get();
    // While a popup is open the hover and hot states are kept, though the hover bit is already
    // off.
    if (!state_has(WINDOW_STATE_POPUP_OPEN)) {
        hover_clear();
        if (is_valid(this))
            hot_state_clear();
    }
    if (is_valid(this) && hooks.balloon_help_belongs_to && hooks.balloon_help_hide
        && hooks.balloon_help_belongs_to(this))
        hooks.balloon_help_hide(this);
}
