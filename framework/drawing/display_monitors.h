#pragma once
// The process-wide list of display monitors: their rectangles, work areas and resolutions, rebuilt on
// demand from the window system, and which monitor a rectangle belongs to. Dialogs open on their
// owner's monitor, saved positions outside every monitor are pulled back onto the nearest one.
// Rectangles are inclusive. Built and read on the user-interface thread only.

#include "framework/containers/deque.h"
#include "framework/core/geometry.h"
#include "framework/core/string.h"

#include <cstdint>

// The unset value of a rectangle side not yet known.
inline constexpr int32_t MONITOR_UNSET = INT32_MIN;

struct DisplayMonitor {
    // The monitor's number in the window system's enumeration, from 1; 0 for the single record made
    // when there is no window system to ask.
    uint32_t handle = 0;
    Rect monitor_rect;
    Rect work_rect { MONITOR_UNSET, MONITOR_UNSET, MONITOR_UNSET, MONITOR_UNSET };
    uint32_t flags = 0; // bit 0: the primary monitor
    String device_name;
    Size dpi_effective;
    Size dpi_angular;
    Size dpi_raw;
};
CONTAINER_ELEMENT_NAME(DisplayMonitor, "struct DisplayMonitor");

inline constexpr uint32_t MONITOR_PRIMARY = 0x1;

// Reads the screen's resolution again, the work area, and every monitor.
void monitors_refresh();
void work_area_refresh();
Rect work_area_get();
int32_t work_area_height_get();
Rect virtual_screen_rect_get();
int32_t monitor_count();

// A copy of record `index`; false for an index outside the list.
bool monitor_get(int32_t index, DisplayMonitor& out);
// The monitor with the largest part of the rectangle; when none meets it, the one whose centre is
// nearest to the rectangle's centre; 0 for an inverted rectangle. The first of equals wins.
int32_t monitor_index_for_rect(const Rect& rect);
bool monitor_for_rect(const Rect& rect, DisplayMonitor& out);
Rect monitor_rect_for(const Rect& rect);
Rect monitor_work_rect_for(const Rect& rect);
// (work left - monitor left, work top - monitor top) of the rectangle's monitor: the offset that turns
// workspace coordinates into screen coordinates.
Point work_area_offset_get(const Rect& rect);
int32_t primary_monitor_index();
Rect primary_monitor_rect();
int32_t primary_monitor_width();
Rect monitor_rect_get(int32_t index);
