// Window icons (_NET_WM_ICON) and the freedesktop system tray. A tray icon is a small window of its own
// that asks the tray manager (the owner of _NET_SYSTEM_TRAY_S<screen>) to embed it (XEmbed,
// SYSTEM_TRAY_REQUEST_DOCK); its mouse events become the callback messages of the owner window. The icon
// window shows the tray's background through it: pixels with at least half alpha are drawn, the others
// left out. A tray that starts announces itself with MANAGER on the root window.

#include "framework/os/x11/backend_x11_internal.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>

namespace os::detail {

namespace {

    constexpr long SYSTEM_TRAY_REQUEST_DOCK = 0;
    constexpr long XEMBED_MAPPED = 1;
    constexpr unsigned int TRAY_ICON_SIZE = 22; // until the tray gives the window its size

    // Finds the record by its X window. Null means the window is no tray icon, which tray_event
    // uses to leave the event to others.
    TrayIcon* tray_record(::Window native)
    {
        State* s = state_get();
        if (!s)
            return nullptr;
        for (auto& icon : s->tray_icons) {
            if (::Window(icon->native) == native)
                return icon.get();
        }
        return nullptr;
    }

} // namespace

void X11Backend::window_icon_changed(WindowRecord& record)
{
    ::Window native = ::Window(record.native);
    if (!native)
        return;
    Atom property = atom_named("_NET_WM_ICON");
    // With neither size set the property is removed, not written empty.
    if (record.icon.is_empty() && record.icon_large.is_empty()) {
        XDeleteProperty(m_display, native, property);
    } else {
        // Every size set, one after the other; format-32 properties travel as longs on the client side.
        std::vector<long> data;
        // Each image is its width, its height and then its pixels: a 16x16 and a 32x32 icon
        // together make 2 + 256 + 2 + 1024 = 1284 longs.
        for (const IconImage* icon : { &record.icon, &record.icon_large }) {
            if (icon->is_empty())
                continue;
            data.push_back(icon->width);
            data.push_back(icon->height);
            for (std::uint32_t pixel : icon->pixels)
                data.push_back(long(pixel));
        }
        // The length is counted in items, not bytes.
        XChangeProperty(m_display, native, property, XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    }
    XFlush(m_display);
}

// Creates the icon's window, fills in its properties and asks the tray's selection owner to dock
// it. False means no tray took the request, and no window is left behind.
bool X11Backend::tray_icon_add(TrayIcon& icon)
{
    std::string selection_name = "_NET_SYSTEM_TRAY_S" + std::to_string(m_screen);
    ::Window manager = XGetSelectionOwner(m_display, atom_named(selection_name.c_str()));
    if (manager == None)
        return false;
    XSetWindowAttributes attributes {};
    // The window's background is its parent's, so clearing it in tray_icon_draw brings the tray's
    // own background back.
    attributes.background_pixmap = ParentRelative;
    attributes.event_mask
        = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
    ::Window native = XCreateWindow(m_display, m_root, 0, 0, TRAY_ICON_SIZE, TRAY_ICON_SIZE, 0,
        CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
    if (!native)
        return false;
    // The version and the flags of _XEMBED_INFO. The mapped flag asks the embedder to show the
    // window; nothing here maps it.
    long info[2] = { 0, XEMBED_MAPPED };
    Atom embed_info = atom_named("_XEMBED_INFO");
    XChangeProperty(m_display, native, embed_info, embed_info, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(info), 2);
    XClassHint hint {};
    hint.res_name = const_cast<char*>("tembrola");
    hint.res_class = const_cast<char*>("Tembrola");
    XSetClassHint(m_display, native, &hint);
    // Set before the call below, which does nothing for an icon without a window.
    icon.native = native;
    tray_icon_changed(icon);

    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = manager;
    request.xclient.message_type = atom_named("_NET_SYSTEM_TRAY_OPCODE");
    request.xclient.format = 32;
    // The request carries a time, the opcode and the window to dock, in this order.
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = SYSTEM_TRAY_REQUEST_DOCK;
    request.xclient.data.l[2] = long(native);
    // XSendEvent only queues the request, and an error comes back later. Clearing the old error
    // first and waiting in XSync lets the test below see how the request went.
    g_last_error = 0;
    XSendEvent(m_display, manager, False, NoEventMask, &request);
    XSync(m_display, False);
    if (g_last_error != 0) {
        // The tray went away meanwhile.
        XDestroyWindow(m_display, native);
        XFlush(m_display);
        // With the handle zero again, later changes and removal leave the destroyed window alone.
        icon.native = 0;
        return false;
    }
    return true;
}

void X11Backend::tray_icon_changed(TrayIcon& icon)
{
    ::Window native = ::Window(icon.native);
    if (!native)
        return;
    // The tip is the window's name, which trays show on hovering.
    std::string tip = utf16_to_utf8(icon.data.tip);
    XChangeProperty(m_display, native, atom(Atom_NET_WM_NAME), atom(Atom_UTF8_STRING), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(tip.data()), int(tip.size()));
    // Zero width and height reach to the window's edges. The Expose event this causes comes back
    // through tray_event, which calls tray_icon_draw.
    XClearArea(m_display, native, 0, 0, 0, 0, True); // an exposure redraws the image
    XFlush(m_display);
}

void X11Backend::tray_icon_remove(TrayIcon& icon)
{
    if (icon.native)
        XDestroyWindow(m_display, ::Window(icon.native));
    XFlush(m_display);
    icon.native = 0;
}

void X11Backend::tray_icon_draw(::Window native)
{
    TrayIcon* icon = tray_record(native);
    XWindowAttributes attributes {};
    // The size is asked for at each drawing, because the tray may have changed it since the window
    // was created.
    if (!icon || !XGetWindowAttributes(m_display, native, &attributes))
        return;
    // Removes the previous image, which would otherwise show through where the new one is left
    // out. XClearWindow sends no Expose, so drawing does not set off another drawing. An icon
    // without an image ends here, with the background alone.
    XClearWindow(m_display, native);
    const IconImage& image = icon->data.icon;
    int width = attributes.width, height = attributes.height;
    if (image.is_empty() || width <= 0 || height <= 0 || attributes.depth < 24)
        return;
    // The image scaled to the window, nearest pixel; a mask of the pixels with at least half alpha.
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    // Mask rows are padded to whole bytes: a width of 22 takes 3 bytes a row, 66 for 22 rows.
    int mask_stride = (width + 7) / 8;
    std::vector<char> mask(std::size_t(mask_stride) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        // Rounding down keeps the source row inside the image: for 32 rows shown in 22, row 21
        // reads 21 * 32 / 22 = 30. The product is 64-bit so that large sizes cannot overflow it.
        int sy = int(std::int64_t(y) * image.height / height);
        for (int x = 0; x < width; ++x) {
            int sx = int(std::int64_t(x) * image.width / width);
            std::uint32_t argb = image.pixels[std::size_t(sy) * std::size_t(image.width) + std::size_t(sx)];
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = argb & 0xFFFFFF;
            // Bitmap data has the leftmost pixel in the lowest bit: x = 10 sets bit 2 of byte 1 in
            // its row.
            if ((argb >> 24) >= 0x80)
                mask[std::size_t(y) * std::size_t(mask_stride) + std::size_t(x / 8)] |= char(1 << (x % 8));
        }
    }
    // The image borrows the pixel buffer, so the vector must outlive it. A row is width * 4 bytes,
    // without padding.
    XImage* ximage = XCreateImage(m_display, attributes.visual, unsigned(attributes.depth), ZPixmap, 0,
        reinterpret_cast<char*>(pixels.data()), unsigned(width), unsigned(height), 32, width * 4);
    Pixmap clip = XCreateBitmapFromData(m_display, native, mask.data(), unsigned(width), unsigned(height));
    if (ximage && clip) {
        XSetClipMask(m_display, m_gc, clip);
        XPutImage(m_display, native, m_gc, ximage, 0, 0, 0, 0, unsigned(width), unsigned(height));
        // The graphics context outlives this call; a mask left in it would clip whatever is drawn
        // with it next.
        XSetClipMask(m_display, m_gc, None);
    }
    if (clip)
        XFreePixmap(m_display, clip);
    if (ximage) {
        // XDestroyImage frees the data it points to, and the vector would then free the same
        // memory again.
        ximage->data = nullptr; // the pixels are ours
        XDestroyImage(ximage);
    }
    XFlush(m_display);
}

// True means the event is dealt with. For an icon's window that includes events that cause
// nothing, such as structure changes.
bool X11Backend::tray_event(XEvent& event)
{
    if (event.type == ClientMessage && event.xclient.window == m_root
        && event.xclient.message_type == atom_named("MANAGER")) {
        std::string selection_name = "_NET_SYSTEM_TRAY_S" + std::to_string(m_screen);
        // MANAGER is sent for any manager selection, and its second long names which. One for
        // another selection or screen is consumed without effect.
        if (Atom(event.xclient.data.l[1]) == atom_named(selection_name.c_str()))
            tray_manager_started();
        return true;
    }
    TrayIcon* icon = tray_record(event.xany.window);
    if (!icon)
        return false;
    // Copied out first, so that the icon's record is not read again once a message has gone to the
    // owner.
    WindowHandle owner = icon->data.window;
    std::uint32_t id = icon->data.id;
    switch (event.type) {
    case Expose:
        // A count above zero says more exposures follow; the whole image is drawn once, at the
        // last.
        if (event.xexpose.count == 0)
            tray_icon_draw(event.xexpose.window);
        break;
    case MotionNotify:
        // The pointer's position, in root window coordinates, is passed on before the message that
        // goes with it.
        system_pointer_moved({ event.xmotion.x_root, event.xmotion.y_root });
        tray_mouse(owner, id, WM_MOUSEMOVE);
        break;
    case ButtonPress:
    case ButtonRelease: {
        bool up = event.type == ButtonRelease;
        std::uint32_t message = 0;
        switch (event.xbutton.button) {
        case 1:
            message = up ? WM_LBUTTONUP : WM_LBUTTONDOWN;
            break;
        case 2:
            message = up ? WM_MBUTTONUP : WM_MBUTTONDOWN;
            break;
        case 3:
            message = up ? WM_RBUTTONUP : WM_RBUTTONDOWN;
            break;
        // Other buttons, the wheel's 4 and 5 among them, leave the message at zero and nothing is
        // sent.
        default:
            break;
        }
        if (message) {
            system_pointer_moved({ event.xbutton.x_root, event.xbutton.y_root });
            tray_mouse(owner, id, message);
        }
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace os::detail
