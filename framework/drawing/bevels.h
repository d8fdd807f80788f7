#pragma once
// Borders drawn as bevels: bands of a thickness around a rectangle, lit on the top and left and
// shaded on the right and bottom (the reverse when sunken), plain, in frame styles, or with the
// gradients of a skin `Surface`; and the small filled faces built on them.
//
// Shadings: light is the colour shaded by +0.15, dark by -0.15; sunken borders exchange them. Borders
// thicker than 2 get inner edges, mitred corners and corner diagonals while the framework setting
// EnhancedBorders is on.
// Rectangles are inclusive; nothing is drawn without a device context or for a thickness below 1.

#include "framework/core/geometry.h"
#include "framework/drawing/color.h"

#include <cstdint>

class Canvas;
struct Surface;

// Border flags.
enum BorderFlags : uint32_t {
    BORDER_SUNKEN = 0x1,
    BORDER_BLACK_EDGE = 0x2,
    BORDER_VERTICAL = 0x4,
    BORDER_ROUNDED = 0x10,
};

inline constexpr double BEVEL_SHADE = 0.15;

bool bevel_draw(Canvas& canvas, const Rect& rect, Color color, uint32_t flags, int32_t thickness);
bool bevel_two_colour_draw(
    Canvas& canvas, const Rect& rect, Color top_left, Color bottom_right, uint32_t flags, int32_t thickness);
bool bevel_square_draw(
    Canvas& canvas, const Rect& rect, Color top_left, Color bottom_right, int32_t thickness);
// The mitre line of a bevel corner from (x, y) along (dx, dy), with the two lines beside it tinted 0.7
// of the way toward the side colours.
bool corner_diagonal_draw(Canvas& canvas, int32_t x, int32_t y, int32_t dx, int32_t dy, Color corner,
    Color first, Color second, int32_t length);
// Styles 1 raised, 2 sunken, 3 ridge, 4 groove, 5 graded ridge, 6 graded groove, others flat.
bool frame_draw(
    Canvas& canvas, const Rect& rect, int32_t style, Color color, int32_t thickness, uint32_t flags);
// Two, three or four colours (`count`), or the halves form (`halves`: colour 1 to 2, then 3 to 4).
bool gradient_border_draw(Canvas& canvas, const Rect& rect, const Color* colors, int32_t count, bool halves,
    int32_t thickness, uint32_t flags);
bool corner_border_draw(Canvas& canvas, const Rect& rect, Color top_left, Color top_right, Color bottom_left,
    Color bottom_right, int32_t thickness, uint32_t flags);
bool solid_band_border_draw(
    Canvas& canvas, const Rect& rect, const Color colors[4], int32_t thickness, uint32_t flags);
bool surface_border_draw(Canvas& canvas, const Rect& rect, const Surface& surface, int32_t thickness,
    uint32_t flags, double brightness);
// The surface drawn inside a border of width `border`; SURFACE_ROUND_ENDS gives the pill shape.
bool surface_box_draw(
    Canvas& canvas, const Rect& rect, const Surface& surface, int32_t border, uint32_t flags, double factor);

// A horizontal strip of the surface as it looks at the vertical position p (0..1), as a raised bar:
// the upper half shaded by -0.1, the lower half by +0.15. Colour types above 13 draw nothing.
bool surface_strip_draw(Canvas& canvas, const Rect& rect, const Surface& surface, double p);
// A frame of width `width` in the two colours (frame_draw's style by `frame_flags`' low byte, flat
// when 0) around the surface.
bool surface_frame_fill(Canvas& canvas, const Rect& rect, const Surface& surface, Color light, Color dark,
    int32_t width, uint32_t frame_flags);
// The surface clipped to a rounded rectangle whose corners are (height x corner factor) square, framed
// `outline` pixels wide in its average colour shaded away from its lightness.
bool surface_round_fill(
    Canvas& canvas, const Rect& rect, const Surface& surface, int32_t outline, double corner_factor);

// ---- Rings ----
// The region between a rounded rectangle over the rectangle and one inset by the thickness, less the
// exclusion rectangle grown by `growth` (none when `exclusion` is null).
bool ring_fill(Canvas& canvas, const Rect& rect, Color color, int32_t thickness, const Rect* exclusion,
    int32_t growth, int32_t outer_corner, int32_t inner_corner);
bool raised_ring_draw(
    Canvas& canvas, const Rect& rect, Color color, int32_t thickness, const Rect* exclusion, int32_t growth);

// ---- Faces ----
// Filled, with flag 0x10 clipped to a pill and inset by the border, then a bevel of the border.
bool rect_fill_framed(Canvas& canvas, const Rect& rect, Color color, uint32_t flags, int32_t border);
bool rect_fill_bordered(Canvas& canvas, const Rect& rect, Color fill, Color border, int32_t width);
bool rect_fill_3d(Canvas& canvas, const Rect& rect, Color fill, int32_t width, uint32_t flags);
// Kinds 2 and 3 a pyramid, 4 and 5 a ridge, others solid; flag 2 adds a black one-pixel border.
bool bevel_fill(Canvas& canvas, const Rect& rect, int32_t kind, Color color, uint32_t flags);
