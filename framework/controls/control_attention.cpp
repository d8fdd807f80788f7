// Attention effects: a control flashes its highlight, or its window shakes it.

#include "framework/controls/control.h"
#include "framework/controls/window.h"
#include "framework/desktop/message_pumps.h"
#include "framework/drawing/interface_scaling.h"

#include <chrono>
#include <random>
#include <thread>

namespace {

constexpr int32_t SHAKE_STEP_MS = 20;
constexpr double SHAKE_REACH_EM = 0.3;

void sleep_ms(int32_t ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Paints the control's area now.
void repaint_now(Control& control)
{
    control.invalidate();
    if (Window* window = control.window_get())
        window->update_now();
}

} // namespace

void Control::flash(int32_t count, int32_t milliseconds, int32_t highlight_flags)
{
    if (!visible_get())
        return;
    const int32_t serial = serial_get();
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            sleep_ms(milliseconds);
        highlight_set(true, highlight_flags);
        repaint_now(*this);
        sleep_ms(milliseconds);
        if (!is_same(this, serial))
            return;
        highlight_set(false, highlight_flags);
        repaint_now(*this);
    }
    // Clicks and keys made during the effect are not acted on: the window did not answer while it
    // flashed, and what was pressed then was pressed at the control that drew the eye.
    wnd::input_messages_discard();
}

void Window::control_shake(Control* control, int32_t milliseconds)
{
    if (!control || !Control::is_valid(control) || !control->visible_get())
        return;
    const int32_t serial = control->serial_get();
    const int32_t reach = std::max(1, em_pixels_get(SHAKE_REACH_EM, this));
    std::minstd_rand random(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int32_t> offset(-reach, reach);
    Point moved;
    for (int32_t elapsed = 0; elapsed < milliseconds; elapsed += SHAKE_STEP_MS) {
        const Point next { offset(random), offset(random) };
        control->move_by(next.x - moved.x, next.y - moved.y);
        moved = next;
        repaint_now(*control);
        sleep_ms(SHAKE_STEP_MS);
        if (!Control::is_same(control, serial))
            return;
    }
    control->move_by(-moved.x, -moved.y);
    repaint_now(*control);
}
