// Drawing contexts on windows, and painting through them. Each context draws into a bitmap that wraps
// part of the window's pixel store (the client area or the whole window), so drawing costs no copy and
// the context's device pixel 0, 0 is the corner of that part. What the context may reach (its region,
// the invalid area) is its system clip, which no clip region selected later can widen. When the store
// moves (the window outgrew it), the wrapping bitmaps of the window's live contexts follow it.
// Given back, a context shows the bounds of what its drawing changed, within its reach; the paint
// context shows its whole paint area.

#include "framework/os/window/window_dc.h"

#include "framework/os/drawing/gdi_internal.h"
#include "framework/os/window/window_system_internal.h"

#include <algorithm>

namespace os {

using namespace detail;

namespace {

    // More separate rectangles than this go out as their bounding rectangle.
    constexpr std::size_t PRESENT_RECTS_MAX = 16;

    struct WindowDc {
        DeviceContextHandle dc {};
        WindowHandle window {}; // null for the screen's context
        bool whole_window = false;
        std::shared_ptr<gdi::BitmapObject> view;
    };

    std::vector<WindowDc>& window_dcs()
    {
        static std::vector<WindowDc> list;
        return list;
    }

    // The part of the window's store a context covers, in window coordinates.
    Rect view_area(const WindowRecord& record, bool whole_window)
    {
        Rect whole { 0, 0, record.surface_width, record.surface_height };
        return whole_window ? whole : rect_intersect(record.client, whole);
    }

    void view_update(const WindowRecord& record, const WindowDc& entry)
    {
        gdi::BitmapObject& view = *entry.view;
        const Rect area = view_area(record, entry.whole_window);
        if (!record.surface || area.is_empty()) {
            view.external = nullptr;
            view.width = view.height = 0;
            return;
        }
        std::int32_t const stride = record.surface_stride();
        view.external = record.surface->pixels + std::ptrdiff_t(area.top) * stride + area.left;
        view.external_stride = stride;
        view.width = area.width();
        view.height = area.height();
    }

    // A context on the window; `damage_tracked` lets it show only what drawing changed when it is given
    // back (painting shows the whole paint area instead, as painters may write the pixels directly).
    DeviceContextHandle window_dc_make(
        WindowHandle window, const Region* region, std::uint32_t flags, bool damage_tracked)
    {
        if (!is_gui_thread())
            return {};
        if (is_null(window)) {
            DeviceContextHandle dc = dc_create_screen();
            window_dcs().push_back({ dc, {}, false, nullptr });
            return dc;
        }
        WindowRecord* r = record_get(window);
        if (!r)
            return {};
        WindowDc entry;
        entry.window = window;
        entry.whole_window = (flags & DCX_WINDOW) != 0;
        entry.view = std::make_shared<gdi::BitmapObject>();
        view_update(*r, entry);
        BitmapHandle bitmap { gdi::object_register(entry.view) };
        entry.dc = dc_create_for_bitmap(bitmap);
        object_delete(object_of(bitmap)); // the context holds the view; nobody else may select it
        gdi::Dc* dc = gdi::dc_find(entry.dc);
        if (!dc)
            return {};

        const Rect area = view_area(*r, entry.whole_window);
        Region reach(Rect { 0, 0, area.width(), area.height() });
        if (region && (flags & DCX_INTERSECTRGN))
            reach.combine(reach, *region, RGN_AND);
        else if (region && (flags & DCX_EXCLUDERGN))
            reach.combine(reach, *region, RGN_DIFF);
        if (flags & (DCX_INTERSECTUPDATE | DCX_EXCLUDEUPDATE)) {
            // The invalid area is kept in client coordinates.
            Region update = r->invalid;
            update.offset(r->client.left - area.left, r->client.top - area.top);
            reach.combine(reach, update, (flags & DCX_INTERSECTUPDATE) ? RGN_AND : RGN_DIFF);
            if ((flags & DCX_INTERSECTUPDATE) && (flags & DCX_VALIDATE))
                window_validate(window, nullptr);
        }
        if (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN | DCX_INTERSECTUPDATE | DCX_EXCLUDEUPDATE))
            dc->system_clip = std::move(reach);
        if (damage_tracked)
            dc->damage = Rect {};
        window_dcs().push_back(std::move(entry));
        return window_dcs().back().dc;
    }

} // namespace

DeviceContextHandle window_dc_ex_get(WindowHandle window, const Region* region, std::uint32_t flags)
{
    return window_dc_make(window, region, flags, true);
}

void detail::window_dcs_surface_changed(WindowRecord& record)
{
    for (const WindowDc& entry : window_dcs()) {
        if (entry.window == record.handle)
            view_update(record, entry);
    }
}

void detail::window_dcs_forget(WindowHandle window)
{
    // A context kept past its window's end draws nothing and belongs to no window (a later window may
    // get the same handle); giving it back still deletes it.
    for (WindowDc& entry : window_dcs()) {
        if (entry.window == window && entry.view) {
            entry.view->external = nullptr;
            entry.view->width = entry.view->height = 0;
            entry.window = {};
        }
    }
}

DeviceContextHandle window_dc_get(WindowHandle window)
{
    return window_dc_ex_get(window, nullptr, DCX_CACHE);
}

DeviceContextHandle window_frame_dc_get(WindowHandle window)
{
    return window_dc_ex_get(window, nullptr, DCX_WINDOW | DCX_CACHE);
}

bool window_dc_release(WindowHandle, DeviceContextHandle dc)
{
    auto& list = window_dcs();
    auto it = std::find_if(list.begin(), list.end(), [&](const WindowDc& e) { return e.dc == dc; });
    if (it == list.end())
        return false;
    WindowDc entry = std::move(*it);
    list.erase(it);
    State* s = state_get();
    WindowRecord* r = is_null(entry.window) ? nullptr : record_get(entry.window);
    gdi::Dc* context = gdi::dc_find(dc);
    if (s && r && context && entry.view->has_pixels()) {
        // What the context changed (or could reach, for painting) goes out, rectangle by rectangle.
        const Rect area = view_area(*r, entry.whole_window);
        Region reach(Rect { 0, 0, area.width(), area.height() });
        if (context->system_clip)
            reach.combine(reach, *context->system_clip, RGN_AND);
        if (context->damage)
            reach.intersect(*context->damage);
        reach.offset(area.left, area.top);
        std::vector<Rect> rects = reach.rects_get();
        if (rects.size() > PRESENT_RECTS_MAX)
            rects = { reach.bounds_get() };
        for (const Rect& rect : rects)
            s->backend->surface_present(*r, rect);
    }
    dc_delete(dc);
    return true;
}

// ---- Painting ------------------------------------------------------------------------------------

bool window_paint_begin(WindowHandle window, PaintInfo& out)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r)
        return false;
    out.region = r->invalid;
    out.rect = r->invalid.bounds_get();
    out.erase = r->erase;
    r->invalid.clear();
    r->erase = false;
    out.dc = window_dc_make(window, &out.region, DCX_INTERSECTRGN, false);
    if (s->caret.window == window)
        caret_hide(window);
    if (out.erase)
        message_send(window, WM_ERASEBKGND, WParam(handle_value(out.dc)), 0);
    return true;
}

void window_paint_end(WindowHandle window, const PaintInfo& info)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r)
        return;
    if (is_null(info.dc) || !window_dc_release(window, info.dc)) {
        if (!info.rect.is_empty()) {
            Rect shown { info.rect.left + r->client.left, info.rect.top + r->client.top,
                info.rect.right + r->client.left, info.rect.bottom + r->client.top };
            s->backend->surface_present(*r, shown);
        }
    }
    if (s->caret.window == window)
        caret_show(window);
}

} // namespace os
