/*
 * Turns shapes into sets of pixels and does set algebra on them through pixman. Curved and
 * polygonal shapes are scanned row by row: each row yields spans of pixels whose centres lie
 * inside, a builder keeps them as boxes one pixel high, and pixman merges the boxes into one
 * region. Storage that is still all zero stands for an empty region, so several methods test for
 * it and answer without calling pixman. Non-const access through RegionAccess initialises such
 * storage, while const access substitutes a shared empty region.
 */
#include "framework/os/drawing/region_internal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace os {

namespace {

    pixman_box32_t box_of(const Rect& r)
    {
        return { r.left, r.top, r.right, r.bottom };
    }

    int complexity_of(const pixman_region32_t* region)
    {
        // The count decides the class: no boxes is empty, one is a plain rectangle, more is
        // complex. The cast is needed because the parameter is const and pixman's query is
        // declared without const.
        int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(region));
        return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
    }

    // Collects horizontal spans row by row and turns them into a region.
    class SpanBuilder {
    public:
        // Spans with x1 <= x0 are dropped, so callers may pass the empty result of their rounding
        // unchecked.
        void span_add(int y, int x0, int x1) // x1 exclusive
        {
            if (x1 > x0)
                m_boxes.push_back({ x0, y, x1, y + 1 });
        }
        Region region_get() const
        {
            Region r;
            if (!m_boxes.empty()) {
                // Non-const access has just initialised r, and init_rects overwrites the structure
                // without releasing what it held, so it is finished first.
                pixman_region32_fini(RegionAccess::native(r));
                pixman_region32_init_rects(RegionAccess::native(r), m_boxes.data(), int(m_boxes.size()));
            }
            return r;
        }

    private:
        std::vector<pixman_box32_t> m_boxes;
    };

    // First and last pixel whose centre lies within [a, b] (a pixel centre is at x + 0.5).
    void centre_span(double a, double b, int& first, int& end)
    {
        // `end` is one past the last pixel, as span_add expects. For [2.3, 6.6], first = ceil(1.8)
        // = 2 and end = floor(6.1) + 1 = 7, giving pixels 2 to 6 with centres 2.5 to 6.5.
        first = int(std::ceil(a - 0.5));
        end = int(std::floor(b - 0.5)) + 1;
    }

} // namespace

Region::Region() = default;

// An empty rectangle leaves the storage all zero, so the region stays unmade.
Region::Region(const Rect& rect)
{
    if (!rect.is_empty())
        pixman_region32_init_rect(RegionAccess::native(*this), rect.left, rect.top, unsigned(rect.width()),
            unsigned(rect.height()));
}

// Copying an unmade region leaves the new one unmade too, without calling pixman.
Region::Region(const Region& other)
{
    if (!RegionAccess::unmade(other))
        pixman_region32_copy(
            RegionAccess::native(*this), const_cast<pixman_region32_t*>(RegionAccess::native(other)));
}

// The swap hands the zeroed storage to `other`, which becomes an unmade empty region with nothing
// to release. Swapping bytes transfers ownership of pixman's box data without copying it.
Region::Region(Region&& other) noexcept
{
    std::swap(m_storage, other.m_storage);
}

Region& Region::operator=(const Region& other)
{
    if (this != &other)
        pixman_region32_copy(
            RegionAccess::native(*this), const_cast<pixman_region32_t*>(RegionAccess::native(other)));
    return *this;
}

// The old contents move into `other` and are released when that object is destroyed or changed.
Region& Region::operator=(Region&& other) noexcept
{
    if (this != &other)
        std::swap(m_storage, other.m_storage);
    return *this;
}

Region::~Region()
{
    if (!RegionAccess::unmade(*this))
        pixman_region32_fini(RegionAccess::native(*this));
}

// The rectangles may overlap and come in any order, since pixman sorts and merges them. If all are
// empty, or count is 0, the result stays unmade.
Region Region::from_rects(const Rect* rects, std::size_t count)
{
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        if (!rects[i].is_empty())
            boxes.push_back(box_of(rects[i]));
    Region r;
    if (!boxes.empty()) {
        pixman_region32_fini(RegionAccess::native(r));
        pixman_region32_init_rects(RegionAccess::native(r), boxes.data(), int(boxes.size()));
    }
    return r;
}

Region Region::ellipse(const Rect& box)
{
    // The whole box is passed as the corner size; round_rect limits it to the shape's own width
    // and height, so the four corners meet. For {0, 0, 11, 11} the corner of 11 is cut to 10 and
    // both radii are 5.
    return round_rect(box, box.right - box.left, box.bottom - box.top);
}

Region Region::round_rect(const Rect& box, int corner_width, int corner_height)
{
    // The shape covers [left, right - 1) x [top, bottom - 1).
    const int left = std::min(box.left, box.right);
    const int top = std::min(box.top, box.bottom);
    const double width = double(std::max(box.left, box.right)) - left - 1;
    const double height = double(std::max(box.top, box.bottom)) - top - 1;
    if (width <= 0 || height <= 0)
        return Region();
    // Corner sizes are full ellipse diameters, so they are halved into radii. The limit keeps
    // opposite corners from overlapping; a zero size gives a zero radius and square corners.
    const double rx = std::min(double(std::abs(corner_width)), width) / 2;
    const double ry = std::min(double(std::abs(corner_height)), height) / 2;
    SpanBuilder spans;
    const int rows = int(height);
    for (int row = 0; row < rows; ++row) {
        // The row is tested at its centre. dy is the distance from the centre of the corner
        // ellipse and stays 0 in the straight middle part.
        const double yc = row + 0.5;
        double dy = 0;
        if (yc < ry)
            dy = ry - yc;
        else if (yc > height - ry)
            dy = yc - (height - ry);
        double inset = 0;
        if (dy > 0 && ry > 0) {
            const double t = dy / ry;
            if (t >= 1)
                continue;
            // The ellipse equation gives how far the edge moves inward at this height. For {0, 0,
            // 11, 11}, row 0 has dy = 4.5 and t = 0.9, so inset is about 2.82 and the span is
            // pixels 3 to 6; row 4 has t = 0.1 and spans 0 to 9.
            inset = rx - rx * std::sqrt(1 - t * t);
        }
        int first, end;
        centre_span(left + inset, left + width - inset, first, end);
        spans.span_add(top + row, first, end);
    }
    return spans.region_get();
}

Region Region::polygon(const Point* points, std::size_t count, int fill_mode)
{
    int n = int(count);
    return polygons(points, &n, 1, fill_mode);
}

Region Region::polygons(const Point* points, const int* counts, std::size_t polygon_count, int fill_mode)
{
    struct Edge {
        double x0, y0, x1, y1;
        int direction;
    };
    std::vector<Edge> edges;
    double min_y = std::numeric_limits<double>::max();
    double max_y = std::numeric_limits<double>::lowest();
    std::size_t base = 0;
    for (std::size_t p = 0; p < polygon_count; ++p) {
        const int n = counts[p];
        // A polygon of fewer than two points adds no edges, but its points are still stepped over
        // so that the next polygon starts at the right place.
        if (n < 2) {
            base += std::size_t(std::max(n, 0));
            continue;
        }
        for (int i = 0; i < n; ++i) {
            Point a = points[base + std::size_t(i)];
            // The modulo joins the last point back to the first, so each polygon is closed.
            Point b = points[base + std::size_t((i + 1) % n)];
            // A horizontal edge crosses no row centre, and would make the division for the
            // crossing below one by zero.
            if (a.y == b.y)
                continue;
            // Edges are stored top to bottom; direction remembers which way they originally ran,
            // for the winding count.
            int direction = 1;
            if (a.y > b.y) {
                std::swap(a, b);
                direction = -1;
            }
            edges.push_back({ double(a.x), double(a.y), double(b.x), double(b.y), direction });
            min_y = std::min(min_y, double(a.y));
            max_y = std::max(max_y, double(b.y));
        }
        base += std::size_t(n);
    }
    if (edges.empty())
        return Region();
    SpanBuilder spans;
    struct Crossing {
        double x;
        int direction;
    };
    std::vector<Crossing> crossings;
    for (int y = int(std::floor(min_y)); y < int(std::ceil(max_y)); ++y) {
        const double yc = y + 0.5;
        crossings.clear();
        // For the triangle (0,0), (4,0), (0,4), row 0 has yc = 0.5 and crossings at x = 0 and x =
        // 3.5.
        for (const Edge& e : edges)
            if (yc >= e.y0 && yc < e.y1)
                crossings.push_back({ e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.direction });
        // The crossings must run left to right, because each neighbouring pair bounds one
        // candidate span.
        std::sort(crossings.begin(), crossings.end(),
            [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int winding = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].direction;
            // Any mode other than WINDING fills every second gap, starting with the first.
            const bool inside = fill_mode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!inside)
                continue;
            // Pixels whose centre lies in [xa, xb): left edges are in, right edges are out.
            const int first = int(std::ceil(crossings[i].x - 0.5));
            // With crossings 0 and 3.5, first is 0 and end is ceil(3.0) = 3. Pixel 3, whose centre
            // is exactly on the right edge, is left out, so polygons sharing that edge do not both
            // cover it.
            const int end = int(std::ceil(crossings[i + 1].x - 0.5));
            spans.span_add(y, first, end);
        }
    }
    return spans.region_get();
}

bool Region::is_empty() const
{
    if (RegionAccess::unmade(*this))
        return true;
    return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(RegionAccess::native(*this)));
}

int Region::complexity() const
{
    if (RegionAccess::unmade(*this))
        return NULLREGION;
    return complexity_of(RegionAccess::native(*this));
}

Rect Region::bounds_get() const
{
    // An emptied pixman region can keep a nonzero position in its extents, so emptiness is tested
    // first.
    if (is_empty())
        return {};
    const pixman_box32_t* e
        = pixman_region32_extents(const_cast<pixman_region32_t*>(RegionAccess::native(*this)));
    return { e->x1, e->y1, e->x2, e->y2 };
}

bool Region::contains(Point p) const
{
    if (RegionAccess::unmade(*this))
        return false;
    return pixman_region32_contains_point(
        const_cast<pixman_region32_t*>(RegionAccess::native(*this)), p.x, p.y, nullptr);
}

bool Region::intersects(const Rect& rect) const
{
    if (rect.is_empty() || RegionAccess::unmade(*this))
        return false;
    pixman_box32_t box = box_of(rect);
    // Partial overlap counts as well as full containment.
    return pixman_region32_contains_rectangle(
               const_cast<pixman_region32_t*>(RegionAccess::native(*this)), &box)
        != PIXMAN_REGION_OUT;
}

std::vector<Rect> Region::rects_get() const
{
    if (RegionAccess::unmade(*this))
        return {};
    int n = 0;
    // pixman returns a pointer into the region's own data, so the boxes are copied out.
    const pixman_box32_t* boxes
        = pixman_region32_rectangles(const_cast<pixman_region32_t*>(RegionAccess::native(*this)), &n);
    std::vector<Rect> out;
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        out.push_back({ boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2 });
    return out;
}

bool operator==(const Region& a, const Region& b)
{
    // Empty regions are equal wherever pixman left their extents.
    if (a.is_empty() || b.is_empty())
        return a.is_empty() && b.is_empty();
    return pixman_region32_equal(const_cast<pixman_region32_t*>(RegionAccess::native(a)),
        const_cast<pixman_region32_t*>(RegionAccess::native(b)));
}

int Region::rect_set(const Rect& rect)
{
    *this = Region(rect);
    return complexity();
}

int Region::clear()
{
    if (RegionAccess::unmade(*this))
        return NULLREGION;
    pixman_region32_clear(RegionAccess::native(*this));
    return NULLREGION;
}

int Region::combine(const Region& a, const Region& b, int mode)
{
    // The operands are read through const access, so an unmade a or b becomes the shared empty
    // region. Either may also be *this.
    auto* pa = const_cast<pixman_region32_t*>(RegionAccess::native(a));
    auto* pb = const_cast<pixman_region32_t*>(RegionAccess::native(b));
    switch (mode) {
    case RGN_AND:
        pixman_region32_intersect(RegionAccess::native(*this), pa, pb);
        break;
    case RGN_OR:
        pixman_region32_union(RegionAccess::native(*this), pa, pb);
        break;
    case RGN_XOR: {
        // Both differences are finished in temporaries before *this is written, because *this may
        // be one of the operands.
        Region ab, ba;
        pixman_region32_subtract(RegionAccess::native(ab), pa, pb);
        pixman_region32_subtract(RegionAccess::native(ba), pb, pa);
        pixman_region32_union(
            RegionAccess::native(*this), RegionAccess::native(ab), RegionAccess::native(ba));
        break;
    }
    case RGN_DIFF:
        pixman_region32_subtract(RegionAccess::native(*this), pa, pb);
        break;
    case RGN_COPY:
        pixman_region32_copy(RegionAccess::native(*this), pa);
        break;
    default:
        // Returning here leaves *this as it was.
        return REGION_ERROR;
    }
    return complexity();
}

int Region::intersect(const Rect& rect)
{
    if (RegionAccess::unmade(*this))
        return NULLREGION;
    return combine(*this, Region(rect), RGN_AND);
}

int Region::unite(const Rect& rect)
{
    // Unlike intersect and subtract, this has no shortcut for an unmade region, since the union
    // with rect may be non-empty.
    return combine(*this, Region(rect), RGN_OR);
}

int Region::subtract(const Rect& rect)
{
    if (RegionAccess::unmade(*this))
        return NULLREGION;
    return combine(*this, Region(rect), RGN_DIFF);
}

int Region::offset(int dx, int dy)
{
    if (RegionAccess::unmade(*this))
        return NULLREGION;
    pixman_region32_translate(RegionAccess::native(*this), dx, dy);
    return complexity();
}

} // namespace os
