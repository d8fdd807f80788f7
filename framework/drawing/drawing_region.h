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

    // ---- Region algebra (drawing_region_combine.cpp) ----
    // Each takes the framework's inclusive rectangles and deletes its temporary region on every path.
    // The union; an empty holder becomes a copy of the other (which stays its holder's), and an empty
    // other changes nothing and succeeds.
    bool region_add(const Region& other);
    bool rect_add(const Rect& rect);
    bool polygon_add(const FlatVector<Point>& points, bool winding);
    // The ellipse of the rectangle, as ellipse_set_inclusive makes it.
    bool ellipse_add(const Rect& rect);
    // False when either region is empty.
    bool region_subtract(const Region& other);
    // False, changing nothing, for an inverted rectangle.
    bool rect_subtract(const Rect& rect);
    // Takes away the pill_set shape of the rectangle.
    bool capsule_subtract(const Rect& rect, double end_factor);
    // Moves the region; (0, 0) succeeds at once, an empty region fails.
    bool offset(Point by);

private:
    bool take(os::RegionHandle made);

    os::RegionHandle m_handle {};
};
