/*
 * Keeps one off-screen canvas that windows share for painting and releases it after a time without
 * use. paint_buffer_prepare creates or grows the canvas, notes the time and makes sure a timer
 * runs; paint_buffer_get should be used only after it has returned true. The canvas may be larger
 * than the size asked for, since it does not shrink between releases.
 */
#include "framework/drawing/paint_buffer.h"

#include "framework/drawing/canvas.h"
#include "framework/os/window/clock.h"
#include "framework/os/window/window_system.h"

namespace {

struct PaintBuffer {
    MemoryCanvas canvas;
    uint32_t last_use = 0;
    os::WindowHandle timer_window {};
    bool timer_running = false;
    MainWindowGetter main_window = nullptr;
};

PaintBuffer& buffer()
{
    static PaintBuffer* b = new PaintBuffer(); // lives for the whole process
    return *b;
}

void timer_ensure(os::WindowHandle window)
{
    PaintBuffer& b = buffer();
    // A timer dies with its window: one whose window is gone is started again on a live one.
    if (b.timer_running && os::window_is_valid(b.timer_window))
        return;
    const os::WindowHandle main = b.main_window ? b.main_window() : os::WindowHandle {};
    const os::WindowHandle target = os::is_null(main) ? window : main;
    // The state changes only when the timer has really started, so after a failure the next
    // prepare tries again.
    if (!os::is_null(target) && os::timer_set(target, PAINT_BUFFER_TIMER_ID, PAINT_BUFFER_IDLE_MS)) {
        b.timer_window = target;
        b.timer_running = true;
    }
}

} // namespace

bool paint_buffer_prepare(os::WindowHandle window, uint64_t window_flags, Size size)
{
    if (size.width < 1 || size.height < 1 || (window_flags & WINDOW_FLAG_COMPOSITED) != 0)
        return false;
    PaintBuffer& b = buffer();
    // A null device context means first use, a release, or a failed ensure_size, which frees the
    // canvas; each of these starts again from the screen canvas.
    const bool ok = os::is_null(b.canvas.hdc_get()) ? b.canvas.create_for(screen_canvas_get(), size)
                                                    : b.canvas.ensure_size(size);
    if (!ok)
        return false;
    b.last_use = os::tick_count_get();
    timer_ensure(window);
    return true;
}

MemoryCanvas& paint_buffer_get()
{
    return buffer().canvas;
}

void paint_buffer_timer_fired()
{
    PaintBuffer& b = buffer();
    // Used too recently: the timer is left running, and a later firing checks again.
    if (os::tick_count_get() - b.last_use < PAINT_BUFFER_IDLE_MS)
        return;
    paint_buffer_free();
}

// The release timer goes with the buffer; the next use makes both again.
void paint_buffer_free()
{
    PaintBuffer& b = buffer();
    // The timer must be stopped before the window handle is cleared, as the handle is needed to
    // name it.
    if (b.timer_running && os::window_is_valid(b.timer_window))
        os::timer_kill(b.timer_window, PAINT_BUFFER_TIMER_ID);
    b.timer_running = false;
    b.timer_window = os::WindowHandle {};
    b.canvas.free();
}

void paint_buffer_main_window_hook_install(MainWindowGetter getter)
{
    buffer().main_window = getter;
}
