// The gallery's use of Xlib, apart from the framework's names (Xlib has a Window and a Region too):
// the display's Xft.dpi resource for the run, and the screen's pixels.

#include "tools/gallery/gallery_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <optional>

namespace {

// Gives no value when the root window has no such property, which is different from an empty text:
// root_resources_set later deletes the property in the one case and writes it in the other. The
// length 1 << 20 counts units of four bytes, so up to 4 MiB are read.
std::optional<std::string> root_resources_get(Display* display)
{
    const Atom name = XInternAtom(display, "RESOURCE_MANAGER", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), name, 0, 1 << 20, False, XA_STRING, &type,
            &format, &count, &after, &data)
            != Success
        || !data)
        return std::nullopt;
    // Copied with its length before XFree releases Xlib's buffer.
    std::string text(reinterpret_cast<char*>(data), count);
    XFree(data);
    return text;
}

void root_resources_set(Display* display, const std::optional<std::string>& text)
{
    const Atom name = XInternAtom(display, "RESOURCE_MANAGER", False);
    if (!text)
        XDeleteProperty(display, DefaultRootWindow(display), name);
    else
        XChangeProperty(display, DefaultRootWindow(display), name, XA_STRING, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(text->data()), int(text->size()));
    // Waits until the server has handled the change, so that it is in force before the connection
    // is closed.
    XSync(display, False);
}

// The resources with Xft.dpi replaced (or added).
std::string with_dpi(const std::string& resources, int dpi)
{
    // Drops old Xft.dpi lines and blank lines and puts the new value last. With 144, "Xft.dpi: 96"
    // followed by "Xcursor.size: 24" becomes the Xcursor.size line and then Xft.dpi with 144. A
    // last line without a line break is kept and gets one.
    std::string out;
    size_t start = 0;
    while (start < resources.size()) {
        size_t end = resources.find('\n', start);
        if (end == std::string::npos)
            end = resources.size();
        std::string const line = resources.substr(start, end - start);
        if (line.rfind("Xft.dpi:", 0) != 0 && !line.empty())
            out += line + "\n";
        start = end + 1;
    }
    return out + "Xft.dpi:\t" + std::to_string(dpi) + "\n";
}

// The text from before the change, kept for gallery_dpi_restore; no value means there was no
// property.
std::optional<std::string> g_resources;
bool g_changed = false;

} // namespace

// Returns false, with nothing changed, if the display cannot be opened. The property belongs to
// the root window and so outlives this connection.
bool gallery_dpi_set(int dpi)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    g_resources = root_resources_get(display);
    root_resources_set(display, with_dpi(g_resources.value_or(""), dpi));
    g_changed = true;
    XCloseDisplay(display);
    return true;
}

void gallery_dpi_restore()
{
    // Without a change there is nothing saved, and writing g_resources would delete the user's
    // property.
    if (!g_changed)
        return;
    if (Display* display = XOpenDisplay(nullptr)) {
        root_resources_set(display, g_resources);
        XCloseDisplay(display);
    }
    g_changed = false;
}

// Returns the pixels row by row as 0xRRGGBB on the usual true-colour screens, or nothing on
// failure. The rectangle must lie within the screen, as XGetImage raises an X error otherwise;
// picture_write clips it first.
std::vector<uint32_t> gallery_screen_read(int left, int top, int width, int height)
{
    std::vector<uint32_t> pixels;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return pixels;
    XSync(display, False);
    if (XImage* got = XGetImage(display, DefaultRootWindow(display), left, top, unsigned(width),
            unsigned(height), AllPlanes, ZPixmap)) {
        pixels.reserve(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(uint32_t(XGetPixel(got, x, y)) & 0xFFFFFF);
        XDestroyImage(got);
    }
    XCloseDisplay(display);
    return pixels;
}
