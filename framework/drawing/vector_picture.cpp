/*
 * Draws simple shapes into a square pixel buffer by measuring how far each pixel centre lies from
 * the shape's edge. Each shape method supplies a signed distance, negative inside; fill runs it
 * over the whole square, coverage turns it into an opacity and blend lays the colour over what is
 * there. Later shapes therefore cover earlier ones, and bitmap copies the result out at the end.
 */
#include "framework/drawing/vector_picture.h"

#include <algorithm>
#include <cmath>

namespace {

// Projects the point onto the segment and holds t between the ends, which is what rounds the ends
// of strokes. From (0, 0)-(10, 0) the point (13, 4) gets t = 1 and distance 5. A segment of no
// length acts as a point.
double segment_distance(double px, double py, const PictureSegment& s)
{
    const double dx = s.bx - s.ax, dy = s.by - s.ay;
    const double length2 = dx * dx + dy * dy;
    const double t
        = length2 > 0 ? std::clamp(((px - s.ax) * dx + (py - s.ay) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (s.ax + t * dx), py - (s.ay + t * dy));
}

// Coverage of a pixel centre by a shape whose signed distance (negative inside) is d: one pixel of
// smoothing across the edge.
double coverage(double d)
{
    // A distance of -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
    return std::clamp(0.5 - d, 0.0, 1.0);
}

} // namespace

VectorPicture::VectorPicture(int32_t side)
    : m_side(std::max(1, side))
    , m_pixels(size_t(m_side) * size_t(m_side), 0u)
{
}

void VectorPicture::blend(int32_t x, int32_t y, uint32_t rgb, double alpha)
{
    // Also keeps out from being zero in the division below.
    if (alpha <= 0)
        return;
    uint32_t& p = m_pixels[size_t(y) * size_t(m_side) + size_t(x)];
    const double under = double(p >> 24) / 255.0;
    const double out = alpha + under * (1 - alpha);
    // Colours are stored unmultiplied, so the weighted sum is divided by the new opacity. Half
    // coverage on a transparent pixel thus keeps the full colour and has just its alpha halved.
    auto channel = [&](int shift) {
        const double top = double((rgb >> shift) & 0xFF), bottom = double((p >> shift) & 0xFF);
        return uint32_t(std::lround((top * alpha + bottom * under * (1 - alpha)) / out)) << shift;
    };
    p = (uint32_t(std::lround(out * 255)) << 24) | channel(16) | channel(8) | channel(0);
}

template <typename Distance> void VectorPicture::fill(uint32_t rgb, Distance distance)
{
    for (int32_t y = 0; y < m_side; ++y)
        for (int32_t x = 0; x < m_side; ++x)
            blend(x, y, rgb, coverage(distance(x + 0.5, y + 0.5)));
}

void VectorPicture::disc(double cx, double cy, double r, uint32_t rgb)
{
    fill(rgb, [&](double x, double y) { return std::hypot(x - cx, y - cy) - r; });
}

void VectorPicture::ring(double cx, double cy, double r, double width, uint32_t rgb)
{
    fill(rgb, [&](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - width / 2; });
}

void VectorPicture::strokes(const std::vector<PictureSegment>& segments, double width, uint32_t rgb)
{
    fill(rgb, [&](double x, double y) {
        // Large enough that an empty list draws nothing.
        double d = 1e9;
        for (const PictureSegment& s : segments)
            d = std::min(d, segment_distance(x, y, s));
        return d - width / 2;
    });
}

void VectorPicture::polygon(const std::vector<std::array<double, 2>>& points, uint32_t rgb)
{
    fill(rgb, [&](double x, double y) {
        // The largest edge distance decides, so a point is inside only if it is inside every edge.
        // This holds for convex shapes alone.
        double d = -1e9;
        for (size_t i = 0; i < points.size(); ++i) {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % points.size()];
            const double ex = b[0] - a[0], ey = b[1] - a[1], length = std::hypot(ex, ey);
            // A repeated point makes an edge without direction, which would divide by zero.
            if (length <= 0)
                continue;
            // Distance from the edge's line, positive outside (clockwise on the screen, the inside
            // gives a negative cross product).
            d = std::max(d, ((x - a[0]) * ey - (y - a[1]) * ex) / length);
        }
        return d;
    });
}

void VectorPicture::box(double left, double top, double right, double bottom, double radius, uint32_t rgb)
{
    fill(rgb, [&](double x, double y) {
        const double cx = (left + right) / 2, cy = (top + bottom) / 2;
        // The rectangle is shrunk by the radius and the radius is taken off the distance at the
        // end, which rounds the corners and leaves the straight sides in place.
        const double hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
        const double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return outside + std::min(std::max(qx, qy), 0.0) - radius;
    });
}

DibBitmap VectorPicture::bitmap() const
{
    DibBitmap b;
    if (!b.create(m_side, m_side, 32))
        return b;
    // The picture is drawn as 0xAARRGGBB; a 32-bit bitmap holds 0xAABBGGRR.
    for (int32_t y = 0; y < m_side; ++y)
        for (int32_t x = 0; x < m_side; ++x) {
            const uint32_t argb = m_pixels[size_t(y) * size_t(m_side) + size_t(x)];
            // Alpha and green stay while red and blue change places: 0xFF112233 becomes
            // 0xFF332211.
            const uint32_t abgr = (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
            (void)b.pixel_set(x, y, int64_t(abgr));
        }
    return b;
}
