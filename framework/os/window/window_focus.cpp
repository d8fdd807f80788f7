// Focus and activation, mouse capture, cursors, the caret and the screens' monitors.

#include "framework/os/window/window_system_internal.h"

#include <algorithm>

namespace os {

using namespace detail;

// ---- Focus and activation ------------------------------------------------------------------------

void detail::focus_change(State& s, WindowHandle to)
{
    WindowHandle from = s.focus;
    // Setting the focus to where it already is sends no messages at all.
    if (from == to)
        return;
    // The new focus is stored before any message goes out, so a handler that asks for the focus
    // sees the new window, and one that moves it again starts from there.
    s.focus = to;
    // Keys typed ahead (while a window opened or closed) go to the new focus, as a person meant.
    waiting_keys_refocus(s);
    if (record_get(from))
        message_send(from, WM_KILLFOCUS, WParam(handle_value(to)), 0);
    // The kill-focus handler may have moved the focus on; only then is the new window told.
    if (s.focus == to && record_get(to))
        message_send(to, WM_SETFOCUS, WParam(handle_value(from)), 0);
}

namespace {

    // Changes the active window; `tell_backend` is false when the system itself reported the change.
    WindowHandle activation_change(State& s, WindowHandle to, bool tell_backend)
    {
        // Returns the window that was active before. Each message sent below can run a handler
        // that activates something else, so the state is written first and checked again before
        // the next stage.
        WindowHandle from = s.active;
        if (from == to)
            return from;
        s.active = to;
        waiting_keys_refocus(s); // without a focus, keys go to the active window
        // The window and each of its owners remember it as their last active popup.
        for (WindowRecord* w = record_get(to); w; w = record_get(w->owner))
            w->last_active_popup = to;
        // A null or already destroyed window has no record and is told nothing.
        if (record_get(from)) {
            message_send(from, WM_NCACTIVATE, 0, LParam(handle_value(to)));
            message_send(from, WM_ACTIVATE, WA_INACTIVE, LParam(handle_value(to)));
        }
        // WM_ACTIVATEAPP goes out only when activation enters or leaves the program's windows:
        // null to A sends 1, A to null sends 0, A to B sends nothing.
        if (is_null(from) != is_null(to)) {
            // The loop runs over a copy because a handler may create or destroy top-level windows;
            // those gone by their turn are skipped.
            std::vector<WindowHandle> tops = s.top_levels;
            for (WindowHandle top : tops) {
                if (record_get(top))
                    message_send(top, WM_ACTIVATEAPP, is_null(to) ? 0 : 1, 0);
            }
        }
        // A handler has activated another window, and that nested call did its own raising and
        // telling. Going on would put the outdated window on top.
        if (s.active != to)
            return from;
        // Looked up only now, since the handlers above may have ended the window. No record,
        // whether for a null handle or a destroyed window, means nothing is active, and the focus
        // is then cleared as well.
        WindowRecord* r = record_get(to);
        if (!r) {
            if (!is_null(s.focus))
                focus_change(s, {});
            if (tell_backend)
                s.backend->activation_changed(nullptr);
            return from;
        }
        stacking_raise(s, *r);
        if (tell_backend) {
            s.backend->window_raised(*r);
            s.backend->activation_changed(r);
        }
        message_send(to, WM_NCACTIVATE, 1, LParam(handle_value(from)));
        // The WM_NCACTIVATE handler may also have moved the activation on.
        if (s.active == to)
            message_send(to, WM_ACTIVATE, WA_ACTIVE, LParam(handle_value(from)));
        return from;
    }

} // namespace

WindowHandle window_active_set(WindowHandle window)
{
    State* s = state_get();
    if (!s || !is_gui_thread())
        return {};
    if (!is_null(window)) {
        // A child window stands for its top-level window; only top-level windows become active. A
        // null handle skips this and deactivates.
        WindowRecord* r = record_get(window_top_level_get(window));
        if (!r || r->destroying)
            return {};
        window = r->handle;
    }
    return activation_change(*s, window, true);
}

WindowHandle window_active_get()
{
    State* s = state_get();
    return s ? s->active : WindowHandle {};
}

WindowHandle window_focus_set(WindowHandle window)
{
    State* s = state_get();
    if (!s || !is_gui_thread())
        return {};
    // Read before the activation below, whose handlers may move the focus themselves.
    WindowHandle previous = s->focus;
    if (is_null(window)) {
        focus_change(*s, {});
        return previous;
    }
    WindowRecord* r = record_get(window);
    if (!r || r->destroying)
        return {};
    WindowHandle top = window_top_level_get(window);
    // The focus goes only to a window inside the active top-level window, so that one is activated
    // first. If a handler turned the activation elsewhere, the focus request is dropped and null
    // returned.
    if (s->active != top) {
        activation_change(*s, top, true);
        if (s->active != top)
            return {};
    }
    focus_change(*s, window);
    return previous;
}

WindowHandle window_focus_get()
{
    State* s = state_get();
    return s ? s->focus : WindowHandle {};
}

bool window_foreground_set(WindowHandle window)
{
    State* s = state_get();
    if (!s)
        return false;
    if (record_get(window)) {
        window_active_set(window);
        // Judged by the state after the call, as a handler may have redirected the activation. A
        // handle without a record here goes to the backend instead.
        return s->active == window_top_level_get(window);
    }
    return s->backend->foreground_set(window);
}

WindowHandle window_foreground_get()
{
    State* s = state_get();
    if (!s)
        return {};
    if (!is_null(s->active))
        return s->active;
    return s->backend->foreground_get();
}

void detail::system_activation(WindowHandle top_level)
{
    State* s = state_get();
    if (!s)
        return;
    // A handle with no record counts as null, so the report is handled as a loss of activation.
    if (!is_null(top_level) && !record_get(top_level))
        top_level = {};
    // A window a modal one blocks (clicked, or given back by a task bar) hands the activation on to
    // the window it owns that was active last, so that keys reach the question that waits there.
    const WindowHandle popup = blocked_window_popup_get(top_level);
    if (is_null(popup)) {
        activation_change(*s, top_level, false);
        return;
    }
    if (s->active != popup) {
        // The system activated the blocked window, not the popup, so here the backend has to be
        // told, unlike for a plain report.
        activation_change(*s, popup, true);
    } else if (WindowRecord* r = record_get(popup)) {
        // Already ours: only the system's focus went astray.
        s->backend->window_raised(*r);
        s->backend->activation_changed(r);
    }
}

WindowHandle detail::blocked_window_popup_get(WindowHandle top_level)
{
    WindowRecord* r = record_get(top_level);
    if (!r || !(r->style & WS_DISABLED))
        return {};
    const WindowHandle popup = window_last_active_popup_get(top_level);
    // window_last_active_popup_get answers with the window itself when it has no usable popup;
    // that becomes null here, meaning there is nothing to hand the activation to.
    return popup == top_level ? WindowHandle {} : popup;
}

// ---- Capture, cursor, caret ----------------------------------------------------------------------

WindowHandle mouse_capture_set(WindowHandle window)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r)
        return {};
    WindowHandle previous = s->capture;
    if (previous == window)
        return previous;
    // Stored before WM_CAPTURECHANGED is sent, so the window losing the capture already sees the
    // new holder if it asks.
    s->capture = window;
    s->backend->capture_changed(r);
    if (record_get(previous))
        message_send(previous, WM_CAPTURECHANGED, 0, LParam(handle_value(window)));
    return previous;
}

bool mouse_capture_release()
{
    State* s = state_get();
    if (!s)
        return false;
    WindowHandle previous = s->capture;
    // Releasing when nobody holds the capture counts as success and sends nothing.
    if (is_null(previous))
        return true;
    s->capture = {};
    s->backend->capture_changed(nullptr);
    if (record_get(previous))
        message_send(previous, WM_CAPTURECHANGED, 0, 0);
    return true;
}

WindowHandle mouse_capture_get()
{
    State* s = state_get();
    return s ? s->capture : WindowHandle {};
}

CursorHandle cursor_load(int standard_cursor)
{
    switch (standard_cursor) {
    case IDC_ARROW:
    case IDC_IBEAM:
    case IDC_WAIT:
    case IDC_CROSS:
    case IDC_UPARROW:
    case IDC_SIZENWSE:
    case IDC_SIZENESW:
    case IDC_SIZEWE:
    case IDC_SIZENS:
    case IDC_SIZEALL:
    case IDC_NO:
    case IDC_HAND:
    case IDC_APPSTARTING:
    case IDC_HELP:
        // A standard cursor's handle is its number; the backend makes the real cursor on first use.
        return CursorHandle(std::uintptr_t(standard_cursor));
    default:
        return {};
    }
}

CursorHandle cursor_set(CursorHandle cursor)
{
    State* s = state_get();
    if (!s)
        return {};
    CursorHandle previous = s->cursor;
    // The backend hears only of real changes, so setting the same cursor repeatedly costs no
    // backend call.
    if (previous != cursor) {
        s->cursor = cursor;
        s->backend->cursor_changed(cursor);
    }
    return previous;
}

CursorHandle cursor_get()
{
    State* s = state_get();
    return s ? s->cursor : CursorHandle {};
}

Point cursor_position_get()
{
    State* s = state_get();
    if (!s)
        return {};
    Point p;
    if (s->backend->pointer_position(p))
        return p;
    // The last position kept in the state serves when the backend can't tell the current one.
    return s->pointer;
}

bool cursor_position_set(Point screen)
{
    State* s = state_get();
    if (!s)
        return false;
    if (s->backend->pointer_warp(screen))
        return true;
    return s->backend->pointer_move_send(screen);
}

namespace {

    constexpr std::uintptr_t CARET_BLINK_TIMER = ~std::uintptr_t(0);

    void caret_blink_stop(WindowHandle window)
    {
        // Matches the caret_blink flag and not the timer's id, so a program's timer that happens
        // to have the same id stays.
        if (WindowRecord* r = record_get(window)) {
            r->timers.erase(std::remove_if(r->timers.begin(), r->timers.end(),
                                [](const Timer& t) { return t.caret_blink; }),
                r->timers.end());
        }
    }

    // Starts the blink over in its lit half, as the caret appears or moves; no timer while it is hidden.
    void caret_blink_restart(State& s)
    {
        // Removing the old timer first keeps at most one blink timer, however often the caret
        // moves.
        caret_blink_stop(s.caret.window);
        // Set before the early returns below, so a caret that doesn't blink stays lit.
        s.caret.lit = true;
        WindowRecord* r = record_get(s.caret.window);
        if (!r || s.caret.hide_count != 0)
            return;
        // A time set by the program wins over the backend's, even when it is 0; 0 and
        // INFINITE_BLINK both mean no timer and a steady caret.
        std::uint32_t blink_ms = s.caret.blink_ms ? *s.caret.blink_ms : s.backend->caret_blink_time();
        if (blink_ms == 0 || blink_ms == INFINITE_BLINK)
            return;
        r->timers.push_back({ CARET_BLINK_TIMER, blink_ms, clock_get().now_ms() + blink_ms, true });
        wake();
    }

} // namespace

void detail::caret_blink_step(State& s)
{
    WindowRecord* r = record_get(s.caret.window);
    if (!r)
        return;
    std::uint64_t now = clock_get().now_ms();
    for (Timer& t : r->timers) {
        if (!t.caret_blink || t.due_ms > now)
            continue;
        // Counted from now and not from the missed due time, so a late call flips once instead of
        // catching up: due at 1500 with 500 ms, called at 3200, the next flip is due at 3700.
        t.due_ms = now + t.elapse_ms;
        s.caret.lit = !s.caret.lit;
        s.backend->caret_changed();
        return;
    }
}

bool caret_create(WindowHandle window, std::int32_t width, std::int32_t height)
{
    State* s = state_get();
    if (!s || !record_get(window) || width < 0 || height < 0)
        return false;
    // Must come before the window is replaced, because the old timer is found through
    // caret.window. There is one caret for all windows.
    caret_blink_stop(s->caret.window);
    s->caret.window = window;
    // A width or height of 0 becomes 1; negative ones were refused above.
    s->caret.size = { std::max(1, width), std::max(1, height) };
    s->caret.position = {};
    // A new caret starts hidden, with no timer; the first caret_show brings the count to 0 and
    // starts the blinking.
    s->caret.hide_count = 1;
    s->caret.lit = true;
    s->backend->caret_changed();
    return true;
}

bool caret_destroy()
{
    State* s = state_get();
    if (!s || is_null(s->caret.window))
        return false;
    caret_blink_stop(s->caret.window);
    s->caret.window = {};
    s->backend->caret_changed();
    return true;
}

bool caret_position_set(Point client)
{
    State* s = state_get();
    if (!s || is_null(s->caret.window))
        return false;
    s->caret.position = client;
    caret_blink_restart(*s);
    s->backend->caret_changed();
    return true;
}

Point caret_position_get()
{
    State* s = state_get();
    return s ? s->caret.position : Point {};
}

bool caret_show(WindowHandle window)
{
    State* s = state_get();
    // A null window means whichever window has the caret; another window's handle is refused.
    if (!s || is_null(s->caret.window) || (!is_null(window) && window != s->caret.window))
        return false;
    // Hides and shows nest: after two hides of a visible caret the count is 2, the first show
    // makes it 1 and changes nothing, the second makes it 0 and lights the caret. A show at 0 is
    // accepted and leaves the count there.
    if (s->caret.hide_count > 0 && --s->caret.hide_count == 0) {
        caret_blink_restart(*s);
        s->backend->caret_changed();
    }
    return true;
}

bool caret_hide(WindowHandle window)
{
    State* s = state_get();
    if (!s || is_null(s->caret.window) || (!is_null(window) && window != s->caret.window))
        return false;
    // Only the step from 0 to 1 takes the caret away; further hides just raise the count.
    if (s->caret.hide_count++ == 0) {
        caret_blink_stop(s->caret.window);
        s->backend->caret_changed();
    }
    return true;
}

std::uint32_t caret_blink_time_get()
{
    State* s = state_get();
    if (!s)
        return 0;
    return s->caret.blink_ms ? *s->caret.blink_ms : s->backend->caret_blink_time();
}

bool caret_blink_time_set(std::uint32_t milliseconds)
{
    State* s = state_get();
    if (!s)
        return false;
    s->caret.blink_ms = milliseconds;
    // Replaces the running timer, so the new time applies at once.
    caret_blink_restart(*s);
    s->backend->caret_changed();
    return true;
}

bool caret_is_lit()
{
    State* s = state_get();
    // The lit flag alone is not enough, as it is also true for a caret still hidden.
    return s && caret_is_visible() && s->caret.lit;
}

WindowHandle window_last_active_popup_get(WindowHandle owner)
{
    WindowRecord* r = record_get(owner);
    if (!r)
        return {};
    WindowRecord* popup = record_get(r->last_active_popup);
    // The remembered popup may since have been closed, hidden or disabled; the owner then answers
    // for itself.
    if (!popup || popup->destroying || !(popup->style & WS_VISIBLE) || (popup->style & WS_DISABLED))
        return owner;
    // Walks up from the popup's owner. If A owns B and B owns C, activating C records it in all
    // three, and asking for A finds it through B.
    for (WindowRecord* w = record_get(popup->owner); w; w = record_get(w->owner)) {
        if (w == r)
            return popup->handle;
    }
    return owner; // no longer owned by it
}

bool caret_is_visible()
{
    State* s = state_get();
    return s && !is_null(s->caret.window) && s->caret.hide_count == 0 && window_is_visible(s->caret.window);
}

// ---- Screens -------------------------------------------------------------------------------------

std::vector<Monitor> monitors_get()
{
    State* s = state_get();
    return s ? s->backend->monitors() : std::vector<Monitor> {};
}

Size screen_size_get()
{
    Rect all;
    bool first = true;
    for (const Monitor& m : monitors_get()) {
        // The first monitor seeds the bounds, so the corners of the initial rectangle don't take
        // part.
        if (first) {
            all = m.area;
            first = false;
        }
        all.left = std::min(all.left, m.area.left);
        all.top = std::min(all.top, m.area.top);
        all.right = std::max(all.right, m.area.right);
        all.bottom = std::max(all.bottom, m.area.bottom);
    }
    // The far corner measured from 0, 0: monitors spanning 0 to 1920 and 1920 to 3200 give a width
    // of 3200.
    return { all.right, all.bottom };
}

} // namespace os
