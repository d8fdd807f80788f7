#pragma once
// The faces of small controls drawn from recoloured stock images (the check mark, the caption-button
// face and the radio button, the program's own pictures registered as BINARY resources 2127, 2134 and
// 2146), the meter bar, the crosshair marker and glyph boxes.

#include "framework/core/geometry.h"
#include "framework/drawing/color.h"
#include "framework/drawing/glyph_table.h"

#include <cstdint>

class Canvas;
struct Surface;

inline constexpr int32_t STOCK_IMAGE_CHECK_MARK = 2127;
inline constexpr int32_t STOCK_IMAGE_CAPTION_FACE = 2134;
inline constexpr int32_t STOCK_IMAGE_RADIO = 2146;

// Control face flags.
inline constexpr uint32_t FACE_CHECKED = 0x80;
inline constexpr uint32_t FACE_OPAQUE = 0x400;
inline constexpr uint32_t METER_UPWARD = 0x4;
inline constexpr uint32_t METER_DIMMED = 0x1000;
inline constexpr uint32_t GLYPH_BOX_PRESSED = 0x100;
inline constexpr uint32_t GLYPH_BOX_SQUARE = 0x8;
inline constexpr uint32_t GLYPH_BOX_NO_INSET = 0x2000;

bool checkbox_face_draw(Canvas& canvas, const Rect& rect, Color fill, Color mark, uint32_t flags);
bool caption_face_draw(Canvas& canvas, const Rect& rect, Color color);
bool radio_face_draw(Canvas& canvas, const Rect& rect, Color ring, Color dot, uint32_t flags);
// The inner rectangle the meter's bar fills for a fraction (`fraction` above 0), for callers and tests.
Rect meter_bar_rect(const Rect& inner, double fraction, uint32_t flags);
bool meter_draw(Canvas& canvas, const Rect& rect, double fraction, int32_t border, const Surface& background,
    const Surface& bar, uint32_t flags);
bool crosshair_draw(Canvas& canvas, int32_t x, int32_t y, Color color);
bool glyph_box_draw(Canvas& canvas, const Rect& rect, GlyphId glyph, Color glyph_color,
    const Surface& surface, int32_t border, uint32_t flags, double size_factor, double brightness);
// Registers the stock images as the program's BINARY resources (done on first use).
void stock_images_register();
