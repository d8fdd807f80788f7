/*
 * Manages a memory device context together with the bitmap selected into it. create_for makes both
 * to match a reference canvas, ensure_size swaps in a larger bitmap, and free gives both back. The
 * bitmap that the context held at first is kept in m_previous_bitmap, because ours must be
 * selected out before it can be deleted.
 */
#include "framework/drawing/canvas.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/os/drawing/gdi.h"

#include <algorithm>

MemoryCanvas::~MemoryCanvas()
{
    free();
}

bool MemoryCanvas::create_for(const Canvas& reference, Size size)
{
    if (os::is_null(reference.hdc_get()) || size.width < 1 || size.height < 1)
        return false;
    // An exact match in size and depth is reused with its old pixels still in it.
    if (!os::is_null(hdc_get()) && size.width == m_width && size.height == m_height
        && gdi::bits_per_pixel_get(hdc_get()) == gdi::bits_per_pixel_get(reference.hdc_get()))
        return true;
    free();
    if (!dc_create_compatible(reference.hdc_get()))
        return false;
    // The size is set first because bitmap_create reads it from the members.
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
    // Each side only grows: 800 x 600 asked for 600 x 900 becomes 800 x 900. The old pixels are
    // not copied over.
    m_width = std::max(m_width, size.width);
    m_height = std::max(m_height, size.height);
    const os::BitmapHandle bigger = bitmap_create(gdi::bits_per_pixel_get(hdc_get()));
    // The members already hold the new size, which the old bitmap does not have, so everything is
    // released, the device context included.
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
    m_bitmap = os::BitmapHandle {};
    m_previous_bitmap = os::ObjectHandle {};
    release();
    m_width = m_height = 0;
}

os::BitmapHandle MemoryCanvas::bitmap_create(int32_t bits_per_pixel) const
{
    if (m_width < 1 || m_height < 1 || bits_per_pixel > 32)
        return os::BitmapHandle {};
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
