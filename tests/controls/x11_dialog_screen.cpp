// The screen's pixels as the X server shows them, for the dialog tests.

#include "framework/os/types.h"
// The test framework's headers come before Xlib's, whose macros clash with them.
#include "tests/os/x11_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace x11_dialog {

// Reads a rectangle of the root window, 0x00RRGGBB per pixel, row by row (empty when it cannot).
std::vector<uint32_t> screen_pixels_read(os::Rect rect)
{
    std::vector<uint32_t> pixels;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return pixels;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    XImage* got = XGetImage(display, DefaultRootWindow(display), rect.left, rect.top, unsigned(width),
        unsigned(height), AllPlanes, ZPixmap);
    if (got) {
        pixels.reserve(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(uint32_t(XGetPixel(got, x, y)) & 0xFFFFFF);
        XDestroyImage(got);
    }
    XCloseDisplay(display);
    return pixels;
}

os::Point server_window_origin_at(os::Point screen)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return { -1, -1 };
    const os::Point origin = x11_test::native_at(display, screen).second;
    XCloseDisplay(display);
    return origin;
}

// Replaces the resources (RESOURCE_MANAGER) of the named display's root window; false without it.
bool display_resources_set(const std::string& display_name, const std::string& resources)
{
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
        return false;
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(resources.data()), int(resources.size()));
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

} // namespace x11_dialog
