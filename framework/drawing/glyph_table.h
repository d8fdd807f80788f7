#pragma once
// The glyph table: 77 small vector symbols (caption, scrollbar, drop-down, sort and spin buttons and
// the like) drawn in one colour to fit any rectangle at any scale. A glyph is chosen by its number
// (`GlyphId`, 1..77), as the appearance settings store it.

#include "framework/core/geometry.h"
#include "framework/drawing/color.h"

#include <cstdint>

class Canvas;

using GlyphId = int32_t;

inline constexpr GlyphId GLYPH_COUNT = 77;
inline constexpr GlyphId GLYPH_CLOSE = 1;
inline constexpr GlyphId GLYPH_PLUS = 2;
inline constexpr GlyphId GLYPH_MINUS = 3;
inline constexpr GlyphId GLYPH_MAXIMIZE = 18;
inline constexpr GlyphId GLYPH_RESTORE = 19;
inline constexpr GlyphId GLYPH_MINIMIZE = 20;
inline constexpr GlyphId GLYPH_ARROW_UP = 21;
inline constexpr GlyphId GLYPH_ARROW_RIGHT = 23;
inline constexpr GlyphId GLYPH_ARROW_DOWN = 25;
inline constexpr GlyphId GLYPH_ARROW_LEFT = 27;
inline constexpr GlyphId GLYPH_SQUARE_ROOT = 75;

// Draws the glyph into the rectangle; false (nothing drawn) for id 0 or above 77, an empty rectangle,
// no colour or no device context.
bool glyph_draw(Canvas& canvas, GlyphId id, const Rect& rect, Color color);
