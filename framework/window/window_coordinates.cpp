/*
 * Converts points, rectangles and lengths between layout units, canvas coordinates, client
 * coordinates, pixels and the screen. Small helpers do the rounding and the shifting, and the
 * longer conversions are chains of the shorter ones. The canvas origin and the client's screen
 * position are applied in layout units, so a chain from pixels removes the scale first and a chain
 * to pixels applies it last. Nothing here changes the canvas or the window.
 */
#include "framework/window/window_coordinates.h"

#include "framework/core/numeric.h"
#include "framework/drawing/canvas.h"
#include "framework/window/window_base.h"

#include <cmath>

namespace {

int32_t scaled(double value, double scale)
{
    return round_to_int(value * scale);
}

int32_t floor_divided(int32_t value, double scale)
{
    // Rounds towards minus infinity, so negative coordinates also move outward: -3 at scale 2
    // gives -2.
    return floor_to_int(value / scale);
}
int32_t ceil_divided(double value, double scale)
{
    return ceil_to_int(value / scale);
}

// The far edge of an inclusive rectangle in layout units that still covers pixel `edge`: the pixel
// spans edge to edge + 1, so its layout cell must reach past (edge + 1) / scale.
int32_t covering_far_edge(int32_t edge, double scale)
{
    int32_t rounded_up = ceil_divided(edge, scale);
    // Matters at scales below 1, where one pixel spans several layout units. Edge 5 at scale 0.5
    // gives 10 from the plain rounding but 12 - 1 = 11 here; at scale 2 the plain rounding gives 3
    // against 2. The larger one is returned.
    int32_t reaching = ceil_divided(double(edge) + 1.0, scale) - 1;
    return rounded_up > reaching ? rounded_up : reaching;
}

// The sign is 1 to add the offset and -1 to take it away, so each pair of opposite conversions
// shares this code.
Point shifted(Point point, Point by, int sign)
{
    return Point { point.x + sign * by.x, point.y + sign * by.y };
}

Rect shifted(Rect rect, Point by, int sign)
{
    return Rect(
        rect.left + sign * by.x, rect.top + sign * by.y, rect.right + sign * by.x, rect.bottom + sign * by.y);
}

bool unscalable(const Canvas& canvas)
{
    // Guards the divisions below. A zero on either axis switches off the conversion for both,
    // including the single-axis lengths.
    return !canvas.scaling_get() || canvas.scale_x_get() == 0 || canvas.scale_y_get() == 0;
}

} // namespace

// ---- Layout units and pixels ----

Rect rect_scale(const Canvas& canvas, Rect rect)
{
    if (!canvas.scaling_get())
        return rect;
    double sx = canvas.scale_x_get(), sy = canvas.scale_y_get();
    return Rect(scaled(rect.left, sx), scaled(rect.top, sy), scaled(rect.right, sx), scaled(rect.bottom, sy));
}

int32_t scale_length_x_apply(const Canvas& canvas, int32_t length)
{
    return canvas.scaling_get() ? scaled(length, canvas.scale_x_get()) : length;
}

int32_t scale_length_y_apply(const Canvas& canvas, int32_t length)
{
    return canvas.scaling_get() ? scaled(length, canvas.scale_y_get()) : length;
}

int32_t scale_length_x_apply(const Canvas& canvas, double length)
{
    // An unscaled length is still rounded, as the result is whole pixels either way.
    return canvas.scaling_get() ? scaled(length, canvas.scale_x_get()) : round_to_int(length);
}

int32_t scale_length_y_apply(const Canvas& canvas, double length)
{
    return canvas.scaling_get() ? scaled(length, canvas.scale_y_get()) : round_to_int(length);
}

Rect scale_rect_unapply(const Canvas& canvas, Rect rect)
{
    if (unscalable(canvas))
        return rect;
    // Uses the reciprocals with the same rounding as rect_scale, so an edge of 7 at scale 2
    // becomes 3.5 and then 4. Edges may round inward; scale_rect_unapply_covering is the one that
    // does not lose pixels.
    double fx = 1.0 / canvas.scale_x_get(), fy = 1.0 / canvas.scale_y_get();
    return Rect(scaled(rect.left, fx), scaled(rect.top, fy), scaled(rect.right, fx), scaled(rect.bottom, fy));
}

Rect scale_rect_unapply_covering(const Canvas& canvas, Rect rect)
{
    if (unscalable(canvas))
        return rect;
    double sx = canvas.scale_x_get(), sy = canvas.scale_y_get();
    // Edges 3 to 5 at scale 2 become 1 to 3.
    return Rect(floor_divided(rect.left, sx), floor_divided(rect.top, sy), covering_far_edge(rect.right, sx),
        covering_far_edge(rect.bottom, sy));
}

int32_t scale_length_x_unapply(const Canvas& canvas, int32_t length)
{
    return unscalable(canvas) ? length : round_to_int(length / canvas.scale_x_get());
}

int32_t scale_length_y_unapply(const Canvas& canvas, int32_t length)
{
    return unscalable(canvas) ? length : round_to_int(length / canvas.scale_y_get());
}

// ---- The canvas origin ----

Point point_origin_add(const Canvas& canvas, Point point)
{
    return shifted(point, canvas.window_origin_get(), 1);
}
Rect rect_origin_add(const Canvas& canvas, Rect rect)
{
    return shifted(rect, canvas.window_origin_get(), 1);
}
Point point_origin_subtract(const Canvas& canvas, Point point)
{
    return shifted(point, canvas.window_origin_get(), -1);
}
Rect rect_origin_subtract(const Canvas& canvas, Rect rect)
{
    return shifted(rect, canvas.window_origin_get(), -1);
}

// ---- Client and screen ----

Point point_client_to_screen_add(const WindowBase& window, Point point)
{
    return shifted(point, window.client_origin_screen_get(), 1);
}

Rect rect_client_to_screen_add(const WindowBase& window, Rect rect)
{
    return shifted(rect, window.client_origin_screen_get(), 1);
}

Point point_screen_to_client_subtract(const WindowBase& window, Point point)
{
    return shifted(point, window.client_origin_screen_get(), -1);
}

Point point_to_screen(const WindowBase& window, const Canvas& canvas, Point point)
{
    // With a canvas origin of 100 and the client at screen position 300, 120 becomes 20 and then
    // 320.
    return point_client_to_screen_add(window, point_origin_subtract(canvas, point));
}

Rect rect_to_screen(const WindowBase& window, const Canvas& canvas, Rect rect)
{
    return rect_client_to_screen_add(window, rect_origin_subtract(canvas, rect));
}

Point point_pixels_to_screen(const WindowBase& window, const Canvas& canvas, Point point)
{
    // At scale 2, pixel 240 becomes 120 before the origin is removed; subtracting the origin from
    // pixels would mix units.
    return point_to_screen(window, canvas, scale_point_unapply(canvas, point));
}

Point point_from_screen(const WindowBase& window, const Canvas& canvas, Point point)
{
    return point_origin_add(canvas, point_screen_to_client_subtract(window, point));
}

Point point_window_to_control_scaled(const WindowBase& window, const Canvas& canvas, Point point)
{
    // Takes a screen point and reverses point_pixels_to_screen up to rounding: with the same
    // numbers 320 becomes 20, then 120, then 240.
    return scale_point_apply(canvas, point_from_screen(window, canvas, point));
}

Rect rect_window_to_control(const WindowBase& window, const Canvas& canvas, Rect rect)
{
    return rect_to_screen(window, canvas, scale_rect_unapply(canvas, rect));
}

Point point_screen_to_frame(const WindowBase& window, Point point)
{
    // Without a handle there is no window rectangle to measure from, so the point comes back
    // unchanged.
    if (!window.has_handle())
        return point;
    os::Rect frame = os::window_rect_get(window.handle_get());
    return Point { point.x - frame.left, point.y - frame.top };
}
