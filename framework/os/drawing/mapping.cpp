// Mapping modes: the window and viewport origins and extents that turn logical units into device
// pixels, the fixed metric modes, and the isotropic mode that keeps one logical unit the same size
// on both axes.

#include "framework/os/drawing/gdi_internal.h"

#include <algorithm>
#include <cstdlib>

namespace os {

using namespace gdi;

namespace {

    // In the isotropic mode one logical unit spans the same physical length on both axes: of the two
    // viewport extents, the one that would make its axis's unit larger is shrunk to match the other
    // (its sign kept, at least one pixel), so that the picture fits the asked viewport. Pixels that are
    // not square (different resolutions across and down) are allowed for.
    void isotropic_adjust(Dc& dc)
    {
        DcState& s = dc.state;
        if (s.map_mode != MM_ISOTROPIC)
            return;
        // Products of two extents and a resolution need more than 64 bits.
        using Wide = __int128;
        const Wide wx = std::abs(std::int64_t(s.window_extent.width)),
                   wy = std::abs(std::int64_t(s.window_extent.height));
        const Wide vx = std::abs(std::int64_t(s.viewport_extent.width)),
                   vy = std::abs(std::int64_t(s.viewport_extent.height));
        const Wide dx = dc.dpi_x, dy = dc.dpi_y;
        // Inches per logical unit: vx / (wx dx) across, vy / (wy dy) down; compared crosswise.
        const Wide across = vx * wy * dy, down = vy * wx * dx;
        auto shrunk = [](Wide numerator, Wide denominator, std::int32_t sign_of) {
            Wide const v = std::max<Wide>(1, (numerator + denominator / 2) / denominator);
            std::int32_t const m = std::int32_t(std::min<Wide>(v, 0x7FFFFFFF));
            return sign_of < 0 ? -m : m;
        };
        if (across > down)
            s.viewport_extent.width = shrunk(vy * wx * dx, wy * dy, s.viewport_extent.width);
        else if (down > across)
            s.viewport_extent.height = shrunk(vx * wy * dy, wx * dx, s.viewport_extent.height);
    }

} // namespace

int map_mode_set(DeviceContextHandle handle, int mode)
{
    Dc* dc = dc_find(handle);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    DcState& s = dc->state;
    int previous = s.map_mode;
    s.map_mode = mode;
    // The fixed metric modes: logical units of a known physical size, y growing upward.
    auto fixed = [&](int units_per_inch_x10) {
        s.window_extent = { units_per_inch_x10, units_per_inch_x10 };
        s.viewport_extent = { dc->dpi_x * 10, -dc->dpi_y * 10 };
    };
    switch (mode) {
    case MM_TEXT:
        s.window_extent = s.viewport_extent = { 1, 1 };
        break;
    case MM_LOMETRIC:
        fixed(2540);
        break;
    case MM_HIMETRIC:
        fixed(25400);
        break;
    case MM_LOENGLISH:
        fixed(1000);
        break;
    case MM_HIENGLISH:
        fixed(10000);
        break;
    case MM_TWIPS:
        fixed(14400);
        break;
    default:
        if (previous != MM_ISOTROPIC && previous != MM_ANISOTROPIC)
            s.window_extent = s.viewport_extent = { 1, 1 };
        isotropic_adjust(*dc);
        break;
    }
    return previous;
}

int map_mode_get(DeviceContextHandle handle)
{
    Dc* dc = dc_find(handle);
    return dc ? dc->state.map_mode : 0;
}

namespace {

    bool point_set(DeviceContextHandle handle, Point DcState::*field, Point value, Point* previous)
    {
        Dc* dc = dc_find(handle);
        if (!dc)
            return false;
        if (previous)
            *previous = dc->state.*field;
        dc->state.*field = value;
        return true;
    }

    bool extent_set(DeviceContextHandle handle, Size DcState::*field, Size value, Size* previous)
    {
        Dc* dc = dc_find(handle);
        if (!dc)
            return false;
        if (previous)
            *previous = dc->state.*field;
        // Extents can be changed only in the two scalable modes, and never to zero.
        if (dc->state.map_mode != MM_ISOTROPIC && dc->state.map_mode != MM_ANISOTROPIC)
            return true;
        if (value.width == 0 || value.height == 0)
            return false;
        dc->state.*field = value;
        isotropic_adjust(*dc);
        return true;
    }

} // namespace

bool window_origin_set(DeviceContextHandle dc, Point origin, Point* previous)
{
    return point_set(dc, &DcState::window_origin, origin, previous);
}

bool viewport_origin_set(DeviceContextHandle dc, Point origin, Point* previous)
{
    return point_set(dc, &DcState::viewport_origin, origin, previous);
}

bool window_extent_set(DeviceContextHandle dc, Size extent, Size* previous)
{
    return extent_set(dc, &DcState::window_extent, extent, previous);
}

bool viewport_extent_set(DeviceContextHandle dc, Size extent, Size* previous)
{
    return extent_set(dc, &DcState::viewport_extent, extent, previous);
}

Point window_origin_get(DeviceContextHandle handle)
{
    Dc* dc = dc_find(handle);
    return dc ? dc->state.window_origin : Point {};
}

Point viewport_origin_get(DeviceContextHandle handle)
{
    Dc* dc = dc_find(handle);
    return dc ? dc->state.viewport_origin : Point {};
}

Size window_extent_get(DeviceContextHandle handle)
{
    Dc* dc = dc_find(handle);
    return dc ? dc->state.window_extent : Size {};
}

Size viewport_extent_get(DeviceContextHandle handle)
{
    Dc* dc = dc_find(handle);
    return dc ? dc->state.viewport_extent : Size {};
}

bool logical_to_device(DeviceContextHandle handle, Point* points, std::size_t count)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        points[i] = dc->to_device(points[i]);
    return true;
}

bool device_to_logical(DeviceContextHandle handle, Point* points, std::size_t count)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        points[i] = { dc->from_device_x(points[i].x), dc->from_device_y(points[i].y) };
    return true;
}

} // namespace os
