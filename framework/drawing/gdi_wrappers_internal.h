#pragma once
// The stretch of `gdi::dib_stretch_draw` with its drawing primitive replaceable, so that the tiled
// fall-back for a platform out of memory can be driven.

#include "framework/drawing/gdi_wrappers.h"

#include <cstddef>

namespace gdi_internal {

enum class StretchResult { Drawn, OutOfMemory, Failed };

// One stretch: destination x, y, width, height and source x, y (from the bottom row for a bottom-up
// bitmap), width, height.
struct StretchCall {
    int32_t x, y, width, height;
    int32_t source_x, source_y, source_width, source_height;
};

using StretchPrimitive = StretchResult (*)(void* context, os::DeviceContextHandle dc, const StretchCall& call,
    const void* bits, const void* info, uint32_t rop);

bool dib_stretch_draw_using(StretchPrimitive primitive, void* context, os::DeviceContextHandle dc,
    const void* bits, const void* info, const Rect& dest, const Rect& source, uint32_t rop);

// The lengths of a packed DIB's header block (header, masks, palette) and of its pixel bytes, read
// from its header; false for a header that is not one.
bool dib_lengths_get(const void* info, std::size_t& info_length, std::size_t& pixels_length);

// The platform layer's stretch.
StretchResult platform_stretch(void* context, os::DeviceContextHandle dc, const StretchCall& call,
    const void* bits, const void* info, uint32_t rop);

} // namespace gdi_internal
