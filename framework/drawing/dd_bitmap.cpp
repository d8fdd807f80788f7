/*
 * Makes and frees a bitmap held in its own memory canvas, and derives the mask for drawing it with
 * a transparent colour. The create functions first release what was there and set the size last,
 * so a failure leaves an empty object. The render functions build on them and scale a picture over
 * the new surface. mask_get reads the finished pixels, so draw the picture and set the transparent
 * colour before its first call.
 */
#include "framework/drawing/dd_bitmap.h"

#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/image_drawing.h"
#include "framework/os/drawing/gdi.h"

bool DDBitmap::create_compatible(const Canvas& reference, Size size)
{
    release();
    if (size.width <= 0 || size.height <= 0 || os::is_null(reference.hdc_get()))
        return false;
    if (!m_canvas.dc_create_compatible(reference.hdc_get()))
        return false;
    m_canvas.bitmap_set(m_canvas.bitmap_compatible_create(reference.hdc_get(), size));
    if (is_empty()) {
        release();
        return false;
    }
    m_size = size;
    return true;
}

bool DDBitmap::create_dib_section(Size size, int32_t bits_per_pixel, const void* initial_bits)
{
    release();
    if (size.width <= 0 || size.height <= 0)
        return false;
    m_canvas.bitmap_set(m_canvas.dib_canvas_create(size, bits_per_pixel, initial_bits));
    if (is_empty() || os::is_null(m_canvas.hdc_get())) {
        release();
        return false;
    }
    m_size = size;
    return true;
}

bool DDBitmap::render_dib(const Canvas& reference, const DibBitmap& bitmap, Size size, double brightness)
{
    // Rectangles include their right and bottom edges, hence the size less one.
    return create_compatible(reference, size)
        && dib_draw_scaled(
            m_canvas, bitmap, Rect(0, 0, size.width - 1, size.height - 1), IMAGE_DRAW_FILL_KEYED, brightness);
}

bool DDBitmap::render_dib_section(
    const Canvas& reference, const DibBitmap& bitmap, Size size, double brightness)
{
    return create_dib_section(size, reference.color_depth_get())
        && dib_draw_scaled(
            m_canvas, bitmap, Rect(0, 0, size.width - 1, size.height - 1), IMAGE_DRAW_FILL_KEYED, brightness);
}

void DDBitmap::release()
{
    // The transparent colour is kept, so it may be set before a create call.
    m_canvas.free();
    m_mask.reset();
    m_size = Size {};
}

os::DeviceContextHandle DDBitmap::mask_get(const Canvas& canvas)
{
    if (m_transparent_color.is_none() || is_empty())
        return os::DeviceContextHandle {};
    // A mask once made is reused until release, whatever is drawn or set in between.
    if (m_mask)
        return m_mask->hdc_get();
    const os::PixelBuffer picture = os::bitmap_pixels_get(bitmap_get());
    auto mask = std::make_unique<MemoryCanvas>();
    // Both buffers must cover m_size, or the loops below would run past their rows.
    if (!picture.pixels || picture.width < m_size.width || picture.height < m_size.height
        || !mask->create_for(canvas, m_size))
        return os::DeviceContextHandle {};
    const os::PixelBuffer bits = os::bitmap_pixels_get(mask->bitmap_get());
    if (!bits.pixels || bits.width < m_size.width || bits.height < m_size.height)
        return os::DeviceContextHandle {};
    for (int32_t y = 0; y < m_size.height; ++y) {
        // The stride is in bytes and can exceed the width, so it is turned into 32-bit pixels to
        // step between rows.
        uint32_t* row = picture.pixels + size_t(y) * size_t(picture.stride_bytes / 4);
        uint32_t* mask_row = bits.pixels + size_t(y) * size_t(bits.stride_bytes / 4);
        for (int32_t x = 0; x < m_size.width; ++x) {
            // Pixels are 0xAARRGGBB; colours compare as red, green and blue.
            const uint32_t p = row[x];
            const Color c(static_cast<int32_t>((p >> 16) & 0xFF), static_cast<int32_t>((p >> 8) & 0xFF),
                static_cast<int32_t>(p & 0xFF));
            const bool clear = c.distance(m_transparent_color) < 8;
            // AND with white keeps the destination and OR with black adds nothing, so a clear
            // pixel leaves the background as it was.
            mask_row[x] = clear ? 0x00FFFFFFu : 0u;
            if (clear)
                row[x] = 0;
        }
    }
    // Stored once complete; after a failure the next call starts afresh.
    m_mask = std::move(mask);
    return m_mask->hdc_get();
}
