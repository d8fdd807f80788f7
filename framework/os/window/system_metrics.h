#pragma once
// The sizes of standard window parts and the desktop settings a program lays itself out by, in one
// query. Sizes are our theme's constants at 96 dots per inch, scaled to the screen's resolution
// (halves rounded away from zero); one-pixel borders stay one pixel. Settings come from the display
// where it has them (X11: the pointer mapping, XSETTINGS, the Xft resources, a compositing manager);
// otherwise they are the usual defaults.

#include <cstdint>

namespace os {

struct SystemMetrics {
    int dpi = 96;
    int border_width = 1; // SM_CXBORDER, SM_CYBORDER
    int frame_width = 4; // SM_CXFRAME, SM_CYFRAME: the sizing border
    int dialog_frame_width = 3; // SM_CXDLGFRAME, SM_CYDLGFRAME
    int caption_height = 23; // SM_CYCAPTION
    int vscroll_width = 17; // SM_CXVSCROLL; SM_CYHSCROLL is the same
    int small_icon_size = 16; // SM_CXSMICON, SM_CYSMICON
    int icon_size = 32; // SM_CXICON, SM_CYICON
    int drag_distance = 4; // SM_CXDRAG, SM_CYDRAG
    bool mouse_buttons_swapped = false; // SM_SWAPBUTTON
    int wheel_scroll_lines = 3; // SPI_GETWHEELSCROLLLINES
    int double_click_time_ms = 500;
    int double_click_width = 4; // SM_CXDOUBLECLK, SM_CYDOUBLECLK: the rectangle a second click must hit
    bool font_smoothing = true; // SPI_GETFONTSMOOTHING
    bool font_smoothing_subpixel = false; // smoothing by subpixels (the ClearType kind)
    bool drop_shadow = false; // SPI_GETDROPSHADOW: shadows need a compositing manager
};

// The metrics now (the screen's resolution as the window system last read it; defaults without one).
SystemMetrics system_metrics_get();

// GetSystemMetrics indices that system_metric_get answers.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;
inline constexpr int SM_REMOTESESSION = 0x1000;
inline constexpr int SM_SHUTTINGDOWN = 0x2000;

// One metric by its index, from system_metrics_get and the monitors; 0 for an index not listed.
int system_metric_get(int index);

} // namespace os
