/*
 * Gives drawing tests a 32-bit bitmap to paint on through a device context and to read back pixel
 * by pixel. Drawing goes through the context, while the reading helpers go straight to the
 * bitmap's memory and swap red and blue to match Color. The counting and bounding helpers build on
 * that converted read. A separate function assembles a packed DIB as a byte string.
 */
#pragma once
// A small in-memory drawing surface for the drawing tests: a bitmap with a context on it.

#include "framework/os/drawing/gdi.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace os::test {

class TestSurface {
public:
    TestSurface(int width, int height, Color fill = 0xFFFFFF)
        : m_width(width)
        , m_height(height)
    {
        m_bitmap = bitmap_create(width, height, 32);
        m_dc = dc_create_for_bitmap(m_bitmap);
        PixelBuffer b = bitmap_pixels_get(m_bitmap);
        // Red and blue change places and the top byte stays 0: a fill of 0x0000FF is stored as
        // 0xFF0000. The single index relies on rows of exactly width pixels.
        for (int i = 0; i < width * height; ++i)
            b.pixels[i] = ((fill & 0xFF) << 16) | (fill & 0xFF00) | ((fill >> 16) & 0xFF);
    }
    ~TestSurface()
    {
        // The context goes first, while the bitmap it was made on still exists.
        dc_delete(m_dc);
        object_delete(object_of(m_bitmap));
    }
    // A copy would make two destructors release the same context and bitmap.
    TestSurface(const TestSurface&) = delete;
    TestSurface& operator=(const TestSurface&) = delete;

    DeviceContextHandle dc() const { return m_dc; }
    BitmapHandle bitmap() const { return m_bitmap; }
    // The colour at a pixel as 0x00BBGGRR.
    Color at(int x, int y) const
    {
        std::uint32_t p = raw(x, y);
        return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
    }
    // There is no range check, so x and y must lie inside the surface. Row 0 comes first in
    // memory.
    std::uint32_t raw(int x, int y) const { return bitmap_pixels_get(m_bitmap).pixels[y * m_width + x]; }
    void raw_set(int x, int y, std::uint32_t v) { bitmap_pixels_get(m_bitmap).pixels[y * m_width + x] = v; }
    int count(Color c) const
    {
        int n = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                n += at(x, y) == c;
        return n;
    }
    // The bounding box of the pixels of colour c, exclusive; empty when there are none.
    Rect bounds(Color c) const
    {
        // The box starts inside out, so the first match sets all four edges: a lone pixel at (2,
        // 1) gives { 2, 1, 3, 2 }. With no match right stays -1 and an empty Rect is returned.
        Rect r { m_width, m_height, -1, -1 };
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (at(x, y) == c) {
                    r.left = x < r.left ? x : r.left;
                    r.top = y < r.top ? y : r.top;
                    r.right = x + 1 > r.right ? x + 1 : r.right;
                    r.bottom = y + 1 > r.bottom ? y + 1 : r.bottom;
                }
        return r.right < 0 ? Rect {} : r;
    }
    Rect bounds_not(Color c) const
    {
        Rect r { m_width, m_height, -1, -1 };
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (at(x, y) != c) {
                    r.left = x < r.left ? x : r.left;
                    r.top = y < r.top ? y : r.top;
                    r.right = x + 1 > r.right ? x + 1 : r.right;
                    r.bottom = y + 1 > r.bottom ? y + 1 : r.bottom;
                }
        return r.right < 0 ? Rect {} : r;
    }

private:
    int m_width;
    int m_height;
    BitmapHandle m_bitmap {};
    DeviceContextHandle m_dc {};
};

// A packed 32-bit DIB (bottom-up): the header, then the pixel words (0xAARRGGBB, stored little-endian).
inline std::string packed_dib_32(
    std::int32_t width, std::int32_t height, const std::vector<std::uint32_t>& pixels)
{
    // Header fields not written below stay zero. A positive height means the first words in pixels
    // are the bottom row.
    std::string d(40, '\0');
    std::uint32_t const header = 40;
    std::uint16_t const planes = 1;
    std::uint16_t const bits = 32;
    std::memcpy(&d[0], &header, 4);
    std::memcpy(&d[4], &width, 4);
    std::memcpy(&d[8], &height, 4);
    std::memcpy(&d[12], &planes, 2);
    std::memcpy(&d[14], &bits, 2);
    for (std::uint32_t v : pixels)
        d.append(reinterpret_cast<const char*>(&v), 4);
    return d;
}

} // namespace os::test
