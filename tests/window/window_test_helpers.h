#pragma once
// Small helpers of the window tests that run headless and on the X server alike.

#include "framework/window/window_base.h"

#include <cstddef>
#include <cstdint>

// Makes a visible popup window at a screen place, or a child window at a place in its parent's client
// area that also joins the parent's child list.
inline bool window_open_at(WindowBase& window, os::Rect place, WindowBase* parent)
{
    WindowCreateOptions options;
    options.style = (parent ? os::WS_CHILD : os::WS_POPUP) | os::WS_VISIBLE;
    options.position = { place.left, place.top };
    options.size = { place.width(), place.height() };
    if (parent)
        options.parent = parent->handle_get();
    if (!window.create(options))
        return false;
    if (parent)
        window.parent_set(parent);
    return true;
}

// The pixel of the window's surface at a client point, as 0x00RRGGBB; 0xFFFFFFFF outside it.
inline uint32_t surface_pixel(os::WindowHandle handle, int32_t x, int32_t y)
{
    os::WindowSurface surface = os::window_surface_get(handle);
    os::Point const client = os::window_client_to_screen(handle, os::Point { x, y });
    os::Rect const rect = os::window_rect_get(handle);
    const int32_t wx = client.x - rect.left;
    const int32_t wy = client.y - rect.top;
    if (!surface.pixels || wx < 0 || wy < 0 || wx >= surface.width || wy >= surface.height)
        return 0xFFFFFFFF;
    return *reinterpret_cast<const uint32_t*>(
               surface.pixels + size_t(wy) * size_t(surface.stride) + size_t(wx) * 4)
        & 0xFFFFFF;
}
