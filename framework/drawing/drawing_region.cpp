/*
 * Builds each shape as a temporary platform region, turns it into a handle and stores that through
 * take, the step that replaces what the holder owned. The plain setters pass edges on unchanged;
 * the inclusive ones first widen the right and bottom, by 1 for rectangles and by 2 for curved
 * shapes. copy_from instead copies into a region the holder already has or gets from ensure.
 */
#include "framework/drawing/drawing_region.h"

#include "framework/core/numeric.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/gdi_object.h"
#include "framework/os/drawing/gdi.h"

#include <vector>

using drawing_internal::saturate;

namespace {

// Only the right and bottom move: 0..9 grown by 1 becomes the exclusive 0..10. Edges near
// INT32_MAX saturate instead of wrapping.
os::Rect grown(const Rect& r, int32_t by)
{
    return os::Rect { r.left, r.top, saturate(int64_t { r.right } + by),
        saturate(int64_t { r.bottom } + by) };
}

os::Rect exclusive_as_given(const Rect& r)
{
    return os::Rect { r.left, r.top, r.right, r.bottom };
}

} // namespace

Region::~Region()
{
    release();
}

bool Region::release()
{
    return gdi_object_release(m_handle);
}

// Takes ownership of the handle. The old region is released even when the new handle is null, so a
// failed build leaves the holder empty rather than with its former shape.
bool Region::take(os::RegionHandle made)
{
    release();
    m_handle = made;
    return !is_empty();
}

bool Region::ensure()
{
    if (!is_empty())
        return true;
    m_handle = os::region_rect_create(0, 0, 0, 0);
    return !is_empty();
}

bool Region::copy_from(os::RegionHandle source)
{
    if (os::is_null(source)) {
        release();
        return true;
    }
    // The copy needs an existing destination region, which ensure supplies. The contents are
    // copied, so the source handle stays with its owner.
    if (!ensure())
        return false;
    return os::region_combine(m_handle, source, os::RegionHandle {}, os::RGN_COPY) != os::REGION_ERROR;
}

bool Region::rect_set(const Rect& rect)
{
    return take(os::region_create(os::Region(exclusive_as_given(rect))));
}

bool Region::rect_set_inclusive(const Rect& rect)
{
    return take(os::region_create(os::Region(grown(rect, 1))));
}

bool Region::ellipse_set(const Rect& rect)
{
    return take(os::region_create(os::Region::ellipse(exclusive_as_given(rect))));
}

bool Region::ellipse_set_inclusive(const Rect& rect)
{
    // The platform's ellipse covers one pixel less than its box on the right and bottom.
    return take(os::region_create(os::Region::ellipse(grown(rect, 2))));
}

bool Region::round_rect_set(const Rect& rect, int32_t corner_width, int32_t corner_height)
{
    return take(
        os::region_create(os::Region::round_rect(exclusive_as_given(rect), corner_width, corner_height)));
}

bool Region::round_rect_set_inclusive(const Rect& rect, int32_t corner_width, int32_t corner_height)
{
    return take(os::region_create(os::Region::round_rect(grown(rect, 2), corner_width, corner_height)));
}

bool Region::polygon_set(const Point* points, int32_t count, bool winding)
{
    std::vector<os::Point> converted;
    // A null pointer or a count below 1 skips the loop and passes on an empty point list.
    for (int32_t i = 0; points && i < count; ++i)
        converted.push_back(os::Point { points[i].x, points[i].y });
    return take(os::region_create(
        os::Region::polygon(converted.data(), converted.size(), winding ? os::WINDING : os::ALTERNATE)));
}

bool Region::polygon_set_from_list(const FlatVector<Point>& points, bool winding)
{
    return polygon_set(points.data(), points.count(), winding);
}

bool Region::pill_set(const Rect& rect, double fraction)
{
    // For 0..99 by 0..19 and a fraction of 0.5, height is 20 and w is 10, so the end ellipses span
    // 0..19 and 80..99.
    const int32_t height = saturate(int64_t { rect.bottom } - rect.top + 1);
    const int32_t w = round_to_int(height * fraction);
    Rect middle = rect;
    middle.inset_horizontal(w);
    os::Region pill(grown(middle, 1));
    const Rect left_end(
        rect.left, rect.top, saturate(int64_t { rect.left } + 2 * int64_t { w } - 1), rect.bottom);
    const Rect right_end(
        saturate(int64_t { rect.right } - 2 * int64_t { w } + 1), rect.top, rect.right, rect.bottom);
    // The ends grow by 2 and the middle by 1, so that the ellipses reach the same inclusive edges
    // as the rectangle.
    pill.combine(pill, os::Region::ellipse(grown(left_end, 2)), os::RGN_OR);
    pill.combine(pill, os::Region::ellipse(grown(right_end, 2)), os::RGN_OR);
    return take(os::region_create(pill));
}
