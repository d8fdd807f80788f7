/*
 * Caches the monitor list, work area, virtual screen and resolution in file-level variables that
 * monitors_refresh rebuilds together. The getters read that cache without refreshing it, so before
 * the first refresh the list is empty and the lookups return index 0, false or a fallback
 * rectangle. Rectangle queries go through monitor_index_for_rect and then monitor_at, which turns
 * a bad index into null. work_area_refresh alone updates only the global work area, not the
 * work_rect of the stored records.
 */
#include "framework/drawing/display_monitors.h"

#include "framework/drawing/drawing_internal.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/window_system.h"

#include <algorithm>

namespace {

Deque<DisplayMonitor> g_monitors;
Rect g_work_area;
Rect g_virtual_screen;
int32_t g_screen_dpi = 96;

// The primary screen: the window system's screen from its corner, or a plain 1920 x 1080 without one.
Rect primary_screen_rect()
{
    os::Size size { 1920, 1080 };
    if (os::window_system_is_running()) {
        for (const os::Monitor& m : os::monitors_get())
            if (m.primary)
                return drawing_internal::rect_of(m.area);
        size = os::screen_size_get();
    }
    // Inclusive edges, so a width of 1920 gives right = 1919.
    return Rect(0, 0, size.width - 1, size.height - 1);
}

bool size_below_one(Size s)
{
    return s.width < 1 || s.height < 1;
}

// Edges are inclusive, hence the + 1: 0..99 against 99..199 shares one column, while 0..99 against
// 100..199 gives 0. The 64-bit operands keep differences between extreme coordinates from
// overflowing.
int64_t overlap_area(const Rect& a, const Rect& b)
{
    const int64_t w = int64_t { std::min(a.right, b.right) } - std::max(a.left, b.left) + 1;
    const int64_t h = int64_t { std::min(a.bottom, b.bottom) } - std::max(a.top, b.top) + 1;
    return w > 0 && h > 0 ? w * h : 0;
}

// Adds the edges in 64 bits before halving. A sum of -3 gives -2, so centres left of or above the
// origin round in the same direction as the others.
Point centre_of(const Rect& r)
{
    // Rounded down, not toward zero.
    const auto half = [](int64_t v) { return static_cast<int32_t>(v >= 0 ? v / 2 : -((-v + 1) / 2)); };
    return Point { half(int64_t { r.left } + r.right), half(int64_t { r.top } + r.bottom) };
}

// The pointer refers to the list's own record, so it must not be kept across monitors_refresh,
// which clears the list.
const DisplayMonitor* monitor_at(int32_t index)
{
    return index >= 0 && index < g_monitors.count() ? g_monitors.at(index) : nullptr;
}

} // namespace

void work_area_refresh()
{
    // The whole primary screen is stored first, so it remains the answer when no primary monitor
    // reports a work area with a positive width and height.
    g_work_area = primary_screen_rect();
    if (!os::window_system_is_running())
        return;
    for (const os::Monitor& m : os::monitors_get())
        if (m.primary && m.work_area.right > m.work_area.left && m.work_area.bottom > m.work_area.top)
            g_work_area = drawing_internal::rect_of(m.work_area);
}

void monitors_refresh()
{
    g_screen_dpi = os::screen_dpi_get();
    if (g_screen_dpi < 1)
        g_screen_dpi = 96;
    // Must run before the fallback record at the end, which copies g_work_area.
    work_area_refresh();
    g_monitors.clear();
    const Size logical { g_screen_dpi, g_screen_dpi };
    if (os::window_system_is_running()) {
        uint32_t handle = 0;
        for (const os::Monitor& m : os::monitors_get()) {
            DisplayMonitor record;
            record.handle = ++handle;
            record.monitor_rect = drawing_internal::rect_of(m.area);
            record.work_rect = drawing_internal::rect_of(m.work_area);
            record.flags = m.primary ? MONITOR_PRIMARY : 0;
            record.device_name = String(m.device_name.c_str());
            record.device_name.narrow();
            record.dpi_effective = Size { m.dpi.width, m.dpi.height };
            // X11 has no angular resolution of its own; the raw one comes from the physical size.
            record.dpi_raw = Size { m.dpi_raw.width, m.dpi_raw.height };
            // The order of these three tests matters, since each fallback uses the value settled
            // just before it. If all three are below one and the screen is at 96, the effective
            // size becomes 96 x 96, then the angular, then the raw.
            if (size_below_one(record.dpi_effective))
                record.dpi_effective = logical;
            if (size_below_one(record.dpi_angular))
                record.dpi_angular = record.dpi_effective;
            if (size_below_one(record.dpi_raw))
                record.dpi_raw = record.dpi_angular;
            g_monitors.add(record);
        }
    }
    // The virtual screen is the bounding box of the monitors, and its left or top can be negative:
    // 0..1919 beside -1280..-1 spans -1280..1919. It can also include areas that no monitor shows.
    if (g_monitors.count() > 0) {
        Rect u = g_monitors.at(0)->monitor_rect;
        for (int32_t i = 1; i < g_monitors.count(); ++i) {
            const Rect& r = g_monitors.at(i)->monitor_rect;
            u = Rect(std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
                std::max(u.bottom, r.bottom));
        }
        g_virtual_screen = u;
        return;
    }
    // Reached when the list is still empty, either without a window system or when it listed no
    // monitors. Adding one primary record means the list is never empty after a refresh.
    DisplayMonitor single;
    single.monitor_rect = primary_screen_rect();
    single.work_rect = g_work_area;
    single.flags = MONITOR_PRIMARY;
    single.dpi_effective = single.dpi_angular = single.dpi_raw = logical;
    g_monitors.add(single);
    g_virtual_screen = single.monitor_rect;
}

Rect work_area_get()
{
    return g_work_area;
}
int32_t work_area_height_get()
{
    return g_work_area.bottom - g_work_area.top + 1;
}
Rect virtual_screen_rect_get()
{
    return g_virtual_screen;
}
int32_t monitor_count()
{
    return g_monitors.count();
}

// On false, out is left untouched.
bool monitor_get(int32_t index, DisplayMonitor& out)
{
    const DisplayMonitor* m = monitor_at(index);
    if (m == nullptr)
        return false;
    out = *m;
    return true;
}

int32_t monitor_index_for_rect(const Rect& rect)
{
    if (!rect.is_valid())
        return 0;
    int32_t best = -1;
    int64_t best_area = 0;
    for (int32_t i = 0; i < g_monitors.count(); ++i) {
        const int64_t area = overlap_area(rect, g_monitors.at(i)->monitor_rect);
        // Strictly greater than a start of 0, so a monitor without overlap is never chosen and
        // best stays -1 for the distance search below.
        if (area > best_area) {
            best_area = area;
            best = i;
        }
    }
    if (best >= 0)
        return best;
    const Point c = centre_of(rect);
    double best_distance = -1;
    for (int32_t i = 0; i < g_monitors.count(); ++i) {
        const double d = centre_of(g_monitors.at(i)->monitor_rect).distance_squared(c);
        // The best < 0 test comes first, so the placeholder distance of -1 is never compared.
        if (best < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    // With an empty list this 0 is not a valid index; callers here pass it to monitor_at or
    // monitor_get, which reject it.
    return best < 0 ? 0 : best;
}

bool monitor_for_rect(const Rect& rect, DisplayMonitor& out)
{
    return monitor_get(monitor_index_for_rect(rect), out);
}

Rect monitor_rect_for(const Rect& rect)
{
    const DisplayMonitor* m = monitor_at(monitor_index_for_rect(rect));
    return m != nullptr ? m->monitor_rect : primary_screen_rect();
}

Rect monitor_work_rect_for(const Rect& rect)
{
    const DisplayMonitor* m = monitor_at(monitor_index_for_rect(rect));
    return m != nullptr ? m->work_rect : primary_screen_rect();
}

Point work_area_offset_get(const Rect& rect)
{
    const DisplayMonitor* m = monitor_at(monitor_index_for_rect(rect));
    // The unset check keeps INT32_MIN out of the subtraction below. For a monitor at (0, 0) whose
    // work area starts at (0, 40), the result is (0, 40).
    if (m == nullptr || m->work_rect.left == MONITOR_UNSET)
        return Point {};
    return Point { m->work_rect.left - m->monitor_rect.left, m->work_rect.top - m->monitor_rect.top };
}

// Returns 0 both when record 0 is primary and when no record is flagged, whereas
// primary_monitor_rect falls back to the screen rectangle in the second case.
int32_t primary_monitor_index()
{
    for (int32_t i = 0; i < g_monitors.count(); ++i)
        if ((g_monitors.at(i)->flags & MONITOR_PRIMARY) != 0)
            return i;
    return 0;
}

Rect primary_monitor_rect()
{
    for (int32_t i = 0; i < g_monitors.count(); ++i)
        if ((g_monitors.at(i)->flags & MONITOR_PRIMARY) != 0)
            return g_monitors.at(i)->monitor_rect;
    return primary_screen_rect();
}

int32_t primary_monitor_width()
{
    return primary_monitor_rect().width();
}

// An index outside the list yields the primary monitor's rectangle instead of an error.
Rect monitor_rect_get(int32_t index)
{
    const DisplayMonitor* m = monitor_at(index);
    return m != nullptr ? m->monitor_rect : primary_monitor_rect();
}
