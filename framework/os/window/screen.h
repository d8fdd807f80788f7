#pragma once
// The screen as the display reports it: the monitors (window_system.h: monitors_get, screen_size_get),
// the monitor of a rectangle, and change notices. The screen's logical resolution and depth are what
// the drawing layer's screen context reports (gdi.h: screen_dpi_get, screen_bits_per_pixel_get); the
// window system keeps them current.
//
// On X11 the monitors come from RandR, the resolution from the Xft.dpi resource (96 when absent). The
// windows hear of changes: WM_DISPLAYCHANGE (wParam bits per pixel, lParam the primary monitor's
// width and height) when RandR reports one, WM_SETTINGCHANGE (wParam and lParam 0) when the X
// resources or XSETTINGS change or a framework process announces new settings.

#include "framework/os/window/window_system.h"

namespace os {

// The monitor holding the largest part of the rectangle; when none meets it, the one whose centre is
// nearest the rectangle's centre. The first of equals wins.
Monitor monitor_from_rect(const Rect& rect);
// The primary monitor.
Monitor monitor_primary_get();

// Tells every framework process on the display, this one included, that settings changed: each of
// their top-level windows gets WM_SETTINGCHANGE.
void system_settings_change_announce();

// Replaces the headless backend's virtual screen, as plugging monitors in or out would: the windows
// get WM_DISPLAYCHANGE, and WM_SETTINGCHANGE too when the resolution changed. False on X11, and for
// monitors of no size or left of or above the screen's corner (the screen stays as it was).
bool virtual_screen_set(const std::vector<Monitor>& monitors, int dpi);

} // namespace os
