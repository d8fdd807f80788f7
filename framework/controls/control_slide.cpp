// The control root's moves: sliding the subcontrols, whether the control shows hot, and hosting it in
// its own unclipped window.

#include "framework/controls/control.h"
#include "framework/controls/window.h"
#include "framework/core/numeric.h"
#include "framework/os/window/clock.h"
#include "framework/platform/thread.h"

#include <cstdlib>

using namespace control_state;

void Control::move_by(int32_t dx, int32_t dy)
{
    // A control that arranges its subcontrols (a group) places them again when its rectangle is set;
    // those are not moved a second time, only the ones its layout left where they were.
    std::vector<std::pair<Control*, Point>> before;
    before.reserve(m_subcontrols.size());
    for (Control* child : m_subcontrols)
        before.emplace_back(child, Point { child->m_bounds.left, child->m_bounds.top });
    rect_set(Rect(m_bounds.left + dx, m_bounds.top + dy, m_bounds.right + dx, m_bounds.bottom + dy));
    for (const auto& [child, at] : before)
        if (is_valid(child) && child->m_parent == this
            && Point { child->m_bounds.left, child->m_bounds.top } == at)
            child->move_by(dx, dy);
}

void Control::children_slide(int32_t direction, int32_t duration_ms, bool arrive, Control* notify)
{
    if (!m_window || m_subcontrols.empty() || !visible_get())
        return;
    const int32_t w = m_bounds.right - m_bounds.left + 1;
    const int32_t h = m_bounds.bottom - m_bounds.top + 1;
    Point start, end;
    switch (direction) {
    case 1:
        start = arrive ? Point { 0, h } : Point { 0, 0 };
        end = arrive ? Point { 0, 0 } : Point { 0, -h };
        break;
    case 2:
        start = arrive ? Point { -w, 0 } : Point { 0, 0 };
        end = arrive ? Point { 0, 0 } : Point { w, 0 };
        break;
    case 3:
        start = arrive ? Point { 0, -h } : Point { 0, 0 };
        end = arrive ? Point { 0, 0 } : Point { 0, h };
        break;
    case 4:
        start = arrive ? Point { w, 0 } : Point { 0, 0 };
        end = arrive ? Point { 0, 0 } : Point { -w, 0 };
        break;
    default:
        return;
    }
    const int32_t serial = m_serial;
    // A layout still due would run at the slide's first paint and put the controls back under it:
    // it runs now, so the slide starts from where the controls belong.
    m_window->layout_if_needed();
    if (!is_same(this, serial) || !m_window || m_subcontrols.empty())
        return;
    // The subcontrols show only inside this control while they slide: what they painted outside it
    // (over a margin of the parent's) would stay there after they left, since each step repaints only
    // this control.
    struct SlidingMark {
        Control* control;
        int32_t serial;
        ~SlidingMark()
        {
            if (is_same(control, serial))
                control->state_set(SLIDING, false);
        }
    } sliding { this, serial };
    state_set(SLIDING, true);
    const std::vector<Control*> leaving = m_subcontrols;
    // Where the first control was last put: when it stands elsewhere, a layout came in between and
    // placed every control where it belongs, and the slide stops there.
    Control* const marker = leaving.front();
    const int32_t marker_serial = marker->serial_get();
    Point marker_at { marker->bounds_get().left, marker->bounds_get().top };
    const auto laid_out_meanwhile = [&] {
        return is_same(marker, marker_serial)
            && Point { marker->bounds_get().left, marker->bounds_get().top } != marker_at;
    };
    bool settled = false;
    // The window system's clock: on a virtual clock the slide moves the clock instead of sleeping, so
    // it runs the same steps without waiting.
    os::Clock& clock = os::clock_get();
    const auto pause = [&clock] {
        if (clock.is_virtual())
            clock.advance_to(clock.now_ms() + 10);
        else
            thread_sleep(10);
    };
    const uint64_t begin = clock.now_ms();
    Point applied { 0, 0 };
    double previous_t = -1;
    constexpr double k = -1.5;
    for (;;) {
        const uint64_t elapsed = clock.now_ms() - begin;
        const double t = duration_ms <= 0 ? 1.0 : std::min(1.0, double(elapsed) / duration_ms);
        if (t == previous_t) {
            pause();
            continue;
        }
        previous_t = t;
        const double u = 2 * t - 1;
        const double e = ((u * k) / (k - std::abs(u) + 1) + 1) / 2;
        const Point offset { interpolate_int(e, start.x, end.x), interpolate_int(e, start.y, end.y) };
        if (offset == applied) {
            if (t >= 1.0)
                break;
            pause();
            continue;
        }
        if (laid_out_meanwhile()) {
            settled = true;
            break;
        }
        for (Control* child : std::vector<Control*>(m_subcontrols))
            child->move_by(offset.x - applied.x, offset.y - applied.y);
        applied = offset;
        if (is_same(marker, marker_serial))
            marker_at = Point { marker->bounds_get().left, marker->bounds_get().top };
        if (notify && is_valid(notify))
            notify->slide_step_done();
        if (!is_same(this, serial) || !m_window)
            return;
        invalidate();
        if (m_window->has_handle())
            os::window_update(m_window->handle_get());
        if (t >= 1.0)
            break;
    }
    // Controls that left stand outside the bounds now: they go back to their places unpainted, for the
    // caller to hide or replace, so that the next layout or arrival starts from where they belong.
    if (!settled && laid_out_meanwhile())
        settled = true;
    if (!arrive && !settled && applied != Point { 0, 0 } && m_subcontrols == leaving)
        for (Control* child : leaving)
            child->move_by(-applied.x, -applied.y);
}

bool Control::point_hit(Point point)
{
    const Rect e = extent_rect_get();
    return visible_get() && point.x >= e.left && point.x <= e.right && point.y >= e.top
        && point.y <= e.bottom;
}

bool Control::hot_test(Point point)
{
    if (state_has(DISABLED) || !hot_look_is() || focus_look_is())
        return false;
    Control* capture = m_window ? m_window->capture_control_get() : nullptr;
    if (capture && subtree_contains(capture))
        return true;
    if (!capture || capture == this || ancestor_is(capture))
        return point_hit(point);
    return false;
}

void Control::unclipped_set(bool on, os::WindowHandle native)
{
    if (!m_window || state_has(UNCLIPPED) == on)
        return;
    Window* window = m_window;
    if (on) {
        window->popup_control_set(this);
        window->hover_clear();
        if (!window->unclipped_window_set(*this, true, native)) {
            window->popup_control_set(nullptr);
            return;
        }
        state_set(UNCLIPPED, true);
        return;
    }
    window->popup_control_set(nullptr);
    window->unclipped_window_set(*this, false, native);
    state_set(UNCLIPPED, false);
}
