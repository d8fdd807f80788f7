#pragma once
// The shared paint buffer: one process-wide memory canvas for painting off the screen. It grows to the
// largest size asked for and is freed after 30 s without use (by the buffer-release timer) or when the
// interface metrics are recomputed. Windows do not paint through it: a window's paint context draws
// into the window's own pixel store, which is shown only when painting ends.

#include "framework/core/geometry.h"
#include "framework/os/types.h"

#include <cstdint>

class MemoryCanvas;

// Bit of a window's 64-bit style flags: the window was made composited, so the system buffers it.
inline constexpr uint64_t WINDOW_FLAG_COMPOSITED = 0x400000000000ull;
inline constexpr uintptr_t PAINT_BUFFER_TIMER_ID = 11445;
inline constexpr uint32_t PAINT_BUFFER_IDLE_MS = 30000;

// Makes the buffer at least the size (created compatible with the screen canvas on first use),
// stamps the time of use and makes sure the release timer runs, on the main window when there is one,
// else on this window. False for a non-positive side or a composited window.
bool paint_buffer_prepare(os::WindowHandle window, uint64_t window_flags, Size size);
MemoryCanvas& paint_buffer_get();
// The window system calls this when the release timer fires: after 30 s without use the timer stops
// and the buffer is freed.
void paint_buffer_timer_fired();
void paint_buffer_free();

// The window system tells the buffer which window is the main window.
using MainWindowGetter = os::WindowHandle (*)();
void paint_buffer_main_window_hook_install(MainWindowGetter getter);
