/*
 * Combines shapes into the held region in place, with m_handle as both destination and first
 * operand. The shape-based methods build a local Region, whose destructor releases it, and pass it
 * to region_add or region_subtract; a shape that can't be built leaves the holder unchanged.
 */
#include "framework/drawing/drawing_region.h"
#include "framework/os/drawing/gdi.h"

bool Region::region_add(const Region& other)
{
    if (other.is_empty())
        return true;
    // Copying instead of taking over the handle keeps two holders from releasing the same region.
    if (is_empty())
        return copy_from(other.handle_get());
    return os::region_combine(m_handle, m_handle, other.handle_get(), os::RGN_OR) != os::REGION_ERROR;
}

bool Region::rect_add(const Rect& rect)
{
    Region shape;
    return shape.rect_set_inclusive(rect) && region_add(shape);
}

bool Region::polygon_add(const FlatVector<Point>& points, bool winding)
{
    Region shape;
    return shape.polygon_set_from_list(points, winding) && region_add(shape);
}

bool Region::ellipse_add(const Rect& rect)
{
    Region shape;
    return shape.ellipse_set_inclusive(rect) && region_add(shape);
}

bool Region::region_subtract(const Region& other)
{
    if (is_empty() || other.is_empty())
        return false;
    return os::region_combine(m_handle, m_handle, other.handle_get(), os::RGN_DIFF) != os::REGION_ERROR;
}

bool Region::rect_subtract(const Rect& rect)
{
    // Edges are inclusive, so equal sides still describe one pixel and pass.
    if (rect.right < rect.left || rect.bottom < rect.top)
        return false;
    Region shape;
    return shape.rect_set_inclusive(rect) && region_subtract(shape);
}

bool Region::capsule_subtract(const Rect& rect, double end_factor)
{
    Region shape;
    return shape.pill_set(rect, end_factor) && region_subtract(shape);
}

bool Region::offset(Point by)
{
    if (by.x == 0 && by.y == 0)
        return true;
    if (is_empty())
        return false;
    // Moves the platform region behind the handle directly, so the handle stays the same; a handle
    // that yields no region returns false.
    os::Region* region = os::region_get(m_handle);
    return region != nullptr && region->offset(by.x, by.y) != os::REGION_ERROR;
}
