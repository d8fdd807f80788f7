// Window as control host: the control list, focus and tab order, the default button, capture, ticks,
// tracked commands, error messages about a control and the window's life with its controls.

#include "framework/controls/project_control_binding.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/core/format.h"
#include "framework/drawing/interface_settings.h"
#include "framework/window/message_table.h"
#include "framework/window/window_coordinates.h"
#include "framework/window/window_timers.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <unordered_set>

using namespace control_state;

namespace {

// One function serves the tick timer of every window, so the cast picks out the windows that host
// controls; any other WindowBase ignores the tick.
void control_ticks_timer(WindowBase& window)
{
    if (auto* host = dynamic_cast<Window*>(&window))
        host->controls_tick();
}

} // namespace

Window::Window()
{
    // The static initializer runs once per process, when the first Window is constructed, so the
    // timer handler and the control binding are in place before any control can ask for ticks.
    static const bool s_installed = [] {
        window_timer_handler_set(TIMER_CONTROL_TICKS, control_ticks_timer);
        project_control_binding_install();
        return true;
    }();
    (void)s_installed;
    control_fields_reset();
}

Window::~Window()
{
    // By now the derived part of the window is gone, so virtual calls made during the close reach
    // Window's versions at most. A derived window that owns its controls calls
    // controls_release_and_close in its own destructor instead.
    if (has_handle())
        close(CLOSE_FORCED | CLOSE_NO_FADE);
    controls_release();
    m_hover.clear();
    m_capture_stack.clear();
    m_ticks.clear();
}

// Nulls the list ends without unlinking any control, so it suits only a window with nothing
// attached, as in the constructor. The tick list, the capture stack and the hover set are left as
// they are.
void Window::control_fields_reset()
{
    m_focus = m_capture = m_remembered = m_popup = m_initial_focus = m_status_bar = nullptr;
    m_tracked_command = COMMAND_NONE;
    m_tracked_flags = 0;
    m_mnemonic_modifiers = 2;
    m_mnemonic_alt = false;
    m_first = m_last = nullptr;
}

// ---- Control list ----

void Window::control_attach(Control* control)
{
    // Attaching a control twice changes nothing and keeps its place in the order. A control still
    // linked in another window must be detached there first, because its window and both links are
    // overwritten below.
    if (!control || control_owns(control))
        return;
    control->m_window = this;
    control->m_previous = m_last;
    control->m_next = nullptr;
    if (m_last)
        m_last->m_next = control;
    else
        m_first = control;
    m_last = control;
}

void Window::control_detach(Control* control)
{
    if (!control || !control_owns(control))
        return;
    // The focus goes while the control is still linked, so the focus hooks still find it in the
    // window's list.
    if (m_focus == control)
        focus_clear(true);
    // The hooks run by focus_clear can hand the focus back to this control; the pointer is dropped
    // regardless before the links go.
    if (m_focus == control)
        m_focus = nullptr;
    if (control->m_previous)
        control->m_previous->m_next = control->m_next;
    else
        m_first = control->m_next;
    if (control->m_next)
        control->m_next->m_previous = control->m_previous;
    else
        m_last = control->m_previous;
    control->m_next = control->m_previous = nullptr;
    if (m_capture == control)
        m_capture = nullptr;
    if (m_remembered == control)
        m_remembered = nullptr;
    if (m_initial_focus == control)
        m_initial_focus = nullptr;
    if (m_popup == control)
        m_popup = nullptr;
    if (m_status_bar == control)
        m_status_bar = nullptr;
    m_hover.erase(control);
    // Also kills the window's tick timer when this was the last ticking control.
    tick_remove(control);
    control->state_set(TICKING, false);
}

// Compares addresses only and never dereferences the argument, so it can be asked about a pointer
// whose control may already be gone.
bool Window::control_owns(const Control* control) const
{
    for (const Control* c = m_first; c; c = c->m_next)
        if (c == control)
            return true;
    return false;
}

// Answers a snapshot. Loops that call into controls walk this copy, because such calls may attach,
// detach or destroy controls; an entry can therefore be stale and is checked with
// Control::is_valid before use.
std::vector<Control*> Window::controls_get() const
{
    std::vector<Control*> list;
    for (Control* c = m_first; c; c = c->m_next)
        list.push_back(c);
    return list;
}

std::vector<Control*> Window::controls_pointer_order() const
{
    std::vector<Control*> list = controls_get();
    auto popup = std::find(list.begin(), list.end(), m_popup);
    // Moves the popup control to the front and keeps the order of the rest: A, B, P, C becomes P,
    // A, B, C. With no popup the search for null finds nothing and the attach order stands.
    if (popup != list.end())
        std::rotate(list.begin(), popup, popup + 1);
    return list;
}

Control* Window::control_at(Point point) const
{
    // Counts the ancestors of a control: 0 for a control directly in the window, 1 for its child.
    auto depth = [](const Control* c) {
        int32_t levels = 0;
        for (const Control* up = c->parent_control_get(); up; up = up->parent_control_get())
            ++levels;
        return levels;
    };
    Control* found = nullptr;
    int32_t found_depth = -1;
    for (Control* c : controls_pointer_order()) {
        if (!Control::is_valid(c) || !c->visible_get() || !c->point_test(point.x, point.y))
            continue;
        const int32_t levels = depth(c);
        // Strictly greater, so among equally deep controls the first in pointer order wins, which
        // favours the popup control. A deeper control still beats it: with a panel at depth 0 and
        // a button inside it at depth 1 under the point, the button is found.
        if (levels > found_depth) {
            found = c;
            found_depth = levels;
        }
    }
    return found;
}

void Window::controls_release()
{
    for (Control* c : controls_get()) {
        // Hiding or releasing an earlier control may have destroyed this one or moved it to
        // another window.
        if (!Control::is_valid(c) || c->m_window != this)
            continue;
        // Hidden first, while the control still has its window.
        c->shown_set(false);
        c->window_set(nullptr);
    }
}

void Window::controls_release_and_close()
{
    controls_release();
    if (is_valid(this) && has_handle())
        (void)close(CLOSE_FORCED | CLOSE_NO_FADE);
}

void Window::controls_show(bool show)
{
    // Controls marked KEPT_HIDDEN are passed over only when showing; hiding applies to them too.
    for (Control* c : controls_get())
        if (Control::is_valid(c) && !(show && c->state_has(KEPT_HIDDEN)))
            c->shown_set(show);
}

Control* Window::control_find(const String& name)
{
    // An empty name would otherwise match the first unnamed control. Names need not be unique: the
    // first match in attach order is answered.
    if (name.is_empty())
        return nullptr;
    for (Control* c = m_first; c; c = c->m_next)
        if (c->name_get() == name)
            return c;
    return nullptr;
}

// ---- Focus ----

bool Window::input_ready() const
{
    return has_handle() && !is_minimized() && os::window_is_visible(handle_get());
}

// Gives a control the keyboard focus. A control without a parent, or one marked FOCUS_ROOT,
// becomes m_focus itself; for any other subcontrol the window first focuses an ancestor and then
// lets the subcontrol take the focus inside it. Hooks run along the way and may destroy the
// control or the window, so both are checked again after them.
bool Window::focus_set(Control* control, bool notify)
{
    if (!control)
        return false;
    if (control->has_focus() && m_focus == control)
        return true;
    if (!control_owns(control) || !control->usable_get() || control->state_has(NOT_TAB_STOP))
        return false;
    // A hook that asks for the same control while its focus change is under way is refused, which
    // stops endless recursion.
    if (control->state_has(BEING_FOCUSED))
        return false;
    // A disabled window cannot take the focus now; the control is remembered so that focus_restore
    // can focus it later, and the answer is still false.
    if (has_handle() && !os::window_is_enabled(handle_get())) {
        m_remembered = control;
        return false;
    }
    if (!input_ready())
        return false;
    // The window must hold the system's keyboard focus before a control in it can, unless the
    // window is marked as never taking it or the control keeps the focus where it is.
    if (!state_has(WINDOW_STATE_NO_FOCUS) && !has_focus() && !control->focus_keep_is()) {
        m_remembered = nullptr;
        if (!WindowBase::focus_take())
            return false;
    }
    // Asked again because taking the window focus may have run code that already focused this
    // control.
    if (m_focus == control)
        return true;
    // The serial tells this control from another one later created at the same address, which the
    // pointer alone cannot.
    const int32_t serial = control->serial_get();
    control->state_set(BEING_FOCUSED, true);
    // Clears BEING_FOCUSED on every return path below, but leaves the memory alone when the
    // control is gone.
    struct Guard {
        Control* control;
        int32_t serial;
        ~Guard()
        {
            if (Control::is_same(control, serial))
                control->state_set(BEING_FOCUSED, false);
        }
    } guard { control, serial };
    if (control->type_get() == CONTROL_TYPE_BUTTON || (m_focus && m_focus->type_get() == CONTROL_TYPE_BUTTON))
        if (Control* button = default_button_get())
            button->invalidate();
    Control* parent = control->parent_control_get();
    if (!parent || control->state_has(FOCUS_ROOT)) {
        // The old control loses the focus completely, with its hooks, before the new one hears
        // anything. With notify the order is: old changing, old changed, new changing, new
        // changed.
        focus_clear(notify);
        if (!WindowBase::is_valid(this) || !Control::is_same(control, serial))
            return false;
        if (notify) {
            control_focus_changing(control, true);
            if (!WindowBase::is_valid(this) || !Control::is_same(control, serial))
                return false;
        }
        // Set before the control is told, so code run by its focus_set already sees it as the
        // window's focus. The control gets false for notify because the window calls the hooks
        // itself.
        m_focus = control;
        m_remembered = control;
        control->focus_set(true, false);
        if (!Control::is_same(control, serial))
            return false;
        if (notify)
            control_focus_changed(control, true);
        // The last hook may have moved the focus elsewhere, so the answer is taken from the
        // control's state now.
        return WindowBase::is_valid(this) && Control::is_same(control, serial) && control->has_focus();
    }
    // A subcontrol: the outermost ancestor that takes the focus for it.
    Control* top = control;
    // Climbs until a FOCUS_ROOT, a control without a parent, or one whose parent is NOT_TAB_STOP.
    while (!top->state_has(FOCUS_ROOT) && top->parent_control_get()
        && !top->parent_control_get()->state_has(NOT_TAB_STOP))
        top = top->parent_control_get();
    // When the climb stops at the control itself, it is focused directly and m_focus stays
    // unchanged. Otherwise the ancestor must have the focus or get it first; if it refuses, the
    // subcontrol gets none.
    if (top == control || m_focus == top || focus_set(top, notify)) {
        if (!Control::is_same(control, serial))
            return false;
        return control->focus_set(true, notify);
    }
    return false;
}

void Window::focus_clear(bool notify)
{
    Control* control = m_focus;
    if (!control)
        return;
    // A destroyed control is only forgotten: no hooks run and nothing is called on it.
    if (!Control::is_valid(control)) {
        m_focus = nullptr;
        return;
    }
    // Without this focus_restore would bring back a focus that was taken away on purpose;
    // focus_set records the new control afterwards.
    if (m_remembered == control)
        m_remembered = nullptr;
    const int32_t serial = control->serial_get();
    if (notify) {
        control_focus_changing(control, false);
        if (!WindowBase::is_valid(this))
            return;
    }
    // Closing transient parts runs control code that may destroy the focus control, hence the
    // identity check that follows.
    transients_close();
    if (!Control::is_same(control, serial)) {
        if (m_focus == control)
            m_focus = nullptr;
        return;
    }
    if (m_focus == control)
        m_focus = nullptr;
    control->focus_set(false, false);
    if (notify && Control::is_same(control, serial))
        control_focus_changed(control, false);
}

// A control can have the focus without being m_focus, as a subcontrol inside a focused ancestor
// does. Such a control is told directly, without the window's hooks.
void Window::focus_drop(Control* control)
{
    if (!control)
        return;
    if (m_focus == control)
        focus_clear(true);
    else if (control->has_focus())
        control->focus_set(false, false);
}

bool Window::control_focus(Control* control)
{
    if (!control || !Control::is_valid(control))
        return false;
    return control->focus_request(true);
}

void Window::focus_restore()
{
    if (m_remembered && Control::is_valid(m_remembered))
        control_focus(m_remembered);
}

void Window::focus_move(bool forward)
{
    std::vector<Control*> order;
    // The tab stops are the usable controls in attach order that are top-level or a FOCUS_ROOT;
    // other subcontrols are left to their ancestor.
    for (Control* c = m_first; c; c = c->m_next)
        if (c->usable_get() && !c->state_has(NOT_TAB_STOP) && !c->state_has(NOT_IN_TAB_ORDER)
            && (!c->parent_control_get() || c->state_has(FOCUS_ROOT)))
            order.push_back(c);
    if (order.empty())
        return;
    transients_close();
    Control* target = nullptr;
    // With a single stop the focus is set, but focus_tabbed_in is not called.
    if (order.size() == 1) {
        target = order[0];
        focus_set(target, true);
        return;
    }
    auto it = std::find(order.begin(), order.end(), m_focus);
    // Wraps at both ends: with A, B, C, forward from C gives A and backward from A gives C. When
    // the focus is on none of the stops, forward starts at the first and backward at the last.
    if (it != order.end()) {
        if (forward)
            target = (it + 1 == order.end()) ? order.front() : *(it + 1);
        else
            target = (it == order.begin()) ? order.back() : *(it - 1);
    } else {
        target = forward ? order.front() : order.back();
    }
    const int32_t serial = target->serial_get();
    if (focus_set(target, true) && Control::is_same(target, serial))
        target->focus_tabbed_in();
}

Control* Window::default_button_get() const
{
    for (Control* c = m_first; c; c = c->m_next)
        if (c->type_get() == CONTROL_TYPE_BUTTON && c->is_default_button())
            return c;
    return nullptr;
}

bool Window::default_button_press()
{
    Control* button = default_button_get();
    if (!button || !button->usable_get())
        return false;
    // Presses by a simulated left click at the button's top left corner without modifiers, so it
    // takes the same path as a mouse click; the answer is that of the click handling.
    return button->mouse_left_click(button->bounds_get().left, button->bounds_get().top, 0);
}

// ---- Capture, hover, ticks ----

void Window::capture_push(Control* control)
{
    // The previous holder is stacked even when it is null, so each push needs exactly one pop.
    // Pushing A and then B stacks null, then A; the first pop gives the capture back to A, the
    // second to nobody.
    m_capture_stack.push_back(m_capture);
    m_capture = control;
    if (control)
        control->state_set(HOLDS_CAPTURE, true);
    if (has_handle())
        os::mouse_capture_set(handle_get());
}

void Window::capture_pop()
{
    if (m_capture_stack.empty())
        return;
    if (m_capture && Control::is_valid(m_capture))
        m_capture->state_set(HOLDS_CAPTURE, false);
    m_capture = m_capture_stack.back();
    m_capture_stack.pop_back();
    // The system's mouse capture is released only with the outermost pop; inner pops just change
    // which control holds it.
    if (m_capture_stack.empty() && has_handle())
        os::mouse_capture_release();
}

void Window::controls_hover_reset()
{
    std::vector<Control*> hovered(m_hover.begin(), m_hover.end());
    // Emptied before any control is told, since mouse_leave may call hover_add or hover_remove and
    // change the set.
    m_hover.clear();
    for (Control* c : hovered) {
        if (!Control::is_valid(c))
            continue;
        c->state_set(MOUSE_INSIDE, false);
        c->mouse_leave();
        if (Control::is_valid(c))
            c->invalidate();
    }
}

void Window::tick_add(Control* control)
{
    if (!control || std::find(m_ticks.begin(), m_ticks.end(), control) != m_ticks.end())
        return;
    m_ticks.push_back(control);
    // Only the first ticking control starts the timer. Without a handle ticks_start does nothing,
    // so a control added that early waits in the list until ticks_start is called again.
    if (m_ticks.size() == 1 && !m_ticks_paused)
        ticks_start();
}

void Window::tick_remove(Control* control)
{
    auto it = std::find(m_ticks.begin(), m_ticks.end(), control);
    if (it == m_ticks.end())
        return;
    m_ticks.erase(it);
    if (m_ticks.empty()) {
        if (m_ticks_running && has_handle())
            timer_kill(TIMER_CONTROL_TICKS);
        // Cleared even when there was no handle to kill a timer on, so that a later ticks_start
        // can set it anew.
        m_ticks_running = false;
    }
}

// Pauses the ticks but keeps the list. While paused, tick_add only records controls; ticks_start
// resumes for all of them.
void Window::ticks_stop()
{
    m_ticks_paused = true;
    if (m_ticks_running && has_handle())
        timer_kill(TIMER_CONTROL_TICKS);
    m_ticks_running = false;
}

void Window::ticks_start()
{
    m_ticks_paused = false;
    if (m_ticks.empty() || m_ticks_running || !has_handle())
        return;
    timer_set(CONTROL_TICK_MS, TIMER_CONTROL_TICKS);
    m_ticks_running = true;
}

void Window::controls_tick()
{
    // Walks a copy because a tick may add or remove ticking controls; the second search skips one
    // that an earlier tick in this round removed.
    for (Control* c : std::vector<Control*>(m_ticks))
        if (Control::is_valid(c) && std::find(m_ticks.begin(), m_ticks.end(), c) != m_ticks.end())
            c->tick();
}

void Window::minimized_changed(bool minimized, uint32_t flags)
{
    if (minimized)
        ticks_stop();
    else
        ticks_start();
    WindowBase::minimized_changed(minimized, flags);
}

// ---- Commands in progress ----

bool Window::command_begin(int32_t id, uint32_t flags)
{
    // One command is tracked at a time: a second begin is refused until command_end. Bit 1 of the
    // flags makes is_busy true, and with it suspend_refuse.
    if (m_tracked_command != COMMAND_NONE)
        return false;
    m_tracked_command = id;
    m_tracked_flags = flags;
    return true;
}

void Window::command_end(int32_t id)
{
    // An end for another id is ignored, so code whose command_begin was refused cannot end a
    // different command in progress.
    if (id != m_tracked_command)
        return;
    m_tracked_command = COMMAND_NONE;
    m_tracked_flags = 0;
}

bool Window::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case COMMAND_FOCUS_NEXT:
        focus_move(true);
        return true;
    case COMMAND_FOCUS_PREVIOUS:
        focus_move(false);
        return true;
    case COMMAND_DEFAULT_BUTTON:
        default_button_press();
        return true;
    case COMMAND_CONSUMED_NOTHING:
        return true;
    case COMMAND_FOCUS_RESTORE:
        focus_restore();
        return true;
    case COMMAND_POINTER_REEVALUATE:
        // Routes a mouse move at the cursor's present place, so the controls are matched to the
        // pointer again although it did not move. The routing may destroy the window, hence the
        // check before the balloon help is hidden.
        if (has_handle()) {
            const os::Point at = os::window_screen_to_client(handle_get(), os::cursor_position_get());
            mouse_move_route(at.x, at.y, key_modifiers_get() | 0x800);
            if (auto hide = window_base_hooks_get().balloon_help_hide; hide && WindowBase::is_valid(this))
                hide(this);
        }
        return true;
    default:
        return WindowBase::command(id, argument);
    }
}

// ---- Gaps and layout ----

Rect Window::rect_to_window(const Rect& rect) const
{
    const Point top_left = point_origin_add(*this, { rect.left, rect.top });
    const Point bottom_right = point_origin_add(*this, { rect.right, rect.bottom });
    return rect_scale(*this, Rect(top_left.x, top_left.y, bottom_right.x, bottom_right.y));
}

int32_t Window::gap_get() const
{
    return std::max(1, gap_size_get().width);
}

void Window::relayout()
{
    // A guard of its own: the row layout's resize guard would keep the window from growing to its
    // content.
    static std::unordered_set<const Window*> s_arranging;
    // A nested request for the same window is dropped, not queued; other windows may still be
    // arranged during this one's pass.
    if (m_layout_guard || !s_arranging.insert(this).second)
        return;
    layout_rows();
    s_arranging.erase(this);
}

// ---- Errors ----

void Window::control_error_report(
    Control* control, const String& message, const String& details, int32_t icon)
{
    String message_wide;
    String details_wide;
    // Reads the bytes as Windows-1252 and passes UTF-16 on, so an override of the wide version
    // receives the narrow reports too.
    string_multibyte_to_wide(message, message_wide, 1252);
    string_multibyte_to_wide(details, details_wide, 1252);
    control_error_report_wide(control, message_wide, details_wide, icon);
}

void Window::control_error_report_wide(
    Control* control, const String& message, const String& details, int32_t icon)
{
    // Without a live control nothing is shown at all; the message is lost.
    if (!control || !Control::is_valid(control))
        return;
    const int32_t serial = control->serial_get();
    control_focus(control);
    if (!Control::is_same(control, serial))
        return;
    // Highlighted for as long as the message is up. Focusing and showing the message can both run
    // other code, so the control is identified again after each.
    control->highlight_set(true);
    uint32_t flags = 0x801014;
    // Only a message with no details and fewer than 500 UTF-16 units gets this bit: 499 does, 500
    // does not.
    if (details.is_empty() && message.length_wide() < 500)
        flags |= 0x200000;
    control_message_show(control, message, details, icon, flags);
    if (Control::is_same(control, serial) && control_owns(control))
        control->highlight_set(false);
}

// ---- The window's life ----

bool Window::focus_take()
{
    if (!has_handle() || !os::window_is_enabled(handle_get()))
        return false;
    // A window that already has the focus keeps its control focus; only a window about to take it
    // clears m_focus first.
    if (has_focus())
        return true;
    focus_clear(true);
    if (!WindowBase::is_valid(this))
        return false;
    if (!is_minimized() && os::window_is_visible(handle_get()) && !state_has(WINDOW_STATE_NO_FOCUS))
        return WindowBase::focus_take();
    return false;
}

void Window::close_prepare()
{
    for (Control* c : controls_get())
        if (Control::is_valid(c))
            c->window_closing();
    on_close();
}

void Window::closing_done()
{
    focus_clear(true);
    // The hooks in focus_clear may have set a focus again, so the pointers are nulled after it.
    m_remembered = m_focus = m_capture = m_popup = m_initial_focus = nullptr;
    m_capture_stack.clear();
    // Released controls leave the window for good; otherwise they stay attached but hidden and can
    // be shown again with it.
    if (m_release_on_close)
        controls_release();
    else
        controls_show(false);
    WindowBase::closing_done();
}

void Window::activate_on_open()
{
    if (has_handle() && os::window_is_enabled(handle_get()))
        WindowBase::activate_on_open();
    // Tried even when the window is disabled: focus_set then remembers the control for
    // focus_restore.
    if (m_initial_focus && Control::is_valid(m_initial_focus))
        focus_set(m_initial_focus, true);
}

void Window::transients_close()
{
    for (Control* c : controls_get())
        if (Control::is_valid(c))
            c->transients_close();
}

// Takes the hot state off every control but leaves m_hover as it is; controls_hover_reset empties
// that set and sends mouse_leave.
void Window::hover_clear()
{
    for (Control* c : controls_get())
        if (Control::is_valid(c))
            c->hot_set(false);
}

void Window::settings_changed()
{
    // Read before the base class handles the change, since its work may alter the scale.
    const double point_scale_before = point_scale_get();
    WindowBase::settings_changed();
    // A new resolution: each control measures its font again (its line height is kept in pixels), a
    // control of a fixed font too.
    if (point_scale_get() != point_scale_before)
        for (Control* c : controls_get())
            if (Control::is_valid(c))
                c->font_changed(FONT_CHANGED_RESOLUTION);
    // Runs after the fonts were measured again, so the layout uses the new sizes. Hidden controls
    // are skipped.
    for (Control* c : controls_get())
        if (Control::is_valid(c) && c->state_has(SHOWN))
            c->layout();
}

void Window::moved()
{
    transients_close();
    WindowBase::moved();
}

void Window::text_entries_collect(std::vector<String>& list)
{
    for (Control* c : controls_get())
        c->text_entries_collect(list);
    WindowBase::text_entries_collect(list);
}

void Window::control_error_show(Control* control, int32_t icon, const String& message, const String& details)
{
    control_error_report(control, message, details, icon);
}

void Window::control_error_show_default(Control* control, const String& message, const String& details)
{
    control_error_show(control, window_icon_get(), message, details);
}

void Window::control_error_showf(Control* control, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const String message = string_format_v(format, arguments);
    va_end(arguments);
    // With empty details, a formatted message under 500 units gets the short-message bit in
    // control_error_report_wide.
    control_error_show_default(control, message, String());
}
