/*
 * Lists windows and asks for the desktop to be shown, each call over an X connection of its own
 * that closes on return; false means only that no display could be opened.
 */
#include "framework/os/x11/ewmh.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

class DisplayConnection {
public:
    DisplayConnection()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~DisplayConnection()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    // A copy would close the same Display twice.
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;
    Display* get() const { return m_display; }

private:
    Display* m_display = nullptr;
};

} // namespace

bool ewmh_windows_list(uint64_t parent, std::vector<uint64_t>& out)
{
    out.clear();
    DisplayConnection connection;
    Display* display = connection.get();
    if (!display)
        return false;
    // A nonzero parent gives its direct children, bottom of the stack first; zero gives the window
    // manager's client list.
    if (parent != 0) {
        Window root_return = 0;
        Window parent_return = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, Window(parent), &root_return, &parent_return, &children, &count)
            && children) {
            for (unsigned int i = 0; i < count; ++i)
                if (children[i] != 0)
                    out.push_back(children[i]);
            XFree(children);
        }
        return true;
    }
    const Atom client_list = XInternAtom(display, "_NET_CLIENT_LIST", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 1048576 windows are read. Without the property,
    // data stays null and the result is true with an empty list.
    if (XGetWindowProperty(display, DefaultRootWindow(display), client_list, 0, 1L << 20, False, XA_WINDOW,
            &type, &format, &count, &remaining, &data)
            == Success
        && data) {
        if (type == XA_WINDOW && format == 32) {
            // Xlib returns format 32 items as longs, 8 bytes each on 64-bit Linux, so a uint32_t
            // pointer would misread them.
            const unsigned long* windows = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                if (windows[i] != 0)
                    out.push_back(windows[i]);
        }
        XFree(data);
    }
    return true;
}

bool ewmh_showing_desktop_set(bool showing)
{
    DisplayConnection connection;
    Display* display = connection.get();
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = root;
    event.xclient.message_type = XInternAtom(display, "_NET_SHOWING_DESKTOP", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = showing ? 1 : 0;
    // The window manager receives this through its substructure selection on the root; true means
    // sent, not obeyed.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    return true;
}
