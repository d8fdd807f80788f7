// Device-independent bitmaps from untrusted bytes: the header, masks, palette and pixels are all
// read from the input, which must never be read past its end.

#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/gdi_internal.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace os;
    static BitmapHandle target = bitmap_create(16, 16, 32);
    static DeviceContextHandle dc = dc_create_for_bitmap(target);
    BrushHandle brush = brush_pattern_create(data, size);
    if (handle_value(brush)) {
        object_select(dc, object_of(brush));
        pat_blt(dc, 0, 0, 16, 16, PATCOPY);
        object_select(dc, stock_object_get(WHITE_BRUSH));
        object_delete(object_of(brush));
    }
    // The same bytes as description and as pixels, at every split of a small prefix.
    std::size_t const split = size > 0 ? data[0] % (size + 1) : 0;
    BitmapHandle b = dib_section_create(data, split, data + split, size - split);
    if (handle_value(b))
        object_delete(object_of(b));
    dib_stretch(dc, 0, 0, 16, 16, 0, 0, 8, 8, data + split, size - split, data, split, SRCCOPY);
    // The bytes as a packed bitmap, compressed or not: drawn, and written into a bitmap of its size.
    gdi::DibFormat f;
    if (gdi::dib_format_parse(data, size, f, true) && f.pixel_offset <= size && f.width <= 256
        && f.height <= 256) {
        const std::uint8_t* pixels = data + f.pixel_offset;
        std::size_t const length = size - f.pixel_offset;
        dib_stretch(dc, 0, 0, 16, 16, 0, 0, f.width, f.height, pixels, length, data, f.pixel_offset, SRCCOPY);
        BitmapHandle t = bitmap_create(f.width, f.height > 0 ? f.height : 1, 32);
        dib_bits_set(t, 0, f.height, pixels, length, data, f.pixel_offset);
        object_delete(object_of(t));
    }
    return 0;
}
