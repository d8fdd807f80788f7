#pragma once
// A device-dependent bitmap: a bitmap selected into a memory canvas of its own, compatible with the
// canvas it was made for or a DIB section of a chosen depth, with an optional transparent colour whose
// mask (for drawing with SRCAND, then the picture with SRCPAINT) is made on first use.

#include "framework/core/geometry.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/color.h"

#include <cstdint>
#include <memory>

class DibBitmap;

class DDBitmap {
public:
    DDBitmap() = default;
    ~DDBitmap() { release(); }
    DDBitmap(const DDBitmap&) = delete;
    DDBitmap& operator=(const DDBitmap&) = delete;

    // ---- Queries ----
    bool is_empty() const { return os::is_null(m_canvas.bitmap_get()); }
    Size size_get() const { return m_size; }
    int32_t width() const { return m_size.width; }
    int32_t height() const { return m_size.height; }
    Canvas& canvas() { return m_canvas; }
    os::DeviceContextHandle hdc_get() const { return m_canvas.hdc_get(); }
    os::BitmapHandle bitmap_get() const { return m_canvas.bitmap_get(); }
    Color transparent_color_get() const { return m_transparent_color; }
    // The context of the transparency mask for drawing on `canvas`: white where a pixel lies within a
    // colour distance of 8 of the transparent colour (that pixel of the picture is made black), black
    // elsewhere. Made on first use; none without a transparent colour or on any failure.
    os::DeviceContextHandle mask_get(const Canvas& canvas);

    // ---- Commands ----
    void transparent_color_set(Color color) { m_transparent_color = color; }
    // A bitmap compatible with the reference; false for a non-positive size or no reference context.
    [[nodiscard]] bool create_compatible(const Canvas& reference, Size size);
    // A DIB section of the depth on a screen-compatible context, the initial bits copied in when given.
    [[nodiscard]] bool create_dib_section(
        Size size, int32_t bits_per_pixel, const void* initial_bits = nullptr);
    // Creates the bitmap and draws the picture scaled over all of it through the area-averaging scaler.
    [[nodiscard]] bool render_dib(
        const Canvas& reference, const DibBitmap& bitmap, Size size, double brightness);
    [[nodiscard]] bool render_dib_section(
        const Canvas& reference, const DibBitmap& bitmap, Size size, double brightness);
    // A DIB section the size of the inclusive rectangle at the canvas's depth, holding the canvas's pixels
    // from the rectangle's corner; false when the bitmap cannot be made (canvas_device.cpp).
    [[nodiscard]] bool canvas_copy(const Canvas& canvas, const Rect& rect);
    void release();

private:
    BitmapCanvas m_canvas;
    Size m_size;
    Color m_transparent_color { Color::NONE };
    std::unique_ptr<MemoryCanvas> m_mask;
};
