#include "framework/drawing/canvas.h"

#include "framework/drawing/gdi_wrappers.h"
#include "framework/os/drawing/gdi.h"

#include <algorithm>

MemoryCanvas::~MemoryCanvas() { free(); }

bool MemoryCanvas::create_for(const Canvas& reference, Size size)
{
    if (os::is_null(reference.hdc_get()) || size.width < 1 || size.height < 1)
        return false;
    if (!os::is_null(hdc_get()) && size.width == m_width && size.height == m_height &&
        gdi::bits_per_pixel_get(hdc_get()) == gdi::bits_per_pixel_get(reference.hdc_get()))
        return true;
    free();
    if (!dc_create_compatible(reference.hdc_get()))
        return false;
    m_width = size.width;
    m_height = size.height;
    m_bitmap = bitmap_create(gdi::bits_per_pixel_get(hdc_get()));
    if (os::is_null(m_bitmap)) {
        release();
        m_width = m_height = 0;
        return false;
    }
    m_previous_bitmap = gdi::object_select(hdc_get(), os::object_of(m_bitmap));
    return true;
}

bool MemoryCanvas::ensure_size(Size size)
{
    if (os::is_null(hdc_get()) || size.width < 1 || size.height < 1)
        return false;
    if (!os::is_null(m_bitmap) && m_width >= size.width && m_height >= size.height)
        return true;
    m_width = std::max(m_width, size.width);
    m_height = std::max(m_height, size.height);
    const os::BitmapHandle bigger = bitmap_create(gdi::bits_per_pixel_get(hdc_get()));
    if (os::is_null(bigger)) {
        free();
        return false;
    }
    if (!os::is_null(m_bitmap)) {
        gdi::object_select(hdc_get(), m_previous_bitmap);
        gdi::gdi_delete(os::object_of(m_bitmap));
    }
    m_bitmap = bigger;
    m_previous_bitmap = gdi::object_select(hdc_get(), os::object_of(m_bitmap));
    return true;
}

void MemoryCanvas::free()
{
    if (!os::is_null(m_bitmap)) {
        if (!os::is_null(hdc_get()) && !os::is_null(m_previous_bitmap))
            gdi::object_select(hdc_get(), m_previous_bitmap);
        gdi::gdi_delete(os::object_of(m_bitmap));
    }
    m_bitmap = os::BitmapHandle{};
    m_previous_bitmap = os::ObjectHandle{};
    release();
    m_width = m_height = 0;
}

os::BitmapHandle MemoryCanvas::bitmap_create(int32_t bits_per_pixel) const
{
    if (m_width < 1 || m_height < 1 || bits_per_pixel > 32)
        return os::BitmapHandle{};
    return gdi::dib_section_create(m_width, m_height, bits_per_pixel, nullptr);
}

Size MemoryCanvas::bitmap_size_get(int32_t* bits) const
{
    int32_t depth = 0;
    const Size size = gdi::bitmap_size_get(m_bitmap, &depth);
    if (bits)
        *bits = depth;
    return size;
}

bool MemoryCanvas::transparency_mask_make(const Canvas& reference, Color transparent, MemoryCanvas& mask)
{
    mask.free();
    if (transparent.is_none() || os::is_null(m_bitmap))
        return false;
    const os::PixelBuffer picture = os::bitmap_pixels_get(m_bitmap);
    if (!picture.pixels || !mask.create_for(reference, Size{m_width, m_height}))
        return false;
    const os::PixelBuffer bits = os::bitmap_pixels_get(mask.bitmap_get());
    if (!bits.pixels || bits.width < m_width || bits.height < m_height) {
        mask.free();
        return false;
    }
    for (int32_t y = 0; y < m_height; ++y) {
        uint32_t* row = picture.pixels + size_t(y) * size_t(picture.stride_bytes / 4);
        uint32_t* mask_row = bits.pixels + size_t(y) * size_t(bits.stride_bytes / 4);
        for (int32_t x = 0; x < m_width; ++x) {
            // Pixels are 0xAARRGGBB; colours compare as red, green and blue.
            const uint32_t p = row[x];
            const Color c(static_cast<int32_t>((p >> 16) & 0xFF), static_cast<int32_t>((p >> 8) & 0xFF),
                          static_cast<int32_t>(p & 0xFF));
            const bool clear = c.distance(transparent) < 8;
            mask_row[x] = clear ? 0x00FFFFFFu : 0u;
            if (clear)
                row[x] = 0;
        }
    }
    return true;
}
