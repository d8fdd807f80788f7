#pragma once
// Coordinates of a framework window and its canvas. Controls and windows compute in unscaled layout
// units; the canvas carries a horizontal and a vertical scale and an origin, and its device context
// works in pixels. These routines convert points, rectangles and lengths between layout units, pixels,
// client coordinates (shifted by the canvas origin) and screen coordinates.
//
// Every conversion that involves a scale does nothing unless the canvas is scaling; a scale of 0
// leaves the unapplying conversions' input as it is. Rounding is to the nearest integer with halves
// away from zero unless stated otherwise. Rectangles are inclusive on all four sides.

#include "framework/core/geometry.h"

#include <cstdint>

class Canvas;
class WindowBase;

// ---- Layout units and pixels ----

// Layout to pixels: times the scales. (Points convert with the canvas's own scale_point_apply and
// scale_point_unapply, framework/drawing/canvas.h.)
Rect rect_scale(const Canvas& canvas, Rect rect);
int32_t scale_length_x_apply(const Canvas& canvas, int32_t length);
int32_t scale_length_y_apply(const Canvas& canvas, int32_t length);
// The double forms round the length also without scaling.
int32_t scale_length_x_apply(const Canvas& canvas, double length);
int32_t scale_length_y_apply(const Canvas& canvas, double length);

// Pixels to layout: divided by the scales.
Rect scale_rect_unapply(const Canvas& canvas, Rect rect);
// Left and top rounded down, right and bottom rounded up, so that the result covers every pixel of the
// rectangle, also at scales below 1.
Rect scale_rect_unapply_covering(const Canvas& canvas, Rect rect);
int32_t scale_length_x_unapply(const Canvas& canvas, int32_t length);
int32_t scale_length_y_unapply(const Canvas& canvas, int32_t length);

// ---- The canvas origin ----

// Layout client coordinates to the canvas's (plus the canvas origin), and back.
Point point_origin_add(const Canvas& canvas, Point point);
Rect rect_origin_add(const Canvas& canvas, Rect rect);
Point point_origin_subtract(const Canvas& canvas, Point point);
Rect rect_origin_subtract(const Canvas& canvas, Rect rect);

// ---- Client and screen ----

// Plus or minus the screen position of the window's client area.
Point point_client_to_screen_add(const WindowBase& window, Point point);
Rect rect_client_to_screen_add(const WindowBase& window, Rect rect);
Point point_screen_to_client_subtract(const WindowBase& window, Point point);

// Canvas to screen: minus the canvas origin, plus the client's screen position.
Point point_to_screen(const WindowBase& window, const Canvas& canvas, Point point);
Rect rect_to_screen(const WindowBase& window, const Canvas& canvas, Rect rect);
// A point in pixels to screen: the scale removed first.
Point point_pixels_to_screen(const WindowBase& window, const Canvas& canvas, Point point);
// Screen to canvas: minus the client's screen position, plus the canvas origin.
Point point_from_screen(const WindowBase& window, const Canvas& canvas, Point point);
// Screen to canvas, then layout to pixels.
Point point_window_to_control_scaled(const WindowBase& window, const Canvas& canvas, Point point);
// A rectangle in pixels to screen: the scale removed, then as rect_to_screen.
Rect rect_window_to_control(const WindowBase& window, const Canvas& canvas, Rect rect);
// Screen to window: minus the top-left corner of the window rectangle (frame included).
Point point_screen_to_frame(const WindowBase& window, Point point);
