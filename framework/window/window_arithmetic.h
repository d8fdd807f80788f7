#pragma once
// The arithmetic of window placement and fading, kept apart from the windows so it can be checked on
// given monitor rectangles: where a maximised window goes in each mode, how a rectangle is fitted
// inside a work area, and the transparency along a fade. Rectangles have exclusive right and bottom
// edges, as the platform layer's.

#include "framework/os/types.h"

#include <cstdint>

// The work area of the monitor that holds most of the rectangle (the platform's choice of monitor).
os::Rect monitor_work_area_of(const os::Rect& rect);
// The primary monitor's work area; empty when there is no monitor.
os::Rect primary_work_area();

// The rectangle moved, and shrunk where it must, to lie inside the area.
os::Rect rect_fit_inside(const os::Rect& rect, const os::Rect& area);

// Where a window maximised in a mode goes (mode: the SHOW_FLAG_LEFT_HALF .. SHOW_FLAG_FULL_WIDTH
// bits): the left or right half of the work area, the full height at the window's horizontal extent,
// the full width at its vertical extent, or (no mode bit) the whole work area enlarged by the frame on
// every side, so that the frame lies outside the area.
os::Rect maximize_rect_get(const os::Rect& work_area, const os::Rect& window, uint32_t mode, os::Size frame);

// The transparency fraction (0 opaque, 1 invisible) after `elapsed_ms` of a fade lasting `duration_ms`
// towards or from the final transparency `target` (0 to 0.99): 1 + (target - 1) * s with s = t^2
// fading in, 1 - t^2 fading out, t = elapsed / duration. Negative when the fade is over (t outside
// 0 <= t < 1, or no duration).
double fade_fraction_get(uint32_t elapsed_ms, uint32_t duration_ms, double target, bool fading_in);

// The opacity for a transparency fraction: (1 - fraction) * 255, clamped to 0..255.
uint8_t transparency_alpha_get(double fraction);
