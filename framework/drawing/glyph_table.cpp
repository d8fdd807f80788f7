/*
 * Draws small symbols such as crosses, arrows, chevrons and window-button pictures into a
 * rectangle, in one colour and at whatever size the rectangle has. The entry point checks its
 * arguments, clips the canvas to the rectangle, packs canvas, rectangle and colour into a Glyph
 * and calls the routine that a table holds for the glyph's number. Routines derive their measures
 * from the rectangle's sides or diagonal, then paint with filled rectangles, shape helpers or
 * lines drawn by a temporarily selected pen. Families that differ only in direction share one
 * worker taking an angle or an arrow direction. Success travels back as a bool through every step,
 * and parts already painted stay when a later one fails.
 */
#include "framework/drawing/glyph_table.h"

#include "framework/core/numeric.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/shapes.h"
#include "framework/os/drawing/gdi.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// What every glyph routine gets.
struct Glyph {
    Canvas& canvas;
    Rect r;
    Color color;
    int32_t w() const { return r.width(); }
    int32_t h() const { return r.height(); }
    // The shorter side, from which stroke widths are mostly taken so that a long, narrow rectangle
    // does not get strokes too thick for it.
    int32_t s() const { return std::min(w(), h()); }
    // The common stroke thickness, a sixth of the shorter side rounded down: 16 gives 2. The lower
    // bound of 1 keeps strokes visible when the side is under 6.
    int32_t t() const { return std::max(1, s() / 6); }
    // The diagonal, 50 for a 30 by 40 rectangle. The sides become double before they are
    // multiplied, so the squares cannot overflow int32_t.
    double x() const { return std::sqrt(double(w()) * w() + double(h()) * h()); }
};

using GlyphRoutine = bool (*)(Glyph&);

// Every side moved inwards by round(p x width) horizontally and round(p x height) vertically.
Rect inset(const Rect& r, double p)
{
    // Each offset is rounded once and applied to both opposite sides, which keeps the result
    // centred. At p = 0.22 a width of 16 loses round(3.52) = 4 on each side and 8 remain; at p =
    // 0.07 a width of 7 loses round(0.49) = 0 and stays whole.
    const int32_t dx = round_to_int(p * r.width()), dy = round_to_int(p * r.height());
    return Rect(r.left + dx, r.top + dy, r.right - dx, r.bottom - dy);
}

// The point (a, b) of the rectangle, clamped into it.
Point point_at(const Rect& r, double a, double b)
{
    // The factor is right - left and not the width, because the right edge is itself a pixel of
    // the rectangle: with edges 0 and 15, a = 1 gives 15 and a = 0.33 gives round(4.95) = 5.
    // std::clamp requires left <= right and top <= bottom, so an inverted rectangle must not get
    // here.
    return Point { std::clamp(r.left + round_to_int((r.right - r.left) * a), r.left, r.right),
        std::clamp(r.top + round_to_int((r.bottom - r.top) * b), r.top, r.bottom) };
}

bool fill(Glyph& g, const Rect& r)
{
    return rect_fill(g.canvas, r, g.color);
}

// A solid pen of the glyph colour, flat-ended when asked, selected for the life of the holder.
class GlyphPen {
public:
    // Creates the pen and leaves it selected in the canvas until the destructor runs. The canvas
    // is kept by reference and so has to outlive the holder.
    GlyphPen(Glyph& g, int32_t width, bool flat)
        : m_canvas(g.canvas)
    {
        os::LogBrush brush;
        brush.style = os::BS_SOLID;
        brush.color = g.color.value();
        // End caps can be chosen only for geometric pens, so the flat form goes through the
        // extended call. At a width of 1 or less caps make no difference and the plain pen serves;
        // a width of 0 is passed on and gives a line one pixel wide.
        m_pen = flat && width > 1 ? os::pen_create_ext(
                    os::PS_GEOMETRIC | os::PS_ENDCAP_FLAT | os::PS_SOLID, width, brush, nullptr, 0)
                                  : os::pen_create(os::PS_SOLID, std::max(0, width), g.color.value());
        m_canvas.object_select(os::object_of(m_pen));
    }
    ~GlyphPen()
    {
        // The pen is taken out of the device context before it is deleted, since GDI does not
        // delete a pen that is still selected.
        m_canvas.object_restore();
        os::object_delete(os::object_of(m_pen));
    }
    // A copy would restore the canvas and delete the same pen a second time.
    GlyphPen(const GlyphPen&) = delete;
    GlyphPen& operator=(const GlyphPen&) = delete;

private:
    Canvas& m_canvas;
    os::PenHandle m_pen {};
};

// Takes no colour or width: the stroke comes from the pen selected at the time, so a GlyphPen must
// be alive in the caller.
bool line(Glyph& g, Point a, Point b)
{
    return line_draw(g.canvas, a.x, a.y, b.x, b.y);
}

// The direction is one of the ARROW_ constants, unlike the compass angles in degrees that the
// shafted arrows, darts and chevrons use.
bool arrowhead(Glyph& g, const Rect& r, int32_t direction, uint32_t flags = 0)
{
    return arrow_draw(g.canvas, r, direction, flags, g.color, g.color);
}

// Corners of a rectangle by compass angle: 45 top-right, 135 bottom-right, 225 bottom-left, 315 top-left.
Point corner_of(const Rect& r, int32_t angle)
{
    switch (angle) {
    case 45:
        return Point { r.right, r.top };
    case 135:
        return Point { r.right, r.bottom };
    case 225:
        return Point { r.left, r.bottom };
    // Stands for 315, but catches every other value too, so a wrong angle ends up top-left without
    // notice.
    default:
        return Point { r.left, r.top };
    }
}

// Edge middles by compass angle.
Point edge_of(const Rect& r, int32_t angle)
{
    switch (angle) {
    case 0:
        // Integer halving: between 0 and 15 the middle is 7, the left one of the two central
        // pixels.
        return Point { (r.left + r.right) / 2, r.top };
    case 90:
        return Point { r.right, (r.top + r.bottom) / 2 };
    case 180:
        return Point { (r.left + r.right) / 2, r.bottom };
    // Stands for 270 and, as in corner_of, for anything not listed above.
    default:
        return Point { r.left, (r.top + r.bottom) / 2 };
    }
}

// ---- The glyphs ----------------------------------------------------------------------------------

bool glyph_cross(Glyph& g)
{
    const Rect r = inset(g.r, 0.08);
    const int32_t s = std::min(r.width(), r.height());
    // A quarter of the shorter inset side, rounded up: a 16 pixel square is inset to 14 and gets a
    // pen of (14 + 3) / 4 = 4.
    GlyphPen pen(g, std::max(1, (s + 3) / 4), true);
    const bool first = line(g, Point { r.left, r.top }, Point { r.right, r.bottom });
    // The new stroke stands before && and the earlier result after it, so the second stroke is
    // drawn even when the first failed. The routines below combine their parts in the same order;
    // swapping the operands would skip the remaining parts after a failure.
    return line(g, Point { r.right, r.top }, Point { r.left, r.bottom }) && first;
}

// Two crossing bars in a centred square. The arms are equally long only if side minus bar
// thickness is even, so the square gives up its last column and row when it is odd. Side 14 has b
// = 3 and 11 left over; it shrinks to 13, off becomes 5, and 5 + 3 + 5 fills it exactly.
bool glyph_plus(Glyph& g)
{
    Rect sq = g.r;
    sq.square_centered();
    int32_t s = sq.width();
    const int32_t b = std::max(1, s / 4);
    if ((s - b) % 2 != 0) {
        sq.right -= 1;
        sq.bottom -= 1;
        s -= 1;
    }
    const int32_t off = (s - b) / 2;
    const bool first = fill(g, Rect(sq.left, sq.top + off, sq.right, sq.top + off + b - 1));
    return fill(g, Rect(sq.left + off, sq.top, sq.left + off + b - 1, sq.bottom)) && first;
}

bool glyph_minus(Glyph& g)
{
    // The thickness follows the shorter side while the centring uses the height. An odd leftover
    // row goes below the bar: height 14 with b = 3 leaves 5 rows above and 6 below.
    const int32_t b = std::max(1, g.s() / 4), top = g.r.top + (g.h() - b) / 2;
    return fill(g, Rect(g.r.left, top, g.r.right, top + b - 1));
}

bool glyph_bar(Glyph& g)
{
    const int32_t b = std::max(1, g.s() / 4), left = g.r.left + (g.w() - b) / 2;
    return fill(g, Rect(left, g.r.top, left + b - 1, g.r.bottom));
}

bool glyph_slash(Glyph& g, bool back)
{
    // Half the pen width. The end points are pulled in by the same amount, so the round caps of
    // the thick line stay inside the rectangle. Below a side of 8 it is 0, which leaves a
    // one-pixel line from corner to corner.
    const int32_t e = g.s() / 8;
    GlyphPen pen(g, 2 * e, false);
    if (back)
        return line(g, Point { g.r.left + e, g.r.top + e }, Point { g.r.right - e, g.r.bottom - e });
    return line(g, Point { g.r.left + e, g.r.bottom - e }, Point { g.r.right - e, g.r.top + e });
}
// This overload has the signature the table needs; the element type GlyphRoutine selects it over
// the one with the extra bool.
bool glyph_slash(Glyph& g)
{
    return glyph_slash(g, false);
}
bool glyph_backslash(Glyph& g)
{
    return glyph_slash(g, true);
}

// An arrow that runs down the right edge, then left along the bottom, built from one unit e. For a
// shorter side of 16 e is 3: the vertical and horizontal bars are 3 thick, and the head's box is 6
// wide and 9 high. The horizontal bar starts at left + 2e, the column right after that box, so the
// two meet without a gap.
bool glyph_return(Glyph& g)
{
    const Rect& r = g.r;
    const int32_t e = std::max(1, (g.s() + 2) / 6);
    bool ok = fill(g, Rect(r.right - e + 1, r.top, r.right, r.bottom - e));
    ok = fill(g, Rect(r.left + 2 * e, r.bottom - 2 * e + 1, r.right, r.bottom - e)) && ok;
    return arrowhead(g, Rect(r.left, r.bottom - 3 * e + 1 - e / 2, r.left + 2 * e - 1, r.bottom - e / 2),
               ARROW_LEFT, ARROW_KEEP_PROPORTIONS)
        && ok;
}

bool glyph_filled(Glyph& g)
{
    return fill(g, g.r);
}
bool glyph_outline(Glyph& g)
{
    return border_fill(g.canvas, g.r, g.color, g.t());
}
bool glyph_inner_square(Glyph& g)
{
    return fill(g, inset(g.r, 0.22));
}
bool glyph_disc(Glyph& g)
{
    return ellipse_fill(g.canvas, g.r, g.color);
}
bool glyph_ring(Glyph& g)
{
    return ellipse_outline_colored_draw(g.canvas, inset(g.r, 0.07), g.color, g.t());
}
bool glyph_small_disc(Glyph& g)
{
    return ellipse_fill(g.canvas, inset(g.r, 0.167), g.color);
}

// One horizontal stroke through the middle and two slanted ones between the quarter points of the
// top and bottom edges. An inset width of 14 puts those points at offsets 3 and 10.
bool glyph_asterisk(Glyph& g)
{
    const Rect r = inset(g.r, 0.07);
    GlyphPen pen(g, g.t(), false);
    const int32_t mid = (r.top + r.bottom) / 2, q1 = r.left + r.width() / 4, q3 = r.left + 3 * r.width() / 4;
    bool ok = line(g, Point { r.left, mid }, Point { r.right, mid });
    ok = line(g, Point { q1, r.top }, Point { q3, r.bottom }) && ok;
    return line(g, Point { q3, r.top }, Point { q1, r.bottom }) && ok;
}

bool glyph_star(Glyph& g)
{
    const Rect r = inset(g.r, 0.07);
    GlyphPen pen(g, g.t(), false);
    const int32_t w = r.width(), h = r.height();
    // The five tips are visited by skipping a neighbour each time, which produces the crossing
    // lines of a pentagram. The sixth point repeats the first because a polyline does not close
    // itself.
    const os::Point points[6]
        = { { (r.left + r.right) / 2, r.top }, { r.left + round_to_int(0.8 * w), r.bottom },
              { r.left, r.top + round_to_int(0.33 * h) }, { r.right, r.top + round_to_int(0.33 * h) },
              { r.left + round_to_int(0.2 * w), r.bottom }, { (r.left + r.right) / 2, r.top } };
    // Goes to the device context directly, and still uses the pen that GlyphPen selected through
    // the canvas.
    return os::polyline(g.canvas.hdc_get(), points, 6);
}

bool glyph_two_columns(Glyph& g)
{
    // A third is rounded down, so the gap in the middle takes the remainder: width 16 gives
    // columns of 5 and a gap of 6. At width 1 both columns are the same pixel.
    const int32_t third = std::max(1, g.w() / 3);
    const bool first = fill(g, Rect(g.r.left, g.r.top, g.r.left + third - 1, g.r.bottom));
    return fill(g, Rect(g.r.right - third + 1, g.r.top, g.r.right, g.r.bottom)) && first;
}

bool glyph_two_rows(Glyph& g)
{
    const int32_t third = std::max(1, g.h() / 3);
    const bool first = fill(g, Rect(g.r.left, g.r.top, g.r.right, g.r.top + third - 1));
    return fill(g, Rect(g.r.left, g.r.bottom - third + 1, g.r.right, g.r.bottom)) && first;
}

bool glyph_window(Glyph& g)
{
    const bool first = border_fill(g.canvas, g.r, g.color, g.t());
    // The title band is two strokes high measured from the outer top edge, so its first half lies
    // over the frame's own top side.
    return fill(g, Rect(g.r.left, g.r.top, g.r.right, g.r.top + 2 * g.t() - 1)) && first;
}

// Two overlapping windows, the front one at bottom left and the back one at top right. The back
// one is drawn as separate bands that leave out what the front hides, so the front window's
// interior is never painted over. In a 20 pixel square e is 3, f is 2 and both windows are 13 wide
// and high: the front covers columns 0 to 12 and rows 7 to 19, the back columns 7 to 19 and rows 0
// to 12.
bool glyph_restore(Glyph& g)
{
    const Rect& r = g.r;
    const int32_t e = std::max(1, round_to_int(0.13 * g.s())), f = round_to_int(0.09 * g.s());
    const int32_t fw = round_to_int(0.66 * g.w()), fh = round_to_int(0.66 * g.h());
    const Rect front(r.left, r.bottom - fh + 1, r.left + fw - 1, r.bottom);
    const Rect back(r.right - fw + 1, r.top, r.right, r.top + fh - 1);
    bool ok = border_fill(g.canvas, front, g.color, e);
    // f rounds to 0 when the shorter side is 5 or less; the band would then be an inverted
    // rectangle, so it is left out.
    if (f > 0)
        ok = fill(g, Rect(front.left, front.top + e, front.right, front.top + e + f - 1)) && ok;
    ok = fill(g, Rect(back.left, back.top, back.right, back.top + e + f - 1)) && ok; // top band
    ok = fill(g, Rect(back.right - e + 1, back.top, back.right, back.bottom)) && ok; // right band
    // Only the rows above the front window show the back one's left side: rows 0 to 6 in the 20
    // pixel example.
    if (front.top - 1 >= back.top)
        ok = fill(g, Rect(back.left, back.top, back.left + e - 1, front.top - 1)) && ok; // left band
    // Likewise, the bottom side shows only to the right of the front window, in columns 13 to 19
    // of the example.
    if (back.right >= front.right + 1)
        ok = fill(g, Rect(front.right + 1, back.bottom - e + 1, back.right, back.bottom))
            && ok; // bottom band
    return ok;
}

bool glyph_minimize(Glyph& g)
{
    return fill(
        g, Rect(g.r.left, g.r.bottom - std::max(1, round_to_int(0.2 * g.h())) + 1, g.r.right, g.r.bottom));
}

bool glyph_up(Glyph& g)
{
    return arrowhead(g, g.r, ARROW_UP);
}
bool glyph_right(Glyph& g)
{
    return arrowhead(g, g.r, ARROW_RIGHT);
}
bool glyph_down(Glyph& g)
{
    return arrowhead(g, g.r, ARROW_DOWN);
}
bool glyph_left(Glyph& g)
{
    return arrowhead(g, g.r, ARROW_LEFT);
}

// Places the tip in the corner named by the angle, slightly inset, and scales the triangle with
// the diagonal rather than with one side, since it extends along the diagonal.
bool corner_triangle(Glyph& g, int32_t angle)
{
    const Point p = corner_of(inset(g.r, 0.11), angle);
    return triangle_head_fill_draw(
        g.canvas, p.x, p.y, angle, round_to_int(0.66 * g.x()), round_to_int(0.8 * g.x()), g.color);
}
bool glyph_triangle_45(Glyph& g)
{
    return corner_triangle(g, 45);
}
bool glyph_triangle_135(Glyph& g)
{
    return corner_triangle(g, 135);
}
bool glyph_triangle_225(Glyph& g)
{
    return corner_triangle(g, 225);
}
bool glyph_triangle_315(Glyph& g)
{
    return corner_triangle(g, 315);
}

bool glyph_up_down(Glyph& g)
{
    // Slightly less than half the height, so that a gap normally separates the two heads: height
    // 16 gives 70 / 9 = 7 for each and 2 rows between them.
    const int32_t d = (4 * g.h() + 6) / 9;
    const bool first = arrowhead(g, Rect(g.r.left, g.r.top, g.r.right, g.r.top + d - 1), ARROW_UP);
    return arrowhead(g, Rect(g.r.left, g.r.bottom - d + 1, g.r.right, g.r.bottom), ARROW_DOWN) && first;
}

bool glyph_left_right(Glyph& g)
{
    const int32_t d = (4 * g.w() + 6) / 9;
    const bool first = arrowhead(g, Rect(g.r.left, g.r.top, g.r.left + d - 1, g.r.bottom), ARROW_LEFT);
    return arrowhead(g, Rect(g.r.right - d + 1, g.r.top, g.r.right, g.r.bottom), ARROW_RIGHT) && first;
}

bool double_vertical(Glyph& g, int32_t direction)
{
    const int32_t m = g.w() / 8;
    return arrowhead(g, Rect(g.r.left + m, g.r.top, g.r.right - m, g.r.bottom), direction, ARROW_DOUBLE);
}
bool double_horizontal(Glyph& g, int32_t direction)
{
    const int32_t m = g.h() / 8;
    return arrowhead(g, Rect(g.r.left, g.r.top + m, g.r.right, g.r.bottom - m), direction, ARROW_DOUBLE);
}
bool glyph_double_down(Glyph& g)
{
    return double_vertical(g, ARROW_DOWN);
}
bool glyph_double_up(Glyph& g)
{
    return double_vertical(g, ARROW_UP);
}
bool glyph_double_left(Glyph& g)
{
    return double_horizontal(g, ARROW_LEFT);
}
bool glyph_double_right(Glyph& g)
{
    return double_horizontal(g, ARROW_RIGHT);
}

// A shafted arrow whose head points at compass `angle` (a multiple of 45) across the rectangle inset 0.07.
bool shafted(Glyph& g, int32_t angle)
{
    const Rect r = inset(g.r, 0.07);
    const bool corner = angle % 90 != 0;
    const Point head = corner ? corner_of(r, angle) : edge_of(r, angle);
    // The tail is the opposite corner or edge middle. The modulo brings the angle back to a value
    // the lookups list: 225 + 180 = 405 becomes 45.
    const Point tail = corner ? corner_of(r, (angle + 180) % 360) : edge_of(r, (angle + 180) % 360);
    return arrow_draw_line(g.canvas, head, tail, g.t(), g.color);
}
bool glyph_shaft_0(Glyph& g)
{
    return shafted(g, 0);
}
bool glyph_shaft_45(Glyph& g)
{
    return shafted(g, 45);
}
bool glyph_shaft_90(Glyph& g)
{
    return shafted(g, 90);
}
bool glyph_shaft_135(Glyph& g)
{
    return shafted(g, 135);
}
bool glyph_shaft_180(Glyph& g)
{
    return shafted(g, 180);
}
bool glyph_shaft_225(Glyph& g)
{
    return shafted(g, 225);
}
bool glyph_shaft_270(Glyph& g)
{
    return shafted(g, 270);
}
bool glyph_shaft_315(Glyph& g)
{
    return shafted(g, 315);
}

bool glyph_double_headed_vertical(Glyph& g)
{
    // Each head takes about two fifths of the height and the shaft gets the rest: height 20 gives
    // e = 8 and a shaft of 4 rows.
    const int32_t e = (2 * g.h() + 2) / 5, m = round_to_int(0.15 * g.w());
    const Rect r(g.r.left + m, g.r.top, g.r.right - m, g.r.bottom);
    bool ok = arrowhead(g, Rect(r.left, r.top, r.right, r.top + e - 1), ARROW_UP, ARROW_KEEP_PROPORTIONS);
    ok = arrowhead(g, Rect(r.left, r.bottom - e + 1, r.right, r.bottom), ARROW_DOWN, ARROW_KEEP_PROPORTIONS)
        && ok;
    const int32_t b = std::max(1, g.w() / 4), left = g.r.left + (g.w() - b) / 2;
    // With small sizes the heads can use up every row, as at height 4, where e is 2. The shaft is
    // then skipped, and the result does not count that as a failure.
    if (r.bottom - e >= r.top + e)
        ok = fill(g, Rect(left, r.top + e, left + b - 1, r.bottom - e)) && ok;
    return ok;
}

bool glyph_double_headed_horizontal(Glyph& g)
{
    const int32_t e = (2 * g.w() + 2) / 5, m = round_to_int(0.15 * g.h());
    const Rect r(g.r.left, g.r.top + m, g.r.right, g.r.bottom - m);
    bool ok = arrowhead(g, Rect(r.left, r.top, r.left + e - 1, r.bottom), ARROW_LEFT, ARROW_KEEP_PROPORTIONS);
    ok = arrowhead(g, Rect(r.right - e + 1, r.top, r.right, r.bottom), ARROW_RIGHT, ARROW_KEEP_PROPORTIONS)
        && ok;
    const int32_t b = std::max(1, g.h() / 4), top = g.r.top + (g.h() - b) / 2;
    // The same guard as in the vertical form, here for columns left between the heads.
    if (r.right - e >= r.left + e)
        ok = fill(g, Rect(r.left + e, top, r.right - e, top + b - 1)) && ok;
    return ok;
}

// Darts and chevrons at an edge middle (angles 0, 90, 180, 270) or a corner of an inset rectangle.
bool pointed(Glyph& g, int32_t angle, bool dart)
{
    const bool corner = angle % 90 != 0;
    const Rect r = corner ? inset(g.r, dart ? 0.11 : 0.18) : (dart ? g.r : inset(g.r, 0.11));
    const Point p = corner ? corner_of(r, angle) : edge_of(r, angle);
    const bool vertical = angle == 0 || angle == 180;
    const int32_t width
        = corner ? round_to_int(0.66 * g.x()) : round_to_int(0.8 * (vertical ? r.width() : r.height()));
    const int32_t length = corner ? round_to_int(0.8 * g.x()) : (vertical ? r.height() : r.width());
    if (dart)
        return dart_fill_draw(g.canvas, p.x, p.y, angle, width, length, g.color);
    return arrow_open_colored_draw(g.canvas, p.x, p.y, angle, width, length, g.color);
}
bool glyph_dart_0(Glyph& g)
{
    return pointed(g, 0, true);
}
bool glyph_dart_45(Glyph& g)
{
    return pointed(g, 45, true);
}
bool glyph_dart_90(Glyph& g)
{
    return pointed(g, 90, true);
}
bool glyph_dart_135(Glyph& g)
{
    return pointed(g, 135, true);
}
bool glyph_dart_180(Glyph& g)
{
    return pointed(g, 180, true);
}
bool glyph_dart_225(Glyph& g)
{
    return pointed(g, 225, true);
}
bool glyph_dart_270(Glyph& g)
{
    return pointed(g, 270, true);
}
bool glyph_dart_315(Glyph& g)
{
    return pointed(g, 315, true);
}
bool glyph_chevron_0(Glyph& g)
{
    return pointed(g, 0, false);
}
bool glyph_chevron_45(Glyph& g)
{
    return pointed(g, 45, false);
}
bool glyph_chevron_90(Glyph& g)
{
    return pointed(g, 90, false);
}
bool glyph_chevron_135(Glyph& g)
{
    return pointed(g, 135, false);
}
bool glyph_chevron_180(Glyph& g)
{
    return pointed(g, 180, false);
}
bool glyph_chevron_225(Glyph& g)
{
    return pointed(g, 225, false);
}
bool glyph_chevron_270(Glyph& g)
{
    return pointed(g, 270, false);
}
bool glyph_chevron_315(Glyph& g)
{
    return pointed(g, 315, false);
}

// An arrowhead in 80 % of the rectangle and the strip beyond its tip filled.
bool arrow_to_edge(Glyph& g, int32_t direction)
{
    const Rect& r = g.r;
    const int32_t dh = round_to_int(0.8 * g.h()), dw = round_to_int(0.8 * g.w());
    switch (direction) {
    case ARROW_UP: {
        const Rect head(r.left, r.bottom - dh + 1, r.right, r.bottom);
        Rect heads[2];
        arrow_shape_rects_get(head, ARROW_UP, 0, heads);
        const bool first = arrowhead(g, head, ARROW_UP);
        return (heads[0].top - 1 < r.top || fill(g, Rect(r.left, r.top, r.right, heads[0].top - 1))) && first;
    }
    case ARROW_RIGHT: {
        const Rect head(r.left, r.top, r.left + dw - 1, r.bottom);
        Rect heads[2];
        arrow_shape_rects_get(head, ARROW_RIGHT, 0, heads);
        const bool first = arrowhead(g, head, ARROW_RIGHT);
        return (heads[0].right + 1 > r.right || fill(g, Rect(heads[0].right + 1, r.top, r.right, r.bottom)))
            && first;
    }
    case ARROW_DOWN: {
        const Rect head(r.left, r.top, r.right, r.top + dh - 1);
        Rect heads[2];
        arrow_shape_rects_get(head, ARROW_DOWN, 0, heads);
        const bool first = arrowhead(g, head, ARROW_DOWN);
        return (heads[0].bottom + 1 > r.bottom
                   || fill(g, Rect(r.left, heads[0].bottom + 1, r.right, r.bottom)))
            && first;
    }
    // Handles ARROW_LEFT, and any other direction would be drawn as left too.
    default: {
        const Rect head(r.right - dw + 1, r.top, r.right, r.bottom);
        Rect heads[2];
        arrow_shape_rects_get(head, ARROW_LEFT, 0, heads);
        const bool first = arrowhead(g, head, ARROW_LEFT);
        return (heads[0].left - 1 < r.left || fill(g, Rect(r.left, r.top, heads[0].left - 1, r.bottom)))
            && first;
    }
    }
}
bool glyph_to_top(Glyph& g)
{
    return arrow_to_edge(g, ARROW_UP);
}
bool glyph_to_end(Glyph& g)
{
    return arrow_to_edge(g, ARROW_RIGHT);
}
bool glyph_to_bottom(Glyph& g)
{
    return arrow_to_edge(g, ARROW_DOWN);
}
bool glyph_to_start(Glyph& g)
{
    return arrow_to_edge(g, ARROW_LEFT);
}

bool glyph_division(Glyph& g)
{
    const Rect& r = g.r;
    const int32_t b = std::max(1, g.s() / 4), top = r.top + (g.h() - b) / 2;
    bool ok = fill(g, Rect(r.left, top, r.right, top + b - 1));
    // The dots go into what the bar leaves above and below. With a 16 pixel square the bar covers
    // rows 6 to 9, so the areas are rows 0 to 5 and 10 to 15, and each dot starts as a 6 pixel
    // square before its inset.
    for (const Rect area :
        { Rect(r.left, r.top, r.right, top - 1), Rect(r.left, top + b, r.right, r.bottom) }) {
        // At height 2 the bar takes row 0 and nothing remains above it; such an area is passed
        // over without making the glyph fail.
        if (!area.is_valid())
            continue;
        Rect dot = area;
        dot.square_centered();
        dot.inset_fraction(0.1);
        ok = ellipse_fill(g.canvas, dot, g.color) && ok;
    }
    return ok;
}

bool glyph_four_way(Glyph& g)
{
    const Rect& r = g.r;
    // The depth of each head, a quarter of the side. The margins mx and my narrow the heads to
    // about a third of the side: at 24 by 24 a head is 8 wide and 6 deep.
    const int32_t qh = g.h() / 4, qw = g.w() / 4;
    const int32_t mx = round_to_int(0.33 * g.w()), my = round_to_int(0.33 * g.h());
    bool ok = arrowhead(
        g, Rect(r.left + mx, r.top, r.right - mx, r.top + qh - 1), ARROW_UP, ARROW_KEEP_PROPORTIONS);
    ok = arrowhead(g, Rect(r.left + mx, r.bottom - qh + 1, r.right - mx, r.bottom), ARROW_DOWN,
             ARROW_KEEP_PROPORTIONS)
        && ok;
    ok = arrowhead(
             g, Rect(r.left, r.top + my, r.left + qw - 1, r.bottom - my), ARROW_LEFT, ARROW_KEEP_PROPORTIONS)
        && ok;
    ok = arrowhead(g, Rect(r.right - qw + 1, r.top + my, r.right, r.bottom - my), ARROW_RIGHT,
             ARROW_KEEP_PROPORTIONS)
        && ok;
    const int32_t bw = std::max(1, g.w() / 6), bh = std::max(1, g.h() / 6);
    const int32_t bx = r.left + (g.w() - bw) / 2, by = r.top + (g.h() - bh) / 2;
    // The shafts run from the inner end of one head to that of the opposite one and cross in the
    // middle. At 24 by 24 the vertical one is 4 wide, in columns 10 to 13 and rows 6 to 17.
    ok = fill(g, Rect(bx, r.top + qh, bx + bw - 1, r.bottom - qh)) && ok;
    return fill(g, Rect(r.left + qw, by, r.right - qw, by + bh - 1)) && ok;
}

// The tip lies at the fractions a and b of the rectangle, and the size depends on the shorter side
// alone, so the shape does not stretch with the rectangle. The width is twice the length: a side
// of 20 gives 16 and 8.
bool small_chevron(Glyph& g, double a, double b, int32_t angle)
{
    const Point p = point_at(g.r, a, b);
    return arrow_open_colored_draw(
        g.canvas, p.x, p.y, angle, round_to_int(0.78 * g.s()), round_to_int(0.39 * g.s()), g.color);
}
bool glyph_small_chevron_0(Glyph& g)
{
    return small_chevron(g, 0.5, 0.33, 0);
}
bool glyph_small_chevron_45(Glyph& g)
{
    return small_chevron(g, 0.75, 0.33, 45);
}
bool glyph_small_chevron_90(Glyph& g)
{
    return small_chevron(g, 0.667, 0.5, 90);
}
bool glyph_small_chevron_135(Glyph& g)
{
    return small_chevron(g, 0.75, 0.67, 135);
}
bool glyph_small_chevron_180(Glyph& g)
{
    return small_chevron(g, 0.5, 0.667, 180);
}
bool glyph_small_chevron_225(Glyph& g)
{
    return small_chevron(g, 0.25, 0.67, 225);
}
bool glyph_small_chevron_270(Glyph& g)
{
    return small_chevron(g, 0.33, 0.5, 270);
}
bool glyph_small_chevron_315(Glyph& g)
{
    return small_chevron(g, 0.25, 0.33, 315);
}

bool glyph_square_root(Glyph& g)
{
    // Below 6 the line width s / 6 would be 0, so nothing is drawn and the caller gets false.
    if (g.s() < 6)
        return false;
    // Six x, y pairs in fractions of the inset rectangle, y growing downwards. The stroke dips to
    // the bottom at (0.3, 1.0), climbs to the top at (0.5, 0.0), runs right and ends in a short
    // hook. The last argument of the call counts pairs, not floats.
    static const float points[]
        = { 0.0f, 0.8f, 0.15f, 0.5f, 0.3f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 0.15f };
    return polyline_relative_draw(g.canvas, inset(g.r, 0.07), g.color, g.s() / 6, points, 6);
}

bool glyph_three_columns(Glyph& g)
{
    const Rect r = Rect(
        g.r.left, g.r.top + round_to_int(0.13 * g.h()), g.r.right, g.r.bottom - round_to_int(0.13 * g.h()));
    const int32_t b = std::max(1, g.w() / 5);
    bool ok = true;
    for (int32_t i = 0; i < 3; ++i) {
        // Multiplying by i before halving puts the last bar exactly on the right edge. Width 16
        // has b = 3, so the offsets are 0, 6 and 13 and the third bar ends at 15; halving first
        // would give 12 and leave a column free.
        const int32_t left = r.left + i * (g.w() - b) / 2;
        ok = fill(g, Rect(left, r.top, left + b - 1, r.bottom)) && ok;
    }
    return ok;
}

bool glyph_three_rows(Glyph& g)
{
    const Rect r = Rect(
        g.r.left + round_to_int(0.13 * g.w()), g.r.top, g.r.right - round_to_int(0.13 * g.w()), g.r.bottom);
    const int32_t b = std::max(1, g.h() / 6);
    bool ok = true;
    for (int32_t i = 0; i < 3; ++i) {
        // Same spacing as for the columns: height 16 has b = 2 and offsets 0, 7 and 14.
        const int32_t top = r.top + i * (g.h() - b) / 2;
        ok = fill(g, Rect(r.left, top, r.right, top + b - 1)) && ok;
    }
    return ok;
}

// Indexed directly by GlyphId, so the order must match the numbering of the ids; moving an entry
// changes which picture an id draws. Slot 0 is empty because glyph_draw rejects id 0. A surplus
// entry does not compile, but a forgotten one at the end silently leaves a null pointer that would
// be called.
constexpr std::array<GlyphRoutine, GLYPH_COUNT + 1> GLYPHS = {
    nullptr,
    glyph_cross,
    glyph_plus,
    glyph_minus,
    glyph_bar,
    glyph_slash,
    glyph_backslash,
    glyph_return,
    glyph_filled,
    glyph_outline,
    glyph_inner_square,
    glyph_disc,
    glyph_ring,
    glyph_small_disc,
    glyph_asterisk,
    glyph_star,
    glyph_two_columns,
    glyph_two_rows,
    glyph_window,
    glyph_restore,
    glyph_minimize,
    glyph_up,
    glyph_triangle_45,
    glyph_right,
    glyph_triangle_135,
    glyph_down,
    glyph_triangle_225,
    glyph_left,
    glyph_triangle_315,
    glyph_up_down,
    glyph_left_right,
    glyph_double_down,
    glyph_double_up,
    glyph_double_left,
    glyph_double_right,
    glyph_shaft_0,
    glyph_shaft_45,
    glyph_shaft_90,
    glyph_shaft_135,
    glyph_shaft_180,
    glyph_shaft_225,
    glyph_shaft_270,
    glyph_shaft_315,
    glyph_double_headed_vertical,
    glyph_double_headed_horizontal,
    glyph_dart_0,
    glyph_dart_45,
    glyph_dart_90,
    glyph_dart_135,
    glyph_dart_180,
    glyph_dart_225,
    glyph_dart_270,
    glyph_dart_315,
    glyph_chevron_0,
    glyph_chevron_45,
    glyph_chevron_90,
    glyph_chevron_135,
    glyph_chevron_180,
    glyph_chevron_225,
    glyph_chevron_270,
    glyph_chevron_315,
    glyph_to_top,
    glyph_to_end,
    glyph_to_bottom,
    glyph_to_start,
    glyph_division,
    glyph_four_way,
    glyph_small_chevron_0,
    glyph_small_chevron_45,
    glyph_small_chevron_90,
    glyph_small_chevron_135,
    glyph_small_chevron_180,
    glyph_small_chevron_225,
    glyph_small_chevron_270,
    glyph_small_chevron_315,
    glyph_square_root,
    glyph_three_columns,
    glyph_three_rows,
};

} // namespace

// Draws one glyph and returns whether all of its parts succeeded; unusable arguments give false
// with nothing painted.
bool glyph_draw(Canvas& canvas, GlyphId id, const Rect& rect, Color color)
{
    // The id is checked against both ends before it indexes the table, which has GLYPH_COUNT + 1
    // slots, so GLYPH_COUNT itself is valid.
    if (id <= 0 || id > GLYPH_COUNT || os::is_null(canvas.hdc_get()) || color.is_none()
        || !drawing_internal::rect_is_drawable(rect))
        return false;
    // Corner triangles, darts and chevrons are sized by the rectangle's diagonal and reach past its
    // edges: the glyph is cut to its rectangle so that it never paints over its neighbours.
    canvas.clip_push_rect(rect);
    Glyph g { canvas, rect, color };
    // The result is held in a variable so that the clip pushed above is popped after a failed
    // routine as well; returning straight from here would leave the canvas clipped.
    const bool ok = GLYPHS[size_t(id)](g);
    canvas.clip_pop();
    return ok;
}
