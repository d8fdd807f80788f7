// Device-independent bitmaps from untrusted bytes: the header, masks, palette and pixels are all
// read from the input, which must never be read past its end.

#include "framework/os/gdi.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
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
    return 0;
}
