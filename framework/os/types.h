#pragma once
// Basic value types shared by every part of the platform layer: points, sizes, rectangles, colours,
// handles and the parameter words of window messages.

#include <cstdint>

namespace os {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle of the platform layer. Its right and bottom edges are exclusive, as the window manager
// it stands in for counts them: {0, 0, 10, 5} covers ten columns and five rows. (The framework's own
// `Rect` above this layer is inclusive; it converts at the boundary.)
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool is_empty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour as 0x00BBGGRR: red in the low byte, the top byte zero.
using Color = std::uint32_t;

constexpr Color color_rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return Color(red) | (Color(green) << 8) | (Color(blue) << 16);
}
constexpr std::uint8_t color_red(Color c)
{
    return std::uint8_t(c & 0xFF);
}
constexpr std::uint8_t color_green(Color c)
{
    return std::uint8_t((c >> 8) & 0xFF);
}
constexpr std::uint8_t color_blue(Color c)
{
    return std::uint8_t((c >> 16) & 0xFF);
}

// Handles are opaque, pointer-sized values; 0 is no object. Each kind is its own type so that a window
// cannot be passed where a cursor is expected. The owner of each kind decides what the value means;
// a stale handle is looked up and found missing, never dereferenced.
enum class WindowHandle : std::uintptr_t {};
enum class CursorHandle : std::uintptr_t {};
enum class IconHandle : std::uintptr_t {};
enum class DeviceContextHandle : std::uintptr_t {};
enum class BitmapHandle : std::uintptr_t {};
enum class FontHandle : std::uintptr_t {};

template <typename Handle> constexpr std::uintptr_t handle_value(Handle h)
{
    return static_cast<std::uintptr_t>(h);
}

template <typename Handle> constexpr bool is_null(Handle h)
{
    return static_cast<std::uintptr_t>(h) == 0;
}

// The parameter words of a window message and its result, pointer-sized as on the system the message
// model comes from.
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

} // namespace os
