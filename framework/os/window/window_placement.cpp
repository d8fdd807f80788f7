// Window placement (the restored rectangle in workspace coordinates) and window regions.

#include "framework/os/window/window_placement.h"

#include "framework/os/window/screen.h"
#include "framework/os/window/window_system_internal.h"

namespace os {

using namespace detail;

namespace {

    // Where the work area of the rectangle's monitor starts within the monitor.
    Point work_area_offset(const Rect& rect)
    {
        // A bar 40 pixels high along the monitor's top gives 0, 40. The offset is relative to the
        // monitor, so its place among the screens doesn't matter.
        const Monitor m = monitor_from_rect(rect);
        return { m.work_area.left - m.area.left, m.work_area.top - m.area.top };
    }

    Rect moved(Rect r, int dx, int dy)
    {
        return { r.left + dx, r.top + dy, r.right + dx, r.bottom + dy };
    }

} // namespace

bool window_placement_get(WindowHandle window, WindowPlacement& out)
{
    WindowRecord* r = record_get(window);
    if (!r || !is_null(r->parent) || !is_gui_thread())
        return false;
    // Clears flags left from an earlier use, as they are only added to below.
    out = {};
    // The restored rectangle is kept apart only while the window is minimised or maximised.
    const Rect normal = (r->minimized || r->maximized) ? r->normal_rect : r->rect;
    const Point offset = work_area_offset(normal);
    // Screen to workspace coordinates: with an offset of 0, 40, a top of 100 is reported as 60.
    out.normal_rect = moved(normal, -offset.x, -offset.y);
    out.show_command = r->minimized ? SW_SHOWMINIMIZED : r->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // Both states at once mean a maximised window was minimised; the command says minimised and
    // the flag keeps the other half.
    if (r->minimized && r->maximized)
        out.flags |= WPF_RESTORETOMAXIMIZED;
    return true;
}

bool window_placement_set(WindowHandle window, const WindowPlacement& placement)
{
    WindowRecord* r = record_get(window);
    if (!r || !is_null(r->parent) || !is_gui_thread())
        return false;
    const Point offset = work_area_offset(placement.normal_rect);
    const Rect normal = moved(placement.normal_rect, offset.x, offset.y);
    // An inverted rectangle is refused before anything changes; an empty one passes.
    if (normal.right < normal.left || normal.bottom < normal.top)
        return false;
    const bool iconic_or_zoomed = r->minimized || r->maximized;
    const int command = placement.show_command;
    const bool wants_minimized
        = command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE;
    const bool wants_maximized = command == SW_SHOWMAXIMIZED;
    const bool wants_normal = command == SW_SHOWNORMAL || command == SW_RESTORE;
    // A minimised or maximised window stays where it is, and only the rectangle it will return to
    // changes.
    if (iconic_or_zoomed)
        r->normal_rect = normal;
    else
        window_move(window, normal); // minimising or maximising next keeps it as the restored rectangle
    // The window may be gone after the move, so its record is looked up again.
    if (!(r = record_get(window)))
        return false;
    // States the window already has are not asked for again: minimising a minimised window is
    // skipped, but maximising one that is both minimised and maximised goes through.
    if ((wants_minimized && !r->minimized) || (wants_maximized && (!r->maximized || r->minimized))
        || (wants_normal && iconic_or_zoomed) || command == SW_HIDE || command == SW_SHOW
        || command == SW_SHOWNOACTIVATE || command == SW_SHOWNA)
        window_show(window, command);
    return record_get(window) != nullptr;
}

bool detail::window_covers(const WindowRecord& record, Point screen)
{
    const Rect rect = window_screen_rect(record);
    if (!rect.contains(screen))
        return false;
    // The shape is in window coordinates: for a window at 100, 200, the screen point 130, 250 is
    // tested as 30, 50. Without a shape the whole rectangle counts.
    return !record.shape || record.shape->contains({ screen.x - rect.left, screen.y - rect.top });
}

bool window_region_set(WindowHandle window, const Region* region, bool redraw)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r || !is_gui_thread())
        return false;
    // The window keeps its own copy of the region; null gives it back its full rectangle.
    if (region)
        r->shape = *region;
    else
        r->shape.reset();
    s->backend->window_shape_changed(*r);
    if (redraw && (r = record_get(window))) {
        paint_frame(*r);
        window_invalidate(window, nullptr, true);
    }
    return true;
}

bool window_region_get(WindowHandle window, Region& out)
{
    WindowRecord* r = record_get(window);
    // A window without a region gives false and leaves `out` untouched.
    if (!r || !r->shape)
        return false;
    out = *r->shape;
    return true;
}

} // namespace os
