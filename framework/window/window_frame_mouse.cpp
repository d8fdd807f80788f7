// The mouse on the frame a window draws itself: hover with the caption buttons' tips, presses and
// releases, double clicks, the zones' actions, the held menu-bar scroll arrows and the cursors.
//
//   press on a caption button: the zone becomes the pressed zone; the release over the same zone within
//             499 ms runs the zone's action (close, maximise, minimise, enlarge, shrink).
//   press elsewhere: the zone's action at once; a press it leaves (caption, border) goes on to the
//             default procedure, which moves or sizes the window.

#include "framework/persistence/settings_store.h"
#include "framework/window/framework_worker.h"
#include "framework/window/message_table.h"
#include "framework/window/window_base.h"
#include "framework/window/window_frame.h"
#include "framework/window/window_timers.h"

namespace {

// Turns mouse events on the window's frame into hover effects, button presses, window operations
// and cursors. Each handler asks hit_test for the zone under the mouse; the presses and releases
// that should do something pass it on to zone_action. A press leaves its zone in m_pressed_zone
// and its time in m_press_time for the release to compare, and painting reads the hover and
// pressed zones, so a change to them is followed by a redraw. The handlers that give a bool return
// true when the event is used up and false when the default procedure should still have it. Calls
// that can run other code may destroy the window, so the object is tested before it is used again.
enum FrameMouseSetting : int32_t {
    SETTING_BALLOON_HELP_CAPTIONS = 21,
    SETTING_MINIMIZE_ON_DOUBLE_CLICK = 33,
};

constexpr uint32_t BUTTON_RELEASE_LIMIT_MS = 499;
// The period of the timer started when the mouse first comes onto the frame.
constexpr uint32_t HOVER_INTERVAL_MS = 250;
constexpr double SIZE_STEP = 0.05;
// Bounds the walk up the owners in zone_action, so a ring of owners can't hang it.
constexpr int32_t CHAIN_LIMIT = 256;

void cursor_standard_set(int cursor)
{
    os::cursor_set(os::cursor_load(cursor));
}

// The hook is optional; with none installed the answer is false. Callers that test the result take
// true to mean that the click is used up.
bool popup_menu_close()
{
    auto close = window_base_hooks_get().popup_menu_close;
    return close && close();
}

const char* caption_tip_text(int32_t zone, bool maximized)
{
    switch (zone) {
    case FRAME_ZONE_CLOSE:
        return "Exit";
    case FRAME_ZONE_MAXIMIZE:
        return maximized ? "Unmaximize" : "Maximize";
    case FRAME_ZONE_MINIMIZE:
        return "Minimize";
    case FRAME_ZONE_ENLARGE:
        return "Enlarge";
    case FRAME_ZONE_SHRINK:
        return "Shrink";
    default:
        return "";
    }
}

} // namespace

// ---- The mouse on the frame ----

void WindowBase::frame_hover_end()
{
    // Nothing to clear means no redraw. Otherwise the press is dropped along with the hover, so a
    // later release no longer matches and runs nothing.
    if (m_hover_zone == 0 && m_pressed_zone == 0)
        return;
    m_hover_zone = 0;
    m_pressed_zone = 0;
    os::window_frame_redraw(m_handle);
}

os::Rect WindowBase::caption_button_screen_rect(int32_t zone)
{
    // The layout counts from the window's corner, the tip needs screen coordinates: a button at {
    // 176, 4, 196, 24 } in a window at (100, 50) becomes { 276, 54, 296, 74 }.
    os::Rect r = caption_button_rect_get(caption_layout_get(), zone);
    os::Rect const window = os::window_rect_get(m_handle);
    return { r.left + window.left, r.top + window.top, r.right + window.left, r.bottom + window.top };
}

void WindowBase::nc_hover(os::Point point, int32_t zone)
{
    if (!has_handle() || is_closing())
        return;
    if (!has_own_frame()) {
        // The system draws these buttons: the caption's own hover only ends.
        if (zone >= FRAME_ZONE_CLOSE && zone <= FRAME_ZONE_MINIMIZE)
            zone = 0;
    }
    bool changed = false;
    // Sliding off the pressed button cancels the press for good; coming back shows the hover
    // again, but the release no longer runs the action.
    if (m_pressed_zone != 0 && zone != m_pressed_zone) {
        m_pressed_zone = 0;
        changed = true;
    }
    // Runs once per visit to the frame: the state bit is set before mouse_enter, so a nested call
    // can't enter a second time. mouse_enter may close the window, hence the test after it.
    if (zone != 0 && zone != FRAME_ZONE_CLIENT && !state_has(WINDOW_STATE_HOVER)) {
        state_set(WINDOW_STATE_HOVER, true);
        timer_set(HOVER_INTERVAL_MS, TIMER_HOVER);
        mouse_enter();
        if (!is_valid(this) || !has_handle())
            return;
    }
    if (zone == FRAME_ZONE_MENU_BAR) {
        menu_bar_hover(point);
        if (!is_valid(this) || !has_handle())
            return;
    }
    // The client area counts as no hover zone, so moving inward from a button clears its
    // highlight.
    const int32_t hover = zone == FRAME_ZONE_CLIENT ? 0 : zone;
    if (hover != m_hover_zone) {
        m_hover_zone = hover;
        // Takes the buttons and the two scroll arrows, zones 4 to 11 without the menu bar itself
        // (9). The start time is set only on a change of zone, so resting on one button does not
        // restart it.
        if (hover >= FRAME_ZONE_CLOSE && hover <= FRAME_ZONE_MENU_BAR_RIGHT && hover != FRAME_ZONE_MENU_BAR) {
            m_hover_start = os::tick_count_get();
            if (frame_zone_is_button(hover) && has_own_frame()
                && setting_get_bool(SETTING_BALLOON_HELP_CAPTIONS))
                caption_tip_show(
                    String(caption_tip_text(hover, is_maximized())), caption_button_screen_rect(hover));
        }
        changed = true;
    }
    // All changes above are gathered into a single redraw, and an unchanged zone costs none.
    if (changed)
        os::window_frame_redraw(m_handle);
}

bool WindowBase::nc_mouse_move(os::Point point)
{
    if (is_closing())
        return false;
    // Hovering never uses the event up: both paths return false, so the default procedure still
    // gets the move.
    nc_hover(point, hit_test(point));
    return false;
}

bool WindowBase::nc_left_down(os::Point point)
{
    const int32_t zone = hit_test(point);
    const bool own = has_own_frame();
    if (zone == FRAME_ZONE_CAPTION && own) {
        // Using the press up keeps the default procedure from moving a maximised window.
        if (is_maximized())
            return true;
        cursor_standard_set(os::IDC_SIZEALL);
        return zone_action(zone, point);
    }
    if (frame_zone_is_button(zone) && own) {
        // A refused press is used up without setting the pressed zone, so the button doesn't look
        // pushed in.
        if (zone == FRAME_ZONE_MAXIMIZE && !can_maximize()) {
            cursor_standard_set(os::IDC_NO);
            return true;
        }
        // Only records the press; the action waits for nc_left_up, which lets the user change
        // their mind by moving away.
        m_pressed_zone = zone;
        m_press_time = os::message_time_get();
        cursor_standard_set(os::IDC_HAND);
        os::window_frame_redraw(m_handle);
        return true;
    }
    if (zone == FRAME_ZONE_MENU_BAR_LEFT || zone == FRAME_ZONE_MENU_BAR_RIGHT)
        return menu_bar_press(point); // scrolls, and repeats while the button is held
    return zone_action(zone, point);
}

bool WindowBase::nc_left_up(os::Point point)
{
    const int32_t zone = hit_test(point);
    if (frame_zone_is_button(zone) && has_own_frame()) {
        if (zone == FRAME_ZONE_MAXIMIZE && !can_maximize()) {
            cursor_standard_set(os::IDC_NO);
        } else {
            // Both times come from the message clock, and the unsigned difference stays right when
            // it wraps: pressed at 0xFFFFFFF0 and released at 0x10 gives 32 ms.
            const uint32_t held = os::message_time_get() - m_press_time;
            const bool runs = zone == m_pressed_zone && held <= BUTTON_RELEASE_LIMIT_MS;
            // Cleared and redrawn before the action, because closing can destroy the window and no
            // member may be touched after it.
            m_pressed_zone = 0;
            os::window_frame_redraw(m_handle);
            if (runs)
                zone_action(zone, point);
            return true;
        }
        if (is_valid(this) && has_handle()) {
            m_pressed_zone = 0;
            os::window_frame_redraw(m_handle);
        }
        return true;
    }
    // A release off the buttons is handled as a move, which also drops a press that began on a
    // button.
    return nc_mouse_move(point);
}

void WindowBase::nc_double_click(os::Point screen)
{
    if (!has_handle())
        return;
    os::Rect const rect = os::window_rect_get(m_handle);
    // This handler gets screen coordinates, unlike the press and release handlers, so they are
    // made relative to the window for hit_test.
    const int32_t zone = hit_test({ screen.x - rect.left, screen.y - rect.top });
    switch (zone) {
    case FRAME_ZONE_CAPTION:
        if (is_maximized()) {
            if (setting_get_bool(SETTING_MINIMIZE_ON_DOUBLE_CLICK))
                minimize(SHOW_FLAG_BY_KEY);
            else
                unmaximize(SHOW_FLAG_BY_KEY);
        } else if (is_minimized()) {
            unminimize(SHOW_FLAG_BY_KEY);
        } else {
            maximize(SHOW_FLAG_BY_KEY);
        }
        return;
    case FRAME_ZONE_MENU_BAR_LEFT:
    case FRAME_ZONE_MENU_BAR_RIGHT:
        menu_bar_scroll_zone(zone);
        return;
    // A double click on a horizontal edge stretches the window in height only, one on a vertical
    // edge in width only; corners fall to the default and do nothing.
    case FRAME_ZONE_TOP:
    case FRAME_ZONE_BOTTOM:
        maximize(SHOW_FLAG_FULL_HEIGHT | SHOW_FLAG_BY_KEY);
        return;
    case FRAME_ZONE_LEFT:
    case FRAME_ZONE_RIGHT:
        maximize(SHOW_FLAG_FULL_WIDTH | SHOW_FLAG_BY_KEY);
        return;
    default:
        return;
    }
}

bool WindowBase::nc_right_up(os::Point point)
{
    // If a popup menu was open, this click only closes it and the window menu is not shown.
    if (popup_menu_close() || !has_handle())
        return true;
    os::Rect const rect = os::window_rect_get(m_handle);
    window_menu_show({ point.x + rect.left, point.y + rect.top }, false);
    return true;
}

bool WindowBase::zone_action(int32_t zone, os::Point point)
{
    if (!has_handle())
        return false;
    switch (zone) {
    case FRAME_ZONE_CAPTION: {
        popup_menu_close();
        if (!is_valid(this) || !has_handle())
            return true;
        // Read before activate is called, so the return value needs no access to the window
        // afterwards.
        const bool pinned = state_has(WINDOW_STATE_PINNED);
        os::WindowHandle const foreground = os::window_foreground_get();
        bool in_front = false;
        WindowBase* w = this;
        // The window counts as in front when it, or an owner up the chain, is the foreground or
        // the active window.
        for (int32_t depth = 0; depth < CHAIN_LIMIT && w && is_valid(w); ++depth, w = w->owner_get()) {
            if (w->handle_get() == foreground || w->handle_get() == os::window_active_get()) {
                in_front = true;
                break;
            }
        }
        // In front, a pinned window answers with a sound and stays put, and a maximised one uses
        // the press up. Only a movable window returns false and lets the default procedure start
        // the move.
        if (in_front) {
            if (pinned) {
                interface_sound_play(String("SystemHand"));
                return true;
            }
            return is_maximized();
        }
        activate();
        return pinned;
    }
    case FRAME_ZONE_ICON: {
        // Clicking the icon while a popup menu is open closes that menu instead of opening the
        // window menu again.
        if (popup_menu_close())
            return true;
        if (key_modifiers_get() & INPUT_ALT)
            return true;
        const CaptionLayout layout = caption_layout_get();
        os::Rect const rect = os::window_rect_get(m_handle);
        window_menu_show({ rect.left + layout.icon.left, rect.top + layout.icon.bottom }, false);
        return true;
    }
    case FRAME_ZONE_CLOSE:
        // The close command gets the first chance; the window is closed directly only when nobody
        // handled it.
        if (!close_command_handled())
            close(0);
        return true;
    case FRAME_ZONE_MAXIMIZE:
        // A maximised window may be restored even when can_maximize says no.
        if (can_maximize() || is_maximized())
            maximize_toggle(SHOW_FLAG_BY_KEY);
        return true;
    case FRAME_ZONE_MINIMIZE:
        if (is_minimized())
            unminimize(SHOW_FLAG_BY_KEY);
        else if (can_minimize())
            minimize(SHOW_FLAG_BY_KEY);
        return true;
    case FRAME_ZONE_ENLARGE:
        size_step(SIZE_STEP);
        return true;
    case FRAME_ZONE_SHRINK:
        // Shrinking a maximised window restores it first; the 5 percent step applies only to a
        // normal one.
        if (is_maximized())
            unmaximize(SHOW_FLAG_BY_KEY);
        else
            size_step(-SIZE_STEP);
        return true;
    case FRAME_ZONE_MENU_BAR:
        return menu_bar_press(point);
    case FRAME_ZONE_MENU_BAR_LEFT:
    case FRAME_ZONE_MENU_BAR_RIGHT:
        menu_bar_scroll_zone(zone);
        return true;
    default:
        // Uses up a press on the border of a maximised window, so the default procedure doesn't
        // start sizing it.
        if (zone >= FRAME_ZONE_TOP && zone <= FRAME_ZONE_RIGHT && is_maximized()) {
            cursor_standard_set(os::IDC_ARROW);
            return true;
        }
        return false;
    }
}

// ---- Cursors ----

int32_t WindowBase::cursor_update(os::Point screen)
{
    // The result tells the caller what happened: 0 when a cursor was set here, 2 to leave it to
    // the default procedure, 1 when there is no window or no known zone.
    if (!has_handle())
        return 1;
    os::Rect const rect = os::window_rect_get(m_handle);
    const int32_t zone = hit_test({ screen.x - rect.left, screen.y - rect.top });
    const bool own = has_own_frame();
    // A disabled window shows the arrow everywhere, so this comes before the zones, which would
    // promise an action.
    if (!os::window_is_enabled(m_handle)) {
        cursor_standard_set(os::IDC_ARROW);
        return 0;
    }
    switch (zone) {
    case FRAME_ZONE_CLIENT:
        return 2; // the default procedure sets the class cursor
    case FRAME_ZONE_CAPTION:
        if (!own || state_has(WINDOW_STATE_PINNED | WINDOW_STATE_POPUP_OPEN) || is_maximized())
            cursor_standard_set(os::IDC_ARROW);
        else
            cursor_standard_set(os::IDC_SIZEALL);
        return 0;
    case FRAME_ZONE_CLOSE:
        if (!own)
            return 2;
        cursor_standard_set(os::IDC_HAND);
        return 0;
    case FRAME_ZONE_ICON:
    case FRAME_ZONE_ENLARGE:
    case FRAME_ZONE_SHRINK:
    case FRAME_ZONE_MENU_BAR_LEFT:
    case FRAME_ZONE_MENU_BAR_RIGHT:
        cursor_standard_set(os::IDC_HAND);
        return 0;
    case FRAME_ZONE_MAXIMIZE:
    case FRAME_ZONE_MINIMIZE: {
        if (!own)
            return 2;
        // The forbidden cursor appears already on hover, matching the refusal in nc_left_down.
        const bool allowed = zone == FRAME_ZONE_MAXIMIZE ? can_maximize() : can_minimize();
        cursor_standard_set(allowed ? os::IDC_HAND : os::IDC_NO);
        return 0;
    }
    case FRAME_ZONE_MENU_BAR:
        cursor_standard_set(os::IDC_ARROW);
        return 0;
    default:
        break;
    }
    if (zone >= FRAME_ZONE_TOP && zone <= FRAME_ZONE_RIGHT) {
        if (is_maximized()) {
            cursor_standard_set(os::IDC_ARROW);
            return 0;
        }
        if (!own)
            return 2;
        // Left and right keep this cursor. Opposite corners share a diagonal, so top left goes
        // with bottom right and top right with bottom left.
        int cursor = os::IDC_SIZEWE;
        if (zone == FRAME_ZONE_TOP || zone == FRAME_ZONE_BOTTOM)
            cursor = os::IDC_SIZENS;
        else if (zone == FRAME_ZONE_TOP_LEFT || zone == FRAME_ZONE_BOTTOM_RIGHT)
            cursor = os::IDC_SIZENWSE;
        else if (zone == FRAME_ZONE_TOP_RIGHT || zone == FRAME_ZONE_BOTTOM_LEFT)
            cursor = os::IDC_SIZENESW;
        cursor_standard_set(cursor);
        return 0;
    }
    return 1;
}
