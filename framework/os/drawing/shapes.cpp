// Lines, shapes and paths.
//
// One-pixel (cosmetic) pens are drawn here with Bresenham's algorithm, their dash styles counted
// along the major axis, each line leaving out its last point. Fills of rectangles, ellipses,
// rounded rectangles and polygons are the same pixel sets as the regions of those shapes (region.h),
// painted with the brush by the binary raster operation. Wide (geometric) pens and arcs are
// stroked by Cairo without antialiasing, their pixels combined with the pen colour by the binary
// raster operation as thin lines are; paths are filled and stroked by Cairo with antialiasing.

#include "framework/os/drawing/gdi_internal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace os {

using namespace gdi;

namespace gdi {

    // Makes a context that draws straight into the device context's pixels, limited to its clip.
    // The caller owns it and must destroy it; null means there are no pixels to draw on.
    cairo_t* cairo_for(Dc& dc, cairo_antialias_t antialias)
    {
        Surface s = dc.surface_get();
        if (!s.pixels)
            return nullptr;
        // The surface's stride counts 32-bit pixels, while Cairo wants bytes, hence the factor of
        // 4.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(s.pixels), CAIRO_FORMAT_RGB24, s.width, s.height, s.stride * 4);
        cairo_t* cr = cairo_create(surface);
        // The context holds its own reference, so the surface lives until the context is
        // destroyed.
        cairo_surface_destroy(surface);
        cairo_set_antialias(cr, antialias);
        // What Cairo draws is not followed stroke by stroke: the whole clip may have changed.
        dc.damage_add(dc.clip_effective().bounds_get());
        // The clip's rectangles are gathered into one path and applied together; clipping to them
        // one by one would leave only their intersection. An empty clip gives an empty path, which
        // shuts out all drawing. cairo_clip also clears the path, so the caller starts with none.
        if (dc.state.clip || dc.system_clip) {
            const Region clip = dc.clip_effective();
            for (const Rect& r : clip.rects_get())
                cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
            cairo_clip(cr);
        }
        return cr;
    }

} // namespace gdi

namespace {

    void cairo_color_set(cairo_t* cr, Color c)
    {
        cairo_set_source_rgb(cr, color_red(c) / 255.0, color_green(c) / 255.0, color_blue(c) / 255.0);
    }

    // Writes single pixels through the clip with the pen's binary raster operation.
    class PixelWriter {
    public:
        // The surface, clip and raster operation are read once here, so changes made to the device
        // context while the writer lives do not affect it.
        explicit PixelWriter(Dc& dc)
            : m_dc(dc)
            , m_surface(dc.surface_get())
            , m_clip(dc.clip_effective())
            , m_code(rop3_from_rop2(dc.state.rop2))
        {
        }
        // Damage is reported once, as a single box around all the pixels written, rather than for
        // each pixel.
        ~PixelWriter() { m_dc.damage_add(m_touched); }
        PixelWriter(const PixelWriter&) = delete;
        PixelWriter& operator=(const PixelWriter&) = delete;
        bool is_valid() const { return m_surface.pixels != nullptr; }
        void put(int x, int y, std::uint32_t pen)
        {
            // No other bounds test comes before the write into the row, so the clip has to lie
            // within the surface.
            if (!m_clip.contains({ x, y }))
                return;
            if (m_touched.is_empty()) {
                // The first pixel starts the box and later ones widen it: (3,4) and then (1,6)
                // give {1, 4, 4, 7}.
                m_touched = { x, y, x + 1, y + 1 };
            } else {
                m_touched.left = std::min(m_touched.left, x);
                m_touched.top = std::min(m_touched.top, y);
                m_touched.right = std::max(m_touched.right, x + 1);
                m_touched.bottom = std::max(m_touched.bottom, y + 1);
            }
            std::uint32_t& d = m_surface.row(y)[x];
            // A binary operation mixes only the pen and the existing pixel, so the remaining
            // operand is a fixed 0.
            std::uint32_t r = rop3_apply(m_code, pen, 0, d);
            // One-bit surfaces are stored here as full pixels that may hold only black or white.
            // Anything short of full white, such as 0xFFFFFE, becomes black; the top byte is
            // ignored in the test.
            if (m_surface.bits == 1)
                r = (r & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFF : 0;
            d = r;
        }

    private:
        Dc& m_dc;
        Surface m_surface;
        Region m_clip;
        std::uint8_t m_code;
        Rect m_touched;
    };

    // The dash runs of a cosmetic pen, in pixels; empty for a solid line.
    std::vector<std::uint32_t> cosmetic_runs(const PenObject& pen)
    {
        // Entries alternate between ink and gap, starting with ink: PS_DASH draws 18 pixels and
        // leaves 6, a period of 24.
        switch (pen.basic_style()) {
        case PS_DASH:
            return { 18, 6 };
        case PS_DOT:
            return { 3, 3 };
        case PS_DASHDOT:
            return { 9, 6, 3, 6 };
        case PS_DASHDOTDOT:
            return { 9, 3, 3, 3, 3, 3 };
        case PS_ALTERNATE:
            return { 1, 1 };
        case PS_USERSTYLE:
            return pen.runs;
        default:
            return {};
        }
    }

    // Draws device-pixel lines joining the points, each without its last point, continuing the dash
    // pattern from one segment to the next.
    void cosmetic_polyline(Dc& dc, const PenObject& pen, const Point* pts, std::size_t count)
    {
        PixelWriter writer(dc);
        if (!writer.is_valid())
            return;
        const std::vector<std::uint32_t> runs = cosmetic_runs(pen);
        std::uint32_t total = 0;
        for (auto r : runs)
            total += r;
        std::uint32_t const ink = pixel_of(pen.color);
        std::uint32_t const gap = pixel_of(dc.state.bk_color);
        const bool opaque_gaps = dc.state.bk_mode == OPAQUE;
        // Counts the pixels plotted so far over all segments, which carries the dash pattern round
        // the corners.
        std::uint32_t phase = 0;
        auto plot = [&](int x, int y) {
            // A user style whose runs add up to 0 is drawn solid; the test also keeps the modulo
            // below from dividing by zero.
            if (runs.empty() || total == 0) {
                writer.put(x, y, ink);
                return;
            }
            // Finds the run this pixel falls in; p is below the total, so the loop stops within
            // the list. For PS_DASHDOT {9, 6, 3, 6} and phase 40, p goes 16, 7, 1 and stops at run
            // 2, an ink run.
            std::uint32_t p = phase % total;
            std::size_t i = 0;
            while (p >= runs[i]) {
                p -= runs[i];
                ++i;
            }
            // The phase advances even for pixels the clip will reject, so dashes stay in place
            // whatever part of the line is visible.
            ++phase;
            if (i % 2 == 0)
                writer.put(x, y, ink);
            else if (opaque_gaps)
                writer.put(x, y, gap);
        };
        for (std::size_t k = 0; k + 1 < count; ++k) {
            int x0 = pts[k].x, y0 = pts[k].y;
            const int x1 = pts[k + 1].x, y1 = pts[k + 1].y;
            // dy is kept negative so that one error term serves both axes and all slopes.
            const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
            const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
            int err = dx + dy;
            // Stopping before the end point is what leaves it out. The next segment begins with
            // that point, so a joint is written once, which matters for raster operations such as
            // XOR. A segment of zero length plots nothing.
            while (!(x0 == x1 && y0 == y1)) {
                plot(x0, y0);
                // Both tests need the error as it was before either step, so it is saved first.
                // From (0,0) to (4,2), err starts at 2 and the pixels are (0,0), (1,1), (2,1),
                // (3,2).
                const int e2 = 2 * err;
                if (e2 >= dy) {
                    err += dy;
                    x0 += sx;
                }
                if (e2 <= dx) {
                    err += dx;
                    y0 += sy;
                }
            }
        }
    }

    double pen_device_width(const Dc& dc, const PenObject& pen)
    {
        // Only the horizontal scale is used, and the result never falls below one pixel: width 3
        // at scale 0.25 gives 1, not 0.75.
        return std::max(1.0, pen.width * std::abs(dc.scale_x()));
    }

    // Sets up a Cairo context for stroking with a geometric pen; null when nothing is to be drawn.
    cairo_t* stroke_begin(Dc& dc, const PenObject& pen, cairo_antialias_t antialias)
    {
        if (pen.basic_style() == PS_NULL)
            return nullptr;
        // On success the caller owns the context and passes it to stroke_finish, which destroys
        // it.
        cairo_t* cr = cairo_for(dc, antialias);
        if (!cr)
            return nullptr;
        const double w = pen.is_geometric() ? pen_device_width(dc, pen) : 1.0;
        cairo_set_line_width(cr, w);
        cairo_color_set(cr, pen.color);
        switch (pen.style & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE:
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
            break;
        case PS_ENDCAP_FLAT:
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            break;
        default:
            // Without an explicit cap style, geometric pens get round ends, while cosmetic ones
            // end flush with the path.
            cairo_set_line_cap(cr, pen.is_geometric() ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
            break;
        }
        switch (pen.style & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL:
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
            break;
        case PS_JOIN_MITER:
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            break;
        default:
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            break;
        }
        std::vector<double> dashes;
        // Dashes of a geometric pen grow with its width: PS_DASH at 4 pixels wide is 12 on and 4
        // off.
        const double unit = pen.is_geometric() ? w : 1.0;
        switch (pen.basic_style()) {
        case PS_DASH:
            dashes = { 3 * unit, unit };
            break;
        case PS_DOT:
            dashes = { unit, unit };
            break;
        case PS_DASHDOT:
            dashes = { 3 * unit, unit, unit, unit };
            break;
        case PS_DASHDOTDOT:
            dashes = { 3 * unit, unit, unit, unit, unit, unit };
            break;
        case PS_ALTERNATE:
            dashes = { 1, 1 };
            break;
        case PS_USERSTYLE:
            // User runs are lengths of their own, so for a geometric pen they follow the device
            // scale and not the pen width.
            for (auto r : pen.runs)
                dashes.push_back(r * (pen.is_geometric() ? std::abs(dc.scale_x()) : 1.0));
            break;
        default:
            break;
        }
        if (!dashes.empty())
            cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
        return cr;
    }

    // Strokes the current path of a context made by stroke_begin, then destroys the context. Under
    // R2_COPYPEN Cairo paints the pen colour itself; any other binary raster operation combines the pen
    // colour with each pixel the stroke covers, the coverage rendered by the same stroke into a mask.
    void stroke_finish(Dc& dc, const PenObject& pen, cairo_t* cr)
    {
        // The callers restore any scaling of the context before coming here. Otherwise the pen
        // would be stretched along with the shape, and the path copied below would be in the wrong
        // coordinates.
        if (dc.state.rop2 == R2_COPYPEN) {
            cairo_stroke(cr);
            cairo_destroy(cr);
            return;
        }
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
        const Rect bounds = dc.bounds_get();
        // Cairo's stroke extents ignore the surface size, so they are cut to the device bounds to
        // keep the mask small. The extra pixel on each side allows for rounding at the edges.
        const Rect box { std::max(bounds.left, int(std::floor(x0)) - 1),
            std::max(bounds.top, int(std::floor(y0)) - 1), std::min(bounds.right, int(std::ceil(x1)) + 1),
            std::min(bounds.bottom, int(std::ceil(y1)) + 1) };
        if (box.is_empty()) {
            cairo_destroy(cr);
            return;
        }
        cairo_path_t* path = cairo_copy_path(cr);
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, box.width(), box.height());
        cairo_t* m = cairo_create(mask);
        // A new context starts with Cairo's defaults, so each setting that shapes the stroke is
        // carried over, including changes a caller made after stroke_begin.
        cairo_set_antialias(m, cairo_get_antialias(cr));
        cairo_set_line_width(m, cairo_get_line_width(cr));
        cairo_set_line_cap(m, cairo_get_line_cap(cr));
        cairo_set_line_join(m, cairo_get_line_join(cr));
        cairo_set_miter_limit(m, cairo_get_miter_limit(cr));
        if (const int n = cairo_get_dash_count(cr); n > 0) {
            std::vector<double> dashes(std::size_t(n), 0.0);
            double offset = 0;
            cairo_get_dash(cr, dashes.data(), &offset);
            cairo_set_dash(m, dashes.data(), n, offset);
        }
        cairo_destroy(cr);
        // Moves the box's top left corner to the mask's origin; the path is then appended in its
        // device coordinates.
        cairo_translate(m, -box.left, -box.top);
        cairo_append_path(m, path);
        cairo_path_destroy(path);
        cairo_stroke(m);
        cairo_destroy(m);
        // Cairo may hold back drawing, so it must be flushed before the bytes are read directly.
        cairo_surface_flush(mask);
        const unsigned char* data = cairo_image_surface_get_data(mask);
        const int stride = cairo_image_surface_get_stride(mask);
        std::vector<Rect> runs;
        for (int y = 0; y < box.height(); ++y) {
            const unsigned char* row = data + std::ptrdiff_t(y) * stride;
            // The loop has no step of its own: each branch moves x forward. With box.left = 10, a
            // row of 0, 255, 255, 0 gives one run from 11 to 13, the end being exclusive.
            for (int x = 0; x < box.width();) {
                // Coverage of about half or more counts as drawn; without antialiasing the mask
                // holds only 0 or 255.
                if (row[x] < 128) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < box.width() && row[x] >= 128)
                    ++x;
                runs.push_back({ box.left + start, box.top + y, box.left + x, box.top + y + 1 });
            }
        }
        cairo_surface_destroy(mask);
        Region cover = Region::from_rects(runs.data(), runs.size());
        // The mask was drawn without the clip, so the clip is applied here. As a region holds each
        // pixel once, the raster operation also hits each pixel once, even where the stroke
        // crosses itself.
        cover.combine(cover, dc.clip_effective(), RGN_AND);
        BrushObject ink;
        ink.color = pen.color;
        area_paint(dc, cover, &ink, rop3_from_rop2(dc.state.rop2));
    }

    bool pen_is_wide(const PenObject& pen)
    {
        // The width compared is the pen's own, before scaling, so a geometric pen of width 1 takes
        // the thin-line route at any scale.
        return pen.is_geometric() && pen.width > 1;
    }

    // Draws the outline joining device points with the selected pen.
    void outline_draw(Dc& dc, const std::vector<Point>& pts, bool closed)
    {
        const PenObject* pen = dc.state.pen.get();
        if (!pen || pen->basic_style() == PS_NULL || pts.size() < 2)
            return;
        if (!pen_is_wide(*pen)) {
            // Repeating the first point adds the closing segment. Since each segment omits its
            // last pixel, the outline comes out whole, with no pixel written twice at the corners.
            std::vector<Point> p = pts;
            if (closed)
                p.push_back(pts.front());
            cosmetic_polyline(dc, *pen, p.data(), p.size());
            return;
        }
        cairo_t* cr = stroke_begin(dc, *pen, CAIRO_ANTIALIAS_NONE);
        if (!cr)
            return;
        // Whole numbers are pixel corners to Cairo, so half a pixel is added to run the stroke
        // through pixel centres, where the thin lines also lie.
        cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
        for (std::size_t i = 1; i < pts.size(); ++i)
            cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
        // Closing the path joins the last corner like the others; a plain line back to the start
        // would leave two caps there.
        if (closed)
            cairo_close_path(cr);
        stroke_finish(dc, *pen, cr);
    }

    void fill_draw(Dc& dc, const Region& area)
    {
        const BrushObject* brush = dc.state.brush.get();
        if (!brush || brush->style == BS_NULL)
            return;
        area_paint(dc, area, brush, rop3_from_rop2(dc.state.rop2));
    }

    // While a path is being recorded, shapes add their outlines to it instead of drawing.
    bool path_add(Dc& dc, const std::vector<Point>& pts, bool closed)
    {
        // The result tells the caller whether the shape was taken by the path, in which case it
        // must not also be drawn. An empty list counts as taken.
        if (!dc.path_open)
            return false;
        if (pts.empty())
            return true;
        cairo_move_to(dc.path_cr, pts[0].x + 0.5, pts[0].y + 0.5);
        for (std::size_t i = 1; i < pts.size(); ++i)
            cairo_line_to(dc.path_cr, pts[i].x + 0.5, pts[i].y + 0.5);
        if (closed)
            cairo_close_path(dc.path_cr);
        return true;
    }

    std::vector<Point> device_points(const Dc& dc, const Point* points, std::size_t count)
    {
        std::vector<Point> out(count);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = dc.to_device(points[i]);
        return out;
    }

} // namespace

bool move_to(DeviceContextHandle handle, int x, int y, Point* previous)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return false;
    if (previous)
        *previous = dc->state.position;
    // The position is kept in the caller's coordinates and converted at each use, so a later
    // change of mapping also applies to it.
    dc->state.position = { x, y };
    if (dc->path_open) {
        const Point p = dc->to_device({ x, y });
        cairo_move_to(dc->path_cr, p.x + 0.5, p.y + 0.5);
    }
    return true;
}

bool line_to(DeviceContextHandle handle, int x, int y)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return false;
    const Point from = dc->to_device(dc->state.position), to = dc->to_device({ x, y });
    dc->state.position = { x, y };
    if (dc->path_open) {
        // Happens when a line is the first thing recorded: the path then starts at the position
        // held by the device context.
        if (!cairo_has_current_point(dc->path_cr))
            cairo_move_to(dc->path_cr, from.x + 0.5, from.y + 0.5);
        cairo_line_to(dc->path_cr, to.x + 0.5, to.y + 0.5);
        return true;
    }
    // Each call is a polyline of its own, so the dash pattern starts afresh here, unlike between
    // the segments of one polyline call.
    outline_draw(*dc, { from, to }, false);
    return true;
}

bool polyline(DeviceContextHandle handle, const Point* points, std::size_t count)
{
    Dc* dc = dc_find(handle);
    if (!dc || !points || count < 2)
        return false;
    const std::vector<Point> pts = device_points(*dc, points, count);
    if (!path_add(*dc, pts, false))
        outline_draw(*dc, pts, false);
    return true;
}

bool polygon(DeviceContextHandle handle, const Point* points, std::size_t count)
{
    Dc* dc = dc_find(handle);
    if (!dc || !points || count < 2)
        return false;
    const std::vector<Point> pts = device_points(*dc, points, count);
    if (path_add(*dc, pts, true))
        return true;
    // The fill comes first so that the outline is painted over its edge. The points are already in
    // device pixels, as the region needs.
    fill_draw(*dc, Region::polygon(pts.data(), pts.size(), dc->state.poly_fill_mode));
    outline_draw(*dc, pts, true);
    return true;
}

bool rectangle(DeviceContextHandle handle, int left, int top, int right, int bottom)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return false;
    // The corners are put in order first, so the caller may give them in either direction.
    const Rect r = dc->rect_to_device(
        { std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom) });
    // The path runs through the outermost pixels, hence the 1 taken from right and bottom.
    if (dc->path_open)
        return path_add(*dc,
            { { r.left, r.top }, { r.right - 1, r.top }, { r.right - 1, r.bottom - 1 },
                { r.left, r.bottom - 1 } },
            true);
    if (r.width() < 1 || r.height() < 1)
        return true;
    // The brush covers one pixel less than the box on the right and bottom; the pen's outline runs
    // through the box's outermost pixels.
    fill_draw(*dc, Region(Rect { r.left, r.top, r.right - 1, r.bottom - 1 }));
    const PenObject* pen = dc->state.pen.get();
    if (!pen || pen->basic_style() == PS_NULL)
        return true;
    if (pen_is_wide(*pen)) {
        cairo_t* cr = stroke_begin(*dc, *pen, CAIRO_ANTIALIAS_NONE);
        if (!cr)
            return true;
        // With PS_INSIDEFRAME the path moves in by half the pen width so the stroke stays within
        // the box: for {0, 0, 20, 20} and width 4 it runs from 2 to 18 and covers 0 to 20. Other
        // styles run through the centres of the outermost pixels, and a wide stroke spills
        // outside.
        const double inset = pen->basic_style() == PS_INSIDEFRAME ? pen_device_width(*dc, *pen) / 2 : 0.5;
        // Replaces the pen's own join to keep the corners square; stroke_finish carries it over to
        // its mask.
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_rectangle(cr, r.left + inset, r.top + inset, r.width() - 2 * inset, r.height() - 2 * inset);
        stroke_finish(*dc, *pen, cr);
        return true;
    }
    outline_draw(*dc,
        { { r.left, r.top }, { r.right - 1, r.top }, { r.right - 1, r.bottom - 1 },
            { r.left, r.bottom - 1 } },
        true);
    return true;
}

namespace {

    // Ellipses and rounded rectangles: the fill is the shape's region, the one-pixel outline the ring
    // between the shape over the whole box and the shape inset by one pixel.
    bool rounded_shape(
        DeviceContextHandle handle, int left, int top, int right, int bottom, int cw, int ch, bool full)
    {
        Dc* dc = dc_find(handle);
        if (!dc)
            return false;
        const Rect r = dc->rect_to_device(
            { std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom) });
        // An ellipse uses the whole box as its corner size; otherwise the corners are scaled to
        // device pixels and rounded, with the sign dropped for mirrored mappings.
        const int dcw = full ? r.width() : int(std::lround(std::abs(cw * dc->scale_x())));
        const int dch = full ? r.height() : int(std::lround(std::abs(ch * dc->scale_y())));
        auto shape = [&](const Rect& box, int w, int h) {
            return full ? Region::ellipse(box) : Region::round_rect(box, w, h);
        };
        if (dc->path_open) {
            cairo_t* cr = dc->path_cr;
            cairo_save(cr);
            cairo_translate(cr, (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
            cairo_scale(cr, std::max(1, r.width() - 1) / 2.0, std::max(1, r.height() - 1) / 2.0);
            cairo_new_sub_path(cr);
            cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
            cairo_restore(cr);
            return true;
        }
        if (r.width() < 2 || r.height() < 2)
            return true;
        const PenObject* pen = dc->state.pen.get();
        const bool no_pen = !pen || pen->basic_style() == PS_NULL;
        if (no_pen) {
            // Without a pen the shape keeps the region rule and stops one pixel short on the right
            // and bottom.
            fill_draw(*dc, shape(r, dcw, dch));
            return true;
        }
        // Region shapes stop one pixel short, so enlarging the box by one makes this one fill r
        // completely. For {0, 0, 10, 10}, outer spans 0 to 9 and inner 1 to 8, leaving a ring one
        // pixel thick. Corner diameters shrink by 2, one pixel at each side, to follow the inset.
        const Region outer = shape({ r.left, r.top, r.right + 1, r.bottom + 1 }, dcw, dch);
        const Region inner
            = shape({ r.left + 1, r.top + 1, r.right, r.bottom }, std::max(0, dcw - 2), std::max(0, dch - 2));
        fill_draw(*dc, inner);
        if (pen_is_wide(*pen)) {
            cairo_t* cr = stroke_begin(*dc, *pen, CAIRO_ANTIALIAS_NONE);
            if (!cr)
                return true;
            // The outline runs between the centres of the outermost pixels, so its extent is one
            // less than the box, starting half a pixel in.
            const double w = r.width() - 1, h = r.height() - 1;
            const double rx = full ? w / 2 : std::min(dcw / 2.0, w / 2),
                         ry = full ? h / 2 : std::min(dch / 2.0, h / 2);
            const double x0 = r.left + 0.5, y0 = r.top + 0.5;
            cairo_new_path(cr);
            auto corner = [&](double cx, double cy, double a0) {
                cairo_save(cr);
                cairo_translate(cr, cx, cy);
                // A zero corner would make the matrix impossible to invert and put the Cairo
                // context into an error state, so the radii are kept slightly above 0. The restore
                // afterwards keeps the pen itself from being scaled.
                cairo_scale(cr, std::max(rx, 0.001), std::max(ry, 0.001));
                cairo_arc(cr, 0, 0, 1, a0, a0 + std::numbers::pi / 2);
                cairo_restore(cr);
            };
            // The corners go clockwise from the top right. Cairo links each arc to the current
            // point with a straight line, which draws the sides; closing the path adds the left
            // one.
            corner(x0 + w - rx, y0 + ry, -std::numbers::pi / 2);
            corner(x0 + w - rx, y0 + h - ry, 0);
            corner(x0 + rx, y0 + h - ry, std::numbers::pi / 2);
            corner(x0 + rx, y0 + ry, std::numbers::pi);
            cairo_close_path(cr);
            stroke_finish(*dc, *pen, cr);
            return true;
        }
        Region ring;
        // The ring and the inner fill share no pixel, so an operation such as XOR never touches a
        // pixel twice.
        ring.combine(outer, inner, RGN_DIFF);
        BrushObject ink;
        ink.color = pen->color;
        area_paint(*dc, ring, &ink, rop3_from_rop2(dc->state.rop2));
        return true;
    }

} // namespace

bool ellipse(DeviceContextHandle dc, int left, int top, int right, int bottom)
{
    // The corner sizes are 0 because they are ignored for a full ellipse.
    return rounded_shape(dc, left, top, right, bottom, 0, 0, true);
}

bool round_rect(
    DeviceContextHandle dc, int left, int top, int right, int bottom, int corner_width, int corner_height)
{
    return rounded_shape(dc, left, top, right, bottom, corner_width, corner_height, false);
}

bool arc(DeviceContextHandle handle, int left, int top, int right, int bottom, int start_x, int start_y,
    int end_x, int end_y)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return false;
    const Rect r = dc->rect_to_device(
        { std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom) });
    // A width or height of 1 would give a radius of 0, by which the angles below are divided.
    if (r.width() < 2 || r.height() < 2)
        return true;
    const PenObject* pen = dc->state.pen.get();
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double rx = (r.width() - 1) / 2.0, ry = (r.height() - 1) / 2.0;
    const Point s = dc->to_device({ start_x, start_y }), e = dc->to_device({ end_x, end_y });
    // Dividing by the radii maps the ellipse to a unit circle, so the given points need not lie on
    // the curve; only their direction from the centre counts.
    const double a0 = std::atan2((s.y - cy) / ry, (s.x - cx) / rx);
    // The angle must end up below a0. Starting at the right (0) and ending at the top (-pi/2)
    // gives a quarter; swapping the two gives 0 - 2 pi, three quarters. Equal directions give the
    // full ellipse.
    double a1 = std::atan2((e.y - cy) / ry, (e.x - cx) / rx);
    // Counter-clockwise on the screen is toward smaller angles with y growing downward.
    if (a1 >= a0)
        a1 -= 2 * std::numbers::pi;
    // While a path is recorded the arc goes into it and no pen is needed; otherwise a missing or
    // null pen ends the call with nothing drawn.
    cairo_t* cr
        = dc->path_open ? dc->path_cr : (pen ? stroke_begin(*dc, *pen, CAIRO_ANTIALIAS_NONE) : nullptr);
    if (!cr)
        return true;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // Without this, Cairo would draw a line from the path's current point to the start of the arc.
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, 0, 0, 1, a0, a1);
    cairo_restore(cr);
    // Only a context made by stroke_begin is finished here; the recording one must live on until
    // the path ends.
    if (!dc->path_open)
        stroke_finish(*dc, *pen, cr);
    return true;
}

bool pixel_set(DeviceContextHandle handle, int x, int y, Color color)
{
    Dc* dc = dc_find(handle);
    // A value with anything set above the low 24 bits is refused.
    if (!dc || color > 0xFFFFFF)
        return false;
    const Point p = dc->to_device({ x, y });
    // A clipped pixel counts as failure, and the test comes before the row is indexed.
    if (!dc->clip_effective().contains(p))
        return false;
    Surface s = dc->surface_get();
    std::uint32_t v = pixel_of(color);
    // The same reduction to black or white as in PixelWriter; the colour is stored directly,
    // without the raster operation.
    if (s.bits == 1)
        v = (v & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFF : 0;
    s.row(p.y)[p.x] = v;
    dc->damage_add({ p.x, p.y, p.x + 1, p.y + 1 });
    return true;
}

Color pixel_get(DeviceContextHandle handle, int x, int y)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return CLR_INVALID;
    const Point p = dc->to_device({ x, y });
    // The clip limits reading as well as writing, so a pixel outside it reports CLR_INVALID.
    if (!dc->clip_effective().contains(p))
        return CLR_INVALID;
    return color_of(dc->surface_get().row(p.y)[p.x]);
}

// ---- Paths -----------------------------------------------------------------------------------------

bool path_begin(DeviceContextHandle handle)
{
    Dc* dc = dc_find(handle);
    if (!dc)
        return false;
    // Starting anew discards both a recording in progress and a finished path not yet drawn.
    if (dc->path_cr)
        cairo_destroy(dc->path_cr);
    if (dc->path) {
        cairo_path_destroy(dc->path);
        dc->path = nullptr;
    }
    // Nothing is painted on this surface. It exists because Cairo needs one to make a context, and
    // its size does not limit the path.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    dc->path_cr = cairo_create(scratch);
    cairo_surface_destroy(scratch);
    // path_open holds while shapes are recorded and path_closed once a finished path waits to be
    // drawn; the drawing calls require the latter.
    dc->path_open = true;
    dc->path_closed = false;
    return true;
}

bool path_end(DeviceContextHandle handle)
{
    Dc* dc = dc_find(handle);
    if (!dc || !dc->path_open)
        return false;
    // The copy is independent of the context, which can then be destroyed. The device context owns
    // it until it is drawn, aborted or replaced.
    dc->path = cairo_copy_path(dc->path_cr);
    cairo_destroy(dc->path_cr);
    dc->path_cr = nullptr;
    dc->path_open = false;
    dc->path_closed = true;
    return true;
}

bool path_abort(DeviceContextHandle handle)
{
    // Succeeds even when there is no path. The pointers are cleared so that later calls do not
    // release them again.
    Dc* dc = dc_find(handle);
    if (!dc)
        return false;
    if (dc->path_cr)
        cairo_destroy(dc->path_cr);
    if (dc->path)
        cairo_path_destroy(dc->path);
    dc->path_cr = nullptr;
    dc->path = nullptr;
    dc->path_open = dc->path_closed = false;
    return true;
}

namespace {

    bool path_render(DeviceContextHandle handle, bool fill, bool stroke)
    {
        Dc* dc = dc_find(handle);
        if (!dc || !dc->path_closed || !dc->path)
            return false;
        // A vector context, when there is one, is borrowed and must survive this call; one from
        // cairo_for belongs to this function and is destroyed at the end.
        cairo_t* cr = dc->vector ? dc->vector : cairo_for(*dc, CAIRO_ANTIALIAS_DEFAULT);
        if (cr) {
            cairo_save(cr);
            // The current path is not part of what cairo_save keeps, and the preserving calls
            // below leave theirs behind, so a borrowed context may still hold the previous one.
            cairo_new_path(cr);
            cairo_append_path(cr, dc->path);
            cairo_set_fill_rule(
                cr, dc->state.poly_fill_mode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            const BrushObject* brush = dc->state.brush.get();
            // Filling comes first so that the stroke lies on top, and it preserves the path
            // because the stroke needs it too.
            if (fill && brush && brush->style != BS_NULL) {
                cairo_color_set(cr, brush->color);
                cairo_fill_preserve(cr);
            }
            const PenObject* pen = dc->state.pen.get();
            if (stroke && pen && pen->basic_style() != PS_NULL) {
                cairo_color_set(cr, pen->color);
                cairo_set_line_width(cr, pen->is_geometric() ? pen_device_width(*dc, *pen) : 1.0);
                cairo_stroke_preserve(cr);
            }
            cairo_restore(cr);
            if (cr != dc->vector)
                cairo_destroy(cr);
        }
        // Drawing uses up the path, even when no context could be made, so a second call fails
        // until another path is recorded.
        cairo_path_destroy(dc->path);
        dc->path = nullptr;
        dc->path_closed = false;
        return true;
    }

} // namespace

// Does both in one call because each of these functions uses up the path: path_stroke after
// path_fill would find none.
bool path_stroke_fill(DeviceContextHandle dc)
{
    return path_render(dc, true, true);
}
bool path_fill(DeviceContextHandle dc)
{
    return path_render(dc, true, false);
}
bool path_stroke(DeviceContextHandle dc)
{
    return path_render(dc, false, true);
}

} // namespace os
