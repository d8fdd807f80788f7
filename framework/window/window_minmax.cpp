// Minimising, maximising, restoring and fading windows.
//
// The framework keeps its own minimised and maximised states (WINDOW_STATE_MINIMIZED, _MAXIMIZED):
// a window minimises together with its owners and its modal children, into the taskbar or into the
// notification area; it maximises on a rectangle of its own choosing (the whole work area or one of
// four part modes) rather than the system's maximised state. Each operation holds the window's
// min/max guard while it runs: the message handlers leave the system's own minimise and maximise
// alone while any window of the chain holds it, and a second call made meanwhile is refused.

#include "framework/os/window/capabilities.h"
#include "framework/os/window/system_metrics.h"
#include "framework/window/framework_gui.h"
#include "framework/window/framework_worker.h"
#include "framework/window/window_arithmetic.h"
#include "framework/window/window_base.h"
#include "framework/window/window_timers.h"

#include <algorithm>
#include <cmath>

namespace {

// Minimises, restores and maximises windows and steps their opacity during fades. Minimising
// climbs to the top owner and marks the chain below it through m_modal_child; restoring climbs the
// same way and then places and shows the chain from the top down. Maximising works on a single
// window and remembers its normal rectangle for the way back. A fade is started by fade_begin,
// advanced by fade_step from a timer, and can be waited out with fade_wait. System calls and
// handlers may destroy a window in the middle of an operation, so validity is checked again after
// them.
constexpr int32_t WINDOW_MINMAX_CHAIN_LIMIT = 256;
constexpr uint32_t FADE_INTERVAL_MS = 50;
constexpr int32_t PUMP_LIMIT = 1000;
// Zero means that the guard is free, so both kinds have to be nonzero.
constexpr int32_t GUARD_MINIMIZING = 1;
constexpr int32_t GUARD_MAXIMIZING = 2;

// Holds a window's min/max guard for one call; the window may die meanwhile.
class MinMaxGuard {
public:
    // Takes the guard only if it is free. A nested guard on the same window leaves the outer value
    // alone and does not release it: when the top window minimises itself, minimize_set holds the
    // guard and the one in minimize_normally stays untaken.
    MinMaxGuard(WindowBase* window, int32_t& guard, int32_t kind)
        : m_window(window)
        , m_guard(guard)
    {
        m_taken = m_guard == 0;
        if (m_taken)
            m_guard = kind;
    }
    ~MinMaxGuard()
    {
        // m_guard refers to a member of the window, so it must not be written once the window is
        // destroyed.
        if (m_taken && WindowBase::is_valid(m_window))
            m_guard = 0;
    }
    // A copy would release the guard a second time, possibly while another operation holds it.
    MinMaxGuard(const MinMaxGuard&) = delete;
    MinMaxGuard& operator=(const MinMaxGuard&) = delete;

private:
    WindowBase* m_window;
    int32_t& m_guard;
    bool m_taken = false;
};

void popups_close()
{
    const WindowBaseHooks& hooks = window_base_hooks_get();
    if (hooks.balloon_help_hide)
        hooks.balloon_help_hide(nullptr);
    if (hooks.popup_menu_close)
        hooks.popup_menu_close();
}

// Dispatches the waiting work other than input.
void non_input_pump()
{
    os::Message message;
    // Only posted, paint and sent messages are asked for, so keys and clicks stay in the queue.
    // PUMP_LIMIT keeps a steady stream of messages from holding the caller here.
    constexpr uint32_t kinds = os::PM_QS_POSTMESSAGE | os::PM_QS_PAINT | os::PM_QS_SENDMESSAGE;
    for (int32_t i = 0; i < PUMP_LIMIT && os::message_peek(message, {}, 0, 0, os::PM_REMOVE | kinds); ++i) {
        // Taking WM_QUIT from the queue would hide it from the outer message loop, so it is posted
        // again and the pump ends.
        if (message.message == os::WM_QUIT) {
            os::quit_post(int(message.wparam));
            return;
        }
        os::message_dispatch(message);
    }
}

bool is_child_window(os::WindowHandle handle)
{
    return (uint32_t(os::window_long_get(handle, os::GWL_STYLE)) & os::WS_CHILD) != 0;
}

} // namespace

void WindowBase::sound_play(const char* name, uint32_t flags)
{
    if (!(flags & SHOW_FLAG_QUIET))
        interface_sound_play(String(name));
}

// Walks from the top owner down the modal children and answers false as soon as one of them is
// being minimised or maximised. The depth limit ends the walk even if the links formed a ring.
bool WindowBase::chain_minmax_idle()
{
    WindowBase* w = owner_top_get();
    for (int32_t depth = 0; depth < WINDOW_MINMAX_CHAIN_LIMIT && w && is_valid(w);
         ++depth, w = w->m_modal_child) {
        if (w->m_minmax_guard != 0)
            return false;
    }
    return true;
}

void WindowBase::chain_minimized_mark(bool minimized, uint32_t flags)
{
    WindowBase* w = this;
    for (int32_t depth = 0; depth < WINDOW_MINMAX_CHAIN_LIMIT && w && is_valid(w); ++depth) {
        // The next window is read before the handler runs, because minimized_changed may destroy
        // this one. Windows already in the wanted state get no notification.
        WindowBase* next = w->m_modal_child;
        if (w->is_minimized() != minimized) {
            w->state_set(WINDOW_STATE_MINIMIZED, minimized);
            w->minimized_changed(minimized, flags);
        }
        if (!is_valid(w))
            break;
        w = next;
    }
}

// ---- Minimising and restoring ----

bool WindowBase::minimize_set(bool minimized, uint32_t flags)
{
    if (m_minmax_guard != 0 || !has_handle())
        return false;
    // Restoring is passed up to the owner, and from there further up, so the work below starts at
    // the top of the chain and reaches this window on the way down.
    if (!minimized && m_owner && is_valid(m_owner) && m_owner->has_handle())
        return m_owner->minimize_set(false, flags);
    MinMaxGuard guard(this, m_minmax_guard, GUARD_MINIMIZING);
    if (minimized) {
        if (state_has(WINDOW_STATE_PINNED))
            return false;
        // The notification area needs a picture to show; without an image or an image list the
        // window goes to the taskbar.
        if (m_minimize_to_tray && (m_tray_image || m_tray_image_list))
            return minimize_to_tray(flags);
        minimize_normally(flags);
        return is_valid(this);
    }

    const bool iconic = os::window_is_minimized(m_handle);
    // The framework's state and the system's can differ, so either one counts. This has to be read
    // before chain_minimized_mark clears the framework's state.
    const bool was_minimized = is_minimized() || iconic;
    chain_minimized_mark(false, flags);
    if (!is_valid(this) || !has_handle())
        return false;
    if (!was_minimized) {
        show_chain(true);
        return true;
    }
    frame_repaint();
    if (iconic && is_valid(this) && has_handle()) {
        os::window_show(m_handle, os::SW_RESTORE);
        // The restored rectangle may lie on a monitor that is gone.
        if (is_valid(this) && has_handle() && !is_maximized()) {
            os::Rect rect = os::window_rect_get(m_handle);
            os::Rect area = monitor_work_area_of(rect);
            // An empty work area means that no monitor was found, and the rectangle is kept as it
            // is.
            os::Rect inside = area.is_empty() ? rect : rect_fit_inside(rect, area);
            if (!(inside == rect))
                os::window_move(m_handle, inside);
        }
    }
    if (!is_valid(this) || !has_handle())
        return false;
    if (m_tray_icon_id != 0)
        tray_icon_remove();
    for (WindowBase* w = this; w && is_valid(w) && w->has_handle(); w = w->m_modal_child) {
        // The work area may have changed while the window was minimised, or maximising was only
        // recorded then, so a maximised window computes its rectangle anew. Others reapply their
        // client size.
        if (w->is_maximized())
            w->maximized_place();
        else
            w->client_size_apply();
        if (!is_valid(w))
            break;
        // A window waiting for a modal child has to be disabled again, or the user could work in
        // it behind the child.
        if (w->m_modal_child && is_valid(w->m_modal_child) && w->m_modal_child->state_has(WINDOW_STATE_MODAL))
            w->disabled_set(true);
    }
    if (!is_valid(this))
        return false;
    WindowBase* last = show_chain(true);
    // Foreground, activation and focus go to the window that show_chain returned. Each step can
    // run handlers that destroy it, hence the check before the next one.
    if (last && is_valid(last) && last->has_handle()) {
        last->foreground_bring();
        if (is_valid(last))
            last->activate();
        if (is_valid(last))
            last->focus_take();
        if (is_valid(last))
            last->refresh();
    }
    if (is_valid(this))
        sound_play("RestoreUp", flags);
    return true;
}

// Minimises the chain into the taskbar, starting at the topmost owner that has a handle. If that
// owner is pinned nothing happens, even when the call came from a window lower down.
void WindowBase::minimize_normally(uint32_t flags)
{
    WindowBase* top = this;
    for (int32_t depth = 0; depth < WINDOW_MINMAX_CHAIN_LIMIT && top->m_owner && is_valid(top->m_owner)
         && top->m_owner->has_handle();
         ++depth)
        top = top->m_owner;
    if (top->state_has(WINDOW_STATE_PINNED))
        return;
    // The owner holds the guard too: the size handler would otherwise take the system's minimise of
    // the owner for a new request.
    MinMaxGuard top_guard(top, top->m_minmax_guard, GUARD_MINIMIZING);
    popups_close();
    if (!is_valid(top) || !top->has_handle())
        return;
    // A window waiting on a modal child stays disabled: the chain minimises as a whole.
    if (!top->m_modal_child)
        top->disabled_set(false);
    os::window_show(top->m_handle, os::SW_MINIMIZE);
    if (!is_valid(top))
        return;
    // The framework's state follows the system's minimise, and the whole chain is marked although
    // only the top window was minimised by the system.
    top->chain_minimized_mark(true, flags);
    if (!is_valid(top))
        return;
    // The window is now reached through the taskbar, so an icon left in the notification area is
    // taken away.
    if (top->m_tray_icon_id != 0)
        top->tray_icon_remove();
    if (is_valid(top))
        top->minimized_finish(flags);
}

// The common end of both minimises: the sound, hover tracking stopped, the framework's after-step.
void WindowBase::minimized_finish(uint32_t flags)
{
    sound_play("Minimize", flags);
    timer_kill(TIMER_HOVER);
    state_set(WINDOW_STATE_HOVER, false);
    if (auto after = window_base_hooks_get().after_minimize)
        after();
}

// Minimises the chain into the notification area: the top window is minimised, its icon is added,
// and only then are the windows hidden. True is returned only if that whole path succeeded.
bool WindowBase::minimize_to_tray(uint32_t flags)
{
    WindowBase* top = this;
    for (int32_t depth = 0; depth < WINDOW_MINMAX_CHAIN_LIMIT && top->m_owner && is_valid(top->m_owner)
         && top->has_handle() && !is_child_window(top->m_handle);
         ++depth)
        top = top->m_owner;
    // A minimised top window that already has its icon is where it should be, so the call is
    // refused.
    if (!top->has_handle() || top->state_has(WINDOW_STATE_PINNED)
        || (top->is_minimized() && top->m_tray_icon_id != 0))
        return false;
    MinMaxGuard top_guard(top, top->m_minmax_guard, GUARD_MINIMIZING);
    popups_close();
    if (!is_valid(top) || !top->has_handle())
        return false;
    os::window_show(top->m_handle, os::SW_MINIMIZE);
    // Lets the messages and painting caused by the minimise finish before the icon is added and
    // the windows are hidden.
    non_input_pump();
    if (!is_valid(top) || !top->has_handle())
        return false;
    // Without an icon a hidden window would leave the user no way back, so hiding waits for this
    // step. On failure the chain is minimised to the taskbar instead, and the result is still
    // false.
    if (!top->tray_icon_add()) {
        if (is_valid(top))
            top->minimize_normally(flags);
        return false;
    }
    if (!is_valid(top))
        return false;
    // Hiding removes the taskbar buttons; the modal children are hidden too, or they would stay on
    // screen without their owner.
    for (WindowBase* w = top; w && is_valid(w) && w->has_handle(); w = w->m_modal_child)
        os::window_show(w->m_handle, os::SW_HIDE);
    if (!is_valid(top))
        return false;
    top->chain_minimized_mark(true, flags);
    if (!is_valid(top))
        return false;
    top->minimized_finish(flags);
    return true;
}

// ---- Maximising ----

os::Rect WindowBase::maximize_rect_current_get()
{
    if (!has_handle())
        return {};
    os::Rect rect = os::window_rect_get(m_handle);
    os::Rect area = monitor_work_area_of(rect);
    if (area.is_empty())
        return rect;
    os::Size frame { os::system_metric_get(os::SM_CXFRAME), os::system_metric_get(os::SM_CYFRAME) };
    return maximize_rect_get(area, rect, m_maximize_mode, frame);
}

void WindowBase::maximized_place()
{
    if (!has_handle())
        return;
    os::Rect target = maximize_rect_current_get();
    if (!(target == os::window_rect_get(m_handle)))
        os::window_move(m_handle, target);
}

// Only forgets the maximised state: the window is not moved and nobody is notified, unlike
// maximize_set(false).
void WindowBase::maximize_state_clear()
{
    m_state &= ~uint32_t(WINDOW_STATE_MAXIMIZED);
    m_maximize_mode = 0;
}

bool WindowBase::maximize_set(bool maximized, uint32_t flags)
{
    if (m_minmax_guard != 0 || !has_handle())
        return false;
    MinMaxGuard guard(this, m_minmax_guard, GUARD_MAXIMIZING);
    // The part mode comes from the show flags; 0 stands for the whole work area.
    const uint32_t mode = flags & SHOW_FLAG_MODES;
    if (maximized) {
        const bool sizable
            = (uint32_t(os::window_long_get(m_handle, os::GWL_STYLE)) & os::WS_THICKFRAME) != 0;
        // Only a window with a sizing border, permission to maximise and no pin may be maximised;
        // otherwise nothing has been changed yet.
        if (!sizable || !m_maximize_allowed || state_has(WINDOW_STATE_PINNED))
            return false;
        popups_close();
        if (!is_valid(this) || !has_handle())
            return false;
        // The system's own maximised state gives way to the framework's.
        if (os::window_is_maximized(m_handle))
            os::window_show(m_handle, os::SW_RESTORE);
        if (!is_valid(this) || !has_handle())
            return false;
        if (!is_maximized()) {
            // The normal rectangle is saved only when coming from the normal state. Saving it
            // during a change of mode would store a maximised rectangle, and restoring would then
            // lead nowhere.
            m_normal_rect = os::window_rect_get(m_handle);
        } else if ((m_maximize_mode & SHOW_FLAG_MODES) && m_maximize_mode != mode) {
            // From one part mode to another: back to the normal extent first, which the full-height
            // and full-width modes keep.
            os::window_move(m_handle, m_normal_rect);
        }
        m_state |= WINDOW_STATE_MAXIMIZED;
        m_maximize_mode = mode;
        // A minimised window only records the state and mode; minimize_set places it when it is
        // restored.
        if (!is_minimized())
            maximized_place();
        if (!is_valid(this))
            return false;
        sound_play("Maximize", flags);
        maximize_changed(true, flags);
        return true;
    }

    // The window can be maximised by the framework, by the system or by both, and each is undone
    // in its own way below. If neither applies there is nothing to do, and that counts as success.
    const bool by_framework = is_maximized();
    const bool by_system = os::window_is_maximized(m_handle);
    if (!by_framework && !by_system)
        return true;
    popups_close();
    if (!is_valid(this) || !has_handle())
        return false;
    // The state is cleared before the window moves, so handlers that run during the move see a
    // normal window. The old mode is kept for putting things back if a step fails.
    const uint32_t saved_mode = m_maximize_mode;
    m_state &= ~uint32_t(WINDOW_STATE_MAXIMIZED);
    m_maximize_mode = 0;
    bool restored = true;
    if (by_system) {
        os::window_show(m_handle, os::SW_RESTORE);
        restored = is_valid(this) && has_handle() && !os::window_is_maximized(m_handle);
    }
    if (restored && by_framework) {
        // The monitor that held the normal rectangle may be gone or smaller by now, so the
        // rectangle is fitted into a current work area first.
        os::Rect area = monitor_work_area_of(m_normal_rect);
        os::Rect target = area.is_empty() ? m_normal_rect : rect_fit_inside(m_normal_rect, area);
        restored = !target.is_empty() && os::window_move(m_handle, target);
    }
    if (!is_valid(this))
        return false;
    // On failure the state and mode go back to what they were, so they still describe the window
    // on screen.
    if (!restored) {
        if (by_framework)
            m_state |= WINDOW_STATE_MAXIMIZED;
        m_maximize_mode = saved_mode;
        return false;
    }
    if (by_framework)
        layout();
    if (!is_valid(this))
        return false;
    sound_play("RestoreDown", flags);
    m_open_maximized = false;
    maximize_changed(false, flags);
    return true;
}

bool WindowBase::maximize_toggle(uint32_t flags)
{
    // Being maximised by the system counts as well, so the toggle restores such a window instead
    // of maximising it again.
    const bool maximized = is_maximized() || (has_handle() && os::window_is_maximized(m_handle));
    return maximize_set(!maximized, flags);
}

// ---- Transparency and fading ----

bool WindowBase::transparency_apply(double fraction)
{
    if (!has_handle() || !(os::display_capabilities_get() & os::DISPLAY_OPACITY))
        return false;
    const uint8_t alpha = transparency_alpha_get(fraction);
    auto ex_style = uint32_t(os::window_long_get(m_handle, os::GWL_EXSTYLE));
    // Windows accepts an opacity only for a layered window, so the style bit has to be set first.
    // If setting the opacity fails, the bit is removed again below.
    if (alpha != 255)
        os::window_long_set(m_handle, os::GWL_EXSTYLE, std::intptr_t(ex_style | os::WS_EX_LAYERED));
    if (!os::window_opacity_set(m_handle, alpha)) {
        os::window_long_set(m_handle, os::GWL_EXSTYLE, std::intptr_t(ex_style & ~os::WS_EX_LAYERED));
        return false;
    }
    return true;
}

void WindowBase::transparency_set(double fraction)
{
    transparency_apply(fraction);
    // Stored as whole percent for later fades: 0.25 becomes 25. The upper limit turns 1.0 into 99,
    // so a fade never aims at a completely invisible window.
    m_transparency = std::clamp(int32_t(std::lround(fraction * 100)), 0, 99);
}

// State 1 fades in and 2 fades out; 0 means that no fade is running. The transparent first step is
// applied before the timer starts, so that a window fading in does not appear at full strength for
// the first 50 ms.
void WindowBase::fade_begin(int32_t state, bool first_step_transparent)
{
    if (first_step_transparent)
        transparency_apply(1.0);
    m_fade_state = state;
    m_fade_start = os::tick_count_get();
    timer_set(FADE_INTERVAL_MS, TIMER_FADE);
}

// Stops the timer but leaves the opacity where the last step put it.
void WindowBase::fade_stop()
{
    if (m_fade_state == 0)
        return;
    m_fade_state = 0;
    timer_kill(TIMER_FADE);
}

// True means there is no fade to wait for, because of a zero duration, a missing handle or a
// display without opacity, and the caller can go on. False means that a fade has started.
bool WindowBase::fade_in_begin()
{
    if (fade_in_time_get() == 0 || !has_handle() || !(os::display_capabilities_get() & os::DISPLAY_OPACITY))
        return true;
    fade_begin(1, true);
    return false;
}

// Answers like fade_in_begin. The window keeps its present opacity until the first timer step.
bool WindowBase::fade_out_begin()
{
    if (fade_out_time_get() == 0 || !has_handle() || !(os::display_capabilities_get() & os::DISPLAY_OPACITY))
        return true;
    fade_begin(2, false);
    os::cursor_set(framework_cursor_get(CURSOR_ARROW));
    return false;
}

void WindowBase::fade_step()
{
    // A timer message may still arrive after the fade has ended; it only makes sure that the timer
    // is off.
    if (m_fade_state == 0) {
        timer_kill(TIMER_FADE);
        return;
    }
    const bool fading_in = m_fade_state == 1;
    const uint32_t duration = fading_in ? fade_in_time_get() : fade_out_time_get();
    // The stored percent becomes a fraction again: 25 gives 0.25, the transparency at which a
    // fade-in ends.
    const double target = m_transparency / 100.0;
    const double fraction
        = fade_fraction_get(os::tick_count_get() - m_fade_start, duration, target, fading_in);
    // A negative fraction reports that the time is up. A fade-in then sets its exact target, since
    // the last timed step may have stopped short of it; a fade-out keeps its last value.
    if (fraction < 0) {
        fade_stop();
        if (fading_in)
            transparency_apply(target);
        return;
    }
    transparency_apply(fraction);
}

// Blocks until the running fade is over, while messages other than input are still handled. The
// window may be destroyed meanwhile, so the loop tests its validity first on each turn.
void WindowBase::fade_wait()
{
    if (m_fade_state == 0)
        return;
    const uint32_t duration = m_fade_state == 1 ? fade_in_time_get() : fade_out_time_get();
    const uint32_t start = m_fade_start;
    os::Message message;
    // Keys and clicks wait for the end of the fade: a window fading out is going away, and what a
    // person types meanwhile is for the window that has the focus next; a window fading in gets it
    // once its loop runs.
    while (is_valid(this) && m_fade_state != 0) {
        // Elapsed time ends the wait too, so it does not depend on fade_step alone noticing the
        // end.
        if (os::tick_count_get() - start > duration) {
            fade_stop();
            return;
        }
        if (os::message_peek(message, {}, 0, 0, os::PM_REMOVE | os::PM_QS_NONINPUT | os::PM_INPUT_WAITS)) {
            // The quit message is posted again for the outer loop, and the fade is given up so
            // that it does not delay the exit.
            if (message.message == os::WM_QUIT) {
                os::quit_post(int(message.wparam));
                fade_stop();
                return;
            }
            os::message_translate(message);
            os::message_dispatch(message);
            continue;
        }
        // Sleeps until there is something other than input to handle; the fade's own timer wakes
        // it about every 50 ms.
        os::message_wait(os::PM_QS_NONINPUT);
    }
}
