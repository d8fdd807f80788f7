// The message table and its handlers: the one place where raw window messages become operations of
// WindowBase. Each handler calls the window's operation and then, where the message needs it, the
// default procedure. A handler that may have destroyed its window checks WindowBase::is_valid before it
// touches it again.

#include "framework/window/message_table.h"

#include "framework/containers/hash_table.h"
#include "framework/core/fatal_error.h"
#include "framework/desktop/window_services.h"
#include "framework/drawing/canvas.h"
#include "framework/platform/process.h"
#include "framework/platform/screen_metrics.h"
#include "framework/window/command_dispatch.h"
#include "framework/window/framework_gui.h"
#include "framework/window/registered_messages.h"
#include "framework/window/window_base.h"
#include "framework/window/window_class.h"
#include "framework/window/window_coordinates.h"
#include "framework/window/window_timers.h"

#include <algorithm>

// Maps message numbers to handler functions and holds those handlers, along with the input and
// session state they share. message_table_fill enters the standard and registered messages,
// message_table_wheel_add the wheel ones, and message_handler_find returns the handler for a
// number or null. A handler unpacks wparam and lparam, calls a WindowBase operation and either
// answers the message itself or hands it to the default procedure through pass. Since an operation
// can run code that destroys the window, validity is tested again between steps. Minimising,
// maximising and restoring done by the system are turned into the framework's own operations, and
// chain_minmax_idle keeps the framework's own changes from being mistaken for them.
CONTAINER_ELEMENT_NAME(MessageHandler, "MessageHandler");

namespace {

constexpr uint32_t MESSAGE_TABLE_BUCKETS = 50;
constexpr uint32_t WM_TASKBAR_MENU = 0x313;
constexpr uint32_t WM_THEMED_CAPTION = 0xAE;
constexpr uint32_t WM_THEMED_FRAME = 0xAF;
constexpr uint32_t WM_NCDESTROY_MESSAGE = os::WM_NCDESTROY;
constexpr uint32_t WM_QUERYENDSESSION_MESSAGE = os::WM_QUERYENDSESSION;
// The period given to the hover timer, which is started when the pointer first moves over a
// window's client area.
constexpr os::LParam HOVER_INTERVAL_MS = 250;
constexpr os::LParam PRF_CHECKVISIBLE = 0x1;

// The table is built on first use and is not freed here, so lookups do not depend on the order in
// which static objects are made or destroyed.
HashTable<MessageHandler, uint32_t>& table()
{
    static auto* const t = [] {
        auto* created = new HashTable<MessageHandler, uint32_t>;
        created->set_bucket_count(MESSAGE_TABLE_BUCKETS);
        return created;
    }();
    return *t;
}

// Set while the system asks about or carries out the end of the session, and cleared again when
// this window refuses or the system reports that the session goes on.
bool g_session_ending = false;
// Besides keys and characters this also drops mouse moves and client-area button messages; wheel
// messages do not look at it.
bool g_keyboard_blocked = false;
// The last points handled, used to drop repeated moves. INT32_MIN lies outside the 16-bit range of
// message coordinates, so the next client move after a reset counts as new.
os::Point g_last_client_move { INT32_MIN, INT32_MIN };
os::Point g_last_frame_move { INT32_MIN, INT32_MIN };

// The cast through int16_t keeps the sign: 0xFFF6 becomes -10. Screen points left of or above the
// primary monitor are negative, and an unsigned reading would put them far off to the right or
// below.
int16_t low_word(os::LParam value)
{
    return int16_t(uint16_t(uint64_t(value) & 0xFFFF));
}
int16_t high_word(os::LParam value)
{
    return int16_t(uint16_t((uint64_t(value) >> 16) & 0xFFFF));
}
os::Point point_of(os::LParam lparam)
{
    return { low_word(lparam), high_word(lparam) };
}

// Handlers can call this right after an operation that may have destroyed the window: for a window
// that is gone it answers 0 instead of reaching the default procedure.
os::LResult pass(WindowBase& window, uint32_t message, os::WParam wparam, os::LParam lparam)
{
    if (!WindowBase::is_valid(&window))
        return 0;
    return window.default_process(message, wparam, lparam);
}

// The result is relative to the outer corner of the window, frame included, not to the client
// area.
os::Point screen_to_window(WindowBase& window, os::Point screen)
{
    os::Rect rect = os::window_rect_get(window.handle_get());
    return { screen.x - rect.left, screen.y - rect.top };
}

// ---- Frame, activation and painting ----

os::LResult on_nc_hit_test(WindowBase& window, os::WParam, os::LParam lparam)
{
    // Indexed by the zone that hit_test returns. Zones 4 to 6 are reported as caption for an own
    // frame, so the system does not run its own close, maximise and minimise buttons there; a
    // system frame reports them as those buttons. Zones 12 to 19 are the sizing edges and corners,
    // the same in both tables.
    static constexpr int32_t own_frame[21] = { os::HTNOWHERE, os::HTCLIENT, os::HTCAPTION, os::HTCAPTION,
        os::HTCAPTION, os::HTCAPTION, os::HTCAPTION, os::HTCAPTION, os::HTCAPTION, os::HTMENU, os::HTMENU,
        os::HTMENU, os::HTTOP, os::HTTOPLEFT, os::HTTOPRIGHT, os::HTBOTTOM, os::HTBOTTOMLEFT,
        os::HTBOTTOMRIGHT, os::HTLEFT, os::HTRIGHT, os::HTTRANSPARENT };
    static constexpr int32_t system_frame[21] = { os::HTNOWHERE, os::HTCLIENT, os::HTCAPTION, os::HTCAPTION,
        os::HTCLOSE, os::HTMAXBUTTON, os::HTMINBUTTON, os::HTCAPTION, os::HTCAPTION, os::HTMENU, os::HTMENU,
        os::HTMENU, os::HTTOP, os::HTTOPLEFT, os::HTTOPRIGHT, os::HTBOTTOM, os::HTBOTTOMLEFT,
        os::HTBOTTOMRIGHT, os::HTLEFT, os::HTRIGHT, os::HTTRANSPARENT };
    int32_t zone = window.hit_test(screen_to_window(window, point_of(lparam)));
    // An unknown zone becomes 0, "nowhere", which also keeps the index inside the 21 entries.
    if (zone < 0 || zone > 20)
        zone = 0;
    return window.has_own_frame() ? own_frame[zone] : system_frame[zone];
}

os::LResult on_nc_activate(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // For an own frame the default procedure is left out, as it would draw the system's caption.
    // The answer 1 lets the change of activation go ahead.
    if (!window.has_own_frame())
        return pass(window, os::WM_NCACTIVATE, wparam, lparam);
    window.frame_paint(true);
    return 1;
}

os::LResult on_activate(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // The state is in the low word; the high word tells whether the window is minimised and must
    // not take part in the comparison. Activation by click counts as active too.
    window.activated((wparam & 0xFFFF) != os::WA_INACTIVE);
    return pass(window, os::WM_ACTIVATE, wparam, lparam);
}

os::LResult on_activate_app(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    if (wparam == 0) {
        // The application lost the activation: an open popup menu closes with it.
        if (auto close_popup = window_base_hooks_get().popup_menu_close)
            close_popup();
        if (!WindowBase::is_valid(&window))
            return 0;
        window.transients_close();
    }
    return pass(window, os::WM_ACTIVATEAPP, wparam, lparam);
}

os::LResult on_paint(WindowBase& window, os::WParam, os::LParam)
{
    // The default procedure is not called, so validating the update region is up to paint; a
    // region left invalid would bring the message again and again.
    window.paint();
    return 0;
}

os::LResult on_nc_paint(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    if (!window.has_own_frame())
        return pass(window, os::WM_NCPAINT, wparam, lparam);
    // A wparam of 1 means the whole frame is to be drawn; other values are the handle of an update
    // region.
    window.frame_paint(wparam == 1);
    return 0;
}

os::LResult on_timer(WindowBase& window, os::WParam wparam, os::LParam)
{
    // Timers stay silent while a fatal error is active, so no timer work runs in a program that is
    // already failing.
    if (fatal_error_active())
        return 0;
    return window_timer_dispatch(window, wparam);
}

// ---- Mouse ----

os::LResult on_mouse_move(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    os::Point point = point_of(lparam);
    // The system also sends this message when the pointer has not moved, for example after windows
    // change beneath it. Such repeats must not count as user activity, so they leave before the
    // tick is recorded.
    if (point == g_last_client_move)
        return 0;
    g_last_client_move = point;
    // A later move onto the frame is news even at the point of the frame's last move.
    g_last_frame_move = { INT32_MIN, INT32_MIN };
    last_mouse_tick_set(os::message_time_get());
    if (g_keyboard_blocked || !window.has_handle() || window.is_closing())
        return 0;
    os::WindowHandle handle = window.handle_get();
    if (!os::window_is_enabled(handle) || !os::window_is_visible(handle))
        return 0;
    // The state is set before mouse_enter runs, so a move handled during that call does not enter
    // the window a second time.
    if (!window.state_has(WINDOW_STATE_HOVER)) {
        window.state_set(WINDOW_STATE_HOVER, true);
        window.timer_set(HOVER_INTERVAL_MS, TIMER_HOVER);
        window.mouse_enter();
        if (!WindowBase::is_valid(&window))
            return 0;
    }
    // The pointer went from the frame into the client area: the frame's hover ends.
    if (window.hover_zone_get() > FRAME_ZONE_CLIENT && window.has_own_frame())
        window.frame_hover_end();
    // Ending the frame's hover may have destroyed the window, as entering it may have above.
    if (!WindowBase::is_valid(&window))
        return 0;
    const Point at = point_origin_add(window, Point { point.x, point.y });
    window.mouse_move(at.x, at.y, mouse_keys_to_flags(wparam));
    return 0;
}

os::LResult on_nc_mouse_move(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // Frame messages carry screen coordinates, unlike client moves. The point is made relative to
    // the window for comparison and for nc_mouse_move, while the default procedure still gets the
    // untouched lparam.
    os::Point point = screen_to_window(window, point_of(lparam));
    if (point == g_last_frame_move)
        return 0;
    g_last_frame_move = point;
    // The counterpart of the reset in the client handler: returning to the same client point after
    // visiting the frame is handled as a new move.
    g_last_client_move = { INT32_MIN, INT32_MIN };
    last_mouse_tick_set(os::message_time_get());
    if (g_keyboard_blocked)
        return 0;
    if (window.nc_mouse_move(point))
        return 0;
    return pass(window, os::WM_NCMOUSEMOVE, wparam, lparam);
}

template <MouseButton button, bool down>
os::LResult on_mouse_button(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // The tick is recorded before the tests below, so a click that is then dropped still counts as
    // input.
    last_input_tick_set(os::message_time_get());
    if (g_keyboard_blocked || window.is_closing() || fatal_error_active())
        return 0;
    // A press on any other window while a popup menu is open closes the popup and goes no further.
    if (down && window.window_kind_get() != WINDOW_KIND_POPUP_MENU) {
        auto close_popup = window_base_hooks_get().popup_menu_close;
        // The press is swallowed when the hook reports true; if there is no hook or it reports
        // false, the press carries on to the window as usual.
        if (close_popup && close_popup())
            return 0;
    }
    uint32_t flags = mouse_keys_to_flags(wparam);
    // On a release, wparam no longer lists the button that went up, so right and middle are added
    // by hand for both press and release. The left button is not added: its flag appears just when
    // wparam says it is down.
    if (button == MouseButton::Right)
        flags |= INPUT_RIGHT_BUTTON;
    else if (button == MouseButton::Middle)
        flags |= INPUT_MIDDLE_BUTTON;
    window.mouse_button(button, down, point_of(lparam), flags);
    return 0;
}

// The operation and its message number are template arguments, so one body serves the four frame
// button messages and passes the right number on when the operation reports that it did not use
// the click.
template <bool (WindowBase::*operation)(os::Point), uint32_t message>
os::LResult on_nc_button(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    if ((window.*operation)(screen_to_window(window, point_of(lparam))))
        return 0;
    return pass(window, message, wparam, lparam);
}

os::LResult on_nc_double_click(WindowBase& window, os::WParam, os::LParam lparam)
{
    // This operation gets the point in screen coordinates, unlike the single clicks above. The
    // default procedure is not called, so the system does not maximise or restore the window on
    // its own.
    window.nc_double_click(point_of(lparam));
    return 0;
}

// Wheel messages from a child window go up to the first window that is not a child.
WindowBase& wheel_target(WindowBase& window)
{
    os::WindowHandle handle = window.handle_get();
    os::WindowHandle top = os::window_top_level_get(handle);
    if (!os::is_null(top) && top != handle) {
        // The top-level window may not belong to the framework; then no WindowBase is found and
        // the window that got the message handles the wheel itself.
        if (WindowBase* owner = window_from_handle(top))
            return *owner;
    }
    return window;
}

os::LResult on_wheel(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // The count sits in the high word in units of WHEEL_DELTA and is positive when the wheel turns
    // away from the user. The sign is reversed so that turning towards the user is positive: with
    // a delta of 120, a value of -240 gives 2.
    int32_t notches = -int32_t(high_word(os::LParam(wparam))) / os::WHEEL_DELTA;
    wheel_target(window).wheel_process(
        false, notches, point_of(lparam), mouse_keys_to_flags(wparam & 0xFFFF));
    return 1;
}

os::LResult on_wheel_horizontal(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // The sign is kept here, since the horizontal wheel already reports movement to the right as
    // positive.
    int32_t notches = int32_t(high_word(os::LParam(wparam))) / os::WHEEL_DELTA;
    wheel_target(window).wheel_process(true, notches, point_of(lparam), mouse_keys_to_flags(wparam & 0xFFFF));
    return 0;
}

// ---- Keys ----

void key_ticks_record()
{
    uint32_t now = os::tick_count_get();
    last_key_tick_set(now);
}

// The key messages: the ticks are recorded, blocked input goes nowhere, and a key the window did not use
// goes on to the default procedure.
template <bool (WindowBase::*operation)(uint32_t, os::LParam), uint32_t message>
os::LResult on_key(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    key_ticks_record();
    if (g_keyboard_blocked)
        return 0;
    if ((window.*operation)(uint32_t(wparam), lparam))
        return 0;
    return pass(window, message, wparam, lparam);
}

// Ordinary and system key presses share one operation and differ in the message that reaches the
// default procedure; releases have separate operations. The default procedure needs the right
// number because it handles Alt combinations through the system key messages.
constexpr MessageHandler on_key_down = on_key<&WindowBase::key_down, os::WM_KEYDOWN>;
constexpr MessageHandler on_key_up = on_key<&WindowBase::key_up_process, os::WM_KEYUP>;
constexpr MessageHandler on_sys_key_down = on_key<&WindowBase::key_down, os::WM_SYSKEYDOWN>;
constexpr MessageHandler on_sys_key_up = on_key<&WindowBase::system_key_up, os::WM_SYSKEYUP>;

os::LResult on_sys_char(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    key_ticks_record();
    // 8 is the backspace character, which arrives here for Alt+Backspace; it is swallowed. Other
    // characters go to the default procedure, which looks for a matching menu mnemonic.
    if (g_keyboard_blocked || wparam == 8)
        return 0;
    return pass(window, os::WM_SYSCHAR, wparam, lparam);
}

os::LResult on_char(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    key_ticks_record();
    // Control characters are not text: Enter arrives as 13, Tab as 9 and Ctrl+A as 1. Those keys
    // have already come through as key-down messages, so taking them here as well would handle
    // them twice.
    if (g_keyboard_blocked || wparam < 32 || wparam == 127)
        return 0;
    // Ctrl and Alt are removed because AltGr is reported as both together. With them left in, a
    // character typed with AltGr would look like a Ctrl+Alt combination.
    if (window.character(char32_t(wparam), key_modifiers_get() & ~(INPUT_CTRL | INPUT_ALT)))
        return 0;
    return pass(window, os::WM_CHAR, wparam, lparam);
}

// ---- Commands and system commands ----

os::LResult on_command(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // The low word is the command number. The notification code in the high word is not handed on,
    // and the window's result is the answer without a call to the default procedure.
    return window.command_run(int32_t(wparam & 0xFFFF), lparam);
}

os::LResult on_app_command(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // The top four bits of the high word name the kind of device and are masked off: 0x8005 gives
    // command 5. The low word holds the keys and buttons that were down.
    int32_t command = int32_t((uint64_t(lparam) >> 16) & 0xFFF);
    uint32_t keys = uint32_t(lparam & 0xFFFF);
    uint32_t flags = 0;
    if (keys & os::MK_SHIFT)
        flags |= INPUT_SHIFT;
    if (keys & os::MK_CONTROL)
        flags |= INPUT_CTRL;
    if (keys & os::MK_LBUTTON)
        flags |= INPUT_LEFT_BUTTON;
    if (keys & os::MK_RBUTTON)
        flags |= INPUT_RIGHT_BUTTON;
    if (keys & os::MK_MBUTTON)
        flags |= INPUT_MIDDLE_BUTTON;
    if (window.app_command(command, flags))
        return 1;
    return pass(window, os::WM_APPCOMMAND, wparam, lparam);
}

os::LResult on_sys_command(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // The system uses the low four bits for itself, such as the edge being dragged in a sizing
    // command, so they are cleared before comparing: 0xF002 is still SC_SIZE.
    switch (uint32_t(wparam & 0xFFF0)) {
    case os::SC_SIZE:
        // Sizing a window with a system frame ends its maximised state before the system's sizing
        // loop starts.
        if (!window.has_own_frame())
            window.maximize_state_clear();
        return pass(window, os::WM_SYSCOMMAND, wparam, lparam);
    case os::SC_MINIMIZE:
        window.minimize(0);
        return 0;
    case os::SC_MAXIMIZE:
        window.maximize(0);
        return 0;
    case os::SC_RESTORE:
        // Minimised is tested first, so a window that is both minimised and maximised loses just
        // the minimised state. The system's view is asked as well as the framework's, because
        // either may know of a change the other has not seen.
        if (window.is_minimized() || os::window_is_minimized(window.handle_get()))
            window.unminimize(0);
        else if (window.is_maximized() || os::window_is_maximized(window.handle_get()))
            window.unmaximize(0);
        return 0;
    case os::SC_CLOSE:
        // The window may take the close command for itself; a plain close follows when it does
        // not.
        if (!window.close_command_handled())
            window.close(0);
        return 0;
    case os::SC_KEYMENU:
        // The window menu opens from the keyboard unless Alt is down at this moment. In both cases
        // the message ends here, so the system does not enter its own menu mode.
        if (!(key_modifiers_get() & INPUT_ALT))
            window.window_menu_show({}, true);
        return 0;
    case os::SC_SCREENSAVE:
        // A true answer stops the message, which keeps the screen saver from starting.
        if (window.screen_saver_query())
            return 0;
        return pass(window, os::WM_SYSCOMMAND, wparam, lparam);
    default:
        return pass(window, os::WM_SYSCOMMAND, wparam, lparam);
    }
}

os::LResult on_context_menu(WindowBase& window, os::WParam, os::LParam lparam)
{
    // An lparam of -1 means the menu was asked for by keyboard and there is no pointer position;
    // the second argument says so. Without a call to the default procedure the message does not
    // travel on to the parent window.
    window.window_menu_show(point_of(lparam), lparam == -1);
    return 0;
}

os::LResult on_taskbar_menu(WindowBase& window, os::WParam, os::LParam lparam)
{
    window.window_menu_show(point_of(lparam), false);
    return 0;
}

// ---- Window state ----

os::LResult on_enable(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    window.enabled_changed(wparam != 0);
    return pass(window, os::WM_ENABLE, wparam, lparam);
}

os::LResult on_enter_size_move(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    window.size_move_begin();
    return pass(window, os::WM_ENTERSIZEMOVE, wparam, lparam);
}

os::LResult on_exit_size_move(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    window.size_move_end();
    return pass(window, os::WM_EXITSIZEMOVE, wparam, lparam);
}

os::LResult on_sizing(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // The system lends the proposed screen rectangle, which sizing_run may change in place; the
    // answer 1 tells the system that the message was processed.
    auto* rect = reinterpret_cast<os::Rect*>(lparam);
    if (!rect)
        return 0;
    return window.sizing_run(int32_t(wparam), *rect) ? 1 : 0;
}

// The system's own minimise and maximise (a system frame's buttons, the taskbar, the window manager)
// are undone and become the framework's, unless the framework itself is minimising or maximising
// along the window's chain.
os::LResult on_size(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // These two kinds tell a popup window that some other window was maximised or restored; the
    // window's own size has not changed.
    if (!window.has_handle() || wparam == os::SIZE_MAXSHOW || wparam == os::SIZE_MAXHIDE)
        return 0;
    // A window being made (placed where it was last, maximised as it opens) has not all its parts yet:
    // it takes its size once it is made.
    if (!window.is_created()) {
        window.state2_set(WINDOW_STATE2_SIZE_UNAPPLIED, true);
        return 0;
    }
    os::WindowHandle handle = window.handle_get();
    // The system's minimising is undone before the framework's own begins. Showing the window
    // sends further messages while this one is still being handled, so the window may be gone
    // afterwards. The return also keeps the tiny size of a minimised window out of the layout.
    if (wparam == os::SIZE_MINIMIZED) {
        if (!window.is_minimized() && window.chain_minmax_idle()) {
            os::window_show(handle, os::SW_RESTORE);
            if (WindowBase::is_valid(&window))
                window.minimize(0);
        }
        return 0;
    }
    // Given back by someone else (a task bar asking the window manager): the framework's own restore
    // follows, as for a window shown again, or the window would stay minimised to the framework (no
    // minimise or maximise button, no layout for a new size).
    if (window.is_minimized() && !os::window_is_minimized(handle) && window.chain_minmax_idle())
        window.owner_top_get()->command_post(COMMAND_UNMINIMIZE, 0);
    if (wparam == os::SIZE_MAXIMIZED) {
        // When the framework itself is maximising, this is skipped and the new size goes on to the
        // layout below.
        if (!window.is_maximized() && window.chain_minmax_idle()) {
            os::window_show(handle, os::SW_RESTORE);
            if (WindowBase::is_valid(&window))
                window.maximize(0);
            return 0;
        }
    } else if (window.is_maximized() && window.chain_minmax_idle()
        && !(os::window_rect_get(handle) == window.maximize_rect_current_get())) {
        // Moved or sized off its maximised place by someone else: no longer maximised.
        window.maximize_state_clear();
        window.command_post(COMMAND_FRAME_CHANGED, 0);
    }
    // The order runs from outside in: frame, client size, layout, and then the region. Each of
    // these calls can destroy the window, hence the test before the next one.
    window.frame_repaint();
    if (!WindowBase::is_valid(&window))
        return 0;
    window.frame_resized();
    if (!WindowBase::is_valid(&window) || window.is_minimized())
        return 0;
    // For this message lparam holds the new client width and height, not a point.
    window.client_size_changed(low_word(lparam), high_word(lparam));
    if (WindowBase::is_valid(&window))
        window.layout_if_needed();
    if (WindowBase::is_valid(&window))
        window.region_rebuild();
    // Paint messages wait until the queue is otherwise empty, so during a drag the window is
    // painted at once; otherwise its contents would lag behind the moving edge.
    if (WindowBase::is_valid(&window) && window.is_in_size_move())
        window.update_now();
    return 0;
}

os::LResult on_move(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    window.moved();
    return pass(window, os::WM_MOVE, wparam, lparam);
}

os::LResult on_show_window(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // Cause 0 is a direct show or hide. The others come from another window: 1 when a maximised
    // window no longer covers this one, 2 when one does, 3 when the owner is minimised and 4 when
    // it is restored.
    int32_t cause = 0;
    switch (lparam) {
    case os::SW_PARENTCLOSING:
        cause = 3;
        break;
    case os::SW_OTHERZOOM:
        cause = 2;
        break;
    case os::SW_PARENTOPENING:
        cause = 4;
        break;
    case os::SW_OTHERUNZOOM:
        cause = 1;
        break;
    default:
        cause = 0;
        break;
    }
    if (wparam == 0)
        window.frame_hover_end(); // a hidden frame has nothing hot or pressed
    // A true answer means the window has dealt with the change, and the default procedure, which
    // would show or hide the window itself, is left out.
    if (window.shown(wparam != 0, cause))
        return 0;
    return pass(window, os::WM_SHOWWINDOW, wparam, lparam);
}

os::LResult on_set_focus(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // The default procedure runs first and may send messages of its own, so the window is tested
    // before its caret and focus are touched.
    os::LResult result = pass(window, os::WM_SETFOCUS, wparam, lparam);
    if (!WindowBase::is_valid(&window))
        return result;
    if (window.state_has(WINDOW_STATE_CARET))
        window.caret_restore();
    // The comparison keeps a repeated focus message from notifying twice. The record is changed
    // before the notification, so code run by it already sees this window as the focused one, and
    // focus_changed runs just when focus_notify allows it.
    if (focus_window_get() != &window) {
        focus_window_set(&window);
        if (window.focus_notify(true, {}))
            window.focus_changed(true);
    }
    return result;
}

os::LResult on_kill_focus(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // If another window has already been recorded as focused, that record is left alone and no
    // loss is reported. wparam is the handle of the window that receives the focus.
    if (focus_window_get() == &window) {
        focus_window_set(nullptr);
        if (window.focus_notify(false, os::WindowHandle(wparam)))
            window.focus_changed(false);
    }
    if (WindowBase::is_valid(&window) && window.state_has(WINDOW_STATE_CARET))
        window.caret_suspend();
    return pass(window, os::WM_KILLFOCUS, wparam, lparam);
}

os::LResult on_set_cursor(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // A message answer of 1 stops further cursor handling, while 0 lets it go on. Any other result
    // from cursor_update leaves the choice of cursor to the default procedure.
    switch (window.cursor_update(os::cursor_position_get())) {
    case 0:
        return 1;
    case 1:
        return 0;
    default:
        return pass(window, os::WM_SETCURSOR, wparam, lparam);
    }
}

os::LResult on_close(WindowBase& window, os::WParam, os::LParam)
{
    // The default procedure would destroy the window outright; the framework's close runs instead.
    window.close(0);
    return 0;
}

// Not in the system's own table: the window forgets its handle when the window is gone, so that its
// loop ends and nothing reaches a handle that no longer exists.
os::LResult on_nc_destroy(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // The handle is copied before the window forgets it, because the default procedure still has
    // to be called for it. That call goes straight to the system, since the window's own
    // default_process would no longer have a handle to use.
    os::WindowHandle handle = window.handle_get();
    window.handle_forget();
    return os::default_window_procedure(handle, WM_NCDESTROY_MESSAGE, wparam, lparam);
}

// ---- System changes, sessions and power ----

os::LResult on_settings_change(WindowBase& window, uint32_t message, os::WParam wparam, os::LParam lparam)
{
    // The message reaches many windows, but the shared metrics are refreshed by the first one.
    // When the next window gets it, the old and new resolution are equal and the interface metrics
    // stay as they are.
    const int32_t dpi_before = screen_dpi_y_get();
    screen_metrics_refresh();
    screen_canvas_refresh();
    // A new resolution: the frame's heights follow it (once, for every window).
    if (screen_dpi_y_get() != dpi_before)
        interface_metrics_refresh();
    window.settings_changed();
    // Besides a destroyed window, this covers one that still exists but lost its handle while it
    // followed the new settings.
    if (!WindowBase::is_valid(&window) || !window.has_handle())
        return 0;
    return window.default_process(message, wparam, lparam);
}

os::LResult on_display_change(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    return on_settings_change(window, os::WM_DISPLAYCHANGE, wparam, lparam);
}

os::LResult on_setting_change(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    return on_settings_change(window, os::WM_SETTINGCHANGE, wparam, lparam);
}

os::LResult on_devmode_change(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    return on_settings_change(window, os::WM_DEVMODECHANGE, wparam, lparam);
}

os::LResult on_system_colors_change(WindowBase& window, os::WParam, os::LParam)
{
    window.system_colors_changed();
    return 0;
}

os::LResult on_device_change(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // Refusing needs this special value; a plain 0 would not count as a refusal.
    return window.device_changed(wparam, lparam) ? 1 : os::BROADCAST_QUERY_DENY;
}

os::LResult on_power(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // A wparam of 0 asks for permission to suspend, and the window may refuse. Other values report
    // power events, which are passed to the window and then to the default procedure.
    if (wparam != 0) {
        window.power_event(wparam);
        return pass(window, os::WM_POWERBROADCAST, wparam, lparam);
    }
    if (window.suspend_refuse())
        return os::BROADCAST_QUERY_DENY;
    return pass(window, os::WM_POWERBROADCAST, wparam, lparam);
}

os::LResult on_query_end_session(WindowBase& window, os::WParam, os::LParam)
{
    // Set before the window is asked, so code run by that question already sees the session as
    // ending. A refusal withdraws it.
    g_session_ending = true;
    if (window.end_session_refuse()) {
        g_session_ending = false;
        return 0;
    }
    return 1;
}

os::LResult on_end_session(WindowBase& window, os::WParam wparam, os::LParam)
{
    // wparam is zero when the session does not end after all, for instance because another program
    // refused. The flag set by the earlier question has to be cleared then, or session_is_ending
    // would go on reporting true.
    if (wparam) {
        g_session_ending = true;
        window.end_session();
    } else {
        g_session_ending = false;
    }
    return 0;
}

// ---- Simple answers ----

os::LResult answer_zero(WindowBase&, os::WParam, os::LParam)
{
    return 0;
}
// Used for background erasing: 1 says the background is done, so the system does not fill it
// before the window paints, which would flicker.
os::LResult answer_one(WindowBase&, os::WParam, os::LParam)
{
    return 1;
}
// The high word holds the action, and 1 there closes the menu; the default answer to an unmatched
// key would sound a beep.
os::LResult answer_menu_close(WindowBase&, os::WParam, os::LParam)
{
    return 0x10000;
}

// The default procedure would let the system draw its themed caption or frame over the one the
// window draws itself.
template <uint32_t message>
os::LResult own_frame_swallows(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    if (window.has_own_frame())
        return 0;
    return pass(window, message, wparam, lparam);
}

os::LResult on_set_text(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // The default procedure stores the text, so it has to run before the frame is redrawn, or the
    // old title would be drawn again.
    os::LResult result = pass(window, os::WM_SETTEXT, wparam, lparam);
    // The caption shows the new title.
    if (WindowBase::is_valid(&window) && window.has_own_frame() && window.has_handle())
        os::window_frame_redraw(window.handle_get());
    return result;
}

os::LResult on_min_max_info(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    return pass(window, os::WM_GETMINMAXINFO, wparam, lparam);
}

os::LResult on_print(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // The sender can ask for printing just when the window is visible. wparam is the device
    // context to draw into.
    if ((lparam & PRF_CHECKVISIBLE) && !os::window_is_visible(window.handle_get()))
        return 0;
    window.print(os::DeviceContextHandle(wparam));
    return 0;
}

os::LResult on_moving(WindowBase& window, os::WParam, os::LParam lparam)
{
    auto* rect = reinterpret_cast<os::Rect*>(lparam);
    if (!rect)
        return 0;
    return window.moving(*rect) ? 1 : 0;
}

// A window that draws its own frame takes its client area from the proposed rectangle less that frame.
os::LResult on_nc_calc_size(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    auto* sizes = reinterpret_cast<os::NonClientSize*>(lparam);
    if (!window.has_own_frame() || !sizes)
        return pass(window, os::WM_NCCALCSIZE, wparam, lparam);
    os::Rect frame = window.frame_thickness_get();
    // lparam points to a single rectangle or to a larger structure depending on wparam. Both begin
    // with the proposed window rectangle, so the same access serves both forms.
    os::Rect& rect = sizes->rects[0];
    rect.left += frame.left;
    rect.top += frame.top;
    // For a window from 0 to 100 with 8 on both sides the client area runs from 8 to 92. A window
    // 10 wide would give 2 as its right edge; the maximum makes it 8, an empty area instead of a
    // reversed one.
    rect.right = std::max(rect.left, rect.right - frame.right);
    rect.bottom = std::max(rect.top, rect.bottom - frame.bottom);
    return 0;
}

os::LResult on_notify(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    auto* header = reinterpret_cast<const NotifyHeader*>(lparam);
    os::LResult result = 0;
    // notify fills in the answer and returns true when the window took the notification; otherwise
    // the result is ignored and the default procedure answers.
    if (header && window.notify(*header, result))
        return result;
    return pass(window, os::WM_NOTIFY, wparam, lparam);
}

// A window shown again while it waits in the notification area comes back; a framework-maximised
// window made narrower than its maximised place is no longer maximised.
void position_change_follow(WindowBase& window, const os::WindowPosition& position)
{
    const bool in_tray = window.is_minimized() && window.tray_icon_id_get() != 0;
    if ((position.flags & os::SWP_SHOWWINDOW) && in_tray) {
        window.unminimize(0);
        return;
    }
    // For a system frame in the notification area, being hidden also brings back the topmost
    // owner, unless the system still holds that owner as minimised.
    if ((position.flags & os::SWP_HIDEWINDOW) && in_tray && !window.has_own_frame()) {
        WindowBase* root = window.owner_top_get();
        if (!os::window_is_minimized(root->handle_get()))
            root->unminimize(0);
        return;
    }
    // Changes that leave the size alone do not end the maximised state, and windows maximised in
    // one of the special modes are not followed here.
    if (!window.is_maximized() || (window.maximize_mode_get() & SHOW_FLAG_MODES)
        || (position.flags & os::SWP_NOSIZE))
        return;
    // With a minimised window anywhere along the owner chain, the smaller width can come from the
    // minimising and says nothing about the maximised state.
    for (WindowBase* w = &window; WindowBase::is_valid(w); w = w->owner_get()) {
        if (w->is_minimized() || os::window_is_minimized(w->handle_get()))
            return;
    }
    os::Rect maximized = window.maximize_rect_current_get();
    // Just the width decides: with a maximised width of 1920, a new width of 1200 ends the state,
    // while a change of height alone does not.
    if (position.width < maximized.width()) {
        window.maximize_state_clear();
        // Its client area was measured inside the maximised frame, which is thinner than the one it
        // has now: it is measured again (the frame change), as for a window sized off its maximised
        // place in the size handler.
        window.command_post(COMMAND_FRAME_CHANGED, 0);
        window.command_post(COMMAND_REGION_REBUILD, 0);
    }
}

os::LResult on_position_changed(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    auto* position = reinterpret_cast<const os::WindowPosition*>(lparam);
    if (position)
        window.position_changed(*position);
    if (!WindowBase::is_valid(&window))
        return 0;
    // The follow-up is left out while the framework is minimising or maximising along the chain,
    // because its own moves would look like changes from outside.
    if (position && window.modal_child_get() == &window && window.chain_minmax_idle())
        position_change_follow(window, *position);
    // The default procedure sends the size and move messages from here. Without this call on_size
    // and on_move would not run for ordinary position changes.
    return pass(window, os::WM_WINDOWPOSCHANGED, wparam, lparam);
}

os::LResult on_clipboard_update(WindowBase& window, os::WParam, os::LParam)
{
    window.clipboard_changed();
    return 0;
}

// ---- Registered messages ----

os::LResult on_tray(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // A tray icon reports through one registered message: lparam holds the mouse message that
    // happened over the icon and wparam is handed on to tell which icon it was.
    switch (uint32_t(lparam)) {
    case os::WM_MOUSEMOVE:
        window.tray_mouse_move(wparam);
        break;
    case os::WM_LBUTTONDOWN:
        window.tray_left_down(wparam);
        break;
    case os::WM_LBUTTONUP:
        window.tray_left_up(wparam);
        break;
    case os::WM_RBUTTONDOWN:
        window.tray_right_down(wparam);
        break;
    case os::WM_RBUTTONUP:
        window.tray_right_up(wparam);
        break;
    default:
        break;
    }
    return 0;
}

os::LResult on_broadcast(WindowBase& window, os::WParam wparam, os::LParam lparam)
{
    // The process-wide receiver runs before the window's own, so the window finds the shared state
    // already updated.
    broadcast_receive(wparam, lparam);
    window.broadcast(wparam, lparam);
    return 0;
}

os::LResult on_taskbar_created(WindowBase& window, os::WParam, os::LParam)
{
    // Sent when the taskbar has been created, also after the shell restarts. The icons a program
    // had added are gone then and have to be added again.
    window.taskbar_created();
    return 0;
}

os::LResult on_taskbar_button_created(WindowBase& window, os::WParam, os::LParam)
{
    window.taskbar_button_created();
    return 0;
}

} // namespace

void message_handler_add(uint32_t message, MessageHandler handler)
{
    // Registering a message by name gives 0 on failure. Ignoring 0 here lets message_table_fill
    // pass such results on without a test and keeps a failed name from claiming message 0.
    if (message)
        table().set(message, handler);
}

MessageHandler message_handler_find(uint32_t message)
{
    MessageHandler* handler = table().find(message);
    // Null means there is no handler for this number, which the caller has to test before calling
    // it.
    return handler ? *handler : nullptr;
}

void message_table_fill()
{
    struct Entry {
        uint32_t message;
        MessageHandler handler;
    };
    static constexpr Entry entries[] = {
        { os::WM_NCHITTEST, on_nc_hit_test },
        { os::WM_NCACTIVATE, on_nc_activate },
        { os::WM_ACTIVATE, on_activate },
        { os::WM_ACTIVATEAPP, on_activate_app },
        { os::WM_PAINT, on_paint },
        { os::WM_NCPAINT, on_nc_paint },
        { os::WM_TIMER, on_timer },
        { os::WM_MOUSEMOVE, on_mouse_move },
        { os::WM_NCMOUSEMOVE, on_nc_mouse_move },
        { os::WM_COMMAND, on_command },
        { os::WM_APPCOMMAND, on_app_command },
        { os::WM_ENABLE, on_enable },
        { os::WM_ENTERSIZEMOVE, on_enter_size_move },
        { os::WM_SIZING, on_sizing },
        { os::WM_SIZE, on_size },
        { os::WM_MOVE, on_move },
        { os::WM_NCLBUTTONDBLCLK, on_nc_double_click },
        { os::WM_NCLBUTTONDOWN, on_nc_button<&WindowBase::nc_left_down, os::WM_NCLBUTTONDOWN> },
        { os::WM_NCLBUTTONUP, on_nc_button<&WindowBase::nc_left_up, os::WM_NCLBUTTONUP> },
        { os::WM_NCRBUTTONDOWN, on_nc_button<&WindowBase::nc_right_down, os::WM_NCRBUTTONDOWN> },
        { os::WM_NCRBUTTONUP, on_nc_button<&WindowBase::nc_right_up, os::WM_NCRBUTTONUP> },
        { os::WM_INITMENU, answer_zero },
        { os::WM_CONTEXTMENU, on_context_menu },
        { os::WM_ERASEBKGND, answer_one },
        { os::WM_DEVICECHANGE, on_device_change },
        { os::WM_LBUTTONDOWN, on_mouse_button<MouseButton::Left, true> },
        { os::WM_LBUTTONUP, on_mouse_button<MouseButton::Left, false> },
        { os::WM_RBUTTONDOWN, on_mouse_button<MouseButton::Right, true> },
        { os::WM_RBUTTONUP, on_mouse_button<MouseButton::Right, false> },
        { os::WM_MBUTTONDOWN, on_mouse_button<MouseButton::Middle, true> },
        { os::WM_MBUTTONUP, on_mouse_button<MouseButton::Middle, false> },
        { os::WM_KEYDOWN, on_key_down },
        { os::WM_KEYUP, on_key_up },
        { os::WM_SYSKEYDOWN, on_sys_key_down },
        { os::WM_SYSKEYUP, on_sys_key_up },
        { os::WM_SYSCHAR, on_sys_char },
        { os::WM_MENUCHAR, answer_menu_close },
        { os::WM_SYSCOMMAND, on_sys_command },
        { os::WM_CHAR, on_char },
        { os::WM_SETFOCUS, on_set_focus },
        { os::WM_KILLFOCUS, on_kill_focus },
        { os::WM_GETMINMAXINFO, on_min_max_info },
        { os::WM_SETTEXT, on_set_text },
        { os::WM_SYSCOLORCHANGE, on_system_colors_change },
        { os::WM_DISPLAYCHANGE, on_display_change },
        { os::WM_DEVMODECHANGE, on_devmode_change },
        { os::WM_SETTINGCHANGE, on_setting_change },
        { os::WM_SHOWWINDOW, on_show_window },
        { os::WM_POWERBROADCAST, on_power },
        { WM_TASKBAR_MENU, on_taskbar_menu },
        { WM_THEMED_CAPTION, own_frame_swallows<WM_THEMED_CAPTION> },
        { WM_THEMED_FRAME, own_frame_swallows<WM_THEMED_FRAME> },
        { os::WM_SETCURSOR, on_set_cursor },
        { WM_QUERYENDSESSION_MESSAGE, on_query_end_session },
        { os::WM_CLOSE, on_close },
        { os::WM_ENDSESSION, on_end_session },
        { os::WM_EXITSIZEMOVE, on_exit_size_move },
        { os::WM_CLIPBOARDUPDATE, on_clipboard_update },
        { os::WM_PRINT, on_print },
        { os::WM_MOVING, on_moving },
        { os::WM_NCCALCSIZE, on_nc_calc_size },
        { os::WM_NOTIFY, on_notify },
        { os::WM_WINDOWPOSCHANGED, on_position_changed },
        { WM_NCDESTROY_MESSAGE, on_nc_destroy },
    };
    for (const Entry& entry : entries)
        message_handler_add(entry.message, entry.handler);
    // The numbers of registered messages are known at run time and not before, so they cannot
    // stand in the constant list above.
    message_handler_add(os::message_register("TaskbarCreated"), on_taskbar_created);
    message_handler_add(os::message_register("TaskbarButtonCreated"), on_taskbar_button_created);
    message_handler_add(tray_message_get(), on_tray);
    message_handler_add(settings_broadcast_message_get(), on_broadcast);
    // The framework's own key messages share the handlers of the real ones. A key the window does
    // not use therefore reaches the default procedure as WM_KEYUP or WM_KEYDOWN, not under the
    // registered number.
    message_handler_add(key_up_message_get(), on_key_up);
    message_handler_add(key_down_message_get(), on_key_down);
}

// Wheel handling is entered separately from the main table; until this has run, a lookup for a
// wheel message finds null.
void message_table_wheel_add()
{
    message_handler_add(os::WM_MOUSEWHEEL, on_wheel);
    message_handler_add(os::WM_MOUSEHWHEEL, on_wheel_horizontal);
    uint32_t roll = os::message_register("MSWHEEL_ROLLMSG");
    if (roll != 0 && roll != os::WM_MOUSEWHEEL)
        message_handler_add(roll, on_wheel);
}

// Reads the keys as they are now, not as they were when the current message was queued. The bit
// 0x8000 says the key is down; the others are ignored. The middle button is not reported.
uint32_t key_modifiers_get()
{
    uint32_t flags = 0;
    if (os::key_async_state_get(os::VK_SHIFT) & 0x8000)
        flags |= INPUT_SHIFT;
    if (os::key_async_state_get(os::VK_CONTROL) & 0x8000)
        flags |= INPUT_CTRL;
    if (os::key_async_state_get(os::VK_MENU) & 0x8000)
        flags |= INPUT_ALT;
    if (os::key_async_state_get(os::VK_LBUTTON) & 0x8000)
        flags |= INPUT_LEFT_BUTTON;
    if (os::key_async_state_get(os::VK_RBUTTON) & 0x8000)
        flags |= INPUT_RIGHT_BUTTON;
    return flags;
}

uint32_t mouse_keys_to_flags(os::WParam wparam)
{
    uint32_t flags = 0;
    if (wparam & os::MK_SHIFT)
        flags |= INPUT_SHIFT;
    if (wparam & os::MK_CONTROL)
        flags |= INPUT_CTRL;
    if (wparam & os::MK_LBUTTON)
        flags |= INPUT_LEFT_BUTTON;
    if (wparam & os::MK_RBUTTON)
        flags |= INPUT_RIGHT_BUTTON;
    // The wparam of mouse messages has no bit for Alt, so its present state is asked from the
    // keyboard. The middle button is not translated; on_mouse_button adds it itself.
    if (os::key_async_state_get(os::VK_MENU) & 0x8000)
        flags |= INPUT_ALT;
    return flags;
}

bool session_ending_get()
{
    return g_session_ending;
}
bool session_is_ending()
{
    // Also true when the system is shutting down without the flag having been set through a
    // session message to one of the windows.
    return g_session_ending || system_shutting_down();
}
bool framework_stopping_get()
{
    return framework_shutting_down_get() || session_is_ending();
}
bool keyboard_input_blocked_get()
{
    return g_keyboard_blocked;
}
void keyboard_input_blocked_set(bool blocked)
{
    g_keyboard_blocked = blocked;
}
