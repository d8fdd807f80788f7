// Our drags into other programs over XDND (version 5), the source side of x11_drop.cpp.
//
// While a drag runs the pointer and the keyboard are grabbed on the root window, so every motion,
// the button release and Escape come to us wherever the pointer is. For each position the window
// under the pointer is looked up (skipping the drag image): one of ours is left to the window system;
// another program's top-level window (or a window inside a window manager's frame) that carries
// XdndAware gets XdndEnter, then XdndPosition messages, one at a time, each answered by XdndStatus.
// The drop sends XdndDrop and waits for XdndFinished, answering the target's requests for the
// XdndSelection (x11_clipboard.cpp serves them from the dragged items) meanwhile.

#include "framework/os/x11/backend_x11_internal.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <poll.h>

namespace os::detail {

namespace {

    constexpr long XDND_VERSION = 5;
    constexpr long XDND_VERSION_MIN = 3;
    constexpr int STATUS_TIMEOUT_MS = 2000;
    constexpr int FINISHED_TIMEOUT_MS = 5000;
    constexpr int FRAME_DEPTH_MAX = 4;

} // namespace

Atom X11Backend::xdnd_action_of(std::uint32_t effect) const
{
    auto* self = const_cast<X11Backend*>(this);
    if (effect & DROPEFFECT_COPY)
        return self->atom_named("XdndActionCopy");
    if (effect & DROPEFFECT_MOVE)
        return self->atom_named("XdndActionMove");
    if (effect & DROPEFFECT_LINK)
        return self->atom_named("XdndActionLink");
    return None;
}

std::uint32_t X11Backend::xdnd_effect_of(Atom action) const
{
    auto* self = const_cast<X11Backend*>(this);
    if (action == self->atom_named("XdndActionMove"))
        return DROPEFFECT_MOVE;
    if (action == self->atom_named("XdndActionLink"))
        return DROPEFFECT_LINK;
    if (action == None)
        return DROPEFFECT_NONE;
    return DROPEFFECT_COPY; // copy, and the actions we do not know (private, ask)
}

bool X11Backend::drag_source_begin(
    const std::vector<ClipboardItem>& items, const DragImage* image, std::uint32_t allowed)
{
    m_drag = {};
    m_drag.items = items;
    ::Window grab = m_root;
    if (XGrabPointer(m_display, grab, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
            GrabModeAsync, GrabModeAsync, None, None, CurrentTime)
        != GrabSuccess)
        return false;
    XGrabKeyboard(m_display, grab, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSetSelectionOwner(m_display, atom_named("XdndSelection"), m_selection_window, CurrentTime);

    // Every type the items are offered as; more than three go into XdndTypeList.
    std::vector<Atom> types = targets_of(items);
    XChangeProperty(m_display, m_selection_window, atom_named("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(types.data()), int(types.size()));
    // Every action the drag allows, so that a target may choose another than the one asked for.
    std::vector<Atom> actions;
    for (std::uint32_t effect : { DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK }) {
        if (allowed & effect)
            actions.push_back(xdnd_action_of(effect));
    }
    XChangeProperty(m_display, m_selection_window, atom_named("XdndActionList"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(actions.data()), int(actions.size()));

    if (image && image->size.width > 0 && image->size.height > 0
        && image->pixels.size() >= std::size_t(image->size.width) * std::size_t(image->size.height)) {
        // The image is the window's background, so the server repaints it without us.
        Pixmap pixmap = XCreatePixmap(
            m_display, m_root, unsigned(image->size.width), unsigned(image->size.height), unsigned(m_depth));
        XImage ximage {};
        ximage.width = image->size.width;
        ximage.height = image->size.height;
        ximage.format = ZPixmap;
        ximage.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(image->pixels.data()));
        ximage.byte_order = LSBFirst;
        ximage.bitmap_unit = 32;
        ximage.bitmap_bit_order = LSBFirst;
        ximage.bitmap_pad = 32;
        ximage.depth = m_depth;
        ximage.bytes_per_line = image->size.width * 4;
        ximage.bits_per_pixel = 32;
        ximage.red_mask = 0xFF0000;
        ximage.green_mask = 0x00FF00;
        ximage.blue_mask = 0x0000FF;
        if (XInitImage(&ximage))
            XPutImage(m_display, pixmap, m_gc, &ximage, 0, 0, 0, 0, unsigned(image->size.width),
                unsigned(image->size.height));
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.background_pixmap = pixmap;
        attributes.colormap = m_colormap;
        attributes.border_pixel = 0;
        attributes.save_under = True;
        Point at = cursor_position_get();
        m_drag.hot_spot = image->hot_spot;
        m_drag.image = XCreateWindow(m_display, m_root, at.x - image->hot_spot.x, at.y - image->hot_spot.y,
            unsigned(image->size.width), unsigned(image->size.height), 0, m_depth, InputOutput, m_visual,
            CWOverrideRedirect | CWBackPixmap | CWColormap | CWBorderPixel | CWSaveUnder, &attributes);
        XFreePixmap(m_display, pixmap);
        if (m_drag.image)
            XMapRaised(m_display, m_drag.image);
    }
    m_drag.active = true;
    XSync(m_display, False);
    return true;
}

// The XdndAware window of another program under a point: the topmost viewable top-level window there
// (our drag image aside), or inside a window manager's frame the client window that carries the
// property. Null for our own windows (`ours` set) and for windows that do not take drags.
::Window X11Backend::xdnd_aware_at(Point screen, int& version, bool& ours)
{
    version = 0;
    ours = false;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, m_root, &root, &parent, &children, &count))
        return 0;
    ::Window top = 0;
    for (unsigned int i = count; i-- > 0 && !top;) {
        ::Window w = children[i];
        if (w == m_drag.image)
            continue;
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_display, w, &a) || a.map_state != IsViewable || a.c_class != InputOutput)
            continue;
        if (screen.x >= a.x && screen.x < a.x + a.width + 2 * a.border_width && screen.y >= a.y
            && screen.y < a.y + a.height + 2 * a.border_width)
            top = w;
    }
    if (children)
        XFree(children);
    if (!top)
        return 0;
    if (!is_null(handle_of(top))) {
        ours = true;
        return 0;
    }
    ::Window w = top;
    for (int depth = 0; w && depth < FRAME_DEPTH_MAX; ++depth) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, w, atom_named("XdndAware"), 0, 1, False, XA_ATOM, &type, &format,
                &items, &after, &data)
                == Success
            && type == XA_ATOM && format == 32 && items == 1 && data) {
            version = int(*reinterpret_cast<const long*>(data));
            XFree(data);
            if (!is_null(handle_of(w))) {
                ours = true;
                return 0;
            }
            return version >= XDND_VERSION_MIN ? w : 0;
        }
        if (data)
            XFree(data);
        int x = 0, y = 0;
        ::Window child = 0;
        if (!XTranslateCoordinates(m_display, m_root, w, screen.x, screen.y, &x, &y, &child))
            return 0;
        w = child;
    }
    return 0;
}

void X11Backend::xdnd_source_send(const char* name, long l1, long l2, long l3, long l4)
{
    xdnd_message_send(m_drag.target, name, { long(m_selection_window), l1, l2, l3, l4 });
}

// The action asked for: Ctrl copies, Shift moves, both link; otherwise the first the source allows.
void X11Backend::xdnd_position_send()
{
    std::uint32_t wanted = m_drag.allowed;
    bool ctrl = (m_drag.key_state & MK_CONTROL) != 0, shift = (m_drag.key_state & MK_SHIFT) != 0;
    std::uint32_t by_keys = ctrl && shift ? DROPEFFECT_LINK
        : ctrl                            ? DROPEFFECT_COPY
        : shift                           ? DROPEFFECT_MOVE
                                          : 0;
    if (by_keys & m_drag.allowed)
        wanted = by_keys;
    xdnd_source_send("XdndPosition", 0, (long(m_drag.point.x) << 16) | (m_drag.point.y & 0xFFFF), CurrentTime,
        long(xdnd_action_of(wanted)));
    m_drag.status_waiting = true;
    m_drag.position_pending = false;
}

bool X11Backend::drag_source_move(Point screen, std::uint32_t key_state, std::uint32_t allowed)
{
    if (!m_drag.active)
        return false;
    if (m_drag.image) {
        XMoveWindow(m_display, m_drag.image, screen.x - m_drag.hot_spot.x, screen.y - m_drag.hot_spot.y);
        XFlush(m_display);
    }
    int version = 0;
    bool ours = false;
    ::Window target = xdnd_aware_at(screen, version, ours);
    if (target != m_drag.target) {
        drag_source_cancel();
        if (target) {
            m_drag.target = target;
            m_drag.version = int(std::min<long>(version, XDND_VERSION));
            std::vector<Atom> types = atom_list_property(m_selection_window, atom_named("XdndTypeList"));
            long more = types.size() > 3 ? 1 : 0;
            auto type_at = [&](std::size_t i) { return i < types.size() ? long(types[i]) : 0L; };
            xdnd_source_send(
                "XdndEnter", (long(m_drag.version) << 24) | more, type_at(0), type_at(1), type_at(2));
        }
    }
    if (!m_drag.target)
        return false;
    m_drag.point = screen;
    m_drag.key_state = key_state;
    m_drag.allowed = allowed;
    // One position at a time: the next goes out when the status of this one has come.
    if (m_drag.status_waiting)
        m_drag.position_pending = true;
    else
        xdnd_position_send();
    return true;
}

std::uint32_t X11Backend::drag_source_effect()
{
    return m_drag.accepted ? xdnd_effect_of(m_drag.action) & m_drag.allowed : DROPEFFECT_NONE;
}

bool X11Backend::xdnd_source_message(XClientMessageEvent& event)
{
    bool is_status = event.message_type == atom_named("XdndStatus");
    bool is_finished = event.message_type == atom_named("XdndFinished");
    if (!is_status && !is_finished)
        return false;
    if (!m_drag.active || event.format != 32 || ::Window(event.data.l[0]) != m_drag.target || !m_drag.target)
        return true; // an answer to a drag that is over
    if (is_status) {
        m_drag.status_waiting = false;
        m_drag.accepted = (event.data.l[1] & 1) != 0;
        m_drag.action = m_drag.accepted ? Atom(event.data.l[4]) : None;
        if (m_drag.position_pending)
            xdnd_position_send();
        return true;
    }
    m_drag.finished = true;
    // Before version 5 XdndFinished says nothing of the outcome: the last status stands.
    m_drag.finished_accepted = m_drag.version >= 5 ? (event.data.l[1] & 1) != 0 : m_drag.accepted;
    m_drag.finished_action = m_drag.version >= 5 ? Atom(event.data.l[2]) : m_drag.action;
    return true;
}

bool X11Backend::events_until(const std::function<bool()>& done, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (!XFilterEvent(&event, None))
                event_handle(event);
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            return false;
        pollfd fd { ConnectionNumber(m_display), POLLIN, 0 };
        poll(&fd, 1, int(std::min<long>(left, 100)));
    }
    return true;
}

std::uint32_t X11Backend::drag_source_drop()
{
    if (!m_drag.active || !m_drag.target)
        return DROPEFFECT_NONE;
    // The last position's answer decides whether there is a drop at all.
    if (m_drag.status_waiting
        && !events_until([this] { return !m_drag.status_waiting; }, STATUS_TIMEOUT_MS)) {
        drag_source_cancel();
        return DROPEFFECT_NONE;
    }
    if (m_drag.position_pending) {
        xdnd_position_send();
        if (!events_until([this] { return !m_drag.status_waiting; }, STATUS_TIMEOUT_MS)) {
            drag_source_cancel();
            return DROPEFFECT_NONE;
        }
    }
    if (!m_drag.accepted) {
        drag_source_cancel();
        return DROPEFFECT_NONE;
    }
    m_drag.finished = false;
    xdnd_source_send("XdndDrop", 0, CurrentTime, 0, 0);
    bool finished = events_until([this] { return m_drag.finished; }, FINISHED_TIMEOUT_MS);
    m_drag.target = 0;
    if (!finished || !m_drag.finished_accepted)
        return DROPEFFECT_NONE;
    // A target that took the drop without naming an action took the one it last agreed to.
    Atom action = m_drag.finished_action != None ? m_drag.finished_action : m_drag.action;
    return xdnd_effect_of(action) & m_drag.allowed;
}

void X11Backend::drag_source_cancel()
{
    if (m_drag.target)
        xdnd_source_send("XdndLeave", 0, 0, 0, 0);
    m_drag.target = 0;
    m_drag.version = 0;
    m_drag.status_waiting = false;
    m_drag.position_pending = false;
    m_drag.accepted = false;
    m_drag.action = None;
}

void X11Backend::drag_source_end()
{
    if (m_drag.image)
        XDestroyWindow(m_display, m_drag.image);
    if (XGetSelectionOwner(m_display, atom_named("XdndSelection")) == m_selection_window)
        XSetSelectionOwner(m_display, atom_named("XdndSelection"), None, CurrentTime);
    XDeleteProperty(m_display, m_selection_window, atom_named("XdndTypeList"));
    XDeleteProperty(m_display, m_selection_window, atom_named("XdndActionList"));
    XUngrabKeyboard(m_display, CurrentTime);
    XUngrabPointer(m_display, CurrentTime);
    XFlush(m_display);
    m_drag = {};
}

} // namespace os::detail
