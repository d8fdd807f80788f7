// System metrics: our theme's sizes at 96 dots per inch scaled to the screen, and the desktop settings
// the backend reads from the display.

#include "framework/os/window/system_metrics.h"

#include "framework/os/drawing/gdi.h"
#include "framework/os/window/screen.h"
#include "framework/os/window/window_system_internal.h"

#include <algorithm>

namespace os {

using namespace detail;

namespace {

    // value x dpi / 96, halves away from zero.
    int scaled(int value, int dpi)
    {
        // Adding 48, half the divisor, makes the truncating division round a non-negative value to
        // the nearest: 3 at 120 dpi gives (360 + 48) / 96 = 4, where 360 / 96 alone would give 3.
        return (value * dpi + 48) / 96;
    }

} // namespace

SystemMetrics system_metrics_get()
{
    SystemMetrics m;
    // Without a window system state the DesktopSettings defaults are used, so the metrics can be
    // asked for before it exists.
    const DesktopSettings settings = state_get() ? desktop_settings_get() : DesktopSettings {};
    const int dpi = screen_dpi_get();
    // A default-constructed SystemMetrics holds the sizes at 96 dpi. Fields not assigned below,
    // such as border_width, keep that default in m at any resolution.
    const SystemMetrics base;
    m.dpi = dpi;
    m.frame_width = scaled(base.frame_width, dpi);
    m.dialog_frame_width = scaled(base.dialog_frame_width, dpi);
    m.caption_height = scaled(base.caption_height, dpi);
    m.vscroll_width = scaled(base.vscroll_width, dpi);
    m.small_icon_size = scaled(base.small_icon_size, dpi);
    m.icon_size = scaled(base.icon_size, dpi);
    m.drag_distance = scaled(base.drag_distance, dpi);
    m.mouse_buttons_swapped = settings.buttons_swapped;
    m.wheel_scroll_lines = settings.wheel_lines;
    m.double_click_time_ms = settings.double_click_ms;
    // The setting is a distance to either side of the first click, while the metric is the full
    // width: 5 becomes 10, and a negative setting becomes 0.
    m.double_click_width = 2 * std::max(0, settings.double_click_distance);
    m.font_smoothing = settings.font_smoothing;
    // Subpixel smoothing is reported only while smoothing itself is on, whatever the setting says.
    m.font_smoothing_subpixel = settings.font_smoothing && settings.font_smoothing_subpixel;
    m.drop_shadow = settings.drop_shadow;
    return m;
}

int system_metric_get(int index)
{
    const SystemMetrics m = system_metrics_get();
    switch (index) {
    case SM_CXSCREEN:
        // The size in pixels that screen_facts_refresh took from the primary monitor; it is not
        // scaled by dpi.
        return screen_device_size_get().width;
    case SM_CYSCREEN:
        return screen_device_size_get().height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return m.vscroll_width;
    case SM_CYCAPTION:
        return m.caption_height;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return m.border_width;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return m.dialog_frame_width;
    case SM_CXICON:
    case SM_CYICON:
        return m.icon_size;
    case SM_SWAPBUTTON:
        return m.mouse_buttons_swapped ? 1 : 0;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return m.frame_width;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return m.double_click_width;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return m.small_icon_size;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return m.drag_distance;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN: {
        const std::vector<Monitor> monitors = monitors_get();
        // With no monitors the virtual screen is the device's screen at origin 0, 0, matching the
        // fallback of monitor_from_rect.
        if (monitors.empty())
            return index == SM_CXVIRTUALSCREEN ? screen_device_size_get().width
                : index == SM_CYVIRTUALSCREEN  ? screen_device_size_get().height
                                               : 0;
        // The bounding box starts from a real monitor, not from an empty rectangle, which would
        // pull 0, 0 into the box. Monitors spanning x 0 to 1920 and 1920 to 3200 give a left of 0
        // and a width of 3200, and any gaps between monitors are included.
        Rect all = monitors.front().area;
        for (const Monitor& monitor : monitors) {
            all.left = std::min(all.left, monitor.area.left);
            all.top = std::min(all.top, monitor.area.top);
            all.right = std::max(all.right, monitor.area.right);
            all.bottom = std::max(all.bottom, monitor.area.bottom);
        }
        return index == SM_XVIRTUALSCREEN ? all.left
            : index == SM_YVIRTUALSCREEN  ? all.top
            : index == SM_CXVIRTUALSCREEN ? all.width()
                                          : all.height();
    }
    case SM_CMONITORS:
        // At least one is reported, in line with the single screen the other metrics fall back to
        // when the list is empty.
        return std::max<int>(1, int(monitors_get().size()));
    case SM_REMOTESESSION:
    case SM_SHUTTINGDOWN:
        return 0;
    default:
        // An unknown index gives 0, which a caller cannot tell from a metric whose value is 0.
        return 0;
    }
}

} // namespace os
