/*
 * Copies the window's rectangle of the screen into a cairo image and writes that image to the path
 * as a PNG.
 */
#pragma once
// A window's part of the X server's screen written as a PNG, for the pictures the main-window tests keep.

#include "tests/controls/x11_dialog_fixture.h"

#include <cairo.h>

#include <string>

inline bool window_png_write(os::WindowHandle window, const std::string& path)
{
    const os::Rect rect = os::window_rect_get(window);
    const x11_dialog::ScreenImage image = x11_dialog::screen_read(rect);
    // An empty read ends here, before a surface exists that would have to be destroyed.
    if (image.width() <= 0)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width(), image.height());
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The image is addressed in screen coordinates, the surface from 0, and its rows lie stride
    // bytes apart.
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = image.at(rect.left + x, rect.top + y);
    // Cairo has to be told that the pixels were changed behind its back.
    cairo_surface_mark_dirty(surface);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}
