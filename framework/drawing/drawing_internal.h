#pragma once
// Conversions at the boundary to the platform layer, for the drawing layer's own files. The
// framework's rectangles are inclusive; the platform layer's are exclusive on the right and bottom.

#include "framework/core/geometry.h"
#include "framework/os/types.h"

#include <algorithm>
#include <cstdint>

namespace drawing_internal {

inline int32_t saturate(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Inclusive to exclusive: right and bottom one further.
inline os::Rect os_rect_of(const Rect& r)
{
    return os::Rect { r.left, r.top, saturate(int64_t { r.right } + 1), saturate(int64_t { r.bottom } + 1) };
}

// Exclusive to inclusive.
inline Rect rect_of(const os::Rect& r)
{
    return Rect(r.left, r.top, saturate(int64_t { r.right } - 1), saturate(int64_t { r.bottom } - 1));
}

// A rectangle the drawing layer draws: not inverted, and a width and height that fit in 32 bits.
inline bool rect_is_drawable(const Rect& r)
{
    return r.right >= r.left && r.bottom >= r.top && int64_t { r.right } - r.left < INT32_MAX
        && int64_t { r.bottom } - r.top < INT32_MAX;
}

inline os::Point os_point_of(Point p)
{
    return os::Point { p.x, p.y };
}
inline os::Size os_size_of(Size s)
{
    return os::Size { s.width, s.height };
}

} // namespace drawing_internal

#include "framework/os/drawing/gdi.h"

namespace drawing_internal {

// The screen's vertical resolution in dots per inch.
inline int32_t screen_dpi_y()
{
    return os::screen_dpi_get();
}

} // namespace drawing_internal

namespace drawing_internal {

// The UTF-16 unit of each byte of narrow text (the ANSI code page maps every byte to one unit).
const char16_t* ansi_units();

} // namespace drawing_internal

namespace drawing_internal {

// The caches of recoloured stock images (the four arrowheads of arrow_draw, and the check mark,
// caption face and radio faces) keep only their newest entry; true when any entry went.
bool arrow_caches_trim();
bool face_caches_trim();
// Installs the listener that trims them when memory runs short; called before a cache first grows.
void caches_listener_ensure();

} // namespace drawing_internal
