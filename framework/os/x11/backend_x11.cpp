// The X11 backend. Every window of ours is an X window without decorations (the framework draws its own
// frame); top-level windows carry the property _CORVANE_CLASS with their class name, which marks them as
// framework windows that accept our client messages. Pixels are painted by the drawing layer into the
// window's surface in memory and shown in the X window (x11_present.cpp). The backend works with and
// without a window manager: without one it moves, stacks and focuses windows itself.
//
// Messages between processes are ClientMessage events of type _CORVANE_MESSAGE: message number, wParam
// and lParam as 32-bit halves. The receiver accepts only registered messages (message_queue.cpp).
// The clipboard is the CLIPBOARD selection (x11_clipboard.cpp).

#include "framework/os/x11/backend_x11_internal.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace os::detail {

std::atomic<int> g_last_error { 0 };

namespace {

    int error_handler(Display*, XErrorEvent* event)
    {
        // Errors are expected: a window of another process may vanish between two requests.
        g_last_error = event->error_code;
        return 0;
    }

    constexpr std::uintptr_t FOREIGN_TAG = std::uintptr_t(1) << 62;

} // namespace

X11Backend::~X11Backend()
{
    if (!m_display)
        return;
    for (auto& [shape, cursor] : m_cursors)
        XFreeCursor(m_display, cursor);
    if (m_input_context)
        XDestroyIC(m_input_context);
    if (m_input_method)
        XCloseIM(m_input_method);
    if (m_selection_window)
        XDestroyWindow(m_display, m_selection_window);
    if (m_gc)
        XFreeGC(m_display, m_gc);
    XCloseDisplay(m_display);
}

bool X11Backend::open(const std::string& display_name)
{
    // Without a name and without DISPLAY there is no display to open (as Xlib would find): the start of a
    // program without one loads no part of Xlib.
    const char* display_variable = std::getenv("DISPLAY");
    if (display_name.empty() && (!display_variable || !*display_variable))
        return false;
    XInitThreads();
    m_display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (!m_display)
        return false;
    XSetErrorHandler(error_handler);
    m_screen = DefaultScreen(m_display);
    m_root = RootWindow(m_display, m_screen);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(m_display, &event_base, &error_base, &major, &minor))
        return false;
    m_has_fixes = XFixesQueryExtension(m_display, &m_fixes_event_base, &error_base) != 0;
    m_has_randr = XRRQueryExtension(m_display, &event_base, &error_base) != 0;

    const char* names[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING",
        "_MOTIF_WM_HINTS", "_NET_WM_PID", "_NET_ACTIVE_WINDOW", "_NET_WM_STATE", "_NET_WM_STATE_ABOVE",
        "_NET_WM_WINDOW_OPACITY", "_NET_WORKAREA", "_NET_SUPPORTING_WM_CHECK", "CLIPBOARD", "TARGETS",
        "_CORVANE_CLASS", "_CORVANE_MESSAGE", "_CORVANE_SELECTION", "INCR", "WM_STATE", "_NET_CLIENT_LIST",
        "text/plain;charset=utf-8", "WM_CLASS" };
    static_assert(sizeof names / sizeof names[0] == ATOM_COUNT);
    XInternAtoms(m_display, const_cast<char**>(names), ATOM_COUNT, False, m_atoms);

    XVisualInfo wanted {};
    wanted.screen = m_screen;
    wanted.depth = 24;
    wanted.c_class = TrueColor;
    int count = 0;
    XVisualInfo* found
        = XGetVisualInfo(m_display, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &count);
    if (!found)
        return false;
    m_visual = found[0].visual;
    m_depth = found[0].depth;
    XFree(found);
    if (m_visual != DefaultVisual(m_display, m_screen))
        m_colormap = XCreateColormap(m_display, m_root, m_visual, AllocNone);
    else
        m_colormap = DefaultColormap(m_display, m_screen);

    // Key repeat arrives as presses only, so that a held key repeats WM_KEYDOWN without WM_KEYUP.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(m_display, True, &supported);

    // Characters come from the input method, which also composes dead keys.
    input_method_open();

    m_selection_window = XCreateSimpleWindow(m_display, m_root, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(m_display, m_selection_window, PropertyChangeMask);
    if (m_has_fixes)
        XFixesSelectSelectionInput(
            m_display, m_selection_window, atom(Atom_CLIPBOARD), XFixesSetSelectionOwnerNotifyMask);
    // Structure events bring the MANAGER announcement of a tray that starts.
    XSelectInput(m_display, m_root, PropertyChangeMask | StructureNotifyMask);
    m_gc = XCreateGC(m_display, m_selection_window, 0, nullptr);
    present_open();
    screen_open();
    lock_state_read();
    XSync(m_display, False);
    return true;
}

bool X11Backend::window_manager_present()
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool present = XGetWindowProperty(m_display, m_root, atom(Atom_NET_SUPPORTING_WM_CHECK), 0, 1, False,
                       XA_WINDOW, &type, &format, &items, &after, &data)
            == Success
        && type == XA_WINDOW && items == 1;
    if (data)
        XFree(data);
    return present;
}

void X11Backend::lock_state_read()
{
    State* s = state_get();
    if (!s)
        return;
    unsigned int indicators = 0;
    XkbGetIndicatorState(m_display, XkbUseCoreKbd, &indicators);
    auto set = [&](std::uint32_t vk, bool on) {
        std::uint8_t old = s->async_key_state[vk].load();
        s->async_key_state[vk].store(std::uint8_t((old & 0x80) | (on ? 1 : 0)));
    };
    set(VK_CAPITAL, indicators & 0x1);
    set(VK_NUMLOCK, indicators & 0x2);
}

void X11Backend::modifiers_follow_server(unsigned int state)
{
    // Alt is whichever modifier the Alt keys set (Mod1 on common keymaps); AltGr sets another one.
    const unsigned int alt = XkbKeysymToModifiers(m_display, XK_Alt_L)
        | XkbKeysymToModifiers(m_display, XK_Alt_R) | XkbKeysymToModifiers(m_display, XK_Meta_L);
    modifiers_follow((state & ShiftMask) != 0, (state & ControlMask) != 0, alt != 0 && (state & alt) != 0);
}

void X11Backend::modifiers_read()
{
    XkbStateRec keyboard {};
    if (XkbGetState(m_display, XkbUseCoreKbd, &keyboard) == Success)
        modifiers_follow_server(keyboard.mods);
}

WindowHandle X11Backend::handle_of(::Window native) const
{
    std::lock_guard guard(m_table_lock);
    auto it = m_natives.find(native);
    return it == m_natives.end() ? WindowHandle {} : it->second;
}

// ---- Windows -------------------------------------------------------------------------------------

bool X11Backend::window_created(WindowRecord& record)
{
    bool child = !is_null(record.parent);
    ::Window parent_native = m_root;
    std::int32_t x = record.rect.left, y = record.rect.top;
    if (child) {
        WindowRecord* parent = record_get(record.parent);
        if (!parent || !parent->native)
            return false;
        parent_native = ::Window(parent->native);
        x += parent->client.left;
        y += parent->client.top;
    }
    XSetWindowAttributes attributes {};
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
        | PointerMotionMask | StructureNotifyMask | FocusChangeMask | EnterWindowMask;
    // A top-level window learns from WM_STATE that the window manager iconified it or gave it back.
    if (!child)
        attributes.event_mask |= PropertyChangeMask;
    attributes.colormap = m_colormap;
    attributes.border_pixel = 0;
    attributes.background_pixmap = None; // the surface is shown on exposure; no flicker to a background
    attributes.bit_gravity = NorthWestGravity;
    // Popups that never take activation (menus, balloons) are placed by us alone.
    attributes.override_redirect
        = !child && (record.style & WS_POPUP) && (record.ex_style & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW));
    unsigned long mask
        = CWEventMask | CWColormap | CWBorderPixel | CWBackPixmap | CWBitGravity | CWOverrideRedirect;
    ::Window native = XCreateWindow(m_display, parent_native, x, y,
        unsigned(std::max(1, record.rect.width())), unsigned(std::max(1, record.rect.height())), 0, m_depth,
        InputOutput, m_visual, mask, &attributes);
    if (!native)
        return false;
    record.native = native;
    {
        std::lock_guard guard(m_table_lock);
        m_natives[native] = record.handle;
    }
    m_geometry[native] = record.rect;
    if (!child) {
        std::string class_name = utf16_to_utf8(record.class_name);
        XChangeProperty(m_display, native, atom(Atom_CORVANE_CLASS), atom(Atom_UTF8_STRING), 8,
            PropModeReplace, reinterpret_cast<const unsigned char*>(class_name.data()),
            int(class_name.size()));
        XClassHint hint {};
        hint.res_name = const_cast<char*>("tembrola");
        hint.res_class = const_cast<char*>(class_name.c_str());
        XSetClassHint(m_display, native, &hint);
        Atom protocols[] = { atom(Atom_WM_DELETE_WINDOW) };
        XSetWMProtocols(m_display, native, protocols, 1);
        long pid = long(getpid());
        XChangeProperty(m_display, native, atom(Atom_NET_WM_PID), XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&pid), 1);
        // No decorations unless asked for: the framework draws its own frame.
        decorations_apply(native, record.decorated);
        XSizeHints size {};
        size.flags = USPosition | USSize;
        size.x = x;
        size.y = y;
        size.width = record.rect.width();
        size.height = record.rect.height();
        XSetWMNormalHints(m_display, native, &size);
        if (WindowRecord* owner = record_get(record.owner); owner && owner->native)
            XSetTransientForHint(m_display, native, ::Window(owner->native));
        if (m_input_method) {
            XIC context = XCreateIC(m_input_method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                XNClientWindow, native, nullptr);
            if (context) {
                m_contexts[native] = context;
                // The events the input method needs to see besides ours.
                long filter = 0;
                if (!XGetICValues(context, XNFilterEvents, &filter, nullptr))
                    XSelectInput(m_display, native, attributes.event_mask | filter);
            }
        }
    }
    window_title_changed(record);
    if (m_cursor_shape >= 0)
        XDefineCursor(m_display, native, cursor_for(m_cursor_shape));
    return true;
}

void X11Backend::window_destroyed(WindowRecord& record)
{
    ::Window native = ::Window(record.native);
    if (!native)
        return;
    if (auto it = m_contexts.find(native); it != m_contexts.end()) {
        XDestroyIC(it->second);
        m_contexts.erase(it);
    }
    if (m_pending_focus == native)
        m_pending_focus = 0;
    if (m_focus_native == native)
        m_focus_native = 0;
    {
        std::lock_guard guard(m_table_lock);
        m_natives.erase(native);
    }
    m_geometry.erase(native);
    m_configures_asked.erase(native);
    m_reparented.erase(native);
    m_mapped.erase(native);
    m_managed.erase(native);
    XDestroyWindow(m_display, native);
    XFlush(m_display);
    record.native = 0;
}

void X11Backend::window_geometry_changed(WindowRecord& record)
{
    ::Window native = ::Window(record.native);
    if (!native)
        return;
    Rect& known = m_geometry[native];
    if (known == record.rect)
        return; // the change came from the server
    known = record.rect;
    std::int32_t x = record.rect.left, y = record.rect.top;
    if (WindowRecord* parent = record_get(record.parent)) {
        x += parent->client.left;
        y += parent->client.top;
        XReparentWindow(m_display, native, ::Window(parent->native), x, y);
    } else {
        ConfiguresAsked& asked = m_configures_asked[native];
        if (asked.waiting.empty())
            asked.server_answer.reset();
        std::vector<Rect>& waiting = asked.waiting;
        // A request the server answers with no notify (one that changes nothing) must not make the
        // list grow without end.
        constexpr size_t ASKED_KEPT = 32;
        if (waiting.size() >= ASKED_KEPT)
            waiting.erase(waiting.begin());
        waiting.push_back(record.rect);
    }
    XMoveResizeWindow(m_display, native, x, y, unsigned(std::max(1, record.rect.width())),
        unsigned(std::max(1, record.rect.height())));
    XFlush(m_display);
}

// The notifies come in the order of the requests: one for each request a window manager carries out
// (openbox: the server's when the size changes, else one of its own), or for each that changes
// something (no window manager). A notify tells of the screen place when the server sent it for a
// window in no frame, or a window manager sent it for an undecorated window (whose frame adds nothing);
// else only its size can be compared. A notify that matches no request waiting answers the oldest one
// (a window manager may carry out a request in its own way, as for a window it keeps maximised), unless
// it is a window manager's own notify of the request the server's notify before it answered. Only the
// notify of the last request tells of the window's place; one that comes after all of them is news
// (the window manager or a person moved the window) and is taken as it is.
bool X11Backend::configure_outdated(const XConfigureEvent& event, bool decorated)
{
    auto it = m_configures_asked.find(event.window);
    if (it == m_configures_asked.end() || it->second.waiting.empty())
        return false;
    ConfiguresAsked& asked = it->second;
    const bool placed = event.send_event ? !decorated : m_reparented.count(event.window) == 0;
    const auto same = [&](const Rect& rect, bool rect_placed) {
        return std::max(1, rect.width()) == event.width && std::max(1, rect.height()) == event.height
            && (!placed || !rect_placed || (rect.left == event.x && rect.top == event.y));
    };
    auto answered = std::find_if(
        asked.waiting.begin(), asked.waiting.end(), [&](const Rect& rect) { return same(rect, true); });
    if (answered == asked.waiting.end()) {
        if (event.send_event && asked.server_answer
            && same(*asked.server_answer, asked.server_answer_placed)) {
            asked.server_answer.reset();
            return true;
        }
        answered = asked.waiting.begin();
    }
    asked.server_answer.reset();
    if (!event.send_event) {
        asked.server_answer = Rect { event.x, event.y, event.x + event.width, event.y + event.height };
        asked.server_answer_placed = placed;
    }
    asked.waiting.erase(asked.waiting.begin(), answered + 1);
    return !asked.waiting.empty();
}

void X11Backend::window_visibility_changed(WindowRecord& record)
{
    ::Window native = ::Window(record.native);
    if (!native)
        return;
    bool shown = (record.style & WS_VISIBLE) && !record.minimized;
    const bool top_level = is_null(record.parent);
    const auto managed = m_managed.find(native);
    if (shown) {
        if (top_level && managed == m_managed.end()) {
            withdrawn_map(native, record, false);
        } else {
            XMapWindow(m_display, native);
            if (managed != m_managed.end())
                managed->second = false;
        }
    } else if (record.minimized && top_level && window_manager_present()) {
        // A window never mapped (one minimised before it was first shown, as a program started
        // minimised) is unknown to the window manager, which may ignore a request to iconify it: it is
        // mapped iconic instead, and the window manager lists it (its taskbar entry, Alt+Tab). One asked
        // to be iconic already is not asked again: a second request that reached the window manager
        // after a taskbar gave the window back would take it away again.
        if (managed == m_managed.end()) {
            withdrawn_map(native, record, true);
        } else if (!managed->second) {
            XIconifyWindow(m_display, native, m_screen);
            managed->second = true;
        }
    } else {
        // The server gives the focus of an unmapped window to its parent, the root, and keys typed
        // before the next window is activated go to whatever lies under the pointer (lost over the
        // desktop): a window that goes away with the focus hands it to its owner first, the window
        // activated next.
        WindowRecord* owner = record_get(record.owner);
        if (native == m_focus_native && is_null(record.parent) && owner && owner->native
            && m_mapped.count(::Window(owner->native))) {
            m_focus_native = ::Window(owner->native);
            XSetInputFocus(m_display, m_focus_native, RevertToParent, CurrentTime);
        }
        XUnmapWindow(m_display, native);
        m_mapped.erase(native);
        if (top_level) {
            // Withdrawn (ICCCM 4.1.4): the window manager learns of it from a synthetic UnmapNotify
            // sent to the root, which a window it had iconified (unmapped already) needs.
            if (m_managed.erase(native)) {
                XEvent event {};
                event.xunmap.type = UnmapNotify;
                event.xunmap.event = m_root;
                event.xunmap.window = native;
                event.xunmap.from_configure = False;
                XSendEvent(
                    m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
            }
        }
    }
    XFlush(m_display);
}

void X11Backend::withdrawn_map(::Window native, const WindowRecord& record, bool iconic)
{
    // The state hint counts only for the map that takes the window out of the withdrawn state.
    XWMHints hints {};
    hints.flags = StateHint | InputHint;
    hints.initial_state = iconic ? IconicState : NormalState;
    hints.input = (record.ex_style & WS_EX_NOACTIVATE) ? False : True;
    XSetWMHints(m_display, native, &hints);
    XMapWindow(m_display, native);
    m_managed[native] = iconic;
}

void X11Backend::window_title_changed(WindowRecord& record)
{
    ::Window native = ::Window(record.native);
    if (!native || !is_null(record.parent))
        return;
    std::string title = utf16_to_utf8(record.title);
    XChangeProperty(m_display, native, atom(Atom_NET_WM_NAME), atom(Atom_UTF8_STRING), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    XChangeProperty(m_display, native, XA_WM_NAME, atom(Atom_UTF8_STRING), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    XFlush(m_display);
}

// The window manager's frame through the Motif hints: flag 2 says the decorations field counts, and
// decorations 1 asks for all of them.
void X11Backend::decorations_apply(::Window native, bool decorated)
{
    long motif[5] = { 2, 0, decorated ? 1 : 0, 0, 0 };
    XChangeProperty(m_display, native, atom(Atom_MOTIF_WM_HINTS), atom(Atom_MOTIF_WM_HINTS), 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);
}

void X11Backend::window_decorations_changed(WindowRecord& record)
{
    ::Window native = ::Window(record.native);
    if (!native || !is_null(record.parent))
        return;
    decorations_apply(native, record.decorated);
    // Synchronous: the window manager (and anyone reading the hints) sees the change once this returns.
    XSync(m_display, False);
}

void X11Backend::window_opacity_changed(WindowRecord& record)
{
    ::Window native = ::Window(record.native);
    if (!native)
        return;
    if (record.alpha == 255) {
        XDeleteProperty(m_display, native, atom(Atom_NET_WM_WINDOW_OPACITY));
    } else {
        unsigned long value = (unsigned long)(0xFFFFFFFFull * record.alpha / 255);
        XChangeProperty(m_display, native, atom(Atom_NET_WM_WINDOW_OPACITY), XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&value), 1);
    }
    XFlush(m_display);
}

void X11Backend::window_raised(WindowRecord& record)
{
    if (record.native) {
        XRaiseWindow(m_display, ::Window(record.native));
        XFlush(m_display);
    }
}

void X11Backend::window_topmost_changed(WindowRecord& record)
{
    ::Window native = ::Window(record.native);
    if (!native)
        return;
    bool above = (record.ex_style & WS_EX_TOPMOST) != 0;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = native;
    event.xclient.message_type = atom(Atom_NET_WM_STATE);
    event.xclient.format = 32;
    event.xclient.data.l[0] = above ? 1 : 0;
    event.xclient.data.l[1] = long(atom(Atom_NET_WM_STATE_ABOVE));
    event.xclient.data.l[3] = 1;
    XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    if (above)
        XRaiseWindow(m_display, native);
    XFlush(m_display);
}

// The caret is drawn inverted over the window's pixels after each copy; moving or hiding it copies
// the surface back over its old place.
void X11Backend::caret_draw()
{
    State* s = state_get();
    if (!s || !caret_is_lit())
        return;
    WindowRecord* r = record_get(s->caret.window);
    if (!r || !r->native || !m_mapped.count(::Window(r->native)))
        return;
    XSetFunction(m_display, m_gc, GXinvert);
    XSetPlaneMask(m_display, m_gc, 0xFFFFFF);
    std::int32_t x = r->client.left + s->caret.position.x;
    std::int32_t y = r->client.top + s->caret.position.y;
    XFillRectangle(m_display, ::Window(r->native), m_gc, x, y, unsigned(s->caret.size.width),
        unsigned(s->caret.size.height));
    XSetFunction(m_display, m_gc, GXcopy);
    m_caret_drawn = { s->caret.window, { x, y, x + s->caret.size.width, y + s->caret.size.height } };
}

void X11Backend::caret_changed()
{
    if (!is_null(m_caret_drawn.window)) {
        WindowHandle window = m_caret_drawn.window;
        Rect area = m_caret_drawn.rect;
        m_caret_drawn = {};
        if (WindowRecord* r = record_get(window)) {
            State* s = state_get();
            WindowHandle keep = s ? s->caret.window : WindowHandle {};
            if (s)
                s->caret.window = {}; // copy without drawing the caret again
            surface_present(*r, area);
            if (s)
                s->caret.window = keep;
        }
    }
    caret_draw();
    XFlush(m_display);
}

void X11Backend::activation_changed(WindowRecord* record)
{
    if (!record || !record->native)
        return;
    ::Window native = ::Window(record->native);
    // Focus can only go to a viewable window. A window just mapped without a window manager between
    // is viewable at once, before its MapNotify is read: it takes the focus now, as keys typed from
    // here on must reach it. Left to the server's old focus (the root when nothing had it), they would
    // go to whatever lies under the pointer, and be lost over the desktop.
    if (!m_mapped.count(native) && !window_viewable(native)) {
        m_pending_focus = native;
        return;
    }
    m_pending_focus = 0;
    focus_native(native);
}

bool X11Backend::window_viewable(::Window native)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes(m_display, native, &attributes) && attributes.map_state == IsViewable;
}

void X11Backend::focus_native(::Window native)
{
    if (window_manager_present()) {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = native;
        event.xclient.message_type = atom(Atom_NET_ACTIVE_WINDOW);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // from an application
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    XRaiseWindow(m_display, native);
    XSetInputFocus(m_display, native, RevertToParent, CurrentTime);
    m_focus_native = native;
    XFlush(m_display);
}

void X11Backend::capture_changed(WindowRecord* record)
{
    if (record && record->native) {
        XGrabPointer(m_display, ::Window(record->native), False,
            ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None, None,
            CurrentTime);
    } else {
        XUngrabPointer(m_display, CurrentTime);
    }
    XFlush(m_display);
}

Cursor X11Backend::cursor_for(int shape)
{
    auto it = m_cursors.find(shape);
    if (it != m_cursors.end())
        return it->second;
    Cursor cursor = XCreateFontCursor(m_display, unsigned(shape));
    m_cursors[shape] = cursor;
    return cursor;
}

void X11Backend::cursor_changed(CursorHandle cursor)
{
    int shape = XC_left_ptr;
    switch (int(handle_value(cursor))) {
    case IDC_IBEAM:
        shape = XC_xterm;
        break;
    case IDC_WAIT:
        shape = XC_watch;
        break;
    case IDC_CROSS:
        shape = XC_crosshair;
        break;
    case IDC_UPARROW:
        shape = XC_sb_up_arrow;
        break;
    case IDC_SIZENWSE:
        shape = XC_bottom_right_corner;
        break;
    case IDC_SIZENESW:
        shape = XC_bottom_left_corner;
        break;
    case IDC_SIZEWE:
        shape = XC_sb_h_double_arrow;
        break;
    case IDC_SIZENS:
        shape = XC_sb_v_double_arrow;
        break;
    case IDC_SIZEALL:
        shape = XC_fleur;
        break;
    case IDC_NO:
        shape = XC_X_cursor;
        break;
    case IDC_HAND:
        shape = XC_hand2;
        break;
    case IDC_APPSTARTING:
        shape = XC_watch;
        break;
    case IDC_HELP:
        shape = XC_question_arrow;
        break;
    default:
        break;
    }
    if (shape == m_cursor_shape)
        return;
    m_cursor_shape = shape;
    Cursor x_cursor = cursor_for(shape);
    for (const auto& [native, handle] : m_natives)
        XDefineCursor(m_display, native, x_cursor);
    XFlush(m_display);
}

bool X11Backend::pointer_position(Point& out)
{
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(m_display, m_root, &root, &child, &root_x, &root_y, &x, &y, &mask))
        return false;
    out = { root_x, root_y };
    return true;
}

bool X11Backend::pointer_warp(Point screen)
{
    XWarpPointer(m_display, None, m_root, 0, 0, 0, 0, screen.x, screen.y);
    XFlush(m_display);
    return true;
}

// ---- Synthetic input -----------------------------------------------------------------------------

bool X11Backend::key_send(std::uint32_t virtual_key, bool up)
{
    unsigned long keysym = virtual_key_to_keysym(virtual_key);
    if (virtual_key == VK_SHIFT)
        keysym = XK_Shift_L;
    else if (virtual_key == VK_CONTROL)
        keysym = XK_Control_L;
    else if (virtual_key == VK_MENU)
        keysym = XK_Alt_L;
    KeyCode code = keysym ? XKeysymToKeycode(m_display, KeySym(keysym)) : 0;
    if (!code)
        return false;
    XTestFakeKeyEvent(m_display, code, up ? False : True, CurrentTime);
    XFlush(m_display);
    return true;
}

bool X11Backend::pointer_move_send(Point screen)
{
    XTestFakeMotionEvent(m_display, m_screen, screen.x, screen.y, CurrentTime);
    XFlush(m_display);
    return true;
}

bool X11Backend::button_send(int button, bool up)
{
    static constexpr unsigned int X_BUTTONS[] = { 1, 3, 2 };
    XTestFakeButtonEvent(m_display, X_BUTTONS[std::clamp(button, 0, 2)], up ? False : True, CurrentTime);
    XFlush(m_display);
    return true;
}

bool X11Backend::wheel_send(int notches, bool horizontal)
{
    unsigned int button = horizontal ? (notches > 0 ? 7 : 6) : (notches > 0 ? 4 : 5);
    for (int i = 0; i < std::abs(notches); ++i) {
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    }
    XFlush(m_display);
    return true;
}

// ---- Events --------------------------------------------------------------------------------------

int X11Backend::event_fd() const
{
    return ConnectionNumber(m_display);
}

bool X11Backend::events_buffered()
{
    XFlush(m_display);
    return XEventsQueued(m_display, QueuedAlready) > 0;
}

void X11Backend::events_read()
{
    ++m_events_reading;
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        // The input method sees each event first: keys it composes or hands to its server go no further.
        if (XFilterEvent(&event, None)) {
            // Its composed text comes back on a key without a code (input_method_commit).
            if (event.type == KeyPress && event.xkey.keycode != 0) {
                modifiers_follow_server(event.xkey.state);
                input_method_key_taken();
            }
            continue;
        }
        event_handle(event);
    }
    if (--m_events_reading == 0)
        presents_flush();
    screen_events_flush();
}

void X11Backend::event_handle(XEvent& event)
{
    if (screen_event(event) || tray_event(event))
        return;
    if (m_has_fixes && event.type == m_fixes_event_base + XFixesSelectionNotify) {
        auto& notify = reinterpret_cast<XFixesSelectionNotifyEvent&>(event);
        if (notify.owner != m_selection_window)
            clipboard_changed_notify();
        return;
    }
    switch (event.type) {
    case Expose: {
        WindowHandle handle = handle_of(event.xexpose.window);
        if (!is_null(handle))
            system_expose(handle,
                { event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                    event.xexpose.y + event.xexpose.height });
        break;
    }
    case MapNotify: {
        ::Window native = event.xmap.window;
        WindowHandle handle = handle_of(native);
        if (is_null(handle))
            break;
        m_mapped.insert(native);
        if (m_pending_focus == native) {
            m_pending_focus = 0;
            focus_native(native);
        }
        if (WindowRecord* r = record_get(handle))
            surface_present(*r, { 0, 0, r->surface_width, r->surface_height });
        break;
    }
    case UnmapNotify:
        m_mapped.erase(event.xunmap.window);
        break;
    case ReparentNotify:
        // Into a window manager's frame, or out of it; a child window moved between windows of ours is
        // placed by us alone.
        if (event.xreparent.parent == m_root)
            m_reparented.erase(event.xreparent.window);
        else if (!is_null(handle_of(event.xreparent.window)) && is_null(handle_of(event.xreparent.parent)))
            m_reparented.insert(event.xreparent.window);
        break;
    case PropertyNotify: {
        if (increment_continue(event.xproperty))
            break;
        if (event.xproperty.atom != atom(Atom_WM_STATE) || event.xproperty.state != PropertyNewValue)
            break;
        WindowHandle handle = handle_of(event.xproperty.window);
        if (is_null(handle))
            break;
        // WM_STATE: a state (1 normal, 3 iconic) and an icon window.
        constexpr long WM_STATE_NORMAL = 1, WM_STATE_ICONIC = 3;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long state = 0;
        if (XGetWindowProperty(m_display, event.xproperty.window, atom(Atom_WM_STATE), 0, 2, False,
                AnyPropertyType, &type, &format, &count, &after, &data)
                == Success
            && data && format == 32 && count >= 1)
            state = reinterpret_cast<long*>(data)[0];
        if (data)
            XFree(data);
        if (state == WM_STATE_ICONIC || state == WM_STATE_NORMAL)
            system_minimized(handle, state == WM_STATE_ICONIC);
        break;
    }
    case ConfigureNotify: {
        ::Window native = event.xconfigure.window;
        WindowHandle handle = handle_of(native);
        WindowRecord* r = record_get(handle);
        if (!r || !is_null(r->parent))
            break;
        if (configure_outdated(event.xconfigure, r->decorated))
            break;
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_display, native, m_root, 0, 0, &x, &y, &child);
        Rect rect { x, y, x + event.xconfigure.width, y + event.xconfigure.height };
        if (rect.width() == 1 && r->rect.width() == 0)
            rect.right = rect.left; // an empty window is kept 1 pixel wide on the server
        if (rect.height() == 1 && r->rect.height() == 0)
            rect.bottom = rect.top;
        m_geometry[native] = rect;
        system_configure(handle, rect);
        break;
    }
    case FocusIn: {
        if (event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior)
            break;
        WindowHandle handle = handle_of(event.xfocus.window);
        // Keys pressed or let go while the focus was elsewhere, or while another client held the
        // keyboard (a window manager's Alt+F4 or Alt+Tab), were never read here: the modifiers held now
        // are the server's.
        if (!is_null(handle))
            modifiers_read();
        if (!is_null(handle))
            system_activation(window_top_level_get(handle));
        input_method_focus(event.xfocus.window, true);
        break;
    }
    case FocusOut: {
        // A grab by another client (a window manager's key binding, such as its Alt+F4) took the key
        // just pressed: the keys around it must not be read as if nothing came between.
        if (event.xfocus.mode == NotifyGrab && event.xfocus.detail != NotifyPointer)
            keyboard_grabbed_elsewhere();
        if (event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior
            || event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
            break;
        input_method_focus(event.xfocus.window, false);
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        if (is_null(handle_of(focus)))
            system_activation({});
        break;
    }
    case MotionNotify: {
        modifiers_follow_server(event.xmotion.state);
        RawInput raw;
        raw.kind = RawInput::Kind::PointerMove;
        raw.point = { event.xmotion.x_root, event.xmotion.y_root };
        raw_input_queue(raw);
        break;
    }
    case EnterNotify:
        system_pointer_moved({ event.xcrossing.x_root, event.xcrossing.y_root });
        break;
    case ButtonPress:
    case ButtonRelease: {
        modifiers_follow_server(event.xbutton.state);
        RawInput raw;
        raw.point = { event.xbutton.x_root, event.xbutton.y_root };
        unsigned int button = event.xbutton.button;
        bool up = event.type == ButtonRelease;
        if (button >= 4 && button <= 7) {
            if (up)
                break;
            raw.kind = RawInput::Kind::Wheel;
            raw.horizontal = button >= 6;
            raw.wheel_delta = (button == 4 || button == 7) ? WHEEL_DELTA : -WHEEL_DELTA;
        } else if (button >= 1 && button <= 3) {
            raw.kind = RawInput::Kind::Button;
            raw.button = button == 1 ? 0 : button == 3 ? 1 : 2;
            raw.up = up;
        } else {
            break;
        }
        raw_input_queue(raw);
        break;
    }
    case KeyPress:
    case KeyRelease:
        key_event(event.xkey);
        break;
    case ClientMessage:
        client_message(event.xclient);
        break;
    case SelectionRequest:
        selection_request(event.xselectionrequest);
        break;
    case SelectionClear:
        if (event.xselectionclear.selection == atom(Atom_CLIPBOARD))
            m_clipboard.clear();
        break;
    default:
        break;
    }
}

void X11Backend::key_event(XKeyEvent& event)
{
    bool up = event.type == KeyRelease;
    if (event.keycode == 0) {
        // Text the input method's server committed (a word of CJK input) comes on a key without a code.
        if (!up)
            input_method_commit(event);
        return;
    }
    // The event's state is the modifiers held as the key went down or up: a modifier let go or pressed
    // while another client had the keyboard is followed before the key is read.
    modifiers_follow_server(event.state);
    KeySym base = XLookupKeysym(&event, 0);
    KeySym keypad = XLookupKeysym(&event, 1);
    if (!IsKeypadKey(keypad))
        keypad = 0;
    KeyModifiers state = modifiers_async();
    state.shift = (event.state & ShiftMask) != 0;
    state.num_lock = (event.state & Mod2Mask) != 0;
    state.caps_lock = (event.state & LockMask) != 0;
    bool extended = false;
    std::uint32_t vk = keysym_to_virtual_key(base, keypad, state, extended);
    const char32_t character = up ? 0 : key_event_character(event);
    if (!vk) {
        // A key whose symbol has no virtual key (a letter of another alphabet, a symbol mapped to a spare
        // key) still types its character: it comes as VK_PACKET, and so does its release.
        if (up ? m_packet_keys.erase(event.keycode) == 0 : character == 0)
            return;
        vk = VK_PACKET;
        if (!up)
            m_packet_keys.insert(event.keycode);
    }
    std::uint32_t side_key = vk;
    switch (base) {
    case XK_Shift_L:
        side_key = VK_LSHIFT;
        break;
    case XK_Shift_R:
        side_key = VK_RSHIFT;
        break;
    case XK_Control_L:
        side_key = VK_LCONTROL;
        break;
    case XK_Control_R:
        side_key = VK_RCONTROL;
        break;
    case XK_Alt_L:
    case XK_Meta_L:
        side_key = VK_LMENU;
        break;
    case XK_Alt_R:
    case XK_Meta_R:
        side_key = VK_RMENU;
        break;
    default:
        break;
    }
    async_key_update(side_key, up);
    if (vk == VK_CAPITAL || vk == VK_NUMLOCK) {
        if (!up)
            lock_state_read();
    }
    RawInput raw;
    raw.kind = RawInput::Kind::Key;
    raw.virtual_key = vk;
    raw.up = up;
    raw.extended = extended;
    bool ignored = false;
    raw.scan_code = virtual_key_scan_code(side_key, ignored);
    if (!up) {
        raw.character = character;
        // The control codes the framework's key table expects, as the keyboard driver makes them.
        if (state.ctrl && !state.alt && raw.character == 0)
            raw.character = virtual_key_character_us(vk, state);
        if (raw.character == 0x7F && vk == VK_DELETE)
            raw.character = 0; // Delete types no character
    }
    raw_input_queue(raw);
}

void X11Backend::client_message(XClientMessageEvent& event)
{
    if (xdnd_client_message(event))
        return;
    if (event.message_type == atom(Atom_WM_PROTOCOLS)
        && Atom(event.data.l[0]) == atom(Atom_WM_DELETE_WINDOW)) {
        WindowHandle handle = handle_of(event.window);
        if (!is_null(handle))
            system_close_request(handle);
        return;
    }
    if (event.message_type == atom(Atom_CORVANE_MESSAGE) && event.format == 32) {
        WindowHandle handle = handle_of(event.window);
        if (is_null(handle))
            return;
        auto join = [](long low, long high) {
            return (std::uint64_t(std::uint32_t(low))) | (std::uint64_t(std::uint32_t(high)) << 32);
        };
        std::uint32_t message = std::uint32_t(event.data.l[0]);
        WParam wparam = WParam(join(event.data.l[1], event.data.l[2]));
        LParam lparam = LParam(join(event.data.l[3], event.data.l[4]));
        foreign_message_received(handle, message, wparam, lparam);
    }
}

// ---- Other processes -----------------------------------------------------------------------------

::Window X11Backend::foreign_native(WindowHandle window) const
{
    std::uintptr_t value = handle_value(window);
    if ((value & FOREIGN_TAG) == 0)
        return 0;
    return ::Window(value & ~FOREIGN_TAG);
}

WindowHandle X11Backend::foreign_handle(::Window native) const
{
    return WindowHandle(FOREIGN_TAG | native);
}

std::optional<std::string> X11Backend::property_text(::Window native, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::lock_guard guard(m_table_lock);
    g_last_error = 0;
    if (XGetWindowProperty(m_display, native, property, 0, 1024, False, AnyPropertyType, &type, &format,
            &items, &after, &data)
            != Success
        || g_last_error || !data || format != 8) {
        if (data)
            XFree(data);
        return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(data), items);
    XFree(data);
    return text;
}

bool X11Backend::is_framework_window(::Window native)
{
    return property_text(native, atom(Atom_CORVANE_CLASS)).has_value();
}

// Top-level client windows of every program: the window manager's list when there is one, else the
// root's children and, for frames of a reparenting manager, their children.
std::vector<::Window> X11Backend::client_windows()
{
    std::vector<::Window> out;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    std::lock_guard guard(m_table_lock);
    g_last_error = 0;
    if (!XQueryTree(m_display, m_root, &root, &parent, &children, &count))
        return out;
    for (unsigned int i = count; i-- > 0;) { // topmost first
        ::Window w = children[i];
        if (property_text(w, atom(Atom_CORVANE_CLASS)) || property_text(w, XA_WM_NAME)
            || property_text(w, atom(Atom_NET_WM_NAME))) {
            out.push_back(w);
            continue;
        }
        ::Window* inner = nullptr;
        unsigned int inner_count = 0;
        if (XQueryTree(m_display, w, &root, &parent, &inner, &inner_count)) {
            for (unsigned int k = inner_count; k-- > 0;)
                out.push_back(inner[k]);
            if (inner)
                XFree(inner);
        }
    }
    if (children)
        XFree(children);
    return out;
}

bool X11Backend::foreign_is_valid(WindowHandle window)
{
    ::Window native = foreign_native(window);
    if (!native)
        return false;
    XWindowAttributes attributes;
    std::lock_guard guard(m_table_lock);
    g_last_error = 0;
    return XGetWindowAttributes(m_display, native, &attributes) && !g_last_error;
}

bool X11Backend::send_client_message(::Window native, std::uint32_t message, WParam wparam, LParam lparam)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = native;
    event.xclient.message_type = atom(Atom_CORVANE_MESSAGE);
    event.xclient.format = 32;
    std::uint64_t w = wparam, l = std::uint64_t(lparam);
    event.xclient.data.l[0] = long(message);
    event.xclient.data.l[1] = long(std::uint32_t(w));
    event.xclient.data.l[2] = long(std::uint32_t(w >> 32));
    event.xclient.data.l[3] = long(std::uint32_t(l));
    event.xclient.data.l[4] = long(std::uint32_t(l >> 32));
    std::lock_guard guard(m_table_lock);
    g_last_error = 0;
    XSendEvent(m_display, native, False, NoEventMask, &event);
    XSync(m_display, False);
    return g_last_error == 0;
}

// Posts come from any thread: the table lock keeps the window table and the last error to one
// thread at a time.
bool X11Backend::foreign_post(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
{
    std::lock_guard guard(m_table_lock);
    ::Window native = foreign_native(window);
    if (!native || !is_framework_window(native))
        return false;
    return send_client_message(native, message, wparam, lparam);
}

void X11Backend::broadcast_post(std::uint32_t message, WParam wparam, LParam lparam)
{
    std::lock_guard guard(m_table_lock);
    for (::Window native : client_windows()) {
        if (!is_null(handle_of(native)) || !is_framework_window(native))
            continue; // ours have their copy already
        send_client_message(native, message, wparam, lparam);
    }
}

WindowHandle X11Backend::foreign_find(const char16_t* class_name, const char16_t* title)
{
    for (::Window native : client_windows()) {
        if (!is_null(handle_of(native)))
            continue;
        if (class_name) {
            std::u16string wanted(class_name);
            bool match = false;
            if (std::optional<std::string> ours = property_text(native, atom(Atom_CORVANE_CLASS))) {
                match = ascii_equal_nocase(utf8_to_utf16(*ours), wanted);
            } else if (std::optional<std::string> hint = property_text(native, atom(Atom_WM_CLASS))) {
                // WM_CLASS holds the instance name and the class name, each ending in a zero byte.
                std::string instance = hint->substr(0, hint->find('\0'));
                std::string klass
                    = hint->size() > instance.size() + 1 ? hint->substr(instance.size() + 1) : std::string();
                klass = klass.substr(0, klass.find('\0'));
                match = ascii_equal_nocase(utf8_to_utf16(klass), wanted)
                    || ascii_equal_nocase(utf8_to_utf16(instance), wanted);
            }
            if (!match)
                continue;
        }
        if (title && foreign_text(foreign_handle(native)) != title)
            continue;
        return foreign_handle(native);
    }
    return {};
}

std::vector<WindowHandle> X11Backend::foreign_windows(WindowHandle parent)
{
    std::vector<WindowHandle> out;
    if (is_null(parent)) {
        for (::Window native : client_windows())
            if (is_null(handle_of(native)))
                out.push_back(foreign_handle(native));
        return out;
    }
    ::Window native = foreign_native(parent);
    if (!native)
        return out;
    ::Window root = 0, above = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    std::lock_guard guard(m_table_lock);
    g_last_error = 0;
    if (!XQueryTree(m_display, native, &root, &above, &children, &count) || g_last_error)
        return out;
    for (unsigned int i = count; i-- > 0;) // topmost first
        out.push_back(foreign_handle(children[i]));
    if (children)
        XFree(children);
    return out;
}

std::u16string X11Backend::foreign_text(WindowHandle window)
{
    ::Window native = foreign_native(window);
    if (!native)
        return {};
    if (std::optional<std::string> name = property_text(native, atom(Atom_NET_WM_NAME)))
        return utf8_to_utf16(*name);
    if (std::optional<std::string> name = property_text(native, XA_WM_NAME))
        return utf8_to_utf16(*name);
    return {};
}

std::u16string X11Backend::foreign_class(WindowHandle window)
{
    ::Window native = foreign_native(window);
    if (!native)
        return {};
    if (std::optional<std::string> name = property_text(native, atom(Atom_CORVANE_CLASS)))
        return utf8_to_utf16(*name);
    if (std::optional<std::string> hint = property_text(native, atom(Atom_WM_CLASS))) {
        std::size_t zero = hint->find('\0');
        if (zero != std::string::npos && zero + 1 < hint->size())
            return utf8_to_utf16(hint->substr(zero + 1, hint->find('\0', zero + 1) - zero - 1));
    }
    return {};
}

std::int32_t X11Backend::foreign_process_id(WindowHandle window)
{
    ::Window native = foreign_native(window);
    if (!native)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::int32_t pid = 0;
    std::lock_guard guard(m_table_lock);
    g_last_error = 0;
    if (XGetWindowProperty(m_display, native, atom(Atom_NET_WM_PID), 0, 1, False, XA_CARDINAL, &type, &format,
            &items, &after, &data)
            == Success
        && !g_last_error && data && format == 32 && items == 1)
        pid = std::int32_t(*reinterpret_cast<const long*>(data));
    if (data)
        XFree(data);
    return pid;
}

bool X11Backend::foreground_set(WindowHandle window)
{
    std::lock_guard guard(m_table_lock);
    ::Window native = foreign_native(window);
    if (!native || !foreign_is_valid(window))
        return false;
    focus_native(native);
    return g_last_error == 0;
}

WindowHandle X11Backend::foreground_get()
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return {};
    WindowHandle ours = handle_of(focus);
    return is_null(ours) ? foreign_handle(focus) : ours;
}

// True when the keyboard focus is the window or lies inside it.
bool X11Backend::focus_is_in(::Window native)
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    for (int depth = 0; focus && focus != PointerRoot && depth < 64; ++depth) {
        if (focus == native)
            return true;
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, focus, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == root)
            return false;
        focus = parent;
    }
    return false;
}

bool X11Backend::keystrokes_send(WindowHandle target, const std::vector<KeyInput>& keys)
{
    ::Window native = foreign_native(target);
    if (!native || !foreground_set(target))
        return false;
    // The window manager may take a moment to hand over the focus.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!focus_is_in(native)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const KeyInput& key : keys) {
        XSync(m_display, False);
        if (!focus_is_in(native))
            return false; // the focus moved away: no key may go elsewhere
        if (!key_send(key.virtual_key, key.up))
            return false;
    }
    XSync(m_display, False);
    return true;
}

std::unique_ptr<Backend> x11_backend_create(const std::string& display_name)
{
    auto backend = std::make_unique<X11Backend>();
    if (!backend->open(display_name))
        return nullptr;
    return backend;
}

} // namespace os::detail
