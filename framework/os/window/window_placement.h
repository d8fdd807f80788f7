#pragma once
// Where a window goes back to, and its shape. The placement's rectangle is the window's restored
// rectangle, kept while it is minimised or maximised, in workspace coordinates: relative to the work
// area of the rectangle's monitor rather than to the screen's corner. A window region limits the
// window to a shape (the rounded corners of a self-drawn frame): on X11 through the Shape extension.

#include "framework/os/drawing/region.h"
#include "framework/os/types.h"

#include <cstdint>

namespace os {

// Placement flags.
inline constexpr std::uint32_t WPF_SETMINPOSITION = 0x1;
inline constexpr std::uint32_t WPF_RESTORETOMAXIMIZED = 0x2;

struct WindowPlacement {
    std::uint32_t flags = 0;
    int show_command = 1; // SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED
    Point min_position { -1, -1 };
    Point max_position { -1, -1 };
    Rect normal_rect; // workspace coordinates
};

// False for a window that is not a top-level window of this process.
bool window_placement_get(WindowHandle window, WindowPlacement& out);
// Stores the restored rectangle; a window in its normal state moves there. A show command that
// differs from the window's state is carried out (SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED, SW_SHOWNORMAL,
// SW_RESTORE, SW_HIDE, SW_SHOW ...).
bool window_placement_set(WindowHandle window, const WindowPlacement& placement);

// Limits the window to the region (window coordinates, a copy is kept): the pointer finds the window
// only inside it, and the display shows only that. Null gives the whole rectangle back. With `redraw`
// the window is painted again. False for an unknown window.
bool window_region_set(WindowHandle window, const Region* region, bool redraw);
// The window's region; false when it has none (the window is its rectangle).
bool window_region_get(WindowHandle window, Region& out);

} // namespace os
