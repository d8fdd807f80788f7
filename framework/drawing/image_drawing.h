#pragma once
// Putting bitmaps onto a canvas: device-independent bitmaps (directly, or through the area-averaging
// scaler with a brightness), packed DIBs, device-dependent bitmaps, other contexts and icons. Command
// images are drawn by the operations of command_image.h.
//
// Rectangles are inclusive. Every operation does nothing and reports false without a device context.

#include "framework/core/geometry.h"
#include "framework/os/drawing/gdi_handles.h"

#include <cstddef>
#include <cstdint>

class Canvas;
class DDBitmap;
class DibBitmap;
class MemoryCanvas;

// Image draw flags.
enum ImageDrawFlags : uint32_t {
    IMAGE_DRAW_TRANSPARENT = 0x1, // colour key or mask
    IMAGE_DRAW_BRIGHTENED = 0x2, // brightness x 1.2 on scaled paths
    IMAGE_DRAW_DIMMED = 0x4, // brightness x 0.7 on scaled paths
    IMAGE_DRAW_FILL_KEYED = 0x8, // scaler: uncovered parts in the transparent index's colour
    IMAGE_DRAW_OWN_SIZE = 0x10, // drawn at the image's own size through the alpha path
    IMAGE_DRAW_NO_ALPHA = 0x20, // never the alpha path
};

inline constexpr double IMAGE_DIMMED_GAIN = 0.7;
inline constexpr double IMAGE_BRIGHTENED_GAIN = 1.2;
// A scaled block whose opaque part covers less than this share of its area stays transparent.
inline constexpr double IMAGE_COVERED_SHARE = 0.45;

// The source rectangle of the bitmap into the destination. Flag 0x1 draws through the bitmap's mask;
// 0x4 ANDs a grey brush over it, 0x2 ORs a white one.
bool dib_draw_rect(Canvas& canvas, DibBitmap& bitmap, const Rect& dest, const Rect& source, uint32_t flags);
bool dib_draw(Canvas& canvas, DibBitmap& bitmap, const Rect& dest, uint32_t flags);
bool packed_dib_draw(Canvas& canvas, const void* bytes, size_t length, const Rect& dest);
// The area-averaging scaler; the bitmap is drawn directly when nothing needs scaling or brightening.
bool dib_draw_scaled(
    Canvas& canvas, const DibBitmap& bitmap, const Rect& dest, uint32_t flags, double brightness);
// The scaler's picture alone: a 24-bit bitmap of the destination size (with a mask when the source has
// a transparent index). False for a size that is not positive.
bool dib_scale_into(const DibBitmap& bitmap, int32_t width, int32_t height, uint32_t flags, double brightness,
    DibBitmap& out);
bool ddb_draw(Canvas& canvas, DDBitmap& bitmap, const Rect& dest, uint32_t flags);
bool stretch_from(Canvas& canvas, os::DeviceContextHandle source, const Rect& source_rect, const Rect& dest);
// Copies the top-left `size` of the memory canvas to `point` of the destination context.
bool memory_canvas_blit_to(MemoryCanvas& canvas, os::DeviceContextHandle dest, Point point, Size size);
bool icon_draw(Canvas& canvas, const Rect& rect, os::IconHandle icon, os::BrushHandle background);
