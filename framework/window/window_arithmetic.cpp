/*
 * Places windows and computes fade opacity in functions that keep no state; only the two work-area
 * lookups query the platform. Their result suits the area parameters of the fitting and maximising
 * functions.
 */
#include "framework/window/window_arithmetic.h"

#include "framework/os/window/screen.h"

#include <algorithm>
#include <cmath>

os::Rect monitor_work_area_of(const os::Rect& rect)
{
    if (os::monitors_get().empty())
        return {};
    return os::monitor_from_rect(rect).work_area;
}

os::Rect primary_work_area()
{
    if (os::monitors_get().empty())
        return {};
    return os::monitor_primary_get().work_area;
}

os::Rect rect_fit_inside(const os::Rect& rect, const os::Rect& area)
{
    // Shrinking first keeps each clamp's upper bound at or above its lower one, which std::clamp
    // requires. In an area spanning 0 to 1000, a rectangle from 900 to 1200 moves to 700.
    int32_t width = std::min(rect.width(), area.width());
    int32_t height = std::min(rect.height(), area.height());
    int32_t left = std::clamp(rect.left, area.left, area.right - width);
    int32_t top = std::clamp(rect.top, area.top, area.bottom - height);
    return os::Rect { left, top, left + width, top + height };
}

os::Rect maximize_rect_get(const os::Rect& work_area, const os::Rect& window, uint32_t mode, os::Size frame)
{
    // Repeats the SHOW_FLAG values of window_base.h, so both must change together.
    constexpr uint32_t LEFT_HALF = 0x2, RIGHT_HALF = 0x4, FULL_HEIGHT = 0x8, FULL_WIDTH = 0x10;
    const os::Rect& a = work_area;
    // An odd pixel goes to the right half, so the halves meet without a gap.
    int32_t middle = a.left + a.width() / 2;
    if (mode & LEFT_HALF)
        return { a.left, a.top, middle, a.bottom };
    if (mode & RIGHT_HALF)
        return { middle, a.top, a.right, a.bottom };
    if (mode & FULL_HEIGHT)
        return { window.left, a.top, window.right, a.bottom };
    if (mode & FULL_WIDTH)
        return { a.left, window.top, a.right, window.bottom };
    return { a.left - frame.width, a.top - frame.height, a.right + frame.width, a.bottom + frame.height };
}

double fade_fraction_get(uint32_t elapsed_ms, uint32_t duration_ms, double target, bool fading_in)
{
    if (duration_ms == 0)
        return -1;
    double t = double(elapsed_ms) / double(duration_ms);
    if (t < 0 || t >= 1)
        return -1;
    // Halfway to target 0.2, fading in gives 1 - 0.8 * 0.25 = 0.8, fading out 0.4.
    double s = fading_in ? t * t : 1 - t * t;
    return 1 + (target - 1) * s;
}

uint8_t transparency_alpha_get(double fraction)
{
    double alpha = std::round((1 - fraction) * 255);
    // Clamping precedes the cast because converting an out-of-range double is undefined; a
    // fraction of -1 gives 255.
    return uint8_t(std::clamp(alpha, 0.0, 255.0));
}
