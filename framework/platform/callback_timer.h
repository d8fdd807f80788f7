#pragma once

#include <cstdint>

// Timers without a window of their own: each calls its callback with its id on the GUI thread as that
// thread pumps messages. They ride on a hidden window of the window system, made on first use, so they
// need a running window system and must be set and killed on the GUI thread.

using TimerCallback = void (*)(uint32_t timer_id);

// Starts a timer; its id, or 0 for a null callback or when no timer could be made.
uint32_t timer_set(TimerCallback callback, uint32_t milliseconds);
// Stops a timer; false when the id is not a running timer. A tick of a killed timer that is still on
// its way is ignored.
bool timer_kill(uint32_t timer_id);
