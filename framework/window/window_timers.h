#pragma once
// Window timers: each tick arrives as WM_TIMER. The framework's own timer ids go to fixed routines
// through the timer table; every other id goes to `WindowBase::timer`. A timer whose handler is still
// running further up the stack (it opened a modal window whose loop dispatches the same timer again) is
// not entered a second time.

#include "framework/os/types.h"

#include <cstdint>

class WindowBase;

using WindowTimerHandler = void (*)(WindowBase& window);

// The framework's timer ids.
enum FrameworkTimerId : uint32_t {
    TIMER_MENU_BAR_SCROLL = 11306,
    TIMER_HOVER = 11320,
    TIMER_ANIMATED_ICONS = 11326,
    TIMER_CAPTION_PULSE = 11109,
    TIMER_CONTROL_TICKS = 11114,
    TIMER_FADE = 11086,
    TIMER_MEMORY_CANVAS = 11445,
    TIMER_TICK_LISTENERS = 11521,
};

// Fills the table (13 buckets) with the framework's routines, keeping any routine installed already.
void window_timer_table_fill();
// Sets the routine of a framework timer id. The parts that own the routines install them at start-up.
void window_timer_handler_set(uint32_t id, WindowTimerHandler handler);
WindowTimerHandler window_timer_handler_find(uint32_t id);

// The WM_TIMER handler: dispatches the timer once per id at a time. Returns 0.
os::LResult window_timer_dispatch(WindowBase& window, os::WParam id);
