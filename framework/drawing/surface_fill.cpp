// Painting gradients, surfaces and tiled images on a canvas.
#include "framework/core/numeric.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dd_bitmap.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/image_drawing.h"
#include "framework/drawing/surface.h"
#include "framework/os/drawing/gdi.h"
#include "framework/platform/screen_metrics.h"

#include <algorithm>
#include <cmath>

using drawing_internal::rect_is_drawable;

namespace {

constexpr uint32_t ROP_SRCCOPY = 0x00CC0020;

// Shared by all canvases; gradient_fill, gradient_mesh_fill and gradient_edges_mesh_fill consult
// it on each call.
bool g_primitive_enabled = true;
// Set to zero at the start of each bitmap_tile call, even one that then fails, and also used there
// to enforce the blit limit.
int32_t g_tile_blits = 0;

bool drawable(const Canvas& canvas, const Rect& rect)
{
    return !os::is_null(canvas.hdc_get()) && rect_is_drawable(rect);
}

// The gradient primitive takes 16-bit channels, so each 8-bit value goes into the high byte: 255
// becomes 0xFF00.
os::TriVertex vertex(int32_t x, int32_t y, Color c)
{
    os::TriVertex v;
    v.x = x;
    v.y = y;
    v.red = uint16_t(c.red() << 8);
    v.green = uint16_t(c.green() << 8);
    v.blue = uint16_t(c.blue() << 8);
    return v;
}

// Each channel is summed as an integer and rounded down: 10, 20, 30 and 41 add up to 101 and give
// 25.
Color average4(Color a, Color b, Color c, Color d)
{
    return color_pack((a.red() + b.red() + c.red() + d.red()) >> 2,
        (a.green() + b.green() + c.green() + d.green()) >> 2,
        (a.blue() + b.blue() + c.blue() + d.blue()) >> 2);
}

// The rectangle cut to the clip box; false when nothing is left.
bool clip_cut(Canvas& canvas, const Rect& rect, Rect& out)
{
    Rect clip;
    out = rect;
    if (!canvas.clip_box_get(clip))
        return false;
    // Both rectangles include their right and bottom edges, so the overlap is the larger start and
    // the smaller end. Without a clip box, out is left as the uncut rectangle and the result is
    // false.
    out = Rect(std::max(rect.left, clip.left), std::max(rect.top, clip.top), std::min(rect.right, clip.right),
        std::min(rect.bottom, clip.bottom));
    return out.is_valid();
}

// Works on its own copy of a, so the caller's colour is unchanged until it assigns the result.
Color mixed(Color a, Color b, double fraction)
{
    a.mix(b, fraction);
    return a;
}

// Bands of one to three pixels, colours stepping from c1 to c2 by the even divider.
bool bands_fill(Canvas& canvas, const Rect& rect, Color c1, Color c2, bool horizontal)
{
    Rect r;
    if (!clip_cut(canvas, rect, r))
        return false;
    // The colours at the cut edges are worked out so that a partly clipped gradient looks like the
    // matching part of the whole one. With an extent of 100 and 25 cut at each end, c1 moves
    // 25/100 of the way to c2. The second fraction is 25/75, because c1 now stands for the cut
    // start; that puts c2 at three quarters of the original range.
    const double extent = horizontal ? rect.width() : rect.height();
    const int32_t cut_start = horizontal ? r.left - rect.left : r.top - rect.top;
    const int32_t cut_end = horizontal ? rect.right - r.right : rect.bottom - r.bottom;
    if (cut_start > 0)
        c1 = mixed(c1, c2, cut_start / extent);
    if (cut_end > 0)
        c2 = mixed(c2, c1, cut_end / (extent - cut_start));
    const int32_t n = horizontal ? r.width() : r.height();
    // Longer runs get thicker bands to limit the number of fills: 300 pixels give bands of 1, 500
    // give 2, and 1000 give 3. For 1000 that makes 333 steps, which cover 999 pixels; the last
    // band runs to the end and takes up the remaining one.
    const int32_t t = std::clamp(n / 224, 1, 3);
    const int32_t steps = std::max(1, n / t);
    EvenDivider red, green, blue;
    red.start(c1.red() - c2.red(), steps);
    green.start(c1.green() - c2.green(), steps);
    blue.start(c1.blue() - c2.blue(), steps);
    int32_t cr = c1.red(), cg = c1.green(), cb = c1.blue();
    int32_t at = horizontal ? r.left : r.top;
    const int32_t end = horizontal ? r.right : r.bottom;
    bool ok = true;
    for (int32_t i = 0; i < steps; ++i) {
        // The dividers hold c1 minus c2, so subtracting a share works for rising and falling
        // channels alike. The step comes before the fill, so the first band is already one share
        // away from c1.
        cr -= red.next();
        cg -= green.next();
        cb -= blue.next();
        const int32_t last = i == steps - 1 ? end : at + t - 1;
        const Rect band = horizontal ? Rect(at, r.top, last, r.bottom) : Rect(r.left, at, r.right, last);
        // The fill stands before the test of ok, so one failed band does not stop the later ones
        // but still makes the result false.
        ok = gdi::fill_rect_color(canvas.hdc_get(), band, color_pack(cr, cg, cb)) && ok;
        at = last + 1;
    }
    return ok;
}

// Square blocks, each the bilinear mix of the four corners at its start.
bool blocks_fill(Canvas& canvas, const Rect& rect, Color tl, Color tr, Color bl, Color br)
{
    Rect r;
    if (!clip_cut(canvas, rect, r))
        return false;
    // A cut edge moves its two corner colours toward the opposite corners by the cut fraction.
    const auto cut_mix = [](int32_t cut, double extent, Color& a, Color toward_a, Color& b, Color toward_b) {
        if (cut <= 0)
            return;
        a = mixed(a, toward_a, cut / extent);
        b = mixed(b, toward_b, cut / extent);
    };
    const double w = rect.width(), h = rect.height();
    // For the left edge the top and bottom left corners move toward their right neighbours; for
    // the top edge both top corners move down toward the bottom ones. The colours are changed in
    // place, so later cuts see the earlier results.
    cut_mix(r.left - rect.left, w, tl, tr, bl, br);
    cut_mix(rect.right - r.right, w, tr, tl, br, bl);
    cut_mix(r.top - rect.top, h, tl, bl, tr, br);
    cut_mix(rect.bottom - r.bottom, h, bl, tl, br, tr);
    // Taller screens get coarser blocks to save fills: a height of 600 gives 2 pixels, 768 gives
    // 3, and 1080 gives the maximum of 4.
    const int32_t s = std::clamp(screen_height_get() >> 8, 1, 4);
    // clip_cut has ensured a non-empty rectangle, so neither divisor is zero.
    const double rw = r.width(), rh = r.height();
    bool ok = true;
    for (int32_t y = r.top; y <= r.bottom; y += s) {
        const double fy = (y - r.top) / rh;
        for (int32_t x = r.left; x <= r.right; x += s) {
            const double fx = (x - r.left) / rw;
            const auto channel = [&](int32_t a, int32_t b, int32_t c, int32_t d) {
                // The four weights add up to 1. At the top left block fx and fy are 0 and the
                // result is a alone; halfway along both axes each corner contributes a quarter.
                return int32_t(a * (1 - fx) * (1 - fy) + b * fx * (1 - fy) + c * (1 - fx) * fy + d * fx * fy);
            };
            const Color c = color_pack(channel(tl.red(), tr.red(), bl.red(), br.red()),
                channel(tl.green(), tr.green(), bl.green(), br.green()),
                channel(tl.blue(), tr.blue(), bl.blue(), br.blue()));
            // Blocks at the right and bottom are trimmed to the rectangle when its size is not a
            // multiple of s.
            ok = gdi::fill_rect_color(canvas.hdc_get(),
                     Rect(x, y, std::min(x + s - 1, r.right), std::min(y + s - 1, r.bottom)), c)
                && ok;
        }
    }
    return ok;
}

// The split points of the halves and thirds forms.
int32_t mid_of(int32_t a, int32_t b)
{
    // For 0 to 9 this gives 4, so the callers that continue at m + 1 paint 0 to 4 and then 5 to 9.
    return (a + b) / 2;
}

} // namespace

void gradient_primitive_enable(bool enabled)
{
    g_primitive_enabled = enabled;
}

// The basis of the two-part, thirds and halves forms. The fallback cuts to the clip box itself,
// while the primitive gets the full rectangle and leaves clipping to the device context.
bool gradient_fill(Canvas& canvas, const Rect& rect, Color c1, Color c2, bool horizontal)
{
    if (!drawable(canvas, rect))
        return false;
    if (!g_primitive_enabled)
        return bands_fill(canvas, rect, c1, c2, horizontal);
    // The primitive leaves out the right and bottom edges, while rect includes them, hence the + 1
    // on the second vertex.
    const os::TriVertex v[2]
        = { vertex(rect.left, rect.top, c1), vertex(rect.right + 1, rect.bottom + 1, c2) };
    const os::GradientRect mesh { 0, 1 };
    return os::gradient_fill(
        canvas.hdc_get(), v, 2, &mesh, 1, horizontal ? os::GRADIENT_FILL_RECT_H : os::GRADIENT_FILL_RECT_V);
}

// Both parts use c2 where they meet, so the colour runs on without a break. For a single column m
// equals the right edge; the second part would be empty, and gradient_fill would report failure
// for it, so it is skipped.
bool gradient_two_h_fill(Canvas& canvas, const Rect& r, Color c1, Color c2, Color c3)
{
    const int32_t m = mid_of(r.left, r.right);
    return gradient_fill(canvas, Rect(r.left, r.top, m, r.bottom), c1, c2, true)
        && (m + 1 > r.right || gradient_fill(canvas, Rect(m + 1, r.top, r.right, r.bottom), c2, c3, true));
}

bool gradient_two_v_fill(Canvas& canvas, const Rect& r, Color c1, Color c2, Color c3)
{
    const int32_t m = mid_of(r.top, r.bottom);
    return gradient_fill(canvas, Rect(r.left, r.top, r.right, m), c1, c2, false)
        && (m + 1 > r.bottom || gradient_fill(canvas, Rect(r.left, m + 1, r.right, r.bottom), c2, c3, false));
}

bool gradient_thirds_h_fill(Canvas& canvas, const Rect& r, Color c1, Color c2, Color c3, Color c4)
{
    // For 0 to 99 the splits fall at 33 and 66, giving parts of 34, 33 and 33 pixels. In a narrow
    // rectangle the middle or last part can be empty and is then skipped: for 0 to 1 the splits
    // are 0 and 1, and nothing is left for the third.
    const int32_t a = r.left + round_to_int((r.right - r.left) * 0.333),
                  b = r.left + round_to_int((r.right - r.left) * 0.667);
    return gradient_fill(canvas, Rect(r.left, r.top, a, r.bottom), c1, c2, true)
        && (a + 1 > b || gradient_fill(canvas, Rect(a + 1, r.top, b, r.bottom), c2, c3, true))
        && (b + 1 > r.right || gradient_fill(canvas, Rect(b + 1, r.top, r.right, r.bottom), c3, c4, true));
}

bool gradient_thirds_v_fill(Canvas& canvas, const Rect& r, Color c1, Color c2, Color c3, Color c4)
{
    // The same split as in the horizontal form, taken along the height.
    const int32_t a = r.top + round_to_int((r.bottom - r.top) * 0.333),
                  b = r.top + round_to_int((r.bottom - r.top) * 0.667);
    return gradient_fill(canvas, Rect(r.left, r.top, r.right, a), c1, c2, false)
        && (a + 1 > b || gradient_fill(canvas, Rect(r.left, a + 1, r.right, b), c2, c3, false))
        && (b + 1 > r.bottom || gradient_fill(canvas, Rect(r.left, b + 1, r.right, r.bottom), c3, c4, false));
}

// Two independent gradients side by side: c2 ends the first and c3 begins the second, so a hard
// edge shows in the middle unless they are equal.
bool gradient_halves_h_fill(Canvas& canvas, const Rect& r, Color c1, Color c2, Color c3, Color c4)
{
    const int32_t m = mid_of(r.left, r.right);
    return gradient_fill(canvas, Rect(r.left, r.top, m, r.bottom), c1, c2, true)
        && (m + 1 > r.right || gradient_fill(canvas, Rect(m + 1, r.top, r.right, r.bottom), c3, c4, true));
}

bool gradient_halves_v_fill(Canvas& canvas, const Rect& r, Color c1, Color c2, Color c3, Color c4)
{
    const int32_t m = mid_of(r.top, r.bottom);
    return gradient_fill(canvas, Rect(r.left, r.top, r.right, m), c1, c2, false)
        && (m + 1 > r.bottom || gradient_fill(canvas, Rect(r.left, m + 1, r.right, r.bottom), c3, c4, false));
}

// Four triangles meet at the centre vertex, each spanning one side of the rectangle. The block
// fallback mixes the corners alone and does not use the centre colour.
bool gradient_mesh_fill(Canvas& canvas, const Rect& r, Color tl, Color tr, Color bl, Color br, Color centre)
{
    if (!drawable(canvas, r))
        return false;
    if (!g_primitive_enabled)
        return blocks_fill(canvas, r, tl, tr, bl, br);
    // The corners go round clockwise here, so bottom right comes before bottom left, unlike in the
    // parameter list. The triangle indices below rely on this order, with 4 as the centre.
    const os::TriVertex v[5] = { vertex(r.left, r.top, tl), vertex(r.right + 1, r.top, tr),
        vertex(r.right + 1, r.bottom + 1, br), vertex(r.left, r.bottom + 1, bl),
        vertex(mid_of(r.left, r.right), mid_of(r.top, r.bottom), centre) };
    const os::GradientTriangle mesh[4] = { { 0, 1, 4 }, { 0, 3, 4 }, { 1, 2, 4 }, { 2, 3, 4 } };
    return os::gradient_fill(canvas.hdc_get(), v, 5, mesh, 4, os::GRADIENT_FILL_TRIANGLE);
}

bool gradient_corners_fill(Canvas& canvas, const Rect& r, Color tl, Color tr, Color bl, Color br)
{
    // The mean of the corners is also what the bilinear fallback gives halfway along both axes, so
    // both ways of painting agree at the centre.
    return gradient_mesh_fill(canvas, r, tl, tr, bl, br, average4(tl, tr, bl, br));
}

// Each quadrant has c2 at the corner touching the middle and c1 at its other three. The quadrants
// share column mx and row my instead of starting at m + 1, so none is empty even for a single
// pixel and no checks for that are needed.
bool gradient_center_fill(Canvas& canvas, const Rect& r, Color c1, Color c2)
{
    const int32_t mx = mid_of(r.left, r.right), my = mid_of(r.top, r.bottom);
    return gradient_corners_fill(canvas, Rect(r.left, r.top, mx, my), c1, c1, c1, c2)
        && gradient_corners_fill(canvas, Rect(mx, r.top, r.right, my), c1, c1, c2, c1)
        && gradient_corners_fill(canvas, Rect(r.left, my, mx, r.bottom), c1, c2, c1, c1)
        && gradient_corners_fill(canvas, Rect(mx, my, r.right, r.bottom), c2, c1, c1, c1);
}

bool gradient_edges_mesh_fill(
    Canvas& canvas, const Rect& r, Color left, Color top, Color right, Color bottom, Color centre)
{
    if (!drawable(canvas, r))
        return false;
    // Without the primitive the edges are not shaded at all; the whole rectangle gets the centre
    // colour.
    if (!g_primitive_enabled)
        return gdi::fill_rect_color(canvas.hdc_get(), r, centre);
    const int32_t l = r.left, t = r.top, rr = r.right + 1, b = r.bottom + 1;
    // Each corner appears twice because two edges of different colours meet there. A triangle thus
    // has one colour along its whole outer edge and fades from it to vertex 0, the centre.
    const os::TriVertex v[9] = { vertex(mid_of(r.left, r.right), mid_of(r.top, r.bottom), centre),
        vertex(l, t, left), vertex(l, b, left), vertex(l, t, top), vertex(rr, t, top), vertex(rr, t, right),
        vertex(rr, b, right), vertex(l, b, bottom), vertex(rr, b, bottom) };
    const os::GradientTriangle mesh[4] = { { 0, 1, 2 }, { 0, 3, 4 }, { 0, 5, 6 }, { 0, 7, 8 } };
    return os::gradient_fill(canvas.hdc_get(), v, 9, mesh, 4, os::GRADIENT_FILL_TRIANGLE);
}

bool gradient_edges_fill(Canvas& canvas, const Rect& r, Color left, Color top, Color right, Color bottom)
{
    return gradient_edges_mesh_fill(canvas, r, left, top, right, bottom, average4(left, top, right, bottom));
}

// Runs from c1 at the top left through c2 in the centre to c3 at the bottom right. The other two
// corners get (c1 + 2*c2 + c3) / 4: channel values of 0, 100 and 200 give 100 there.
bool gradient_diagonal_fill(Canvas& canvas, const Rect& r, Color c1, Color c2, Color c3)
{
    const Color a = average4(c1, c3, c2, c2);
    return gradient_mesh_fill(canvas, r, c1, a, a, c3, c2);
}

// The same scheme with c1 at the bottom left and c3 at the top right.
bool gradient_antidiagonal_fill(Canvas& canvas, const Rect& r, Color c1, Color c2, Color c3)
{
    const Color a = average4(c1, c3, c2, c2);
    return gradient_mesh_fill(canvas, r, a, c3, c1, a, c2);
}

// ---- Surfaces --------------------------------------------------------------------------------------

namespace {

// Maps the colour type to its gradient, with the colours scaled by k beforehand. The colours a
// type uses here must agree with uses_color3, uses_color4 and average_color_get in Surface, or its
// text form and average no longer match what is painted. Type 0 and unknown types give a plain
// fill.
bool colors_paint(Canvas& canvas, const Rect& r, const Surface& s, double k)
{
    const Color c1 = s.color1.lightness_scaled(k), c2 = s.color2.lightness_scaled(k);
    const Color c3 = s.color3.lightness_scaled(k), c4 = s.color4.lightness_scaled(k);
    switch (s.ctype) {
    case 1:
        return gradient_fill(canvas, r, c1, c2, true);
    case 2:
        return gradient_fill(canvas, r, c1, c2, false);
    case 3:
        return gradient_corners_fill(canvas, r, c1, c2, c3, c4);
    case 4:
        return gradient_two_h_fill(canvas, r, c1, c2, c3);
    case 5:
        return gradient_two_v_fill(canvas, r, c1, c2, c3);
    case 6:
        return gradient_thirds_h_fill(canvas, r, c1, c2, c3, c4);
    case 7:
        return gradient_thirds_v_fill(canvas, r, c1, c2, c3, c4);
    case 8:
        return gradient_halves_h_fill(canvas, r, c1, c2, c3, c4);
    case 9:
        return gradient_halves_v_fill(canvas, r, c1, c2, c3, c4);
    case 10:
        return gradient_center_fill(canvas, r, c1, c2);
    case 11:
        return gradient_edges_fill(canvas, r, c1, c2, c3, c4);
    case 12:
        return gradient_diagonal_fill(canvas, r, c1, c2, c3);
    case 13:
        return gradient_antidiagonal_fill(canvas, r, c1, c2, c3);
    default:
        return gdi::fill_rect_color(canvas.hdc_get(), r, c1);
    }
}

} // namespace

bool surface_fill(Canvas& canvas, const Rect& rect, const Surface& s, double factor, uint32_t flags)
{
    if (!drawable(canvas, rect))
        return false;
    const double k = s.bright * factor;
    // A centred image may leave a margin, so the colours go underneath it first. Stretched and
    // tiled images are meant to cover the area and skip this step.
    if ((s.itype == Surface::IMAGE_NONE || s.itype == Surface::IMAGE_CENTRE)
        && !colors_paint(canvas, rect, s, k))
        return false;
    if (s.itype == Surface::IMAGE_NONE)
        return true;
    // The marker colour also covers a background just painted for a centred image, and the false
    // result tells the caller that the image was missing.
    if (!s.image.get() || s.image.get()->is_empty()) {
        gdi::fill_rect_color(canvas.hdc_get(), rect, Color(SURFACE_MISSING_IMAGE_COLOR));
        return false;
    }
    CommandImage& image = *s.image.get();
    const Size area { rect.width(), rect.height() };
    switch (s.itype) {
    case Surface::IMAGE_STRETCH:
        // At full brightness the pixels can be drawn directly; any other factor needs the path
        // that takes it into account.
        return k == 1.0 ? dib_draw(canvas, image.bitmap, rect, 0)
                        : image_opaque_draw(canvas, image, rect, 0, k);
    case Surface::IMAGE_CENTRE: {
        const Size size = s.image_size_get(area);
        Rect target = rect;
        // An image at least as large as the area both ways uses the whole rectangle. Otherwise it
        // is centred, which can give a negative offset on the larger side: a 200 by 50 image in a
        // 100 by 100 area at 0,0 spans -50 to 149 across and 25 to 74 down. The cut to rect then
        // leaves 0 to 99 across.
        if (size.width < area.width || size.height < area.height) {
            target.left = rect.left + (area.width - size.width) / 2;
            target.top = rect.top + (area.height - size.height) / 2;
            target.right = target.left + size.width - 1;
            target.bottom = target.top + size.height - 1;
            target = Rect(std::max(target.left, rect.left), std::max(target.top, rect.top),
                std::min(target.right, rect.right), std::min(target.bottom, rect.bottom));
        }
        return image_opaque_draw(canvas, image, target, 0, k);
    }
    // Image types other than the named ones are tiled as well.
    default:
        return image_tile(
            canvas, rect, image, s.image_size_get(area), Point { s.offsetx, s.offsety }, s.offsetd, k, flags);
    }
}

bool image_tile(Canvas& canvas, const Rect& rect, CommandImage& image, Size size, Point offset,
    int32_t row_shift, double factor, uint32_t flags)
{
    // The size and brightness are applied once, in the rendering, so the tiling itself is plain
    // copying. Without a rendering the blit count keeps its value from the previous call.
    DDBitmap* rendering = image.render(canvas, size, factor);
    return rendering && bitmap_tile(canvas, rect, *rendering, offset.x, offset.y, row_shift, flags);
}

int32_t bitmap_tile_blit_count()
{
    return g_tile_blits;
}

bool bitmap_tile(
    Canvas& canvas, const Rect& rect, DDBitmap& bitmap, int32_t ox, int32_t oy, int32_t d, uint32_t flags)
{
    g_tile_blits = 0;
    const int32_t tw = bitmap.width(), th = bitmap.height();
    if (os::is_null(canvas.hdc_get()) || tw <= 0 || th <= 0 || os::is_null(bitmap.hdc_get()))
        return false;
    Rect r = rect;
    Rect clip;
    if (canvas.clip_box_get(clip)) {
        r.right = std::min(r.right, clip.right);
        r.bottom = std::min(r.bottom, clip.bottom);
        // The divisors below must not be zero, even for a tile that scales to less than one pixel.
        const int32_t step_x = std::max(1, int32_t(tw * canvas.scale_x_get()));
        const int32_t step_y = std::max(1, int32_t(th * canvas.scale_y_get()));
        // The start moves by whole tiles, not straight to the clip edge, so the pattern keeps its
        // phase. With a step of 100, a left of 0 and a clip starting at 250, it moves to 200.
        if (clip.left > r.left)
            r.left += (clip.left - r.left) / step_x * step_x;
        if (clip.top > r.top)
            r.top += (clip.top - r.top) / step_y * step_y;
    }
    if (!r.is_valid())
        return false;
    const bool scaling = canvas.scaling_get();
    if (scaling) {
        // The coordinates must be converted while the canvas mapping is still in force; after the
        // push, blits are in device pixels and tiles are copied unscaled. From here on there must
        // be no return before the matching pop.
        r = Rect(canvas.logical_to_device_x(r.left), canvas.logical_to_device_y(r.top),
            canvas.logical_to_device_x(r.right), canvas.logical_to_device_y(r.bottom));
        canvas.mapping_push_text();
    }
    if (d != 0) {
        // Brings the shift into 0 to tw - 1. The first row's offset counts the tile rows above
        // r.top, so rows skipped by the clipping still contribute their shift.
        d = std::abs(d % tw);
        ox += (r.top / th) * d;
    }
    // With this flag the pattern is anchored to the coordinate origin, so separately painted
    // neighbouring areas join up; otherwise it starts at the rectangle's corner.
    if (flags & SURFACE_TILE_FROM_ORIGIN) {
        ox += r.left;
        oy += r.top;
    }
    // The remainder takes the sign of the dividend, so a negative offset needs the extra tile: -30
    // with a width of 100 gives 70.
    ox = ((ox % tw) + tw) % tw;
    oy = ((oy % th) + th) % th;
    int32_t source_row = oy, row_column = ox;
    for (int32_t y = r.top; y <= r.bottom;) {
        // The first row starts inside the tile and is shorter: with th 50 and oy 20 it is 30 high,
        // and later ones are 50 until the bottom cuts the last. source_row stays below th, so h is
        // at least 1 and the loop advances.
        const int32_t h = std::min(th - source_row, r.bottom - y + 1);
        int32_t source_column = row_column;
        for (int32_t x = r.left; x <= r.right;) {
            const int32_t w = std::min(tw - source_column, r.right - x + 1);
            os::bit_blt(
                canvas.hdc_get(), x, y, w, h, bitmap.hdc_get(), source_column, source_row, ROP_SRCCOPY);
            ++g_tile_blits;
            x += w;
            source_column = 0;
        }
        y += h;
        source_row = 0;
        row_column += d;
        // Both the column and the shift are below tw, so subtracting once is enough to wrap.
        if (row_column >= tw)
            row_column -= tw;
        // Tested after a whole row, so no row is left half painted. Single-pixel tiles over a
        // width of 1000 reach 5000 after five rows and stop after the sixth; the result is still
        // true.
        if (g_tile_blits > SURFACE_TILE_BLITS_MAX)
            break;
    }
    if (scaling)
        canvas.mapping_pop();
    return true;
}
