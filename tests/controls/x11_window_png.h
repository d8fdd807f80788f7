#pragma once
// A window's part of the screen (or any part) as a PNG file, for a developer to look at what a test saw.

#include "framework/os/window/window_system.h"
#include "tests/controls/x11_dialog_fixture.h"

#include <cairo.h>
#include <cstdint>
#include <string>

namespace x11_dialog {

// A rectangle of the screen.
inline bool screen_png_write(const os::Rect& rect, const std::string& path)
{
    const ScreenImage image = screen_read(rect);
    if (image.width() <= 0)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width(), image.height());
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = image.at(rect.left + x, rect.top + y);
    cairo_surface_mark_dirty(surface);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

inline bool window_png_write(os::WindowHandle window, const std::string& path)
{
    return screen_png_write(os::window_rect_get(window), path);
}

} // namespace x11_dialog
