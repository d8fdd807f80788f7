#pragma once
// Vector primitives on a canvas: lines and polylines, rectangle outlines and bands, ellipses and
// circles, arrowheads, shafted arrows, darts, triangle heads and open chevrons, and the block arrows
// of scrollbars and drop-down buttons with their recoloured small-arrow images.
//
// Angles are compass degrees: 0 points up, 90 right, 180 down, 270 left. Rectangles are inclusive.
// Without a device context, for a colour that means no colour or for an empty rectangle nothing is
// drawn and the result is false. Temporary pens and brushes are selected through the canvas's stacks
// and restored and deleted after the one call.

#include "framework/core/geometry.h"
#include "framework/drawing/color.h"
#include "framework/os/drawing/gdi_handles.h"

#include <cstdint>

class Canvas;
class Brush;
class Pen;

// ---- Lines ----
bool line_draw(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
bool line_to(Canvas& canvas, int32_t x, int32_t y);
bool line_colored_draw(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Color color);
// Points are pairs of fractions of the rectangle; a solid pen of the colour and width.
bool polyline_relative_draw(
    Canvas& canvas, const Rect& rect, Color color, int32_t width, const float* points, int32_t count);

// ---- Rectangles ----
bool rect_outline_only(Canvas& canvas, const Rect& rect);
bool rect_outline_pen_draw(Canvas& canvas, const Rect& rect, const Pen& pen);
// The outline inset so that a wide pen stays inside the rectangle.
bool rect_outline_draw(Canvas& canvas, const Rect& rect, const Pen& pen);
bool rectangle_draw(Canvas& canvas, const Rect& rect);
bool rect_fill(Canvas& canvas, const Rect& rect, Color color);
// Four bands of the thickness inside the rectangle.
bool border_fill(Canvas& canvas, const Rect& rect, Color color, int32_t thickness);

// The brush selected through the canvas's brush stack, PATCOPY over the rectangle; false for no brush.
bool rect_pattern_fill(Canvas& canvas, const Rect& rect, os::BrushHandle brush);

// ---- Regions (logical units) ----
bool region_fill_brush(Canvas& canvas, os::RegionHandle region, os::BrushHandle brush);
bool region_fill(Canvas& canvas, os::RegionHandle region, Color color);
bool region_frame(Canvas& canvas, os::RegionHandle region, os::BrushHandle brush, Size size);
bool region_fill_framed(
    Canvas& canvas, os::RegionHandle region, os::BrushHandle fill, os::BrushHandle frame, Size size);

// ---- Ellipses ----
bool ellipse_draw(Canvas& canvas, const Rect& rect);
bool ellipse_pen_brush_draw(Canvas& canvas, const Rect& rect, const Pen& pen, const Brush& brush);
bool ellipse_fill(Canvas& canvas, const Rect& rect, Color color);
bool circle_draw(Canvas& canvas, Point centre, int32_t diameter);
bool circle_pen_brush_draw(
    Canvas& canvas, Point centre, int32_t diameter, const Pen& pen, const Brush& brush);
bool circle_fill(Canvas& canvas, Point centre, int32_t diameter, Color color);
bool ellipse_outline_draw(Canvas& canvas, const Rect& rect);
bool ellipse_outline_pen_draw(Canvas& canvas, const Rect& rect, const Pen& pen);
bool ellipse_outline_colored_draw(Canvas& canvas, const Rect& rect, Color color, int32_t width);

// ---- Polygons ----
bool polygon_draw(Canvas& canvas, const Point* points, int32_t count);
bool triangle_draw(Canvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);

// ---- Arrows (selected pen and brush unless a colour is given) ----
bool arrowhead_draw(Canvas& canvas, int32_t x, int32_t y, int32_t length, int32_t width, double angle);
// The sizes arrow_draw_line uses for two points `distance` apart and a head size.
struct ArrowLineSizes {
    int32_t head_size = 0;
    int32_t head_length = 0;
    int32_t head_width = 0;
};
ArrowLineSizes arrow_line_sizes(double distance, int32_t size);
// A shaft from `to` to `from` with a filled head at `from`.
bool arrow_draw_line(Canvas& canvas, Point from, Point to, int32_t size, Color color);
bool dart_draw(Canvas& canvas, int32_t x, int32_t y, double angle, int32_t width, int32_t length);
bool dart_fill_draw(
    Canvas& canvas, int32_t x, int32_t y, double angle, int32_t width, int32_t length, Color color);
bool triangle_head_draw(Canvas& canvas, int32_t x, int32_t y, double angle, int32_t width, int32_t length);
bool triangle_head_fill_draw(
    Canvas& canvas, int32_t x, int32_t y, double angle, int32_t width, int32_t length, Color color);
bool arrow_open_draw(Canvas& canvas, int32_t x, int32_t y, double angle, int32_t width, int32_t length);
bool arrow_open_colored_draw(
    Canvas& canvas, int32_t x, int32_t y, double angle, int32_t width, int32_t length, Color color);
// The polygon corners of the shapes above, for callers and tests: 4 for a dart, 3 for a triangle head.
void dart_points_get(int32_t x, int32_t y, double angle, int32_t width, int32_t length, Point out[4]);
void triangle_head_points_get(
    int32_t x, int32_t y, double angle, int32_t width, int32_t length, Point out[3]);

// ---- Outlined text ----
// The text as a path, filled with the selected brush and stroked with the selected pen. Narrower than
// the rectangle it is placed by the alignment letter ('a' centred, 'b' right, anything else left);
// lower than the rectangle it is centred vertically. False for empty text or an empty rectangle.
bool text_outline_draw(Canvas& canvas, const Rect& rect, const char* text, char alignment);
bool text_outline_pen_brush_draw(
    Canvas& canvas, const Rect& rect, const char* text, const Brush& brush, const Pen& pen, char alignment);
// A solid fill and a solid outline as wide as the canvas's horizontal scale, rounded up.
bool text_outline_colored_draw(
    Canvas& canvas, const Rect& rect, const char* text, Color fill, Color outline, char alignment);

// ---- Block arrows ----
enum ArrowDirection : int32_t {
    ARROW_UP = 1,
    ARROW_RIGHT = 2,
    ARROW_DOWN = 3,
    ARROW_LEFT = 4,
};
enum ArrowFlags : uint32_t {
    ARROW_INSET = 0x20,
    ARROW_DOUBLE = 0x40,
    ARROW_KEEP_PROPORTIONS = 0x800,
};
// The largest square drawn from the recoloured arrow images.
inline constexpr int32_t ARROW_IMAGE_SIDE_MAX = 59;
// Resource ids of the small arrow images, up, right, down, left.
inline constexpr int32_t ARROW_RESOURCE_FIRST = 2174;

bool arrow_triangle_draw(Canvas& canvas, const Rect& rect, int32_t direction);
// The arrowhead rectangles arrow_shape_draw fills (two for a double arrow); the count, 0 for none.
int32_t arrow_shape_rects_get(const Rect& rect, int32_t direction, uint32_t flags, Rect out[2]);
bool arrow_shape_draw(Canvas& canvas, const Rect& rect, int32_t direction, uint32_t flags);
bool arrow_draw(
    Canvas& canvas, const Rect& rect, int32_t direction, uint32_t flags, Color fill, Color outline);
// The colours cached for a direction's arrow image, oldest first (at most 5), for tests.
int32_t arrow_cache_count(int32_t direction);
bool arrow_cache_has(int32_t direction, Color color);
// Registers the small arrow images as the program's BINARY resources 2174..2177 (done on first use).
void arrow_resources_register();
