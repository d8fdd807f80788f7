// Balloon help: the request, the 200 ms timer that shows and hides the balloon, and the hooks through
// which controls, windows, the key chain, popup menus and caption buttons reach it.

#include "framework/controls/balloon_help.h"

#include "framework/controls/control.h"
#include "framework/controls/window.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/framework_gui.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu_window.h"
#include "framework/window/message_table.h"
#include "framework/window/window_arithmetic.h"
#include "framework/window/window_timers.h"

#include <algorithm>

namespace {

enum BalloonSetting : int32_t {
    SETTING_BALLOON_ENABLED = 18,
    SETTING_BALLOON_HIDE_ON_MOVE = 20,
    SETTING_BALLOON_USE_TIMEOUT = 91,
    // In seconds; up_should_hide treats anything below 1 as 1, so 0 still leaves the balloon up
    // for 1000 ms.
    SETTING_BALLOON_TIMEOUT = 92,
    // In milliseconds since the last input; owner_ready treats a negative value as 0, which means
    // no wait.
    SETTING_BALLOON_DELAY = 105,
};

// The one record that requests, the timer and the hooks share. The window object outlives a hide
// and is reused, while owner, control and shown_tick are cleared with each completed hide. The
// owner and control pointers own nothing and may outlive their objects, so is_valid must pass
// before either is dereferenced.
struct BalloonState {
    std::unique_ptr<BalloonHelpWindow> window;
    WindowBase* owner = nullptr; // whose balloon is pending or shown
    os::WindowHandle timer_window {}; // the handle the timer runs on
    uint32_t shown_tick = 0; // 0 while hidden
    Control* control = nullptr;
    // Serial of the control when it asked. A later control created at the same address has another
    // serial and is not mistaken for it.
    int32_t control_serial = 0;
    os::Point last_pointer { BALLOON_POINT_NONE, BALLOON_POINT_NONE };
    uint32_t flags = 0;
    Rect target;
    Rect preferred;
    // Set while a request runs, so that a request made from inside it, for example by a control
    // hearing balloon_hidden, is refused.
    bool requesting = false;
    bool hiding = false;
    // The window seen in front, and since when (the owner must have been in front a while).
    os::WindowHandle front {};
    uint32_t front_since = 0;
};

BalloonState g;

// Compares tick counts across the 32-bit wrap by the sign of their difference: a = 5 and b =
// 0xFFFFFFF0 give 21, so a is later. It holds only while the two lie less than 2^31 ms (about 24
// days) apart.
bool tick_after(uint32_t a, uint32_t b)
{
    return int32_t(a - b) > 0;
}

// A default rectangle stands for none.
bool rect_blank(const Rect& r)
{
    return r == Rect() || !r.is_valid();
}

// Edges are inclusive, so a one-pixel rectangle has left == right and still contains its point. A
// blank rectangle contains nothing.
bool rect_contains(const Rect& r, os::Point p)
{
    return !rect_blank(r) && p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

void timer_stop()
{
    if (!os::is_null(g.timer_window))
        os::timer_kill(g.timer_window, TIMER_BALLOON_HELP);
    g.timer_window = {};
}

void timer_handler(WindowBase&)
{
    balloon_help_timer_step();
}

// Keeps at most one timer: when the owner's handle differs from the one in use, the old timer is
// killed first. timer_window is set only on success, so timer_stop knows what to kill.
void timer_start(WindowBase& owner)
{
    if (!owner.has_handle())
        return;
    if (g.timer_window != owner.handle_get())
        timer_stop();
    window_timer_handler_set(TIMER_BALLOON_HELP, timer_handler);
    if (os::timer_set(owner.handle_get(), TIMER_BALLOON_HELP, BALLOON_TIMER_MS))
        g.timer_window = owner.handle_get();
}

bool mouse_button_down()
{
    // The high bit tells that the key is down at this moment.
    for (uint32_t key : { os::VK_LBUTTON, os::VK_RBUTTON, os::VK_MBUTTON })
        if (os::key_async_state_get(key) & 0x8000)
            return true;
    return false;
}

// Message notes put before the table's handlers: a window taking the activation (the owner must
// have been in front a while) and a button press anywhere (it hides the balloon).
template <uint32_t Message> struct MessageNote {
    static inline MessageHandler next = nullptr;
    static os::LResult handle(WindowBase& window, os::WParam wparam, os::LParam lparam)
    {
        if constexpr (Message == os::WM_ACTIVATE) {
            if ((wparam & 0xFFFF) != os::WA_INACTIVE && window.has_handle()) {
                g.front = window.handle_get();
                g.front_since = os::tick_count_get();
            }
        } else if (balloon_help_is_up()) {
            balloon_help_hide();
        }
        // Hiding the balloon calls into a control, which may destroy the window that received the
        // press, so it is checked again before the next handler gets it.
        return WindowBase::is_valid(&window) ? next(window, wparam, lparam) : 0;
    }
    // Only before a handler of the table (a message without one keeps its default way); again after
    // start-up refilled the table.
    static void ensure()
    {
        const MessageHandler current = message_handler_find(Message);
        // Without the test against handle, a second call would store handle as its own next and
        // the message would recurse without end.
        if (current && current != handle) {
            next = current;
            message_handler_add(Message, handle);
        }
    }
};

void message_notes_ensure()
{
    MessageNote<os::WM_ACTIVATE>::ensure();
    MessageNote<os::WM_LBUTTONDOWN>::ensure();
    MessageNote<os::WM_RBUTTONDOWN>::ensure();
    MessageNote<os::WM_MBUTTONDOWN>::ensure();
    MessageNote<os::WM_NCLBUTTONDOWN>::ensure();
    MessageNote<os::WM_NCRBUTTONDOWN>::ensure();
}

// A change of the window in front that no activation message told of (a window activated while it
// was being created) counts from now.
void front_track(uint32_t now)
{
    os::WindowHandle const front = os::window_foreground_get();
    if (front != g.front) {
        // The first window seen in front was there before the balloon looked: long enough.
        g.front_since = os::is_null(g.front) ? now - BALLOON_OWNER_ACTIVE_MS : now;
        g.front = front;
    }
}

// The balloon being up: whether it should go now.
bool up_should_hide(uint32_t now)
{
    // shown_tick is taken after the window is shown, so only input later than that counts; the
    // input that led to the balloon does not hide it.
    if (!(g.flags & BALLOON_TYPING_KEEPS) && setting_get_bool(SETTING_BALLOON_HIDE_ON_MOVE)
        && tick_after(last_input_tick_get(), g.shown_tick))
        return true;
    if (mouse_button_down())
        return true;
    if (setting_get_bool(SETTING_BALLOON_USE_TIMEOUT)
        && now - g.shown_tick >= uint32_t(std::max(1, setting_get_int(SETTING_BALLOON_TIMEOUT))) * 1000u)
        return true;
    // This flag only waives the pointer test below; later input, a button press and the timeout
    // above still end the balloon.
    if (g.flags & BALLOON_REQUEST_KEEP)
        return false;
    // The pointer may rest on the target or on the balloon itself; anywhere else hides it.
    os::Point const p = os::cursor_position_get();
    if (rect_contains(g.target, p))
        return false;
    BalloonHelpWindow* w = g.window.get();
    return !(w && w->has_handle() && rect_contains(w->placed_get(), p));
}

// A false answer is not final: the request stays pending and the next timer step asks again.
// Showing at once skips the two waits at the end, but not the checks on the owner's own state or
// on its being in front.
bool owner_ready(WindowBase& owner, uint32_t now)
{
    os::WindowHandle const h = owner.handle_get();
    // modal_child_get has to answer the owner itself; if it names another window, no balloon
    // appears over this owner.
    if (!owner.has_handle() || owner.is_minimized() || owner.is_closing() || !os::window_is_enabled(h)
        || !os::window_is_visible(h) || owner.modal_child_get() != &owner)
        return false;
    if (!(g.flags & BALLOON_BACKGROUND_OWNER) && !owner.is_foreground_chain())
        return false;
    if (g.flags & BALLOON_REQUEST_AT_ONCE)
        return true;
    if (now - g.front_since < BALLOON_OWNER_ACTIVE_MS)
        return false;
    return now - last_input_tick_get() >= uint32_t(std::max(0, setting_get_int(SETTING_BALLOON_DELAY)));
}

// ---- Hooks ----

Rect screen_rect_of(Window& owner, Rect r)
{
    const Point o = owner.client_origin_screen_get();
    r.offset(o.x, o.y);
    return r;
}

// Turns a control's request, whose rectangles are relative to the owner's client area, into one in
// screen coordinates. The mode keeps its default BALLOON_MODE_CHOOSE, which mode_set turns into
// BALLOON_MODE_FULL.
bool control_take(const BalloonHelpRequest& request)
{
    if (!request.owner)
        return false;
    BalloonShowRequest show;
    show.title = request.title;
    show.text = request.text;
    show.third = request.extra;
    show.target = screen_rect_of(*request.owner, request.target);
    show.preferred = screen_rect_of(*request.owner, request.placement);
    show.owner = request.owner;
    show.flags = request.flags & ~BALLOON_REQUEST_REPLACE;
    show.control = request.control;
    show.value = request.value;
    return balloon_help_request(show);
}

bool control_shown_for(const Control* control)
{
    if (!balloon_help_is_up())
        return false;
    return !control || balloon_help_control_get() == control;
}

void control_timer_run()
{
    balloon_help_timer_step(true);
}

// A null owner hides the balloon whoever owns it; otherwise only the owner's own balloon goes.
void window_hide(const WindowBase* owner)
{
    if (!owner || owner == g.owner)
        balloon_help_hide();
}

// Compares addresses only and never dereferences the window.
bool window_belongs_to(const WindowBase* window)
{
    return window && (window == g.owner || window == g.window.get());
}

bool key_hide(os::WindowHandle key_window)
{
    BalloonHelpWindow* w = g.window.get();
    if (!w || !w->has_handle() || !balloon_help_is_up())
        return false;
    // Worked out before hiding, because hiding closes the balloon window and its handle with it.
    const bool to_balloon = key_window == w->handle_get();
    if (!(g.flags & BALLOON_TYPING_KEEPS))
        balloon_help_hide();
    return to_balloon;
}

// An option without a hint makes the request fail with an empty text, which also takes down the
// balloon of the option highlighted before. Otherwise the timer step is run directly, so the tip
// need not wait up to 200 ms for the next tick.
void menu_option_show(MenuWindow& window, const MenuOption& option, const Rect& row)
{
    BalloonShowRequest show;
    show.text = option.hint_get();
    show.target = row;
    // Beside the option's row, not over the menu.
    show.preferred = Rect(row.right + 1, row.top, row.right + 1, row.bottom);
    show.owner = &window;
    // Keyboard highlighting counts too: the pointer need not be on the row; the balloon goes with the
    // next option's or with the menu.
    show.flags
        = BALLOON_REQUEST_AT_ONCE | BALLOON_REQUEST_KEEP | BALLOON_BACKGROUND_OWNER | BALLOON_ABOVE_ALL;
    show.mode = BALLOON_MODE_TIP;
    if (balloon_help_request(show))
        balloon_help_timer_step(true);
}

} // namespace

// ---- The request ----

bool balloon_help_request(const BalloonShowRequest& request)
{
    if (g.requesting)
        return false;
    if (!request.force && !setting_get_bool(SETTING_BALLOON_ENABLED))
        return false;
    // A disabled balloon window is left as it is; balloon_help_hide refuses to touch it for the
    // same reason.
    if (g.window && g.window->has_handle() && !os::window_is_enabled(g.window->handle_get()))
        return false;
    WindowBase* owner = request.owner;
    if (!owner || !WindowBase::is_valid(owner) || owner->balloon_disabled_get() || !owner->has_handle()
        || !os::window_is_enabled(owner->handle_get()))
        return false;
    if (request.text.is_empty()) {
        balloon_help_hide();
        return false;
    }
    g.requesting = true;
    message_notes_ensure();
    if (!g.window)
        g.window = std::make_unique<BalloonHelpWindow>();
    BalloonHelpWindow& w = *g.window;
    // The same texts for the same owner leave a visible balloon up and only refresh its target,
    // flags and control, so repeated requests do not make it flicker. After a hide the owner is
    // null, so the next request always takes this branch.
    if (!w.texts_equal(request.title, request.text, request.third) || owner != g.owner) {
        // Must come before the new texts and owner are stored, since hiding clears both.
        balloon_help_hide();
        w.texts_set(request.title, request.text, request.third);
        g.owner = owner;
        // A new balloon waits for the pointer to rest, not for it to move again.
        g.last_pointer = { BALLOON_POINT_NONE, BALLOON_POINT_NONE };
    }
    g.target = request.target;
    g.preferred = rect_blank(request.preferred) ? request.target : request.preferred;
    g.flags = request.flags;
    w.mode_set(request.mode);
    w.fixed_height_set(request.fixed_height);
    w.target_set(request.target);
    // Stored after the possible hide above, which tells the previous control and then sets this
    // field to null.
    g.control = request.control;
    g.control_serial = request.control ? request.control->serial_get() : 0;
    timer_start(*owner);
    g.requesting = false;
    return true;
}

void balloon_help_hide()
{
    BalloonHelpWindow* w = g.window.get();
    // The hiding flag stops a second hide started from balloon_hidden or from closing the window.
    if (g.hiding || (w && w->has_handle() && !os::window_is_enabled(w->handle_get())))
        return;
    g.hiding = true;
    timer_stop();
    if (w && w->has_handle()) {
        g.last_pointer = os::cursor_position_get();
        Control* control = g.control;
        if (control && Control::is_valid(control) && control->serial_get() == g.control_serial)
            control->balloon_hidden();
        // balloon_hidden runs outside code that may have destroyed the balloon window; w is used
        // again only if it is still the current one.
        if (g.window.get() == w) {
            os::window_show(w->handle_get(), os::SW_HIDE);
            w->close(CLOSE_FORCED | CLOSE_NO_FADE);
            w->texts_clear();
        }
    }
    g.control = nullptr;
    g.owner = nullptr;
    g.shown_tick = 0;
    g.hiding = false;
}

// A handle alone is not enough: while show_for is still at work the window may have one, but
// shown_tick is still 0.
bool balloon_help_is_up()
{
    return g.window && g.window->has_handle() && g.shown_tick != 0;
}

Control* balloon_help_control_get()
{
    return balloon_help_is_up() ? g.control : nullptr;
}

WindowBase* balloon_help_owner_get()
{
    return g.owner;
}

BalloonHelpWindow* balloon_help_window_get()
{
    return g.window.get();
}

// ---- The timer ----

void balloon_help_timer_step(bool pointer_forget)
{
    if (pointer_forget)
        g.last_pointer = { BALLOON_POINT_NONE, BALLOON_POINT_NONE };
    BalloonHelpWindow* w = g.window.get();
    // While a popup menu is tracked only the balloon of one of its options lives.
    const bool menu_blocks = menu_window_is_open()
        && !(
            g.owner && WindowBase::is_valid(g.owner) && g.owner->window_kind_get() == WINDOW_KIND_POPUP_MENU);
    if (!w || framework_stopping_get() || framework_shutting_down_get() || menu_blocks) {
        if (w && w->has_handle())
            balloon_help_hide();
        // Needed besides the hide, which is skipped without a handle and can return early for a
        // disabled window.
        timer_stop();
        return;
    }
    const uint32_t now = os::tick_count_get();
    front_track(now);
    if (w->has_handle()) {
        // The window is just being shown or already closing; a step arriving in between must not
        // interfere.
        if (g.shown_tick == 0 || w->is_closing())
            return;
        if (up_should_hide(now))
            balloon_help_hide();
        return;
    }
    if (w->text_get().is_empty() || !g.owner)
        return;
    if (!WindowBase::is_valid(g.owner)) {
        g.owner = nullptr;
        timer_stop();
        return;
    }
    WindowBase& owner = *g.owner;
    if (!owner_ready(owner, now) || mouse_button_down())
        return;
    os::Point const p = os::cursor_position_get();
    // The pointer was already turned down at this very point, so nothing is tried until it moves
    // or the point is forgotten.
    if (p == g.last_pointer)
        return;
    if (!(g.flags & BALLOON_REQUEST_KEEP) && !rect_contains(g.target, p) && !rect_contains(g.preferred, p)) {
        g.last_pointer = p;
        return;
    }
    if (!w->show_for(&owner, g.preferred, g.flags))
        return;
    // 0 stands for hidden, so a tick count of exactly 0 is stored as 1.
    g.shown_tick = std::max(1u, os::tick_count_get());
    g.last_pointer = { BALLOON_POINT_NONE, BALLOON_POINT_NONE };
}

// Unlike balloon_help_hide, this does not tell the control. The timer is stopped first because
// resetting the state forgets which handle it runs on.
void balloon_help_destroy()
{
    timer_stop();
    if (g.window && g.window->has_handle())
        g.window->close(CLOSE_FORCED | CLOSE_NO_FADE);
    g.window.reset();
    g = BalloonState {};
}

// ---- Placement ----

Rect balloon_help_place(Size size, const Rect& preferred, const Rect& area, uint32_t flags, bool* below)
{
    const int32_t width = std::max(1, size.width), height = std::max(1, size.height);
    if (flags & BALLOON_AT_POINT) {
        if (below)
            *below = true;
        return Rect(preferred.left, preferred.top, preferred.left + width - 1, preferred.top + height - 1);
    }
    const int32_t room_below = area.bottom - preferred.bottom, room_above = preferred.top - area.top;
    const bool down = room_below >= height || room_below >= room_above;
    int32_t y = down ? preferred.bottom + 1 : preferred.top - height;
    int32_t x = preferred.left;
    // The area's left and top are applied last, so a balloon larger than the area keeps its left
    // and top edges inside and overflows at the right and bottom.
    x = std::max(area.left, std::min(x, area.right + 1 - width));
    y = std::max(area.top, std::min(y, area.bottom + 1 - height));
    if (below)
        *below = down;
    return Rect(x, y, x + width - 1, y + height - 1);
}

// ---- Installing ----

void balloon_help_install()
{
    BalloonHelpHooks hooks;
    hooks.take = control_take;
    hooks.shown_for = control_shown_for;
    hooks.hide = balloon_help_hide;
    hooks.timer_run = control_timer_run;
    balloon_help_hooks_set(hooks);
    // The current hooks are read, changed and written back so that entries set by others survive;
    // the key hooks below are treated the same way.
    WindowBaseHooks window_hooks = window_base_hooks_get();
    window_hooks.balloon_help_hide = window_hide;
    window_hooks.balloon_help_belongs_to = window_belongs_to;
    window_base_hooks_set(window_hooks);
    KeyPopupHooks keys = key_popup_hooks_get();
    keys.balloon_help_hide = key_hide;
    key_popup_hooks_set(keys);
    menu_option_balloon_hook_set(menu_option_show);
    WindowBase::caption_tip_hook_set([](WindowBase& window, const String& text, const os::Rect& button) {
        BalloonShowRequest show;
        show.text = text;
        // The button's right and bottom edges are exclusive while Rect's are inclusive: 100 to 146
        // becomes 100 to 145.
        show.target = Rect(button.left, button.top, button.right - 1, button.bottom - 1);
        show.preferred = show.target;
        show.owner = &window;
        // Without BALLOON_REQUEST_KEEP and BALLOON_BACKGROUND_OWNER, the pointer must be on the
        // button and the window in front, unlike for a menu option.
        show.flags = BALLOON_REQUEST_AT_ONCE;
        show.mode = BALLOON_MODE_TIP;
        if (balloon_help_request(show))
            balloon_help_timer_step(true);
    });
    window_timer_handler_set(TIMER_BALLOON_HELP, timer_handler);
    message_notes_ensure();
}

void balloon_help_hooks_fill(FrameworkGuiHooks& hooks)
{
    hooks.balloon_help_destroy = balloon_help_destroy;
    balloon_help_install();
}
