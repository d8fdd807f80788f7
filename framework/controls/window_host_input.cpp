// Window as control host: routing keys, mouse buttons, moves, the wheel and painting to the controls,
// and the settings broadcasts.

#include "framework/controls/window.h"
#include "framework/desktop/drop_info.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/image_drawing.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu_window.h"
#include "framework/window/window_coordinates.h"

#include <algorithm>

using namespace control_state;

namespace {

// Strips other bits from the modifiers so they can be compared exactly: Ctrl with Shift gives 3,
// which equals neither MOD_CTRL nor MOD_SHIFT.
constexpr uint32_t MODS_MASK = 7;
constexpr uint32_t MOD_SHIFT = 1;
constexpr uint32_t MOD_CTRL = 2;
constexpr uint32_t MOD_ALT = 4;

} // namespace

// ---- Keys ----

bool Window::control_key_handle(Control* control, int32_t key, uint32_t modifiers)
{
    if (!control)
        return false;
    // Any handler below may destroy the control. The serial number tells whether the pointer still
    // means the same control, and a control that is gone counts as having handled the key, so that
    // no caller goes on using it.
    const int32_t serial = control->serial_get();
    Control* focus_child = control->focus_child_get();
    // The key goes to the focus child first, then to the parent, then to the control itself. The
    // first two are asked only if the control carries the matching flag.
    if (control->state_has(KEYS_TO_FOCUS_CHILD) && focus_child && focus_child->key_press(key, modifiers))
        return true;
    if (!Control::is_same(control, serial))
        return true;
    Control* parent = control->parent_control_get();
    if (control->state_has(KEYS_TO_PARENT) && parent && parent->key_press(key, modifiers))
        return true;
    if (!Control::is_same(control, serial))
        return true;
    if (control->key_press(key, modifiers))
        return true;
    if (!Control::is_same(control, serial))
        return true;
    const uint32_t mods = modifiers & MODS_MASK;
    // Only the exact combinations count: the Apps key with no modifier, or function key 10 with
    // Shift alone.
    const bool menu_key = (key == KEY_APPS && mods == 0) || (key == key_function(10) && mods == MOD_SHIFT);
    if (menu_key) {
        // While a popup menu is open the key is still swallowed, but no second menu opens.
        if (!popup_menu_is_open()) {
            Control* target = control->focus_child_get() ? control->focus_child_get() : control;
            // A menu opened from the keyboard has no pointer position, hence POINT_NONE for both
            // points.
            target->context_menu_show({ POINT_NONE, POINT_NONE }, { POINT_NONE, POINT_NONE }, 0);
        }
        return true;
    }
    return false;
}

// ---- Context menus ----

const MenuOption* Window::popup_menu_track(Menu& menu, Point point, Point, uint32_t)
{
    if (!has_handle())
        return nullptr;
    const Point origin = client_origin_screen_get();
    // The menu is placed in screen coordinates: a client point of (10, 20) in a window whose
    // client origin is at (300, 200) becomes (310, 220).
    const Point at { point.x + origin.x, point.y + origin.y };
    return menu_popup(&at, Rect(), &menu, 0, nullptr);
}

bool Window::popup_menu_is_open() const
{
    return menu_window_open_get() != nullptr;
}

// A right click that no control claimed for itself: the deepest control under the pointer takes the
// focus (a child that passes its focus on gives it to its parent), then the control's context menu
// opens at the pointer.
bool Window::right_click_route(Control* control, int32_t x, int32_t y)
{
    // A disabled control gets neither the focus nor a menu, and the click counts as not taken by
    // this route.
    if (!control->enabled_get())
        return false;
    Control* target = control;
    while (Control* inner = target->subcontrol_at({ x, y }))
        target = inner;
    Control* parent = target->parent_control_get();
    Control* taker
        = parent && (target->state_has(NO_CLICK_FOCUS) || target->state_has(NOT_TAB_STOP)) ? parent : target;
    // Moving the focus can run code that destroys the target, so its serial is taken beforehand.
    // If the target is gone, no menu opens, but the click is still used up.
    const int32_t serial = target->serial_get();
    (void)taker->focus_request(true);
    if (!Control::is_same(target, serial))
        return true;
    (void)target->context_menu_show({ x, y }, { POINT_NONE, POINT_NONE }, 0);
    return true;
}

// Offers a key in a fixed order and stops at the first taker: the target's hotkeys, control_key,
// the ancestors, control_key_handle, the window's key_unhandled, the underlined letters, Tab and
// Enter, and last the page keys. A new key belongs at the place in this order that decides who may
// override it.
bool Window::key_char(int32_t key, uint32_t modifiers)
{
    const uint32_t mods = modifiers & MODS_MASK;
    // A control that holds the mouse capture gets the keys ahead of the one with the focus.
    Control* target = m_capture ? m_capture : m_focus;
    if (target && Control::is_valid(target)) {
        const int32_t serial = target->serial_get();
        if (!target->state_has(NO_HOTKEYS)) {
            const int32_t command_id = target->hotkey_find(key, mods);
            if (command_id > 0) {
                target->command_dispatch(command_id, COMMAND_TO_WINDOW, target);
                return true;
            }
        }
        if (control_key(target, key, modifiers))
            return true;
        // The handler may have closed the control or the whole window. Either way the key counts
        // as taken, because nothing after this point could use them.
        if (!Control::is_same(target, serial) || !WindowBase::is_valid(this))
            return true;
        Control* inner = target;
        // The walk starts at the innermost focus child and climbs from there. If target T holds A
        // and A holds the focused B, then A, T and T's own ancestors are asked in that order, each
        // being told about T rather than B.
        while (inner->focus_child_get())
            inner = inner->focus_child_get();
        for (Control* p = inner->parent_control_get(); p; p = p->parent_control_get()) {
            if (p->child_key_down(target, key, modifiers))
                return true;
            if (!Control::is_same(target, serial))
                return true;
        }
        if (control_key_handle(target, key, modifiers))
            return true;
        // A false answer only says that the key was not taken; the window itself may have gone in
        // the meantime.
        if (!WindowBase::is_valid(this))
            return true;
    }
    if (key_unhandled(key, modifiers))
        return true;
    // Alt with a letter also presses a control's underlined letter where the window asks for it and no
    // menu bar takes Alt and the letter for its menus.
    const bool alt_mnemonic = m_mnemonic_alt && mods == MOD_ALT && !has_menu_bar();
    // The modifiers must match exactly, so an extra Shift rules the letter out unless
    // m_mnemonic_modifiers includes it.
    if ((mods == m_mnemonic_modifiers || alt_mnemonic) && key > 0 && key < 0x10000000) {
        char letter = char(key);
        // Letters are folded to upper case, so 'a' (97) is offered as 'A' (65); other characters
        // pass unchanged.
        if (letter >= 'a' && letter <= 'z')
            letter = char(letter - 'a' + 'A');
        for (Control* c : controls_get())
            if (Control::is_valid(c) && c->hotkey_pressed(letter))
                return true;
    }
    // Shift is let through here because it reverses the direction of Tab. Tab is used up even if
    // the focus finds nowhere to go.
    if (!(mods & (MOD_CTRL | MOD_ALT))) {
        if (key == KEY_TAB) {
            focus_move(!(mods & MOD_SHIFT));
            return true;
        }
        // Enter is taken only if there is a default button and Shift is not held; otherwise it
        // falls through as unhandled.
        if (key == KEY_ENTER && !(mods & MOD_SHIFT) && default_button_get()) {
            default_button_press();
            return true;
        }
    }
    // The page keys no control took turn the pages of the drawer that holds the focus, else of the
    // window's first drawer.
    const bool page_key = ((mods == MOD_CTRL || mods == (MOD_CTRL | MOD_SHIFT)) && key == KEY_TAB)
        || (mods == MOD_CTRL && (key == KEY_PAGE_UP || key == KEY_PAGE_DOWN));
    if (page_key) {
        auto is_drawer = [](Control* c) {
            return (c->type_get() == CONTROL_TYPE_DRAWER || c->type_get() == CONTROL_TYPE_BUTTON_DRAWER)
                && c->visible_get();
        };
        // The nearest visible drawer around the focus wins over the others. Its answer is final:
        // if it declines, no other drawer is tried.
        for (Control* c = m_focus; c; c = c->parent_control_get())
            if (is_drawer(c))
                return c->key_down(key, modifiers);
        for (Control* c : controls_get())
            if (Control::is_valid(c) && is_drawer(c))
                return c->key_down(key, modifiers);
        return false;
    }
    if ((key == 'G' || key == 'g') && mods == (MOD_CTRL | MOD_ALT)) {
        debug_window_show();
        return true;
    }
    return false;
}

// ---- Mouse buttons ----

bool Window::per_control_dispatch(Control* c, int32_t x, int32_t y, uint32_t event)
{
    // Returning false lets the next control under the pointer have the event.
    if (c->state_has(IGNORES_POINTER))
        return false;
    // Kept for the checks after the handlers, each of which may destroy the control.
    const int32_t serial = c->serial_get();
    const bool right = event & MOUSE_EVENT_RIGHT;
    const bool middle = event & MOUSE_EVENT_MIDDLE;
    const bool released = event & MOUSE_EVENT_RELEASED;
    bool handled;
    if (!released) {
        // The window's filter runs first, and the control's own handler is called only if the
        // filter declines. With neither the right nor the middle bit set, the event belongs to the
        // left button.
        handled = right ? (right_down_filter(c, x, y, event) || c->mouse_right_down(x, y, event))
            : middle    ? (middle_down_filter(c, x, y, event) || c->mouse_middle_down(x, y, event))
                        : (left_down_filter(c, x, y, event) || c->mouse_left_down(x, y, event));
    } else {
        handled = right ? (right_up_filter(c, x, y, event) || c->mouse_right_up(x, y, event))
            : middle    ? (middle_up_filter(c, x, y, event) || c->mouse_middle_up(x, y, event))
                        : (left_up_filter(c, x, y, event) || c->mouse_left_up(x, y, event));
    }
    // A control destroyed by its handler counts as having taken the event, which stops the caller
    // from offering it further.
    if (!Control::is_same(c, serial))
        return true;
    // An UNCLIPPED control that took the press or release gets no separate click for the same
    // event.
    if (handled && c->state_has(UNCLIPPED))
        return true;
    if (event & MOUSE_EVENT_CLICK) {
        const bool takes_double = c->state_has(DOUBLE_CLICKS);
        bool clicked;
        // A control without DOUBLE_CLICKS receives the second click of a pair as an ordinary one,
        // so two fast clicks act twice on it.
        if (!(event & MOUSE_EVENT_DOUBLE) || !takes_double) {
            clicked = right ? (right_click_filter(c, x, y, event) || c->mouse_right_click(x, y, event))
                : middle    ? (middle_click_filter(c, x, y, event) || c->mouse_middle_click(x, y, event))
                            : (left_click_filter(c, x, y, event) || c->mouse_left_click(x, y, event));
        } else {
            clicked = right
                ? (right_double_click_filter(c, x, y, event) || c->mouse_right_double_click(x, y, event))
                : middle
                ? (middle_double_click_filter(c, x, y, event) || c->mouse_middle_double_click(x, y, event))
                : (left_double_click_filter(c, x, y, event) || c->mouse_left_double_click(x, y, event));
        }
        handled = handled || clicked;
        // The test is on the click and not on the press or release: a control that took the
        // release but left the click alone still gets its context menu. Double clicks open none.
        if (right && !clicked && !(event & MOUSE_EVENT_DOUBLE) && Control::is_same(c, serial))
            handled = right_click_route(c, x, y) || handled;
    }
    return handled;
}

bool Window::mouse_button_route(int32_t x, int32_t y, uint32_t event)
{
    if (!m_capture) {
        // A press on a disabled control takes the keys from the control that had them: what the person
        // types next goes nowhere, never into a field they did not choose.
        if (!(event & MOUSE_EVENT_RELEASED)) {
            Control* pressed = control_at({ x, y });
            if (pressed && !pressed->enabled_get() && m_focus) {
                focus_clear(true);
                if (!WindowBase::is_valid(this))
                    return true;
                // Without this, focus_notify would give the keys back to the old control when the
                // window next gains the focus.
                m_remembered = nullptr;
            }
        }
        // The first control in pointer order that takes the event ends the search; one that
        // declines lets the controls beneath it have a turn.
        for (Control* c : controls_pointer_order())
            if (Control::is_valid(c) && c->visible_get() && c->point_test(x, y) && c->point_shown(x, y)
                && per_control_dispatch(c, x, y, event))
                return true;
        return false;
    }
    Control* capture = m_capture;
    const Size size = client_size_get();
    // The right and bottom edges are exclusive: a client area of 200 by 100 holds x from 0 to 199
    // and y from 0 to 99. A window without a handle has no edges to test and counts as inside.
    const bool inside = !has_handle() || (x >= 0 && y >= 0 && x < size.width && y < size.height);
    if (inside) {
        const int32_t serial = capture->serial_get();
        per_control_dispatch(capture, x, y, event);
        // The captured control comes first, then its children under the pointer. The loop runs
        // over a copy of the child list, as a handler may add or remove children, and each child
        // is checked again before use.
        if (Control::is_same(capture, serial))
            for (Control* child : std::vector<Control*>(capture->subcontrols_get()))
                if (Control::is_valid(child) && child->visible_get() && child->point_test(x, y))
                    per_control_dispatch(child, x, y, event);
        return true;
    }
    // Outside the client area the event goes to the captured control's parent, or to the control
    // itself if it has none. The capture uses the event up in any case.
    Control* target = capture->parent_control_get() ? capture->parent_control_get() : capture;
    if (event & MOUSE_EVENT_CLICK)
        target->broadcast(x, y);
    else
        target->mouse_hover(x, y);
    return true;
}

// ---- Moves ----

bool Window::mouse_move_route(int32_t x, int32_t y, uint32_t modifiers)
{
    // True here also keeps mouse_move from handing the move to WindowBase, whereas the false below
    // lets it through.
    if (state_has(WINDOW_STATE_CLOSING))
        return true;
    if (has_handle() && (is_minimized() || !os::window_is_visible(handle_get())))
        return false;
    // Keeps MOUSE_INSIDE and m_hover in step and turns positions into crossings: mouse_enter and
    // mouse_leave run once for each change, not for each move. The result tells whether the
    // pointer is on a shown part of the control.
    auto track = [&](Control* c) {
        const bool inside = c->point_test(x, y) && c->point_shown(x, y);
        if (inside && !c->state_has(MOUSE_INSIDE)) {
            c->state_set(MOUSE_INSIDE, true);
            m_hover.insert(c);
            // Entering a control arms its balloon help: the move that reaches it asks for the balloon.
            c->balloon_armed_set(true);
            c->mouse_enter(x, y, modifiers);
            if (c->state_has(REPAINT_ON_HOVER))
                c->invalidate();
        } else if (!inside && c->state_has(MOUSE_INSIDE)) {
            // The flag and the m_hover entry are cleared before mouse_leave, since that call may
            // destroy the control and a stale pointer would stay in the set.
            c->state_set(MOUSE_INSIDE, false);
            m_hover.erase(c);
            c->mouse_leave();
            if (Control::is_valid(c) && c->state_has(REPAINT_ON_HOVER))
                c->invalidate();
        }
        return inside;
    };
    if (m_capture) {
        Control* capture = m_capture;
        const int32_t serial = capture->serial_get();
        // The captured control gets the move wherever the pointer is. Besides it only its visible
        // children have their hover state tracked; other controls see no crossings until the
        // capture ends.
        capture->mouse_move(x, y, modifiers);
        if (Control::is_same(capture, serial))
            for (Control* child : std::vector<Control*>(capture->subcontrols_get()))
                if (Control::is_valid(child) && child->visible_get())
                    track(child);
        return true;
    }
    bool taken = false;
    // Under an open popup control nothing else is hovered.
    Control* popup = m_popup;
    const bool over_popup
        = popup && Control::is_valid(popup) && popup->visible_get() && popup->point_test(x, y);
    for (Control* c : controls_pointer_order()) {
        if (!Control::is_valid(c) || !c->visible_get())
            continue;
        if (over_popup && c != popup) {
            // A control that was hovered when the popup came under the pointer gets its
            // mouse_leave here, once, as the flag is cleared with it.
            if (c->state_has(MOUSE_INSIDE)) {
                c->state_set(MOUSE_INSIDE, false);
                m_hover.erase(c);
                c->mouse_leave();
            }
            continue;
        }
        // Tracking goes on for all the visible controls even after one has taken the move, or
        // those the pointer has just left would stay hovered. Only the first control without a
        // parent gets mouse_move; a child gets just the crossings from this loop.
        const bool inside = track(c);
        if (inside && !taken && Control::is_valid(c) && !c->parent_control_get()) {
            const int32_t serial = c->serial_get();
            c->mouse_move(x, y, modifiers);
            // Set before the serial check, so the move counts as taken even if the control
            // destroyed itself while handling it.
            taken = true;
            if (Control::is_same(c, serial))
                (void)c->balloon_hover_check(x, y);
        }
    }
    return taken;
}

void Window::mouse_move(int32_t x, int32_t y, uint32_t flags)
{
    if (!mouse_move_route(x, y, flags))
        WindowBase::mouse_move(x, y, flags);
}

void Window::mouse_leave()
{
    controls_hover_reset();
    state_set(WINDOW_STATE_HOVER, false);
    hot_state_clear();
    WindowBase::mouse_leave();
}

// ---- Wheel ----

bool Window::wheel_route(Point point, double delta, bool horizontal, uint32_t modifiers)
{
    // Accepts a null pointer, since m_capture and m_focus may both be empty. IGNORES_WHEEL holds
    // back only the vertical wheel; a horizontal turn is still offered.
    auto offer = [&](Control* c) {
        if (!c || !Control::is_valid(c) || c->state_has(IGNORES_POINTER))
            return false;
        if (horizontal)
            return c->hwheel(point.x, point.y, delta, modifiers);
        return !c->state_has(IGNORES_WHEEL) && c->wheel(point.x, point.y, delta);
    };
    // The wheel goes to the captured control, then to those under the pointer, then to the focused
    // one. A refusal passes it on to the next, also from the capture.
    if (offer(m_capture))
        return true;
    for (Control* c : controls_pointer_order()) {
        if (!Control::is_valid(c) || !c->usable_get() || !c->point_test(point.x, point.y)
            || !c->point_shown(point.x, point.y))
            continue;
        // On a page that scrolls, the wheel scrolls the page: a control on it that does not hold the
        // keys (a slider, a choice) is not changed by a turn meant for the page.
        if (!horizontal && !c->has_focus())
            for (Control* up = c->parent_control_get(); up != nullptr; up = up->parent_control_get())
                if (up->children_scroll_get()) {
                    // The nearest scrolling ancestor takes the place of the control for this offer
                    // only; the loop then goes on from its own position in the list.
                    c = up;
                    break;
                }
        if (offer(c))
            return true;
    }
    // The focused control gets the last chance, even if the pointer is not over it.
    return offer(m_focus);
}

// ---- Painting ----

void Window::controls_paint(Canvas& canvas)
{
    // This ends the painting before the header picture as well.
    if (!m_first)
        return;
    if (m_header && m_header->image)
        dib_draw(canvas, *m_header->image, m_header->rect, 0);
    // The popup control comes last, over the others.
    std::vector<Control*> order = controls_pointer_order();
    // Pointer order has the popup in front, which is right for hits but would paint it first.
    // Moving it to the end turns P, A, B into A, B, P and leaves the others in their order.
    if (!order.empty() && order.front() == m_popup)
        std::rotate(order.begin(), order.begin() + 1, order.end());
    for (Control* c : order) {
        if (!Control::is_valid(c) || !c->visible_get() || c->state_has(UNCLIPPED))
            continue;
        // A control shows inside its bounds, cut where the controls that hold it cut their children (a
        // sliding or a scrolling one).
        const Rect r = c->shown_rect_get();
        // Both edges are inclusive, so left 10 with right 10 is one column and still gets painted,
        // while right 9 means that nothing shows.
        if (r.right >= r.left && r.bottom >= r.top) {
            canvas.clip_push_rect(r); // inclusive, as the bounds
            c->paint(canvas);
            canvas.clip_pop();
        }
        // Painting may destroy the control, hence the new check. A control that is wholly cut off
        // is marked as painted too, so no repaint stays pending for it.
        if (Control::is_valid(c)) {
            c->m_repaint_pending = 0;
            c->m_painted = true;
        }
    }
}

// The controls go onto the canvas the window paints into (the off-screen buffer of a paint, or the
// canvas of a print or capture), over the background and under the timed decorations.
void Window::paint(Canvas& canvas, const Rect& area)
{
    controls_paint(canvas);
    // The controls' paint code may have closed the window, in which case its base must not paint.
    if (is_valid(this))
        WindowBase::paint(canvas, area);
}

// ---- Broadcasts ----

void Window::broadcast(os::WParam code, os::LParam argument)
{
    // The controls get the raw code first, before a reload below has fetched the new value, so
    // broadcast_received must not count on it.
    for (Control* c : controls_get())
        if (Control::is_valid(c))
            c->broadcast_received(int32_t(code), int32_t(argument));
    const int32_t setting = int32_t(argument);
    if (code == SETTINGS_BROADCAST_RELOAD || code == SETTINGS_BROADCAST_CHANGED) {
        // Only RELOAD reads the setting again here; CHANGED goes straight on to its effects.
        if (code == SETTINGS_BROADCAST_RELOAD)
            setting_reload(setting);
        const uint32_t flags = setting_flags_get(setting);
        for (Control* c : controls_get()) {
            if (!Control::is_valid(c))
                continue;
            // A setting with SETTING_CONTROL_FONTS brings the full control update and a new
            // layout; otherwise SETTING_RELAYOUT_DIALOGS refreshes just the font. SETTING_METRICS
            // is tested on its own and can add the layout mark to either.
            if (flags & SETTING_CONTROL_FONTS) {
                control_update(c);
                c->state_set(LAYOUT_PENDING, true);
            } else if (flags & SETTING_RELAYOUT_DIALOGS) {
                c->font_update();
            }
            if (flags & SETTING_METRICS)
                c->state_set(LAYOUT_PENDING, true);
        }
        // The base hears CHANGED for both codes, as a reload has already been done by now. The
        // controls' setting_changed comes after it and gets the RELOAD code in both cases.
        WindowBase::broadcast(SETTINGS_BROADCAST_CHANGED, argument);
        if (!state_has(WINDOW_STATE_CLOSING)) {
            for (Control* c : controls_get())
                if (Control::is_valid(c))
                    c->setting_changed(int32_t(SETTINGS_BROADCAST_RELOAD), setting);
            // A second loop, so that each control has had setting_changed before the first one
            // gets metrics_changed.
            if (setting == 1)
                for (Control* c : controls_get())
                    if (Control::is_valid(c))
                        c->metrics_changed();
        }
        return;
    }
    WindowBase::broadcast(code, argument);
}

// ---- Window input overrides ----

// A press or release goes through the window's classification first (clicks and double clicks, on
// the window's clock, at the canvas point), which hands it to mouse_button_route with the click bits
// set: a control such as a push button acts on the click, not on the release alone.
void Window::mouse_button(MouseButton button, bool down, os::Point point, uint32_t flags)
{
    WindowBase::mouse_button(button, down, point, flags);
}

// The wheel comes at a point of the screen; the controls are placed on the window's canvas. The
// window counts notches towards the user as positive, the controls count them as their scroll bars
// do: a turn away from the user (up) is positive.
void Window::wheel_vertical(int32_t notches, os::Point point, uint32_t flags)
{
    const Point at = point_from_screen(*this, *this, Point { point.x, point.y });
    // The sign is turned for the controls: one notch towards the user arrives as 1 and is offered
    // as -1. If no control takes it, the base gets the original notches and the screen point,
    // provided that a handler has not closed the window.
    if (!wheel_route(at, -double(notches), false, flags) && WindowBase::is_valid(this))
        WindowBase::wheel_vertical(notches, point, flags);
}

void Window::wheel_horizontal(int32_t notches, os::Point point, uint32_t flags)
{
    const Point at = point_from_screen(*this, *this, Point { point.x, point.y });
    // Unlike the vertical wheel, the horizontal one keeps its sign.
    if (!wheel_route(at, double(notches), true, flags) && WindowBase::is_valid(this))
        WindowBase::wheel_horizontal(notches, point, flags);
}

bool Window::focus_notify(bool gained, os::WindowHandle other)
{
    // While a popup is open, focus changes are ignored altogether: the focused control stays as it
    // is and the base is not told.
    if (m_popup || state_has(WINDOW_STATE_POPUP_OPEN))
        return false;
    if (!gained) {
        hover_clear();
        // Saved first, because focus_clear empties m_focus. The control is remembered only if it
        // outlived that call and still belongs to this window.
        Control* had = m_focus;
        focus_clear(true);
        if (!WindowBase::is_valid(this))
            return false;
        if (had && Control::is_valid(had) && control_owns(had))
            m_remembered = had;
    } else if (!has_handle() || os::window_is_enabled(handle_get())) {
        // A focus still set when the window gains the keys is cleared and remembered first, so
        // that focus_set below gives it anew. A disabled window skips all this, though the base is
        // still told.
        if (Control* had = m_focus) {
            focus_clear(true);
            if (!WindowBase::is_valid(this))
                return false;
            if (Control::is_valid(had) && control_owns(had))
                m_remembered = had;
        }
        if (m_remembered && Control::is_valid(m_remembered))
            focus_set(m_remembered, false);
    }
    return WindowBase::focus_notify(gained, other);
}

// ---- Drops ----

namespace {

bool drop_point_in(Control* c, const DropInfo& drop)
{
    return Control::is_valid(c) && c->visible_get() && c->point_test(drop.position.x, drop.position.y);
}

} // namespace

bool Window::tree_drop_route(DropInfo& drop)
{
    for (Control* c : controls_get()) {
        if (!drop_point_in(c, drop))
            continue;
        // The window's first hook can take the drop before the control sees it. The second hook is
        // reached only if both the first hook and the control declined, so it is a fallback and
        // not a notice after success.
        if (tree_drop_before(c, drop) || c->tree_branch_drop(drop) || tree_drop_after(c, drop)) {
            // A drop can change the contents that other controls depend on, so their enabled
            // states are worked out again.
            controls_enable_update();
            return true;
        }
    }
    return false;
}

bool Window::files_drop_route(
    DropInfo& drop, const std::vector<String>& paths, bool wide, Control* drag_source)
{
    for (Control* c : controls_get()) {
        // The control the files are dragged from is passed over, so a drag cannot end on its own
        // source.
        if (c == drag_source || !drop_point_in(c, drop))
            continue;
        // The wide flag picks the folder handlers in place of the file handlers; in both sets the
        // order is hook, control, hook, ending at the first taker.
        const bool taken = wide ? (folders_drop_before(c, drop, paths) || c->folders_drop(drop, paths)
                               || folders_drop_after(c, drop, paths))
                                : (files_drop_before(c, drop, paths) || c->files_drop(drop, paths)
                                    || files_drop_after(c, drop, paths));
        if (taken) {
            controls_enable_update();
            return true;
        }
    }
    return false;
}

bool Window::data_drop_route(DropInfo& drop, const String& text, const String& text_wide)
{
    for (Control* c : controls_get()) {
        if (!drop_point_in(c, drop))
            continue;
        // The hooks see only the first text, while the control is given both forms and can choose.
        if (data_drop_before(c, drop, text, 0) || c->drop(drop, text, text_wide)
            || data_drop_after(c, drop, text, 0)) {
            controls_enable_update();
            return true;
        }
    }
    return false;
}

// ---- Lists and trees: drags that a control offered through drag_watch ----

void Window::drag_begin(int32_t x, int32_t y, int32_t button, void* data)
{
    auto* control = static_cast<Control*>(data);
    // The control may have gone between the offer of the drag and its start, so the pointer is
    // checked before any member is called. One that has moved to another window is left alone too.
    if (!control || !Control::is_valid(control) || control->window_get() != this)
        return;
    control->drag_start(x, y, uint32_t(button));
}
