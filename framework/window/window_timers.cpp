/*
 * Routes each timer tick to a routine found by id in one table shared by all windows, or to the
 * window's own timer method when none is found. The table must be filled before framework ids
 * reach their routines, and installed routines may be set before or after that. Which ids are
 * running is recorded per window, so two windows can handle the same id at once.
 */
#include "framework/window/window_timers.h"

#include "framework/containers/hash_table.h"
#include "framework/core/fatal_error.h"
#include "framework/drawing/paint_buffer.h"
#include "framework/window/window_base.h"
#include "framework/window/window_tray.h"

CONTAINER_ELEMENT_NAME(WindowTimerHandler, "WindowTimerHandler");

namespace {

constexpr int32_t TIMER_TABLE_BUCKETS = 13;

HashTable<WindowTimerHandler, uint32_t>& table()
{
    // Created on first use and never deleted, so it stays usable however late in shutdown it is
    // asked for.
    static auto* const t = [] {
        auto* created = new HashTable<WindowTimerHandler, uint32_t>;
        created->set_bucket_count(TIMER_TABLE_BUCKETS);
        return created;
    }();
    return *t;
}

// Hover tracking: once the pointer has left the window, the window hears it and tracking stops.
void hover_tick(WindowBase& window)
{
    // The hover bit may have been cleared elsewhere, as mouse_leave does; the next tick then stops
    // the timer.
    if (!window.state_has(WINDOW_STATE_HOVER) || !window.has_handle()) {
        window.timer_kill(TIMER_HOVER);
        return;
    }
    if (os::window_rect_get(window.handle_get()).contains(os::cursor_position_get()))
        return;
    window.state_set(WINDOW_STATE_HOVER, false);
    window.timer_kill(TIMER_HOVER);
    window.frame_hover_end();
    window.mouse_leave();
}

void caption_pulse_tick(WindowBase& window)
{
    window.caption_pulse_step();
}
void fade_tick(WindowBase& window)
{
    window.fade_step();
}

void decorations_tick(WindowBase& window)
{
    window.decorations_tick();
}

void memory_canvas_tick(WindowBase&)
{
    paint_buffer_timer_fired();
}

// A framework timer whose owner has not installed its routine has nothing to do: it stops.
template <uint32_t id> void stop_tick(WindowBase& window)
{
    // The id is a template argument because a handler receives only the window.
    window.timer_kill(id);
}

} // namespace

void window_timer_table_fill()
{
    struct Entry {
        uint32_t id;
        WindowTimerHandler handler;
    };
    static constexpr Entry entries[] = {
        { TIMER_MENU_BAR_SCROLL, [](WindowBase& window) { window.menu_bar_scroll_timer(); } },
        { TIMER_HOVER, hover_tick },
        { TIMER_ANIMATED_ICONS, tray_animation_timer },
        { TIMER_CAPTION_PULSE, caption_pulse_tick },
        { TIMER_CONTROL_TICKS, stop_tick<TIMER_CONTROL_TICKS> },
        { TIMER_FADE, fade_tick },
        { TIMER_MEMORY_CANVAS, memory_canvas_tick },
        { TIMER_TICK_LISTENERS, decorations_tick },
    };
    // A routine its owner installed already stays.
    for (const Entry& entry : entries) {
        if (!table().find(entry.id))
            table().set(entry.id, entry.handler);
    }
}

void window_timer_handler_set(uint32_t id, WindowTimerHandler handler)
{
    // Replaces any present entry, so an owner's routine wins on either side of the fill. A null
    // handler makes dispatch fall back to the window's timer method.
    table().set(id, handler);
}

WindowTimerHandler window_timer_handler_find(uint32_t id)
{
    WindowTimerHandler* handler = table().find(id);
    return handler ? *handler : nullptr;
}

os::LResult window_timer_dispatch(WindowBase& window, os::WParam wparam)
{
    if (fatal_error_active())
        return 0;
    auto id = uint32_t(wparam);
    HashTable<bool, uint32_t>& running = window.running_timers_get();
    if (running.find(id))
        return 0; // its handler runs further up the stack
    // Set before the call, so a nested tick finds it; only the presence of the id counts, not the
    // value.
    running.set(id, true);
    if (WindowTimerHandler handler = window_timer_handler_find(id))
        handler(window);
    else
        window.timer(id);
    // The handler may have destroyed the window and its table with it, so the table is fetched
    // again only once the window is known to exist.
    if (WindowBase::is_valid(&window)) {
        HashTable<bool, uint32_t>& still_running = window.running_timers_get();
        if (auto* bucket = still_running.find_bucket(id))
            still_running.bucket_remove(bucket);
    }
    return 0;
}
