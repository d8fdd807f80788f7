#pragma once
// Regions: an owning holder of one platform region. Each setter deletes the old region first and
// reports whether the new one was made. The `_inclusive` forms take the framework's inclusive
// rectangles; the others the platform's exclusive form.

#include "framework/containers/flat_vector.h"
#include "framework/core/geometry.h"
#include "framework/os/drawing/gdi_handles.h"

#include <cstdint>

CONTAINER_ELEMENT_NAME(Point, "Point");

class Region {
public:
    Region() = default;
    ~Region();
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    os::RegionHandle handle_get() const { return m_handle; }
    bool is_empty() const { return os::is_null(m_handle); }

    // An empty rectangular region when the holder has none.
    bool ensure();
    // A null source empties the holder and succeeds.
    bool copy_from(os::RegionHandle source);
    bool rect_set(const Rect& rect);
    bool rect_set_inclusive(const Rect& rect);
    bool ellipse_set(const Rect& rect);
    bool ellipse_set_inclusive(const Rect& rect);
    bool round_rect_set(const Rect& rect, int32_t corner_width, int32_t corner_height);
    bool round_rect_set_inclusive(const Rect& rect, int32_t corner_width, int32_t corner_height);
    // Fill mode alternate, or winding when `winding` is set.
    bool polygon_set(const Point* points, int32_t count, bool winding);
    bool polygon_set_from_list(const FlatVector<Point>& points, bool winding);
    // A rectangle with rounded ends: the ends are ellipses round(height x fraction) x 2 wide.
    bool pill_set(const Rect& rect, double fraction);
    bool release();

private:
    bool take(os::RegionHandle made);

    os::RegionHandle m_handle{};
};
