// The screen's pixels as the X server shows them, for the dialog tests.

#include "framework/os/types.h"
#include "framework/os/utf.h"
#include "framework/os/window/window_system.h"
#include "tests/controls/x11_server_windows.h"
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
    // A null name makes Xlib take the server from DISPLAY. The connection lasts for this call
    // alone, so a test that changes DISPLAY between two calls reads from the new server.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return pixels;
    // The right and bottom edges are exclusive: left 10 and right 14 give a width of 4, the
    // columns 10 to 13.
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    XImage* got = XGetImage(display, DefaultRootWindow(display), rect.left, rect.top, unsigned(width),
        unsigned(height), AllPlanes, ZPixmap);
    if (got) {
        pixels.reserve(size_t(width) * size_t(height));
        // Pixel (x, y) of the rectangle lands at index y * width + x. The mask clears whatever the
        // server keeps above the 24 colour bits, so values compare equal to plain 0x00RRGGBB.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(uint32_t(XGetPixel(got, x, y)) & 0xFFFFFF);
        XDestroyImage(got);
    }
    XCloseDisplay(display);
    return pixels;
}

// Gives { -1, -1 } when the display cannot be opened.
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
    // With format 8 the length counts bytes, so no terminating null is stored. PropModeReplace
    // drops every resource set before; a caller that wants to keep some has to pass them again.
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(resources.data()), int(resources.size()));
    // Waits until the server has handled the change, so a connection opened after the return finds
    // the new resources.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

namespace {

    // _NET_WM_NAME as UTF-8, else WM_NAME as it is.
    std::string title_of(Display* display, ::Window window)
    {
        std::string title;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is in units of 32 bits: 1024 of them read at most 4096 bytes of title. At
        // format 8 the item count is the byte count, which the assignment relies on.
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                AnyPropertyType, &type, &format, &items, &after, &data)
                == Success
            && data && format == 8)
            title.assign(reinterpret_cast<const char*>(data), items);
        // Xlib allocates the data even when its format is not the one wanted, so it is freed
        // outside the check above.
        if (data)
            XFree(data);
        XTextProperty text {};
        if (title.empty() && XGetWMName(display, window, &text) && text.value) {
            title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
            XFree(text.value);
        }
        return title;
    }

} // namespace

// The title comes from the root window's direct child, not from the innermost window at the point.
// It is empty when the display cannot be opened or the point lies on the bare root window.
std::string server_title_at(os::Point screen)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    ::Window at = x11_test::native_at(display, screen).first;
    const ::Window root_window = DefaultRootWindow(display);
    // Up to the child of the root window that holds the point.
    while (at && at != root_window) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, at, &root, &parent, &children, &count))
            break;
        // Only the parent matters for the climb, but Xlib hands over the list of children too and
        // the caller has to free it.
        if (children)
            XFree(children);
        if (parent == root_window)
            break;
        at = parent;
    }
    const std::string title = at && at != root_window ? title_of(display, at) : std::string();
    XCloseDisplay(display);
    return title;
}

std::u16string server_caption_of(os::WindowHandle window)
{
    // Asks at the window's centre, so left 100 and right 500 probe x = 300. Another window
    // covering that point would give its own title instead.
    const os::Rect r = os::window_rect_get(window);
    return os::utf8_to_utf16(server_title_at(os::Point { (r.left + r.right) / 2, (r.top + r.bottom) / 2 }));
}

// The result is ordered topmost first: three children are visited as 2, 1, 0. Unmapped windows are
// left out.
std::vector<ServerWindow> server_windows_viewable()
{
    std::vector<ServerWindow> out;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return out;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        // XQueryTree lists the children bottom first.
        for (unsigned int i = count; i-- > 0;) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes)
                || attributes.map_state != IsViewable)
                continue;
            ServerWindow window;
            // The position is relative to the parent, which is the root window here, so it already
            // is a screen position.
            window.rect = { attributes.x, attributes.y, attributes.x + attributes.width,
                attributes.y + attributes.height };
            window.title = title_of(display, children[i]);
            // The name and the class are two separate allocations, each of which may be null and
            // is freed by itself.
            XClassHint hint {};
            if (XGetClassHint(display, children[i], &hint)) {
                window.class_name = hint.res_class ? hint.res_class : "";
                if (hint.res_name)
                    XFree(hint.res_name);
                if (hint.res_class)
                    XFree(hint.res_class);
            }
            out.push_back(window);
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return out;
}

// On false, rect keeps the value the caller gave it.
bool server_window_rect_get(uint64_t native, os::Rect& rect)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XWindowAttributes attributes;
    // IsViewable also requires every ancestor to be mapped; a mapped window inside an unmapped one
    // does not count.
    const bool viewable
        = XGetWindowAttributes(display, ::Window(native), &attributes) && attributes.map_state == IsViewable;
    if (viewable) {
        int x = 0, y = 0;
        ::Window child = 0;
        // This window may be nested, where attributes.x and y count from its parent. Translating
        // its own corner (0, 0) gives the screen position: a borderless child at (5, 25) in a
        // borderless parent at (100, 100) yields (105, 125).
        XTranslateCoordinates(display, ::Window(native), DefaultRootWindow(display), 0, 0, &x, &y, &child);
        rect = { x, y, x + attributes.width, y + attributes.height };
    }
    XCloseDisplay(display);
    return viewable;
}

} // namespace x11_dialog
