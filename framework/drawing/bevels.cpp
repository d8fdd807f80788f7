/*
 * Draws borders and bordered fills on a Canvas: two-colour bevels, gradient, corner and solid-band
 * borders, rings, and boxes filled from a Surface. The drawing functions derive a lit and a shaded
 * colour for each side and hand them to shared workers, square_bevel and rounded_bevel for two
 * colours, border_detail for the extra lines of thick borders. surface_border_draw chooses among
 * them by the surface's colour type, and the box functions combine a border with a fill of the
 * rectangle inset by it. Rectangles include their right and bottom edges, so a band of t rows ends
 * at top + t - 1. Later steps paint over earlier ones, so the order of bands, corner triangles,
 * diagonals and black edge matters.
 */
#include "framework/drawing/bevels.h"

#include "framework/core/numeric.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/drawing_region.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/interface_settings.h"
#include "framework/drawing/pen.h"
#include "framework/drawing/shapes.h"
#include "framework/drawing/surface.h"
#include "framework/os/drawing/gdi.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

Color shaded(Color c, double factor)
{
    return c.shade_get(factor);
}

// The precondition shared by the border functions that take a thickness: when it fails they return
// false before anything is drawn.
bool usable(const Canvas& canvas, const Rect& rect, int32_t thickness)
{
    return !os::is_null(canvas.hdc_get()) && thickness >= 1 && drawing_internal::rect_is_drawable(rect);
}

// The black edge of flag 0x2, one device pixel wide, around the outside.
bool black_edge(Canvas& canvas, const Rect& rect)
{
    // The lower bound keeps the edge at least one logical unit wide, whatever the canvas reports
    // for a device pixel.
    return border_fill(canvas, rect, Color(0u), std::max(1, canvas.pixel_width_get()));
}

// A gradient of 2, 3 or 4 colours (or the halves form) along a band.
bool band_gradient(Canvas& canvas, const Rect& r, const Color* c, int32_t count, bool halves, bool horizontal)
{
    // An empty band counts as success, so a border whose side bands vanish does not report a
    // failure. With rows 0..3 and t = 2 the side band would be rows 2..1.
    if (!r.is_valid())
        return true;
    // The halves form reads four colours whatever the count says, so callers set it only together
    // with a count of 4.
    if (halves)
        return horizontal ? gradient_halves_h_fill(canvas, r, c[0], c[1], c[2], c[3])
                          : gradient_halves_v_fill(canvas, r, c[0], c[1], c[2], c[3]);
    switch (count) {
    case 2:
        return gradient_fill(canvas, r, c[0], c[1], horizontal);
    case 3:
        return horizontal ? gradient_two_h_fill(canvas, r, c[0], c[1], c[2])
                          : gradient_two_v_fill(canvas, r, c[0], c[1], c[2]);
    default:
        return horizontal ? gradient_thirds_h_fill(canvas, r, c[0], c[1], c[2], c[3])
                          : gradient_thirds_v_fill(canvas, r, c[0], c[1], c[2], c[3]);
    }
}

bool solid(Canvas& canvas, const Rect& r, Color c)
{
    // As in band_gradient, an empty rectangle is nothing to draw and not an error.
    return !r.is_valid() || rect_fill(canvas, r, c);
}

// The framework setting that adds inner edges, mitred corners and corner diagonals to thick bevels.
constexpr int32_t SETTING_ENHANCED_BORDERS = 30;
// Both factors are applied to colours that are already lit or shaded, so the inner edges and
// diagonals come out a little darker than the bands they lie on.
constexpr double EDGE_SHADE = -0.07;
constexpr double DIAGONAL_SHADE = -0.17;

// A filled triangle in the colour with no outline.
void mitre_fill(Canvas& canvas, Point a, Point b, Point c, Color color)
{
    // With a null pen GDI fills only the interior and leaves out the right and bottom boundary, so
    // callers put vertices at right + 1 or bottom + 1 to reach the last pixels.
    Pen none;
    none.create(os::PS_NULL, Color(0u), 0);
    canvas.object_select(os::object_of(none.handle_get()));
    const Point points[3] = { a, b, c };
    Color fill = color;
    {
        // The brush has to be deselected before it is deleted, because GDI does not delete an
        // object that is still selected into a device context.
        os::BrushHandle brush = gdi::solid_brush_create(fill);
        canvas.brush_select(brush);
        polygon_draw(canvas, points, 3);
        canvas.brush_restore();
        gdi::gdi_delete(os::object_of(brush));
    }
    // Puts the former pen back while the null pen still exists; it goes away at the end of the
    // function.
    canvas.object_restore();
}

// The inner edges, mitred corners and corner diagonals of a square bevel thicker than 2 (L lit, D
// shaded, B the base colour).
void square_bevel_detail(Canvas& canvas, const Rect& r, Color L, Color D, Color B, int32_t t)
{
    // No flag arrives here, so the direction is read from the colours: a top-left darker than the
    // bottom-right means sunken, and equal sums count as raised.
    const bool sunken = L.channel_sum_get() < D.channel_sum_get();
    // The darker side's inner edge is made from its own colour, the lighter side's from the base
    // colour. Raised, the top-left edge comes from B and the bottom-right from D; sunken, they
    // come from L and B.
    const Color lit = (sunken ? L : B).shade_get(EDGE_SHADE), dark = (sunken ? B : D).shade_get(EDGE_SHADE);
    // The four lines lie on the innermost pixels of the bevel: with t = 4 the top line is row top
    // + 3, the last of the band's rows 0..3. Their ends are staggered so that no pixel is drawn
    // twice.
    solid(canvas, Rect(r.left + t - 1, r.top + t - 1, r.right - t, r.top + t - 1), lit);
    solid(canvas, Rect(r.left + t - 1, r.top + t, r.left + t - 1, r.bottom - t + 1), lit);
    solid(canvas, Rect(r.right - t + 1, r.top + t, r.right - t + 1, r.bottom - t + 1), dark);
    solid(canvas, Rect(r.left + t, r.bottom - t + 1, r.right - t, r.bottom - t + 1), dark);
    // The shaded bands run diagonally into the bottom-left and top-right corners.
    mitre_fill(canvas, Point { r.left + t, r.bottom - t - (sunken ? 0 : 1) },
        Point { r.left + t, r.bottom + 1 }, Point { r.left - (sunken ? 0 : 1), r.bottom + 1 }, D);
    // square_bevel has painted this corner in the top-left colour, so the triangle gives the right
    // band its half back. For a rectangle 0..19 with t = 4 the raised vertices are (20, -1), (20,
    // 4), (15, 4) and the sunken ones (20, 0), (20, 4), (16, 4).
    mitre_fill(canvas, Point { r.right + 1, r.top - (sunken ? 0 : 1) }, Point { r.right + 1, r.top + t },
        Point { r.right - t + (sunken ? 1 : 0), r.top + t }, D);
    // The diagonals come last because they cover the seams of the triangles. The two corners where
    // lit and shaded bands meet use the darker side: K when sunken, M when raised. A length of t -
    // 1 takes each diagonal from the outer corner to the inner edge line.
    const Color K = L.shade_get(DIAGONAL_SHADE), M = D.shade_get(DIAGONAL_SHADE);
    corner_diagonal_draw(canvas, r.left, r.top, 1, 1, K, L, L, t - 1);
    corner_diagonal_draw(canvas, r.right, r.top, -1, 1, sunken ? K : M, L, D, t - 1);
    corner_diagonal_draw(canvas, r.left, r.bottom, 1, -1, sunken ? K : M, D, L, t - 1);
    corner_diagonal_draw(canvas, r.right, r.bottom, -1, -1, M, D, D, t - 1);
}

bool square_bevel(
    Canvas& canvas, const Rect& r, Color top_left, Color bottom_right, int32_t thickness, Color base)
{
    // Limits the thickness so that at least one pixel stays free inside: a height of 9 or 10
    // allows 4, and a height of 2 allows 0, which returns false.
    const int32_t t = std::min(thickness, (std::min(r.width(), r.height()) - 1) / 2);
    if (t <= 0 || os::is_null(canvas.hdc_get()))
        return false;
    // The top band takes the full width and the left band runs to the bottom, so the top-right and
    // bottom-left corners first belong to the top-left colour. Each later call stands before "&&
    // ok", so a failed band does not stop the others.
    bool ok = solid(canvas, Rect(r.left, r.top, r.right, r.top + t - 1), top_left);
    ok = solid(canvas, Rect(r.left, r.top + t, r.left + t - 1, r.bottom), top_left) && ok;
    ok = solid(canvas, Rect(r.right - t + 1, r.top + t, r.right, r.bottom), bottom_right) && ok;
    ok = solid(canvas, Rect(r.left + t, r.bottom - t + 1, r.right - t, r.bottom), bottom_right) && ok;
    // Tests the limited thickness, not the requested one: a bevel of 5 in a rectangle 6 high
    // shrinks to 2 and gets no detail. The detail does not affect the result.
    if (t > 2 && interface_setting_bool_get(SETTING_ENHANCED_BORDERS))
        square_bevel_detail(canvas, r, top_left, bottom_right, base, t);
    return ok;
}

// Fills the region with a temporary solid brush; with a frame colour also frames it one pixel wide.
bool region_paint(Canvas& canvas, const Region& region, Color fill, Color frame)
{
    // A handle without region data ends here with false. With data but both colours none, nothing
    // is painted and the result is true.
    const os::Region* shape = os::region_get(region.handle_get());
    if (!shape)
        return false;
    bool ok = true;
    if (!fill.is_none()) {
        const os::BrushHandle brush = gdi::solid_brush_create(fill);
        ok = os::region_fill(canvas.hdc_get(), *shape, brush);
        gdi::gdi_delete(os::object_of(brush));
    }
    if (!frame.is_none()) {
        const os::BrushHandle brush = gdi::solid_brush_create(frame);
        ok = gdi::frame_region(canvas.hdc_get(), region.handle_get(), brush, Size { 1, 1 }) && ok;
        gdi::gdi_delete(os::object_of(brush));
    }
    return ok;
}

// The rounded two-colour bevel: the pill of the rectangle painted in two passes, each clipped to its
// half of the border (less the inner pill), and the inner outline in each colour shaded by -0.07.
bool rounded_bevel(
    Canvas& canvas, const Rect& r, Color top_left, Color bottom_right, uint32_t flags, int32_t thickness)
{
    // The same limit as in square_bevel, so the inner pill below keeps at least one pixel.
    const int32_t t = std::min(thickness, (std::min(r.width(), r.height()) - 1) / 2);
    if (t <= 0)
        return false;
    // w is the width of the rounded end, matching the 0.25 given to pill_set, and m is the middle
    // row; together they decide where the two colours meet. Rows 0..39 give w = 10 and m = 19.
    const int32_t w = round_to_int(r.height() * 0.25), m = (r.top + r.bottom) / 2;
    Rect inner = r;
    inner.inset(t);
    // One pixel larger than the hole, so framing this pill one pixel wide draws the innermost line
    // of the border just outside the hole.
    Rect grown = inner;
    grown.inset(-1);
    Region pill, hole, edge;
    if (!pill.pill_set(r, 0.25) || !hole.pill_set(inner, 0.25) || !edge.pill_set(grown, 0.25))
        return false;
    // The clip regions below are in device units while the painted pills stay in logical ones. The
    // scale is logical units per device unit: at a scale of 2, x = 100 becomes 50.
    const double sx = canvas.scaling_get() ? canvas.scale_x_get() : 1.0;
    const double sy = canvas.scaling_get() ? canvas.scale_y_get() : 1.0;
    const auto device = [&](const Rect& a) {
        return Rect(round_to_int(a.left / sx), round_to_int(a.top / sy), round_to_int(a.right / sx),
            round_to_int(a.bottom / sy));
    };
    Region device_hole;
    if (!device_hole.pill_set(device(inner), 0.25))
        return false;
    // The first pass takes the upper part and the whole left end, the second the lower part and
    // the upper right end. For 0..99 by 0..39 that is 0..89 x 0..19 with 0..10 x 0..39, then
    // 11..99 x 19..39 with 89..99 x 0..19. Where they overlap the second colour wins.
    const Rect passes[2][2]
        = { { Rect(r.left, r.top, r.right - w, m), Rect(r.left, r.top, r.left + w, r.bottom) },
              { Rect(r.left + w + 1, m, r.right, r.bottom), Rect(r.right - w, r.top, r.right, m) } };
    const Color colors[2] = { top_left, bottom_right };
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        Region clip, second;
        if (!clip.rect_set_inclusive(device(passes[i][0]))
            || !second.rect_set_inclusive(device(passes[i][1])))
            return false;
        // Joins the two rectangles of the pass and then cuts the hole out, so neither the fill nor
        // the frames can touch the interior.
        os::region_combine(clip.handle_get(), clip.handle_get(), second.handle_get(), os::RGN_OR);
        os::region_combine(clip.handle_get(), clip.handle_get(), device_hole.handle_get(), os::RGN_DIFF);
        // The early returns of the loop come before this push, so each push is matched by the pop
        // below.
        canvas.clip_push_region_raw(clip.handle_get());
        // The whole pill is painted in each pass and the clip keeps only that pass's share; the
        // black edge is the pill's own frame here.
        ok = region_paint(canvas, pill, colors[i], (flags & BORDER_BLACK_EDGE) ? Color(0u) : COLOR_NONE)
            && ok;
        ok = region_paint(canvas, edge, COLOR_NONE, colors[i].shade_get(EDGE_SHADE)) && ok;
        canvas.clip_pop();
    }
    return ok;
}

// Shared entry of the two-colour bevels: checks the arguments, then chooses the rounded or the
// square form. The base colour matters only for the inner edges of the square form.
bool two_colour_bevel(Canvas& canvas, const Rect& rect, Color top_left, Color bottom_right, uint32_t flags,
    int32_t thickness, Color base)
{
    if (!usable(canvas, rect, thickness))
        return false;
    // Goes before the black edge is handled, because rounded_bevel frames its pill itself and
    // takes nothing off the thickness for it.
    if (flags & BORDER_ROUNDED)
        return rounded_bevel(canvas, rect, top_left, bottom_right, flags, thickness);
    Rect r = rect;
    if (flags & BORDER_BLACK_EDGE) {
        // The black edge counts as part of the thickness: 3 with an edge of 1 leaves a bevel of 2,
        // and 1 leaves only the edge, which is a success.
        const int32_t edge = std::max(1, canvas.pixel_width_get());
        black_edge(canvas, r);
        r.inset(edge);
        thickness -= edge;
        if (thickness < 1)
            return true;
    }
    return square_bevel(canvas, r, top_left, bottom_right, thickness, base);
}

// Selects how the given colours are spread over the four bands: running along two opposite sides,
// blending between the four corners, or one plain colour per side.
enum class BorderKind { Gradient, Corner, SolidBand };

// One band's fill: solid (count 1) or a gradient of 2 to 4 colours (or the halves form) along it.
struct BandFill {
    // Only the first count entries are used by a fill, but band_fills_get sets all four for a
    // gradient.
    Color colors[4];
    int32_t count = 1;
    bool halves = false;
    bool horizontal = true;
};

bool band_fill(Canvas& canvas, const Rect& r, const BandFill& f)
{
    return f.count == 1 ? solid(canvas, r, f.colors[0])
                        : band_gradient(canvas, r, f.colors, f.count, f.halves, f.horizontal);
}

// The fills of the four bands (top, left, right, bottom) of a border of the kind, in the colours given
// (for a corner border: top-left, top-right, bottom-left, bottom-right).
void band_fills_get(
    BorderKind kind, bool vertical, bool halves, int32_t count, const Color* c, BandFill out[4])
{
    // count keeps its default of 1, which makes band_fill paint the band plainly with the first
    // colour.
    const auto solid_of = [](Color colour) {
        BandFill f;
        f.colors[0] = colour;
        return f;
    };
    // The halves form is kept only with four colours, so a two-colour corner band cannot pick it
    // up.
    const auto gradient_of = [&](bool horizontal, Color a, Color b, Color cc, Color d, int32_t n) {
        BandFill f;
        f.colors[0] = a;
        f.colors[1] = b;
        f.colors[2] = cc;
        f.colors[3] = d;
        f.count = n;
        f.halves = halves && n == 4;
        f.horizontal = horizontal;
        return f;
    };
    switch (kind) {
    case BorderKind::Gradient:
        // The gradient runs along the top and bottom, so the left side has its first colour
        // throughout and the right side its last: with count 3 these are c[0] and c[2].
        if (!vertical) {
            out[0] = gradient_of(true, c[0], c[1], c[2], c[3], count);
            out[3] = out[0];
            out[1] = solid_of(c[0]);
            out[2] = solid_of(c[count - 1]);
        } else {
            // The same turned by 90 degrees: the sides carry the gradient, the top has the first
            // colour and the bottom the last.
            out[1] = gradient_of(false, c[0], c[1], c[2], c[3], count);
            out[2] = out[1];
            out[0] = solid_of(c[0]);
            out[3] = solid_of(c[count - 1]);
        }
        return;
    case BorderKind::Corner:
        // Each band blends between the two corners it joins. The repeated colours only fill the
        // unused places of a two-colour fill.
        out[0] = gradient_of(true, c[0], c[1], c[1], c[1], 2);
        out[1] = gradient_of(false, c[0], c[2], c[2], c[2], 2);
        out[2] = gradient_of(false, c[1], c[3], c[3], c[3], 2);
        out[3] = gradient_of(true, c[2], c[3], c[3], c[3], 2);
        return;
    case BorderKind::SolidBand:
        // The colours come in the order left, top, right, bottom but the output is top, left,
        // right, bottom, hence the swapped first two.
        out[0] = solid_of(c[1]);
        out[1] = solid_of(c[0]);
        out[2] = solid_of(c[2]);
        out[3] = solid_of(c[3]);
        return;
    }
}

// The first and last colour of a band's fill.
Color fill_start(const BandFill& f)
{
    return f.colors[0];
}
Color fill_end(const BandFill& f)
{
    return f.colors[f.count - 1];
}

// Inner edge lines, mitred corners and corner diagonals of a gradient, corner or solid-band border
// thicker than 2 while EnhancedBorders is on. `base`, `light` and `dark` hold the border's colours as
// given, lit and shaded.
void border_detail(Canvas& canvas, const Rect& r, int32_t t, bool sunken, BorderKind kind, bool vertical,
    bool halves, int32_t count, const Color* base, const Color* light, const Color* dark)
{
    // Offset of the innermost border pixel: with t = 4 the border covers offsets 0..3 and e is 3.
    const int32_t e = t - 1;
    BandFill lit_fills[4], dark_fills[4], base_fills[4];
    // The same layout is built from three colour sets, so any band can be looked up lit, shaded or
    // plain at the same index.
    band_fills_get(kind, vertical, halves, count, light, lit_fills);
    band_fills_get(kind, vertical, halves, count, dark, dark_fills);
    band_fills_get(kind, vertical, halves, count, base, base_fills);
    // The fills as drawn: top and left lit, right and bottom dark.
    const BandFill drawn[4] = { lit_fills[0], lit_fills[1], dark_fills[2], dark_fills[3] };

    // Mitred corners.
    const Color first_lit = kind == BorderKind::SolidBand ? light[0] : fill_start(drawn[vertical ? 1 : 0]);
    // For solid bands index 0 is the left and index 2 the right side. The other kinds take the
    // start of a lit band and the end of a dark one, where the gradient meets the neighbouring
    // plain band.
    const Color last_dark = kind == BorderKind::SolidBand ? dark[2] : fill_end(drawn[vertical ? 2 : 3]);
    const auto tri = [&](Point a, Point b, Point c, Color colour) { mitre_fill(canvas, a, b, c, colour); };
    if (kind == BorderKind::Corner) {
        // The corner border's top band spans the full width and its side bands reach the bottom.
        // The triangles therefore give the left and right bands their halves of the top corners,
        // and the bottom band its halves of the lower ones.
        tri({ r.left, r.top }, { r.left + t, r.top + t }, { r.left, r.top + t }, fill_start(drawn[0]));
        tri({ r.left + t, r.bottom - t }, { r.left + t, r.bottom + 1 }, { r.left, r.bottom + 1 },
            fill_start(drawn[3]));
        tri({ r.right + 1, r.top }, { r.right + 1, r.top + t }, { r.right - t + 1, r.top + t },
            fill_start(drawn[2]));
        tri({ r.right - t + 1, r.bottom - t }, { r.right + 1, r.bottom + 1 },
            { r.right - t + 1, r.bottom + 1 }, fill_end(drawn[3]));
    } else if (!vertical || kind == BorderKind::SolidBand) {
        // Here the top and bottom bands span the full width, so the triangles extend the side
        // bands into all four corners: the left colour in the first two, the right colour in the
        // others.
        tri({ r.left, r.top }, { r.left + t, r.top + t }, { r.left, r.top + t }, first_lit);
        tri({ r.left, r.bottom - e }, { r.left + e, r.bottom - e }, { r.left, r.bottom }, first_lit);
        tri({ r.right - e, r.top + t }, { r.right + 1, r.top }, { r.right + 1, r.top + t }, last_dark);
        tri({ r.right - e + 1, r.bottom - e }, { r.right + 1, r.bottom - e }, { r.right + 1, r.bottom },
            last_dark);
    } else {
        // With a vertical gradient the side bands span the full height, so the triangles extend
        // the top band into the upper corners and the bottom band into the lower ones.
        tri({ r.left + 1, r.top }, { r.left + t, r.top }, { r.left + t, r.top + e }, first_lit);
        tri({ r.right - e, r.top }, { r.right, r.top }, { r.right - e, r.top + e }, first_lit);
        tri({ r.left + t, r.bottom - e }, { r.left + t, r.bottom + 1 }, { r.left, r.bottom + 1 }, last_dark);
        tri({ r.right - e, r.bottom - e }, { r.right, r.bottom + 1 }, { r.right - e, r.bottom + 1 },
            last_dark);
    }

    // Corner diagonals: the horizontal band's and the vertical band's colours at each corner.
    const Color tl_h = fill_start(drawn[0]), tl_v = fill_start(drawn[1]);
    // Horizontal bands run from left to right and vertical ones from top to bottom, so the
    // top-right corner is the end of the top band and the start of the right one.
    const Color tr_h = fill_end(drawn[0]), tr_v = fill_start(drawn[2]);
    const Color bl_h = fill_start(drawn[3]), bl_v = fill_end(drawn[1]);
    const Color br_h = fill_end(drawn[3]), br_v = fill_end(drawn[2]);
    const auto diagonal = [](Color c) { return c.shade_get(DIAGONAL_SHADE); };
    // Neighbouring solid bands can have unrelated colours, so their diagonal starts from the
    // midpoint of the two instead of from one band.
    if (kind == BorderKind::SolidBand) {
        corner_diagonal_draw(
            canvas, r.left, r.top, 1, 1, diagonal(Color::midpoint_of(tl_h, tl_v)), tl_h, tl_v, e);
        corner_diagonal_draw(
            canvas, r.right, r.top, -1, 1, diagonal(Color::midpoint_of(tr_h, tr_v)), tr_h, tr_v, e);
        corner_diagonal_draw(
            canvas, r.left, r.bottom, 1, -1, diagonal(Color::midpoint_of(bl_h, bl_v)), bl_h, bl_v, e);
        corner_diagonal_draw(
            canvas, r.right, r.bottom, -1, -1, diagonal(Color::midpoint_of(br_h, br_v)), br_h, br_v, e);
    } else {
        corner_diagonal_draw(canvas, r.left, r.top, 1, 1, diagonal(tl_h), tl_h, tl_v, e);
        // Where a lit and a shaded band meet, the diagonal takes the darker one: the top or left
        // band when sunken, the right or bottom band when raised.
        corner_diagonal_draw(canvas, r.right, r.top, -1, 1, diagonal(sunken ? tr_h : tr_v), tr_h, tr_v, e);
        corner_diagonal_draw(canvas, r.left, r.bottom, 1, -1, diagonal(sunken ? bl_v : bl_h), bl_h, bl_v, e);
        corner_diagonal_draw(canvas, r.right, r.bottom, -1, -1, diagonal(br_h), br_h, br_v, e);
    }

    // Inner edge lines: each repeats its band's fill in other colours, shaded by -0.07.
    Rect lines[4] = { Rect(r.left + e, r.top + e, r.right - e, r.top + e),
        Rect(r.left + e, r.top + t, r.left + e, r.bottom - t),
        Rect(r.right - e, r.top + t, r.right - e, r.bottom - t),
        Rect(r.left + e, r.bottom - e, r.right - e, r.bottom - e) };
    // The top and bottom lines own the corner pixels at first. This moves one mixed corner pixel
    // so that both belong to the darker pair: raised, the top-right one goes from the top to the
    // right line; sunken, the bottom-left one goes from the bottom to the left line.
    if (!halves && kind != BorderKind::SolidBand) {
        if (!sunken) {
            lines[0].right = r.right - t;
            lines[2].top = r.top + e;
        } else {
            lines[1].bottom = r.bottom - e;
            lines[3].left = r.left + t;
        }
    }
    for (int i = 0; i < 4; ++i) {
        // As in square_bevel_detail, the darker pair keeps its own fills and the lighter pair
        // takes the plain ones. Sunken, the top and left use lit_fills and the other two
        // base_fills; raised, the top and left use base_fills and the other two dark_fills.
        const bool lit_side = i < 2;
        BandFill f
            = lit_side ? (sunken ? lit_fills[i] : base_fills[i]) : (sunken ? base_fills[i] : dark_fills[i]);
        for (Color& c : f.colors)
            c = c.shade_get(EDGE_SHADE);
        band_fill(canvas, lines[i], f);
    }
}

// Compares the thickness first, so the setting is not looked up for thin borders.
bool enhanced_on(int32_t t)
{
    return t > 2 && interface_setting_bool_get(SETTING_ENHANCED_BORDERS);
}

} // namespace

// Draws three parallel lines: the diagonal itself and one on each side, moved by a pixel along x
// or y and coloured between the corner and the adjoining band. dx and dy are 1 or -1 and point
// into the rectangle.
bool corner_diagonal_draw(Canvas& canvas, int32_t x, int32_t y, int32_t dx, int32_t dy, Color corner,
    Color first, Color second, int32_t length)
{
    if (os::is_null(canvas.hdc_get()) || corner.is_none() || length < 1)
        return false;
    // From (0, 0) with steps 1, 1 and length 3 the diagonal runs towards (3, 3), and its
    // neighbours go from (1, 0) to (4, 3) and from (0, 1) to (3, 4).
    const int32_t ex = x + length * dx, ey = y + length * dy;
    bool ok = line_colored_draw(canvas, x, y, ex, ey, corner);
    Color towards_first, towards_second;
    towards_first.mix_set(corner, first, 0.7f);
    towards_second.mix_set(corner, second, 0.7f);
    ok = line_colored_draw(canvas, x + dx, y, ex + dx, ey, towards_first) && ok;
    return line_colored_draw(canvas, x, y + dy, ex, ey + dy, first == second ? towards_first : towards_second)
        && ok;
}

bool bevel_draw(Canvas& canvas, const Rect& rect, Color color, uint32_t flags, int32_t thickness)
{
    // Sunken only changes the sign, which swaps the lit and the shaded side; the unshaded colour
    // goes along as the base for the inner edges.
    const double s = (flags & BORDER_SUNKEN) ? -BEVEL_SHADE : BEVEL_SHADE;
    return two_colour_bevel(canvas, rect, shaded(color, s), shaded(color, -s), flags, thickness, color);
}

// Takes both side colours as given, without shading them, and uses their midpoint as the base
// colour. The sunken flag changes nothing here; the caller swaps the colours instead.
bool bevel_two_colour_draw(
    Canvas& canvas, const Rect& rect, Color top_left, Color bottom_right, uint32_t flags, int32_t thickness)
{
    return two_colour_bevel(
        canvas, rect, top_left, bottom_right, flags, thickness, Color::midpoint_of(top_left, bottom_right));
}

// Goes straight to square_bevel, so there is no rounding and no black edge; the null and thickness
// checks are the ones made there.
bool bevel_square_draw(Canvas& canvas, const Rect& r, Color top_left, Color bottom_right, int32_t thickness)
{
    return square_bevel(
        canvas, r, top_left, bottom_right, thickness, Color::midpoint_of(top_left, bottom_right));
}

bool frame_draw(Canvas& canvas, const Rect& rect, int32_t style, Color color, int32_t t, uint32_t flags)
{
    if (!usable(canvas, rect, t))
        return false;
    // Styles 1 and 2 are a raised and a sunken bevel, 3 and 4 two nested bevels of opposite
    // direction, 5 and 6 a shade changing ring by ring; other values give a flat border.
    switch (style) {
    case 1:
        return bevel_draw(canvas, rect, color, flags, t);
    case 2:
        return bevel_draw(canvas, rect, color, flags | BORDER_SUNKEN, t);
    case 3:
    case 4: {
        // The outer bevel gets the odd pixel: t = 5 splits into 3 and 2. With t = 1 the inner part
        // is 0 and only the outer bevel is drawn.
        const int32_t outer = (t + 1) / 2, inner = t / 2;
        const uint32_t outer_flags = style == 4 ? flags | BORDER_SUNKEN : flags;
        const bool ok = bevel_draw(canvas, rect, color, outer_flags, outer);
        if (inner < 1)
            return ok;
        Rect r = rect;
        r.inset(outer);
        // The exclusive or turns the direction round for the inner bevel, and the black edge is
        // removed so that it does not appear again between the two.
        return bevel_draw(
                   canvas, r, color, (outer_flags & ~uint32_t { BORDER_BLACK_EDGE }) ^ BORDER_SUNKEN, inner)
            && ok;
    }
    case 5:
    case 6: {
        const Color middle = shaded(color, style == 5 ? BEVEL_SHADE : -BEVEL_SHADE);
        const Color edge = shaded(color, style == 5 ? -BEVEL_SHADE : BEVEL_SHADE);
        int32_t first = 0;
        // The black edge replaces the outermost ring, so the shaded rings start at index 1 and the
        // total thickness stays t.
        if (flags & BORDER_BLACK_EDGE) {
            border_fill(canvas, rect, Color(0u), 1);
            first = 1;
        }
        // The division is an integer one, so m is a whole ring index. For t = 5 it is 3, and rings
        // 0 to 4 get the factors 1, 0.67, 0.33, 0 and 0.33, where 1 is the edge colour and 0 the
        // middle colour.
        const double m = (t + 1) / 2;
        bool ok = true;
        for (int32_t i = first; i < t; ++i) {
            Rect ring = rect;
            ring.inset(i);
            // A thickness larger than the rectangle allows ends the loop here, with the rings
            // drawn so far kept.
            if (!ring.is_valid())
                break;
            ok = border_fill(canvas, ring, color_interpolate(std::fabs((m - i) / m), middle, edge), 1) && ok;
        }
        return ok;
    }
    default: {
        Rect r = rect;
        // The black edge uses up one unit of the flat border; at a thickness of 1 nothing else is
        // left and the result is true.
        int32_t rest = t;
        if (flags & BORDER_BLACK_EDGE) {
            border_fill(canvas, r, Color(0u), 1);
            r.inset(1);
            rest -= 1;
        }
        return rest < 1 || border_fill(canvas, r, color, rest);
    }
    }
}

bool gradient_border_draw(Canvas& canvas, const Rect& rect, const Color* colors, int32_t count, bool halves,
    int32_t t, uint32_t flags)
{
    // Two to four colours are accepted, and the halves form needs exactly four because
    // band_gradient reads them all.
    if (!usable(canvas, rect, t) || !colors || count < 2 || count > 4 || (halves && count != 4))
        return false;
    const double s = (flags & BORDER_SUNKEN) ? -BEVEL_SHADE : BEVEL_SHADE;
    // The rounded form has only two colours, so the first and the last stand for the whole
    // gradient.
    if (flags & BORDER_ROUNDED)
        return rounded_bevel(canvas, rect, shaded(colors[0], s), shaded(colors[count - 1], -s), flags, t);
    Color light[4], dark[4];
    for (int32_t i = 0; i < count; ++i) {
        light[i] = shaded(colors[i], s);
        dark[i] = shaded(colors[i], -s);
    }
    const Rect& r = rect;
    bool ok = true;
    // The two bands that carry the gradient take the full length and the plain ones fit between
    // them. border_detail relies on this layout for its corner triangles.
    if (!(flags & BORDER_VERTICAL)) {
        ok = band_gradient(canvas, Rect(r.left, r.top, r.right, r.top + t - 1), light, count, halves, true);
        ok = band_gradient(
                 canvas, Rect(r.left, r.bottom - t + 1, r.right, r.bottom), dark, count, halves, true)
            && ok;
        ok = solid(canvas, Rect(r.left, r.top + t, r.left + t - 1, r.bottom - t), light[0]) && ok;
        ok = solid(canvas, Rect(r.right - t + 1, r.top + t, r.right, r.bottom - t), dark[count - 1]) && ok;
    } else {
        ok = band_gradient(
            canvas, Rect(r.left, r.top, r.left + t - 1, r.bottom), light, count, halves, false);
        ok = band_gradient(
                 canvas, Rect(r.right - t + 1, r.top, r.right, r.bottom), dark, count, halves, false)
            && ok;
        ok = solid(canvas, Rect(r.left + t, r.top, r.right - t, r.top + t - 1), light[0]) && ok;
        ok = solid(canvas, Rect(r.left + t, r.bottom - t + 1, r.right - t, r.bottom), dark[count - 1]) && ok;
    }
    if (enhanced_on(t)) {
        Color base[4];
        // Repeats the last colour for the missing entries, so the caller's array is not read past
        // count: two colours become c0, c1, c1, c1.
        for (int32_t i = 0; i < 4; ++i)
            base[i] = colors[std::min(i, count - 1)];
        border_detail(canvas, r, t, (flags & BORDER_SUNKEN) != 0, BorderKind::Gradient,
            (flags & BORDER_VERTICAL) != 0, halves, count, base, light, dark);
    }
    // Drawn last and over the finished border, so unlike in two_colour_bevel it takes nothing off
    // the thickness of the bands.
    if (flags & BORDER_BLACK_EDGE)
        black_edge(canvas, rect);
    return ok;
}

bool corner_border_draw(
    Canvas& canvas, const Rect& r, Color tl, Color tr, Color bl, Color br, int32_t t, uint32_t flags)
{
    if (!usable(canvas, r, t))
        return false;
    // The top and left bands are shaded by s and the right and bottom ones by -s, so a negative s
    // makes the border look sunken.
    const double s = (flags & BORDER_SUNKEN) ? -BEVEL_SHADE : BEVEL_SHADE;
    if (flags & BORDER_ROUNDED) {
        // The lightest and darkest of the four corners, whether sunken or not.
        Color lightest = tl, darkest = tl;
        for (const Color c : { tr, bl, br }) {
            if (c.channel_sum_get() > lightest.channel_sum_get())
                lightest = c;
            if (c.channel_sum_get() < darkest.channel_sum_get())
                darkest = c;
        }
        return rounded_bevel(
            canvas, r, shaded(lightest, BEVEL_SHADE), shaded(darkest, -BEVEL_SHADE), flags, t);
    }
    bool ok = gradient_fill(
        canvas, Rect(r.left, r.top, r.right, r.top + t - 1), shaded(tl, s), shaded(tr, s), true);
    // The sides start below the top band and reach the bottom, and the bottom band fits between
    // them. In a small rectangle they can be empty; they are then skipped and do not turn the
    // result false.
    const Rect left(r.left, r.top + t, r.left + t - 1, r.bottom),
        right(r.right - t + 1, r.top + t, r.right, r.bottom);
    if (left.is_valid())
        ok = gradient_fill(canvas, left, shaded(tl, s), shaded(bl, s), false) && ok;
    if (right.is_valid())
        ok = gradient_fill(canvas, right, shaded(tr, -s), shaded(br, -s), false) && ok;
    const Rect bottom(r.left + t, r.bottom - t + 1, r.right - t, r.bottom);
    if (bottom.is_valid())
        ok = gradient_fill(canvas, bottom, shaded(bl, -s), shaded(br, -s), true) && ok;
    if (enhanced_on(t)) {
        const Color base[4] = { tl, tr, bl, br };
        const Color light[4] = { shaded(tl, s), shaded(tr, s), shaded(bl, s), shaded(br, s) };
        const Color dark[4] = { shaded(tl, -s), shaded(tr, -s), shaded(bl, -s), shaded(br, -s) };
        border_detail(canvas, r, t, (flags & BORDER_SUNKEN) != 0, BorderKind::Corner, false, false, 4, base,
            light, dark);
    }
    if (flags & BORDER_BLACK_EDGE)
        black_edge(canvas, r);
    return ok;
}

// The four colours belong to the left, top, right and bottom side, in that order; the rounded form
// uses only the left and the right one.
bool solid_band_border_draw(Canvas& canvas, const Rect& r, const Color c[4], int32_t t, uint32_t flags)
{
    if (!usable(canvas, r, t))
        return false;
    const double s = (flags & BORDER_SUNKEN) ? -BEVEL_SHADE : BEVEL_SHADE;
    if (flags & BORDER_ROUNDED)
        return rounded_bevel(canvas, r, shaded(c[0], s), shaded(c[2], -s), flags, t);
    // The top and bottom bands take the full width and the sides fit between them, which is the
    // layout border_detail expects for solid bands.
    bool ok = solid(canvas, Rect(r.left, r.top, r.right, r.top + t - 1), shaded(c[1], s));
    ok = solid(canvas, Rect(r.left, r.bottom - t + 1, r.right, r.bottom), shaded(c[3], -s)) && ok;
    ok = solid(canvas, Rect(r.left, r.top + t, r.left + t - 1, r.bottom - t), shaded(c[0], s)) && ok;
    ok = solid(canvas, Rect(r.right - t + 1, r.top + t, r.right, r.bottom - t), shaded(c[2], -s)) && ok;
    if (enhanced_on(t)) {
        const Color light[4] = { shaded(c[0], s), shaded(c[1], s), shaded(c[2], s), shaded(c[3], s) };
        const Color dark[4] = { shaded(c[0], -s), shaded(c[1], -s), shaded(c[2], -s), shaded(c[3], -s) };
        border_detail(canvas, r, t, (flags & BORDER_SUNKEN) != 0, BorderKind::SolidBand, false, false, 4, c,
            light, dark);
    }
    if (flags & BORDER_BLACK_EDGE)
        black_edge(canvas, r);
    return ok;
}

bool surface_border_draw(
    Canvas& canvas, const Rect& rect, const Surface& surface, int32_t t, uint32_t flags, double brightness)
{
    if (t < 1)
        return false;
    // The scaling by brightness comes before any bevel shading, so the lit and shaded sides are
    // derived from the scaled colours.
    const Color c1 = surface.color1.lightness_scaled(brightness),
                c2 = surface.color2.lightness_scaled(brightness);
    const Color c3 = surface.color3.lightness_scaled(brightness),
                c4 = surface.color4.lightness_scaled(brightness);
    const Color all[4] = { c1, c2, c3, c4 };
    const uint32_t vertical = flags | BORDER_VERTICAL;
    Color m;
    // c2 is passed twice and so has half the weight, with a quarter each for c1 and c3. The
    // diagonal types 12 and 13 use m for the two corners off their axis.
    m.average4_set(c1, c2, c2, c3);
    // Translates the colour type into the border that continues its pattern: 1 and 2 have two
    // colours, 4 and 5 three, 6 and 7 four, 8 and 9 the halves form, the second of each pair
    // vertical.
    switch (surface.ctype) {
    case 1:
        return gradient_border_draw(canvas, rect, all, 2, false, t, flags);
    case 2:
        return gradient_border_draw(canvas, rect, all, 2, false, t, vertical);
    case 3:
        return corner_border_draw(canvas, rect, c1, c2, c3, c4, t, flags);
    case 4:
        return gradient_border_draw(canvas, rect, all, 3, false, t, flags);
    case 5:
        return gradient_border_draw(canvas, rect, all, 3, false, t, vertical);
    case 6:
        return gradient_border_draw(canvas, rect, all, 4, false, t, flags);
    case 7:
        return gradient_border_draw(canvas, rect, all, 4, false, t, vertical);
    case 8:
        return gradient_border_draw(canvas, rect, all, 4, true, t, flags);
    case 9:
        return gradient_border_draw(canvas, rect, all, 4, true, t, vertical);
    case 11:
        return solid_band_border_draw(canvas, rect, all, t, flags);
    // The colours run from c1 at the top left to c3 at the bottom right; type 13 runs from c1 at
    // the bottom left to c3 at the top right.
    case 12:
        return corner_border_draw(canvas, rect, c1, m, m, c3, t, flags);
    case 13:
        return corner_border_draw(canvas, rect, m, c3, c1, m, t, flags);
    // Types without a border pattern of their own, such as 0 and 10, get a plain bevel in the
    // first colour.
    default:
        return bevel_draw(canvas, rect, c1, flags, t);
    }
}

bool surface_box_draw(
    Canvas& canvas, const Rect& rect, const Surface& surface, int32_t border, uint32_t flags, double factor)
{
    if (os::is_null(canvas.hdc_get()))
        return false;
    if (flags & SURFACE_ROUND_ENDS) {
        // The surface clipped to a pill (device units), then the rounded border around it.
        const double sx = canvas.scaling_get() ? canvas.scale_x_get() : 1.0;
        const double sy = canvas.scaling_get() ? canvas.scale_y_get() : 1.0;
        Region ends;
        if (!ends.pill_set(Rect(round_to_int(rect.left / sx), round_to_int(rect.top / sy),
                               round_to_int(rect.right / sx), round_to_int(rect.bottom / sy)),
                0.25))
            return false;
        // The clip covers only the fill and is removed before the border is drawn, so the border
        // is not cut by it.
        canvas.clip_push_region_raw(ends.handle_get());
        Rect inner = rect;
        // A negative border would otherwise enlarge the rectangle instead of leaving it as it is.
        inner.inset(std::max(0, border));
        surface_fill(canvas, inner, surface, factor, 0);
        canvas.clip_pop();
        if (border > 0)
            surface_border_draw(canvas, rect, surface, border, flags, factor);
        return true;
    }
    Rect r = rect;
    // Without a border the surface fills the whole rectangle; otherwise the fill starts just
    // inside the border, so the two do not overlap.
    if (border > 0) {
        surface_border_draw(canvas, r, surface, border, flags, factor);
        r.inset(border);
    }
    return surface_fill(canvas, r, surface, factor, flags);
}

bool rect_fill_bordered(Canvas& canvas, const Rect& rect, Color fill, Color border, int32_t width)
{
    Rect r = rect;
    if (width > 0) {
        border_fill(canvas, r, border, width);
        r.inset(width);
    }
    return rect_fill(canvas, r, fill);
}

bool rect_fill_3d(Canvas& canvas, const Rect& rect, Color fill, int32_t width, uint32_t flags)
{
    Rect r = rect;
    if (width > 0) {
        // Only the sunken flag is passed on, so this box is square and has no black edge whatever
        // else the flags hold.
        bevel_draw(canvas, r, fill, flags & BORDER_SUNKEN, width);
        r.inset(width);
    }
    return rect_fill(canvas, r, fill);
}

bool bevel_fill(Canvas& canvas, const Rect& r, int32_t kind, Color c, uint32_t flags)
{
    if (os::is_null(canvas.hdc_get()) || !drawing_internal::rect_is_drawable(r))
        return false;
    bool ok = true;
    const int32_t w = r.width(), h = r.height();
    // Kinds 2 and 3 split the rectangle along a diagonal, 4 and 5 shade it from the middle line
    // outwards, other values fill it flat; the odd kinds swap the two shades.
    if (kind == 2 || kind == 3) {
        const Color a = shaded(c, kind == 2 ? BEVEL_SHADE : -BEVEL_SHADE);
        const Color b = shaded(c, kind == 2 ? -BEVEL_SHADE : BEVEL_SHADE);
        // The left and top triangles (together the half above the anti-diagonal) in A, the right and
        // bottom ones in B.
        for (int32_t y = 0; y < h; ++y) {
            // Scales the row to 0..1. A side of one pixel would divide by zero, so it counts as
            // the middle, 0.5.
            const double fy = h > 1 ? double(y) / (h - 1) : 0.5;
            int32_t x = 0;
            // Counts the pixels of the row whose scaled x and y add up to less than 1; they get A
            // and the rest B. A rectangle of 5 by 3 gives A 4, 2 and 0 pixels in its three rows.
            while (x < w && (w > 1 ? double(x) / (w - 1) : 0.5) + fy < 1.0)
                ++x;
            if (x > 0)
                ok = rect_fill(canvas, Rect(r.left, r.top + y, r.left + x - 1, r.top + y), a) && ok;
            if (x < w)
                ok = rect_fill(canvas, Rect(r.left + x, r.top + y, r.right, r.top + y), b) && ok;
        }
    } else if (kind == 4 || kind == 5) {
        const double g = kind == 4 ? BEVEL_SHADE : -BEVEL_SHADE;
        const Color a = shaded(c, g), b = shaded(c, -g);
        // The shading runs across the shorter side, row by row in a wide rectangle and column by
        // column in a tall or square one.
        if (w > h) {
            // The factor is the distance from the middle line: 0 gives a and 1 gives b. Ten rows
            // from 0 have half = 5 and mid = 5, so row 0 gets 1, row 5 gets 0 and row 9 gets 0.8.
            const double half = h / 2.0;
            const int32_t mid = r.top + h / 2;
            for (int32_t y = r.top; y <= r.bottom; ++y)
                ok = rect_fill(canvas, Rect(r.left, y, r.right, y),
                         color_interpolate(std::fabs(y - mid) / half, a, b))
                    && ok;
        } else {
            const double half = w / 2.0;
            const int32_t mid = r.left + w / 2;
            for (int32_t x = r.left; x <= r.right; ++x)
                ok = rect_fill(canvas, Rect(x, r.top, x, r.bottom),
                         color_interpolate(std::fabs(x - mid) / half, a, b))
                    && ok;
        }
    } else {
        ok = rect_fill(canvas, r, c);
    }
    // Drawn after the fill because the outline lies on the rectangle's own outer pixels.
    if (flags & 2)
        border_fill(canvas, r, Color(0u), 1);
    return ok;
}

// Paints a strip in the colours the surface has at the relative height p, 0 at its top and 1 at
// its bottom. Horizontal patterns keep their gradient along the strip, while vertical ones shrink
// to the single colour found at p.
bool surface_strip_draw(Canvas& canvas, const Rect& rect, const Surface& surface, double p)
{
    if (!drawing_internal::rect_is_drawable(rect) || os::is_null(canvas.hdc_get())
        || surface.ctype > Surface::TYPE_MAX)
        return false;
    // The upper part gets the odd row: 5 rows split into 3 and 2. With a single row the lower part
    // is empty and the loop skips it.
    const int32_t mid = rect.top + (rect.height() + 1) / 2;
    const Rect parts[2]
        = { Rect(rect.left, rect.top, rect.right, mid - 1), Rect(rect.left, mid, rect.right, rect.bottom) };
    // The upper part is darkened and the lower one lightened, which makes the strip look like a
    // groove in the surface.
    const double shades[2] = { -0.1, 0.15 };
    const Color c1 = surface.color1, c2 = surface.color2, c3 = surface.color3, c4 = surface.color4;
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        const Rect& r = parts[i];
        if (!r.is_valid())
            continue;
        const auto sh = [&](Color c) { return c.shade_get(shades[i]); };
        const auto at = [](double f, Color a, Color b) { return color_interpolate(f, a, b); };
        // An image has no colour that could be computed for p, so its average colour stands for
        // it, as it does for type 0.
        if (surface.itype != Surface::IMAGE_NONE || surface.ctype == 0) {
            ok = rect_fill(canvas, r, sh(surface.average_color_get())) && ok;
            continue;
        }
        switch (surface.ctype) {
        case 1:
            ok = gradient_fill(canvas, r, sh(c1), sh(c2), true) && ok;
            break;
        case 3:
            // Blends the left corners c1 and c3 and the right corners c2 and c4 at p first, then
            // draws the gradient between the two results.
            ok = gradient_fill(canvas, r, sh(at(p, c1, c3)), sh(at(p, c2, c4)), true) && ok;
            break;
        case 4:
            ok = gradient_two_h_fill(canvas, r, sh(c1), sh(c2), sh(c3)) && ok;
            break;
        case 6:
            ok = gradient_thirds_h_fill(canvas, r, sh(c1), sh(c2), sh(c3), sh(c4)) && ok;
            break;
        case 8:
            ok = gradient_halves_h_fill(canvas, r, sh(c1), sh(c2), sh(c3), sh(c4)) && ok;
            break;
        case 2:
            ok = rect_fill(canvas, r, sh(at(p, c1, c2))) && ok;
            break;
        case 5:
            // Each half of the height covers one pair of colours: p = 0.25 is halfway from c1 to
            // c2 and p = 0.75 halfway from c2 to c3.
            ok = rect_fill(canvas, r, sh(p <= 0.5 ? at(2 * p, c1, c2) : at(2 * p - 1, c2, c3))) && ok;
            break;
        case 7:
            // Each third of the height covers one pair of colours: p = 0.5 gives 3 * 0.17 = 0.51,
            // about halfway from c2 to c3.
            ok = rect_fill(canvas, r,
                     sh(p <= 0.33 ? at(3 * p, c1, c2)
                                  : (p <= 0.66 ? at(3 * (p - 0.33), c2, c3) : at(3 * (p - 0.66), c3, c4))))
                && ok;
            break;
        case 9:
            // Unlike type 5 the colour jumps in the middle: p = 0.5 still gives c2, and just above
            // it the second half starts at c3.
            ok = rect_fill(canvas, r, sh(p <= 0.5 ? at(2 * p, c1, c2) : at(2 * p - 1, c3, c4))) && ok;
            break;
        case 10:
            // Only the middle half of the height differs from c1. At p = 0.5 the centre is c2, and
            // at 0.25 or 0.75 it is halfway between c2 and c1.
            if (p >= 0.25 && p <= 0.75) {
                const Color c = at(2 * std::fabs(p - 0.5), c2, c1);
                ok = gradient_thirds_h_fill(canvas, r, sh(c1), sh(c), sh(c), sh(c1)) && ok;
            } else {
                ok = rect_fill(canvas, r, sh(c1)) && ok;
            }
            break;
        case 11: {
            Color a, b;
            // The ends stay c1 and c3 while the inner colours follow the height: both c2 at p = 0,
            // c1 and c3 around the middle, both c4 at p = 1. The weight is squared above the
            // middle and a square root below it: p = 0.25 gives 0.25 and p = 0.625 gives 0.5.
            if (p < 0.5) {
                const double w = (2 * p) * (2 * p);
                a = at(w, c2, c1);
                b = at(w, c2, c3);
            } else {
                const double w = std::sqrt(2 * p - 1);
                a = at(w, c1, c4);
                b = at(w, c3, c4);
            }
            ok = gradient_thirds_h_fill(canvas, r, sh(c1), sh(a), sh(b), sh(c3)) && ok;
            break;
        }
        default: { // 12 and 13
            Color m, x, y;
            // m is the colour off the diagonal, the same mixture as in surface_border_draw; x and
            // y lie halfway from it to c1 and to c3.
            m.average4_set(c1, c2, c2, c3);
            x.average2_set(c1, m);
            y.average2_set(m, c3);
            Color left, right, centre;
            // Works out the colours of the strip's left end, middle and right end at p. The middle
            // passes through c2 at p = 0.5, on the diagonal's centre.
            if (surface.ctype == 12) {
                left = at(p, c1, m);
                right = at(p, m, c3);
                centre = p < 0.5 ? at(2 * p, x, c2) : at(2 * p - 1, c2, y);
            } else {
                // Type 13 is type 12 mirrored from left to right, so the ends change places and
                // the middle runs from y to x.
                left = at(p, m, c1);
                right = at(p, c3, m);
                centre = p < 0.5 ? at(2 * p, y, c2) : at(2 * p - 1, c2, x);
            }
            ok = gradient_two_h_fill(canvas, r, sh(left), sh(centre), sh(right)) && ok;
            break;
        }
        }
    }
    return ok;
}

bool surface_frame_fill(Canvas& canvas, const Rect& rect, const Surface& surface, Color light, Color dark,
    int32_t width, uint32_t frame_flags)
{
    Rect r = rect;
    if (width > 0) {
        // The low byte is the frame style and the bits above it are the border flags: 0x203 means
        // style 3 with flags 0x2.
        const int32_t style = int32_t(frame_flags & 0xFF);
        // These two styles can use light and dark exactly as given, swapped for style 2. The other
        // styles take one colour and shade it themselves, so they get the midpoint.
        if (style == 1 || style == 2)
            bevel_two_colour_draw(
                canvas, r, style == 1 ? light : dark, style == 1 ? dark : light, frame_flags >> 8, width);
        else
            frame_draw(canvas, r, style, Color::midpoint_of(light, dark), width, frame_flags >> 8);
        r.inset(width);
    }
    return surface_fill(canvas, r, surface, 1.0, 0);
}

bool surface_round_fill(
    Canvas& canvas, const Rect& rect, const Surface& surface, int32_t outline, double corner_factor)
{
    if (os::is_null(canvas.hdc_get()) || !drawing_internal::rect_is_drawable(rect))
        return false;
    // The corner size follows the height alone: a height of 40 with a factor of 0.25 gives corners
    // of 10.
    const int32_t corner = round_to_int(rect.height() * corner_factor);
    Region rounded;
    if (!rounded.round_rect_set_inclusive(rect, corner, corner))
        return false;
    // The region is in the rectangle's own units, not converted to device units as for
    // clip_push_region_raw in rounded_bevel. It is used again below for the outline.
    bool ok = canvas.clip_push_region(rounded.handle_get());
    ok = surface_fill(canvas, rect, surface, 1.0, 0) && ok;
    canvas.clip_pop();
    if (outline > 0) {
        const Color average = surface.average_color_get();
        // A dark surface gets a lighter outline and any other a darker one, so that the outline
        // stands out from the fill.
        const Color frame = average.shade_get(average.lightness_get() < 86 ? 0.15 : -0.15);
        const os::BrushHandle brush = gdi::solid_brush_create(frame);
        ok = gdi::frame_region(canvas.hdc_get(), rounded.handle_get(), brush, Size { outline, outline })
            && ok;
        gdi::gdi_delete(os::object_of(brush));
    }
    return ok;
}

bool ring_fill(Canvas& canvas, const Rect& rect, Color color, int32_t thickness, const Rect* exclusion,
    int32_t growth, int32_t outer_corner, int32_t inner_corner)
{
    if (thickness <= 0 || os::is_null(canvas.hdc_get()) || color.is_none())
        return false;
    Rect inner = rect;
    inner.inset(thickness);
    Region ring, hole;
    if (!ring.round_rect_set_inclusive(rect, outer_corner, outer_corner))
        return false;
    // When the thickness leaves no inner rectangle there is no hole to cut, and the whole rounded
    // shape is filled.
    if (inner.is_valid() && hole.round_rect_set_inclusive(inner, inner_corner, inner_corner))
        os::region_combine(ring.handle_get(), ring.handle_get(), hole.handle_get(), os::RGN_DIFF);
    if (exclusion) {
        Rect cut = *exclusion;
        // The negative inset enlarges the excluded rectangle by growth on each side, which leaves
        // a gap between it and the ring.
        cut.inset(-growth);
        Region excluded;
        if (excluded.rect_set_inclusive(cut))
            os::region_combine(ring.handle_get(), ring.handle_get(), excluded.handle_get(), os::RGN_DIFF);
    }
    return region_paint(canvas, ring, color, COLOR_NONE);
}

bool raised_ring_draw(
    Canvas& canvas, const Rect& rect, Color color, int32_t thickness, const Rect* exclusion, int32_t growth)
{
    // d is the offset of the dark ring and o its thickness. For a thickness of 5 they are 2 and 3,
    // with corners of 15 outside and 10 inside.
    const int32_t d = thickness / 2, o = thickness - d;
    const int32_t outer = 3 * thickness, inner = 2 * thickness;
    // The light ring is made wider than d so that it reaches under the dark one, which is painted
    // afterwards: for a thickness of 5 it is 2 + 1 = 3 wide, and its last pixel is covered.
    bool ok = ring_fill(canvas, rect, color.shade_get(0.1),
        o > 0 ? d + std::max(1, round_to_int(o * 0.38)) : d, exclusion, growth, outer, inner);
    Rect r = rect;
    r.inset(d);
    if (o > 0)
        ok = ring_fill(canvas, r, color.shade_get(-0.1), o, exclusion, growth, outer, inner) && ok;
    return ok;
}

bool rect_fill_framed(Canvas& canvas, const Rect& rect, Color color, uint32_t flags, int32_t border)
{
    if (os::is_null(canvas.hdc_get()))
        return false;
    bool ok = true;
    if (flags & BORDER_ROUNDED) {
        Region pill;
        if (!pill.pill_set(rect, 0.25))
            return false;
        // The clip keeps the corners outside the pill unpainted, and the inset leaves the border's
        // width to the bevel drawn afterwards.
        canvas.clip_push_region(pill.handle_get());
        Rect inner = rect;
        inner.inset(std::max(0, border));
        ok = rect_fill(canvas, inner, color);
        canvas.clip_pop();
    } else {
        ok = rect_fill(canvas, rect, color);
    }
    // Has to follow the fill, because the square form above fills the whole rectangle including
    // the border's pixels.
    if (border > 0)
        ok = bevel_draw(canvas, rect, color, flags, border) && ok;
    return ok;
}
