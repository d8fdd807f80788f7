/*
 * Draws lines, rectangles, regions, ellipses, outlined text, polygons and arrows on a canvas's
 * device context. The plain functions use whatever pen and brush the canvas has selected; the
 * variants taking a pen, brush or colour select those for one call through ScopedPenBrush and then
 * run the plain function. Failure, such as a missing context, is reported as false. Rectangles
 * include their right and bottom edges, which is why 1 is added for GDI calls that exclude them.
 * Small square arrows of one colour come from images built once, registered as program resources
 * and cached by direction and colour; other block arrows are drawn as triangles.
 */
#include "framework/drawing/shapes.h"

#include "framework/core/numeric.h"
#include "framework/drawing/brush.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/image_drawing.h"
#include "framework/drawing/pen.h"
#include "framework/drawing/program_resources.h"
#include "framework/os/drawing/gdi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using drawing_internal::rect_is_drawable;

namespace {

constexpr double PI = 3.14159265358979323846;

bool has_context(const Canvas& canvas)
{
    return !os::is_null(canvas.hdc_get());
}

// A temporary pen and brush selected for one call and given back afterwards.
class ScopedPenBrush {
public:
    // A null pen or brush leaves the canvas's current one in use. Callers declare the pen and
    // brush before this object, so it is destroyed first and they are deselected before they go
    // away.
    ScopedPenBrush(Canvas& canvas, const Pen* pen, const Brush* brush)
        : m_canvas(canvas)
        , m_pen(pen)
        , m_brush(brush)
    {
        if (m_pen)
            m_canvas.object_select(os::object_of(m_pen->handle_get()));
        if (m_brush)
            m_canvas.brush_select(m_brush->handle_get());
    }
    ~ScopedPenBrush()
    {
        // Undone in the reverse order of the constructor: brush first, then pen.
        if (m_brush)
            m_canvas.brush_restore();
        if (m_pen)
            m_canvas.object_restore();
    }
    // A copy would give the same selections back a second time.
    ScopedPenBrush(const ScopedPenBrush&) = delete;
    ScopedPenBrush& operator=(const ScopedPenBrush&) = delete;

private:
    Canvas& m_canvas;
    const Pen* m_pen;
    const Brush* m_brush;
};

// Draws with a cosmetic pen and a solid brush of the colour selected for the call.
template <typename Draw> bool filled_draw(Canvas& canvas, Color color, Draw draw)
{
    if (os::is_null(canvas.hdc_get()) || color.is_none())
        return false;
    Pen pen;
    pen.solid_create(color, 0);
    Brush brush;
    brush_solid_create(brush, color);
    // Stays selected while `draw` runs; the result is computed before the destructor restores the
    // canvas.
    ScopedPenBrush use(canvas, &pen, &brush);
    return draw();
}

Point moved(Point p, double angle, double distance)
{
    p.move_polar(angle, distance);
    return p;
}

os::Point os_point(Point p)
{
    return os::Point { p.x, p.y };
}

} // namespace

// ---- Lines ---------------------------------------------------------------------------------------

bool line_draw(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // GDI's LineTo leaves out its end point, so callers that need the last pixel must extend the
    // line or start from that end.
    return has_context(canvas) && os::move_to(canvas.hdc_get(), x0, y0)
        && os::line_to(canvas.hdc_get(), x1, y1);
}

// Starts at the context's current position, which an earlier line_draw or line_to has left at its
// end point, so calls can be chained into a connected path.
bool line_to(Canvas& canvas, int32_t x, int32_t y)
{
    return has_context(canvas) && os::line_to(canvas.hdc_get(), x, y);
}

bool line_colored_draw(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Color color)
{
    if (!has_context(canvas) || color.is_none())
        return false;
    Pen pen;
    pen.solid_create(color, 0);
    ScopedPenBrush use(canvas, &pen, nullptr);
    return line_draw(canvas, x0, y0, x1, y1);
}

// `points` holds x, y pairs as fractions of the rectangle's size, so it needs 2 * count floats.
// The products are cut to whole pixels: with left 10 and width 20, a fraction of 0.26 gives 10 + 5
// = 15. A count of 1 only moves the current position.
bool polyline_relative_draw(
    Canvas& canvas, const Rect& rect, Color color, int32_t width, const float* points, int32_t count)
{
    if (!has_context(canvas) || width <= 0 || color.is_none() || !points || count < 1)
        return false;
    Pen pen;
    pen.solid_create(color, width);
    ScopedPenBrush use(canvas, &pen, nullptr);
    const int32_t w = rect.width(), h = rect.height();
    const auto point = [&](int32_t i) {
        return Point { rect.left + int32_t(points[2 * i] * w), rect.top + int32_t(points[2 * i + 1] * h) };
    };
    bool ok = os::move_to(canvas.hdc_get(), point(0).x, point(0).y);
    for (int32_t i = 1; i < count; ++i)
        ok = os::line_to(canvas.hdc_get(), point(i).x, point(i).y) && ok;
    return ok;
}

// ---- Rectangles ----------------------------------------------------------------------------------

bool rect_outline_only(Canvas& canvas, const Rect& rect)
{
    if (!has_context(canvas) || !rect_is_drawable(rect))
        return false;
    // GDI's rectangle call also fills the interior; the hollow brush keeps what is already there,
    // and the selected pen draws the edge.
    Brush hollow;
    hollow.null_create();
    ScopedPenBrush use(canvas, nullptr, &hollow);
    // GDI leaves out the right and bottom edges it is given: a rectangle of columns 0 to 9 is
    // passed as 0 to 10.
    return os::rectangle(canvas.hdc_get(), rect.left, rect.top, rect.right + 1, rect.bottom + 1);
}

// The pen is selected here and the hollow brush one level down, so they are given back from the
// inside out. A wide pen is centred on the edge and reaches outside `rect`; rect_outline_draw
// allows for that.
bool rect_outline_pen_draw(Canvas& canvas, const Rect& rect, const Pen& pen)
{
    if (!has_context(canvas))
        return false;
    ScopedPenBrush use(canvas, &pen, nullptr);
    return rect_outline_only(canvas, rect);
}

bool rect_outline_draw(Canvas& canvas, const Rect& rect, const Pen& pen)
{
    // Moves the edge inwards so that the whole stroke stays within `rect`. A pen 4 wide covers two
    // pixels before its line and one after it, hence left + 2 but right - 1; a pen 3 wide needs 1
    // on both sides. Width 0 counts as 1 and moves nothing.
    const int32_t w = std::max(1, pen.width_get());
    const Rect inner(
        rect.left + w / 2, rect.top + w / 2, rect.right - (w - 1) / 2, rect.bottom - (w - 1) / 2);
    return rect_outline_pen_draw(canvas, inner, pen);
}

// Draws the edge with the selected pen and fills the inside with the selected brush, unlike
// rect_outline_only.
bool rectangle_draw(Canvas& canvas, const Rect& rect)
{
    return has_context(canvas) && rect_is_drawable(rect)
        && os::rectangle(canvas.hdc_get(), rect.left, rect.top, rect.right + 1, rect.bottom + 1);
}

bool rect_fill(Canvas& canvas, const Rect& rect, Color color)
{
    return has_context(canvas) && rect_is_drawable(rect)
        && gdi::fill_rect_color(canvas.hdc_get(), rect, color);
}

// Paints four strips inside the rectangle with the brush alone. Top and bottom take the full width
// and the sides only the rows between, so corners are painted once. For rows 0 to 9 and thickness
// 2, the strips are rows 0 to 1 and 8 to 9, and the sides cover the 6 rows from 2 to 7.
bool border_fill(Canvas& canvas, const Rect& rect, Color color, int32_t thickness)
{
    if (!has_context(canvas) || thickness <= 0 || !rect_is_drawable(rect) || color.is_none())
        return false;
    Brush brush;
    brush_solid_create(brush, color);
    ScopedPenBrush use(canvas, nullptr, &brush);
    const os::DeviceContextHandle dc = canvas.hdc_get();
    const int32_t w = rect.width(), h = rect.height();
    bool ok = os::pat_blt(dc, rect.left, rect.top, w, thickness, os::PATCOPY);
    ok = os::pat_blt(dc, rect.left, rect.bottom + 1 - thickness, w, thickness, os::PATCOPY) && ok;
    // When the two horizontal strips already use up the height, no rows are left for the sides.
    if (h - 2 * thickness > 0) {
        ok = os::pat_blt(dc, rect.left, rect.top + thickness, thickness, h - 2 * thickness, os::PATCOPY)
            && ok;
        ok = os::pat_blt(dc, rect.right + 1 - thickness, rect.top + thickness, thickness, h - 2 * thickness,
                 os::PATCOPY)
            && ok;
    }
    return ok;
}

// The brush stays the caller's: it is selected for the fill and given back whether or not the fill
// succeeds.
bool rect_pattern_fill(Canvas& canvas, const Rect& rect, os::BrushHandle brush)
{
    if (!has_context(canvas) || os::is_null(brush) || !rect_is_drawable(rect))
        return false;
    canvas.brush_select(brush);
    const bool ok
        = os::pat_blt(canvas.hdc_get(), rect.left, rect.top, rect.width(), rect.height(), os::PATCOPY);
    canvas.brush_restore();
    return ok;
}

// ---- Regions -------------------------------------------------------------------------------------

bool region_fill_brush(Canvas& canvas, os::RegionHandle region, os::BrushHandle brush)
{
    // A null handle gives a null `shape`, and the && chain below tests it before `*shape` is
    // evaluated.
    const os::Region* shape = os::is_null(region) ? nullptr : os::region_get(region);
    return has_context(canvas) && shape && !os::is_null(brush)
        && os::region_fill(canvas.hdc_get(), *shape, brush);
}

bool region_fill(Canvas& canvas, os::RegionHandle region, Color color)
{
    if (color.is_none())
        return false;
    Brush brush;
    brush_solid_create(brush, color);
    return region_fill_brush(canvas, region, brush.handle_get());
}

// `size` gives the frame's thickness, its width for vertical strokes and its height for horizontal
// ones.
bool region_frame(Canvas& canvas, os::RegionHandle region, os::BrushHandle brush, Size size)
{
    return has_context(canvas) && !os::is_null(region) && !os::is_null(brush)
        && gdi::frame_region(canvas.hdc_get(), region, brush, size);
}

bool region_fill_framed(
    Canvas& canvas, os::RegionHandle region, os::BrushHandle fill, os::BrushHandle frame, Size size)
{
    // The fill goes first, so that the frame lies on top of it. The frame is drawn even if the
    // fill failed, but true needs both.
    const bool filled = region_fill_brush(canvas, region, fill);
    return region_frame(canvas, region, frame, size) && filled;
}

// ---- Ellipses ------------------------------------------------------------------------------------

bool ellipse_draw(Canvas& canvas, const Rect& rect)
{
    // As with rectangles, 1 is added because GDI excludes the right and bottom of the bounding
    // box.
    return has_context(canvas) && rect_is_drawable(rect)
        && os::ellipse(canvas.hdc_get(), rect.left, rect.top, rect.right + 1, rect.bottom + 1);
}

bool ellipse_pen_brush_draw(Canvas& canvas, const Rect& rect, const Pen& pen, const Brush& brush)
{
    if (!has_context(canvas))
        return false;
    ScopedPenBrush use(canvas, &pen, &brush);
    return ellipse_draw(canvas, rect);
}

bool ellipse_fill(Canvas& canvas, const Rect& rect, Color color)
{
    if (!has_context(canvas) || color.is_none())
        return false;
    Pen pen;
    // A null pen draws no edge, so the colour given to it has no effect. circle_fill differs: it
    // strokes the edge with a cosmetic pen of the fill colour.
    pen.create(os::PS_NULL, Color(0u), 0);
    Brush brush;
    brush_solid_create(brush, color);
    ScopedPenBrush use(canvas, &pen, &brush);
    return ellipse_draw(canvas, rect);
}

// Takes a diameter, where the recorded circle_add takes a radius. The box is exactly `diameter`
// pixels wide: centre 50 gives 45 to 55 for 11 and 45 to 54 for 10, so an even diameter has its
// extra pixel on the left and top.
bool circle_draw(Canvas& canvas, Point centre, int32_t diameter)
{
    const int32_t left = centre.x - diameter / 2, top = centre.y - diameter / 2;
    return ellipse_draw(canvas, Rect(left, top, left + diameter - 1, top + diameter - 1));
}

bool circle_pen_brush_draw(Canvas& canvas, Point centre, int32_t diameter, const Pen& pen, const Brush& brush)
{
    if (!has_context(canvas))
        return false;
    ScopedPenBrush use(canvas, &pen, &brush);
    return circle_draw(canvas, centre, diameter);
}

bool circle_fill(Canvas& canvas, Point centre, int32_t diameter, Color color)
{
    return filled_draw(canvas, color, [&] { return circle_draw(canvas, centre, diameter); });
}

bool ellipse_outline_draw(Canvas& canvas, const Rect& rect)
{
    // An arc whose start and end points coincide is drawn by GDI as the full ellipse. Arcs have no
    // interior, so the selected brush is not used and no hollow brush is needed.
    return has_context(canvas) && rect_is_drawable(rect)
        && os::arc(canvas.hdc_get(), rect.left, rect.top, rect.right, rect.bottom, 0, 0, 0, 0);
}

bool ellipse_outline_pen_draw(Canvas& canvas, const Rect& rect, const Pen& pen)
{
    if (!has_context(canvas))
        return false;
    ScopedPenBrush use(canvas, &pen, nullptr);
    return ellipse_outline_draw(canvas, rect);
}

bool ellipse_outline_colored_draw(Canvas& canvas, const Rect& rect, Color color, int32_t width)
{
    if (!has_context(canvas) || color.is_none())
        return false;
    Pen pen;
    pen.solid_create(color, width);
    ScopedPenBrush use(canvas, &pen, nullptr);
    return ellipse_outline_draw(canvas, rect);
}

// ---- Outlined text -------------------------------------------------------------------------------

bool text_outline_draw(Canvas& canvas, const Rect& rect, const char* text, char alignment)
{
    if (!has_context(canvas) || !text || !*text || !rect_is_drawable(rect))
        return false;
    const Size size = canvas.text_size_gdi_get(text, FONT_TEXT_TO_TERMINATOR);
    const int32_t width = rect.width(), height = rect.height();
    int32_t x = rect.left, y = rect.top;
    // 'a' centres the text and 'b' aligns it right; other values keep it left. With a width of 100
    // and text of 40, x moves by 30 or 60. Text at least as wide as the rectangle starts at its
    // left edge whatever the alignment.
    if (size.width < width) {
        if (alignment == 'a')
            x = rect.left + (width - size.width) / 2;
        else if (alignment == 'b')
            x = rect.left + (width - size.width);
    }
    if (size.height < height)
        y = rect.top + (height - size.height) / 2;
    if (!canvas.path_begin())
        return false;
    // Between path_begin and path_end the text adds its outlines to the path instead of being
    // painted. The path is closed even when the text call fails, so that later drawing is not
    // collected too; only then is it stroked and filled with the selected pen and brush.
    const bool out = canvas.text_out_plain(x, y, text, TEXT_LENGTH_TO_TERMINATOR);
    canvas.path_end();
    return out && canvas.path_stroke_fill();
}

bool text_outline_pen_brush_draw(
    Canvas& canvas, const Rect& rect, const char* text, const Brush& brush, const Pen& pen, char alignment)
{
    if (!has_context(canvas))
        return false;
    ScopedPenBrush use(canvas, &pen, &brush);
    return text_outline_draw(canvas, rect, text, alignment);
}

bool text_outline_colored_draw(
    Canvas& canvas, const Rect& rect, const char* text, Color fill, Color outline, char alignment)
{
    if (!has_context(canvas))
        return false;
    Brush brush;
    brush_solid_create(brush, fill);
    Pen pen;
    // The outline grows with the horizontal scale and is rounded up to whole pixels: 1.0 gives 1
    // and 1.25 gives 2.
    pen.solid_create(outline, int32_t(std::ceil(canvas.scale_x_get())));
    return text_outline_pen_brush_draw(canvas, rect, text, brush, pen, alignment);
}

// ---- Polygons ------------------------------------------------------------------------------------

bool polygon_draw(Canvas& canvas, const Point* points, int32_t count)
{
    if (!has_context(canvas) || !points || count < 2)
        return false;
    // A fixed buffer saves an allocation but sets the limit: 17 points or more draw nothing and
    // return false. GDI joins the last point to the first, so callers need not repeat it.
    std::array<os::Point, 16> buffer;
    if (count > int32_t(buffer.size()))
        return false;
    for (int32_t i = 0; i < count; ++i)
        buffer[size_t(i)] = os_point(points[i]);
    return os::polygon(canvas.hdc_get(), buffer.data(), size_t(count));
}

bool triangle_draw(Canvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3)
{
    const Point points[3] = { Point { x1, y1 }, Point { x2, y2 }, Point { x3, y3 } };
    return polygon_draw(canvas, points, 3);
}

// ---- Arrows --------------------------------------------------------------------------------------

bool arrowhead_draw(Canvas& canvas, int32_t x, int32_t y, int32_t length, int32_t width, double angle)
{
    if (length <= 0 || width <= 0)
        return false;
    // `e` is half the angle at the tip in degrees, and `s` the length of a slanted side. For
    // length 10 and width 10, `e` is about 26.6 and `s` is 11. At angle 0 the corners are then (x
    // + 5, y + 10) and (x - 5, y + 10): with y growing downwards the head points up, and larger
    // angles turn it clockwise.
    const double e = std::atan(double(width) / (2.0 * length)) * 180 / PI;
    const double s = round_to_int(width / (2 * std::sin(e * PI / 180)));
    const auto corner = [&](double a) {
        return Point { x + round_to_int(s * std::cos(a * PI / 180)),
            y + round_to_int(s * std::sin(a * PI / 180)) };
    };
    const Point a = corner(angle + 90 - e), b = corner(angle + 90 + e);
    return triangle_draw(canvas, x, y, a.x, a.y, b.x, b.y);
}

// Limits the head to half the line's length, `c`. Distance 100 and size 2 give a head 14 long and
// 10 wide; distance 20 and size 4 are cut to 10 by 10. Below a distance of 2 the length and width
// are 0, while `head_size` stays at least 1 because it is also the pen width.
ArrowLineSizes arrow_line_sizes(double distance, int32_t size)
{
    const int32_t c = int32_t(distance) / 2;
    ArrowLineSizes s;
    s.head_size = std::max(1, std::min(size, c));
    s.head_length = std::min(7 * size, c);
    s.head_width = std::min(5 * size, s.head_length);
    return s;
}

bool arrow_draw_line(Canvas& canvas, Point from, Point to, int32_t size, Color color)
{
    if (!has_context(canvas) || color.is_none())
        return false;
    const ArrowLineSizes s = arrow_line_sizes(from.distance(to), size);
    Pen pen;
    pen.solid_create(color, s.head_size);
    Brush brush;
    brush_solid_create(brush, color);
    ScopedPenBrush use(canvas, &pen, &brush);
    // The head sits at `from` and points away from `to`. Its result is ignored, since a very short
    // arrow has a head of length 0, which arrowhead_draw refuses, and still gets its line.
    arrowhead_draw(canvas, from.x, from.y, s.head_length, s.head_width, to.bearing_to(from));
    // The line starts at the head's base, so that a thick pen does not blunt the tip.
    Point base = from;
    base.move_toward(to, s.head_length);
    return line_draw(canvas, base.x, base.y, to.x, to.y);
}

// Gives the corners in drawing order: tip, one back corner, the notch, the other back corner. `q`
// lies `length` behind the tip, and the notch a quarter of the length, rounded up, in front of
// `q`: for length 10 it is 3 forward, 7 behind the tip. Swapping the notch with a corner would
// make the outline cross itself.
void dart_points_get(int32_t x, int32_t y, double angle, int32_t width, int32_t length, Point out[4])
{
    const Point tip { x, y };
    const Point q = moved(tip, angle + 180, length);
    out[0] = tip;
    out[1] = moved(q, angle + 90, width / 2.0);
    out[2] = moved(q, angle, (length + 3) / 4);
    out[3] = moved(q, angle + 270, width / 2.0);
}

void triangle_head_points_get(int32_t x, int32_t y, double angle, int32_t width, int32_t length, Point out[3])
{
    const Point tip { x, y };
    const Point q = moved(tip, angle + 180, length);
    out[0] = tip;
    out[1] = moved(q, angle + 90, width / 2.0);
    // Measured from the other corner across the full width, not from `q`, so that rounding half of
    // an odd width does not change the width of the base.
    out[2] = moved(out[1], angle + 270, width);
}

bool dart_draw(Canvas& canvas, int32_t x, int32_t y, double angle, int32_t width, int32_t length)
{
    if (width <= 1 || length <= 1)
        return false;
    Point points[4];
    dart_points_get(x, y, angle, width, length, points);
    return polygon_draw(canvas, points, 4);
}

bool dart_fill_draw(
    Canvas& canvas, int32_t x, int32_t y, double angle, int32_t width, int32_t length, Color color)
{
    return filled_draw(canvas, color, [&] { return dart_draw(canvas, x, y, angle, width, length); });
}

bool triangle_head_draw(Canvas& canvas, int32_t x, int32_t y, double angle, int32_t width, int32_t length)
{
    Point points[3];
    triangle_head_points_get(x, y, angle, width, length, points);
    return polygon_draw(canvas, points, 3);
}

bool triangle_head_fill_draw(
    Canvas& canvas, int32_t x, int32_t y, double angle, int32_t width, int32_t length, Color color)
{
    return filled_draw(canvas, color, [&] { return triangle_head_draw(canvas, x, y, angle, width, length); });
}

bool arrow_open_draw(Canvas& canvas, int32_t x, int32_t y, double angle, int32_t width, int32_t length)
{
    const Point tip { x, y };
    const Point q = moved(tip, angle + 180, length);
    const Point a = moved(q, angle + 90, width / 2.0), b = moved(q, angle - 90, width / 2.0);
    // Both strokes start at the tip, so they meet there and the pixel LineTo omits falls at the
    // far ends. The second is drawn even if the first failed.
    const bool first = line_draw(canvas, tip.x, tip.y, a.x, a.y);
    return line_draw(canvas, tip.x, tip.y, b.x, b.y) && first;
}

bool arrow_open_colored_draw(
    Canvas& canvas, int32_t x, int32_t y, double angle, int32_t width, int32_t length, Color color)
{
    if (!has_context(canvas) || color.is_none())
        return false;
    Pen pen;
    // A quarter of the larger dimension, in whole pixels: 10 gives 2, and anything below 4 gives
    // 0, the cosmetic pen.
    pen.solid_create(color, std::max(width, length) / 4);
    ScopedPenBrush use(canvas, &pen, nullptr);
    return arrow_open_draw(canvas, x, y, angle, width, length);
}

// ---- Block arrows --------------------------------------------------------------------------------

namespace {

// The small arrow images: 15 x 15 palette pictures, index 0 the background (made transparent when
// drawn), index 1 the arrow, a head of 8 rows centred in the square.
std::array<String, 4>& arrow_files()
{
    // These strings own the bytes that arrow_table points to, so they must stay unchanged once
    // registered.
    static std::array<String, 4> files;
    return files;
}
std::array<ProgramResource, 4>& arrow_table()
{
    static std::array<ProgramResource, 4> table;
    return table;
}

constexpr int32_t ARROW_IMAGE_SIDE = 15;

// Builds the bitmap as a BMP file image, or an empty string on failure. With side 15, `mid` is 7,
// `rows` 8 and `first` 3: row k covers mid - k to mid + k, so the head widens from 1 to 15 pixels
// over rows 3 to 10.
String arrow_image_make(int32_t direction)
{
    DibBitmap b;
    if (!b.create(ARROW_IMAGE_SIDE, ARROW_IMAGE_SIDE, 4))
        return String();
    b.palette_set(0, Color(0xFFFFFFu));
    b.palette_set(1, Color(0u));
    b.pixels_clear();
    const int32_t mid = ARROW_IMAGE_SIDE / 2, rows = (ARROW_IMAGE_SIDE + 1) / 2,
                  first = (ARROW_IMAGE_SIDE - rows) / 2;
    for (int32_t k = 0; k < rows; ++k)
        for (int32_t s = mid - k; s <= mid + k; ++s) {
            // `along` runs from the tip to the base. Down and right count it from the opposite
            // edge, and left and right swap the two coordinates, so one loop serves all four
            // directions.
            const int32_t along = first + k;
            switch (direction) {
            case ARROW_UP:
                b.pixel_set(s, along, 1);
                break;
            case ARROW_DOWN:
                b.pixel_set(s, ARROW_IMAGE_SIDE - 1 - along, 1);
                break;
            case ARROW_LEFT:
                b.pixel_set(along, s, 1);
                break;
            default:
                b.pixel_set(ARROW_IMAGE_SIDE - 1 - along, s, 1);
                break;
            }
        }
    String file = b.dib();
    return dib_to_bmp_file(file) ? file : String();
}

// The image is held by pointer so that its address survives when the vector grows or shifts its
// entries.
struct ArrowCacheEntry {
    Color color;
    std::unique_ptr<CommandImage> image;
};
// One list per direction, oldest entry first. A hit does not move its entry, so eviction follows
// the order of creation, not of use.
std::array<std::vector<ArrowCacheEntry>, 4>& arrow_caches()
{
    static std::array<std::vector<ArrowCacheEntry>, 4> caches;
    return caches;
}
constexpr size_t ARROW_CACHE_MAX = 5;

// `direction` must already be checked, as it indexes the caches directly. The cache keeps
// ownership: the pointer is good only until a later call evicts the entry or arrow_caches_trim
// drops it, so use it at once.
CommandImage* arrow_image_get(int32_t direction, Color color)
{
    auto& cache = arrow_caches()[size_t(direction - 1)];
    for (auto& e : cache)
        if (e.color == color)
            return e.image.get();
    // The pictures must be registered before binary_resource_load can find them.
    arrow_resources_register();
    DibBitmap bitmap;
    if (!bitmap.binary_resource_load(ARROW_RESOURCE_FIRST + direction - 1))
        return nullptr;
    // The shared picture is black on white; only this copy gets the requested colour, and index 0
    // becomes see-through.
    bitmap.palette_set(1, color);
    bitmap.transparent_index_set(0);
    drawing_internal::caches_listener_ensure();
    // Makes room for the new entry: at 5 entries it erases 5 - 5 + 1 = 1, the oldest, and the push
    // below brings the list back to 5.
    if (cache.size() >= ARROW_CACHE_MAX)
        cache.erase(cache.begin(), cache.begin() + std::ptrdiff_t(cache.size() - ARROW_CACHE_MAX + 1));
    auto image = std::make_unique<CommandImage>();
    image->bitmap_set(bitmap);
    cache.push_back(ArrowCacheEntry { color, std::move(image) });
    return cache.back().image.get();
}

} // namespace

void arrow_resources_register()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    for (int32_t d = ARROW_UP; d <= ARROW_LEFT; ++d) {
        // A reference to the static slot, not a local string, because the table entry stores a
        // pointer to its bytes and the registered table is read later.
        String& file = arrow_files()[size_t(d - 1)];
        file = arrow_image_make(d);
        arrow_table()[size_t(d - 1)] = ProgramResource { RESOURCE_TYPE_BINARY, ARROW_RESOURCE_FIRST + d - 1,
            reinterpret_cast<const uint8_t*>(file.data()), size_t(file.length()) };
    }
    program_resources_register(arrow_table().data(), arrow_table().size());
}

// Keeps the newest image of each direction and drops the rest, returning true if anything was
// released. Pointers from arrow_image_get to dropped images become invalid.
bool drawing_internal::arrow_caches_trim()
{
    bool released = false;
    for (auto& cache : arrow_caches()) {
        if (cache.size() > 1) {
            cache.erase(cache.begin(), cache.end() - 1);
            released = true;
        }
    }
    return released;
}

int32_t arrow_cache_count(int32_t direction)
{
    // The range is tested first because direction - 1 would wrap to a huge index for 0.
    return direction >= 1 && direction <= 4 ? int32_t(arrow_caches()[size_t(direction - 1)].size()) : 0;
}

bool arrow_cache_has(int32_t direction, Color color)
{
    if (direction < 1 || direction > 4)
        return false;
    const auto& cache = arrow_caches()[size_t(direction - 1)];
    return std::any_of(
        cache.begin(), cache.end(), [color](const ArrowCacheEntry& e) { return e.color == color; });
}

// The tip lies in the middle of one edge and the base fills the opposite one, drawn with the
// selected pen and brush. For columns 0 to 14 an upward tip is at column 7.
bool arrow_triangle_draw(Canvas& canvas, const Rect& r, int32_t direction)
{
    switch (direction) {
    case ARROW_UP:
        return triangle_draw(canvas, (r.left + r.right) / 2, r.top, r.right, r.bottom, r.left, r.bottom);
    case ARROW_RIGHT:
        return triangle_draw(canvas, r.right, (r.top + r.bottom) / 2, r.left, r.bottom, r.left, r.top);
    case ARROW_DOWN:
        return triangle_draw(canvas, (r.left + r.right) / 2, r.bottom, r.left, r.top, r.right, r.top);
    case ARROW_LEFT:
        return triangle_draw(canvas, r.left, (r.top + r.bottom) / 2, r.right, r.top, r.right, r.bottom);
    default:
        return false;
    }
}

// Returns how many heads to draw, 0 for a bad direction or rectangle, and fills only that many
// entries of `out`.
int32_t arrow_shape_rects_get(const Rect& rect, int32_t direction, uint32_t flags, Rect out[2])
{
    if (direction < ARROW_UP || direction > ARROW_LEFT || !rect.is_valid())
        return 0;
    const bool vertical = direction == ARROW_UP || direction == ARROW_DOWN;
    Rect r = rect;
    if (flags & ARROW_DOUBLE) {
        if (flags & ARROW_INSET) {
            if (vertical)
                r.inset_xy(r.width() / 8, r.height() / 4);
            else
                r.inset_xy(r.width() / 4, r.height() / 8);
        }
        if (vertical) {
            // Halves the rectangle along the arrow's axis, then shifts the same half by its own
            // size. Rows 0 to 19 become 0 to 9 and 10 to 19. This branch returns before
            // ARROW_KEEP_PROPORTIONS is looked at.
            r.bottom = r.top + round_to_int(r.height() * 0.5) - 1;
            out[0] = r;
            r.offset(0, r.height());
        } else {
            r.right = r.left + round_to_int(r.width() * 0.5) - 1;
            out[0] = r;
            r.offset(r.width(), 0);
        }
        out[1] = r;
        return 2;
    }
    if (flags & ARROW_INSET)
        r.inset_xy(r.width() / 4, r.height() / 4);
    // Shapes the head so that it widens by one pixel on each side per row. The base is made odd so
    // that the tip falls on a whole pixel, and the depth is half of it, centred along the axis: a
    // 15 by 15 square gives rows 3 to 10, the same as the arrow image.
    if (!(flags & ARROW_KEEP_PROPORTIONS)) {
        if (vertical) {
            if (r.width() % 2 == 0)
                r.right -= 1;
            const int32_t band = (r.width() + 1) / 2;
            r.top += (r.height() - band) / 2;
            r.bottom = r.top + band - 1;
        } else {
            if (r.height() % 2 == 0)
                r.bottom -= 1;
            const int32_t band = (r.height() + 1) / 2;
            r.left += (r.width() - band) / 2;
            r.right = r.left + band - 1;
        }
    }
    out[0] = r;
    return 1;
}

bool arrow_shape_draw(Canvas& canvas, const Rect& rect, int32_t direction, uint32_t flags)
{
    Rect heads[2];
    const int32_t n = arrow_shape_rects_get(rect, direction, flags, heads);
    // No heads means false; otherwise each head is drawn even after a failure, and true needs them
    // all.
    bool ok = n > 0;
    for (int32_t i = 0; i < n; ++i)
        ok = arrow_triangle_draw(canvas, heads[i], direction) && ok;
    return ok;
}

bool arrow_draw(
    Canvas& canvas, const Rect& rect, int32_t direction, uint32_t flags, Color fill, Color outline)
{
    if (!has_context(canvas) || !rect_is_drawable(rect) || direction < ARROW_UP || direction > ARROW_LEFT)
        return false;
    // The image holds one colour and a plain single head, so it serves only a small square with
    // equal fill and outline and no flags. If it cannot be loaded or drawn, control falls through
    // to the triangles below.
    if (flags == 0 && fill == outline && !fill.is_none() && rect.width() == rect.height()
        && rect.width() <= ARROW_IMAGE_SIDE_MAX) {
        if (CommandImage* image = arrow_image_get(direction, fill))
            if (image_transparent_draw(canvas, *image, rect, IMAGE_DRAW_TRANSPARENT, 1.0))
                return true;
    }
    Pen pen;
    pen.solid_create(outline, 0);
    Brush brush;
    brush_solid_create(brush, fill);
    ScopedPenBrush use(canvas, &pen, &brush);
    return arrow_shape_draw(canvas, rect, direction, flags);
}
