/*
 * Drives and observes another program's windows through a separate X connection, for tests that
 * act as a user would. The caller gets a ServerWindow from windows_of or window_await and hands it
 * back to the other methods; it is a snapshot, so its position, size and title do not follow later
 * changes. Questions about focus, colours or existence are asked of the server anew, and the waits
 * repeat them until they hold or a deadline passes. Input goes through XTest and ends in settle,
 * which makes sure the server has taken it. The methods share one connection, which must have
 * opened (is_open) before they are called.
 */
#include "tests/app/journeys/x11_journey_display.h"

#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
// Xlib last: its macros would change the names of the headers above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace journey {

namespace {

    Display* native(void* display)
    {
        return static_cast<Display*>(display);
    }

    // Returns the raw bytes of a property, or nothing when the window or the property is not
    // there. A property of another type than the one asked for comes back as an empty string, so
    // callers check the size before they read a number from it.
    std::optional<std::string> property(Display* display, ::Window window, Atom name, Atom type)
    {
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Offset and length count 32-bit units, so at most 4096 bytes of the property are read.
        if (XGetWindowProperty(
                display, window, name, 0, 1024, False, type, &actual, &format, &items, &after, &data)
                != Success
            || !data)
            return std::nullopt;
        // Xlib hands out items of format 32 as C longs, whatever the size of a long: where it has
        // 8 bytes, 3 items take 24 bytes, not 12. Callers therefore read such values as long.
        const size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
        std::string value(reinterpret_cast<const char*>(data), items * unit);
        XFree(data);
        return value;
    }

    // The program makes and destroys its windows while the test looks at them: a window gone between
    // listing it and reading its properties is no error of the test's.
    int vanished_windows_tolerated(Display*, XErrorEvent* error)
    {
        if (error->error_code == BadWindow || error->error_code == BadDrawable
            || error->error_code == BadMatch)
            return 0;
        // Other errors fail the test but do not stop it; Xlib's default handler would end the
        // whole process here. Xlib ignores the returned value.
        ADD_FAILURE() << "X error " << int(error->error_code) << " in request " << int(error->request_code);
        return 0;
    }

} // namespace

JourneyDisplay::JourneyDisplay()
    : m_display(XOpenDisplay(nullptr))
{
    // The handler belongs to the process, not to this connection, so it also receives the errors
    // of other Xlib connections in the test.
    XSetErrorHandler(vanished_windows_tolerated);
}

JourneyDisplay::~JourneyDisplay()
{
    if (m_display)
        XCloseDisplay(native(m_display));
}

// Walks the window tree down from the root and collects the windows whose process id matches. Once
// a window names a process, its own children are not searched, so windows nested inside a match
// are not listed.
std::vector<ServerWindow> JourneyDisplay::windows_of(pid_t pid)
{
    Display* display = native(m_display);
    std::vector<ServerWindow> out;
    XSync(display, False);
    const ::Window root = DefaultRootWindow(display);
    // False creates an atom that does not exist yet, so the lookups below have a valid atom even
    // when no program has used the name.
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom name_atom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // The program's top-level windows are children of the root, or, under a window manager, inside the
    // frames it made for them: a window that names no process is looked into, a few levels deep.
    constexpr int FRAME_DEPTH = 3;
    // A std::function rather than auto, because the lambda calls itself by name.
    std::function<void(::Window, int)> look = [&](::Window parent, int depth) {
        ::Window up_root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, parent, &up_root, &up, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            const std::optional<std::string> owner = property(display, children[i], pid_atom, XA_CARDINAL);
            if (!owner) {
                // The root is looked into at depth 0, so windows down to the fourth level below it
                // are examined: the children listed by the calls at depth 0, 1, 2 and 3.
                if (depth < FRAME_DEPTH)
                    look(children[i], depth + 1);
                continue;
            }
            if (owner->size() < sizeof(long) || *reinterpret_cast<const long*>(owner->data()) != long(pid))
                continue;
            ServerWindow window;
            window.id = children[i];
            window.title = property(display, children[i], name_atom, utf8).value_or("");
            XClassHint hint {};
            if (XGetClassHint(display, children[i], &hint)) {
                window.class_name = hint.res_class ? hint.res_class : "";
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            // Zeroed first: if the window vanishes before this call, it counts as not viewable and
            // has no size, instead of holding random values.
            XWindowAttributes attributes {};
            XGetWindowAttributes(display, children[i], &attributes);
            window.viewable = attributes.map_state == IsViewable;
            ::Window child = 0;
            // The position in the attributes is relative to the parent, which may be a window
            // manager's frame. Translating the window's own corner (0, 0) to the root gives its
            // place on the screen.
            XTranslateCoordinates(display, children[i], root, 0, 0, &window.x, &window.y, &child);
            window.width = attributes.width;
            window.height = attributes.height;
            ::Window transient = 0;
            if (XGetTransientForHint(display, children[i], &transient))
                window.transient_for = transient;
            out.push_back(window);
        }
        if (children)
            XFree(children);
    };
    look(root, 0);
    return out;
}

// Looks every 50 ms. The windows are checked before `running`, so a match found in the same round
// as the process's end is still returned. Unlike the other waits, this one does not look at all
// when the timeout is 0.
std::optional<ServerWindow> JourneyDisplay::window_await(pid_t pid,
    const std::function<bool(const ServerWindow&)>& wanted, const std::function<bool()>& running,
    int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const ServerWindow& window : windows_of(pid))
            if (wanted(window))
                return window;
        if (!running())
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// The focus is often on a child inside the window, so this climbs from the focused window through
// its parents until it meets the window's id or the root.
bool JourneyDisplay::focus_in(const ServerWindow& window)
{
    Display* display = native(m_display);
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // A focus of none (0) or PointerRoot is no real window and ends the loop before any query.
    for (::Window w = focus; w != 0 && w != PointerRoot;) {
        if (w == window.id)
            return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, w, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        w = parent == root ? 0 : parent;
    }
    return false;
}

bool JourneyDisplay::focus_await(const ServerWindow& window, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!focus_in(window)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Reads the screen at the window's recorded place, so another window lying over it is counted too.
// Parts beyond the screen's edge add black as one colour.
bool JourneyDisplay::painted(const ServerWindow& window)
{
    // A window shown but not painted yet is one plain colour (or a few, at its frame).
    // Counted only until there are more: sorting the two million pixels of a large window took seconds
    // for each look.
    constexpr size_t PAINTED_COLOURS = 8;
    const std::vector<uint32_t> shown = pixels(window.x, window.y, window.width, window.height);
    // One slot more than the limit: eight different colours still answer false, and the ninth
    // fills the last slot and returns true at once.
    uint32_t seen[PAINTED_COLOURS + 1];
    size_t count = 0;
    for (const uint32_t pixel : shown) {
        if (std::find(seen, seen + count, pixel) != seen + count)
            continue;
        seen[count++] = pixel;
        if (count > PAINTED_COLOURS)
            return true;
    }
    return false;
}

bool JourneyDisplay::ready_await(const ServerWindow& window, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Both must hold in the same round. The focus is asked first because it is cheap; the
        // pixels are fetched only once the window has it.
        if (focus_in(window) && painted(window))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Searches a fresh list for the id. A hidden window is still in the server's tree and so still
// counts as present.
bool JourneyDisplay::gone_await(pid_t pid, const ServerWindow& window, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const std::vector<ServerWindow> windows = windows_of(pid);
        if (std::none_of(
                windows.begin(), windows.end(), [&](const ServerWindow& w) { return w.id == window.id; }))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void JourneyDisplay::close_request(const ServerWindow& window)
{
    Display* display = native(m_display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes the receiver read the data as the longs set below: the protocol asked for,
    // then the time.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window,
    // whichever events it has selected.
    XSendEvent(display, window.id, False, NoEventMask, &event);
    settle();
}

long JourneyDisplay::wm_state(const ServerWindow& window)
{
    Display* display = native(m_display);
    const Atom state = XInternAtom(display, "WM_STATE", False);
    // The property's type is the WM_STATE atom itself, hence the same atom twice. Its first long
    // is the state.
    const std::optional<std::string> value = property(display, window.id, state, state);
    if (!value || value->size() < sizeof(long))
        return 0;
    return *reinterpret_cast<const long*>(value->data());
}

bool JourneyDisplay::client_listed(const ServerWindow& window)
{
    Display* display = native(m_display);
    const std::optional<std::string> list = property(
        display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW);
    if (!list)
        return false;
    const long* ids = reinterpret_cast<const long*>(list->data());
    // The size is in bytes, so it is divided by the size of a long: 24 bytes with 8-byte longs are
    // 3 ids.
    return std::find(ids, ids + list->size() / sizeof(long), long(window.id))
        != ids + list->size() / sizeof(long);
}

void JourneyDisplay::click(int x, int y)
{
    Display* display = native(m_display);
    // Screen -1 means the one the pointer is on. The pointer stays at the point after the click.
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    settle();
}

void JourneyDisplay::key(const std::string& chord)
{
    bool shift = false, control = false, alt = false;
    std::string rest = chord;
    // Takes one modifier off the front in each round: "ctrl+shift+a" leaves "shift+a", then "a". A
    // plus sign at the very end does not split, so the rest is never empty through this loop.
    // Modifier names are matched in lower case.
    for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
        const std::string modifier = rest.substr(0, plus);
        shift = shift || modifier == "shift";
        control = control || modifier == "ctrl";
        alt = alt || modifier == "alt";
        rest = rest.substr(plus + 1);
    }
    keysym_press(XStringToKeysym(rest.c_str()), shift, control, alt);
}

void JourneyDisplay::key_hold(const std::string& name, bool down)
{
    Display* display = native(m_display);
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
    // ASSERT_NE records a failure and returns from this function only; the calling test runs on
    // unless it checks for it.
    ASSERT_NE(code, 0) << "no key for " << name;
    // The server keeps the key down until a second call with `down` false, so keys sent in between
    // are combined with it.
    XTestFakeKeyEvent(display, code, down ? True : False, 0);
    settle();
}

void JourneyDisplay::type(const std::string& text)
{
    // Letters and digits are their own keysym names, but punctuation is named by words ("slash"),
    // so looking up "/" by its character finds nothing. Another punctuation character needs a row
    // here.
    static const std::pair<char, KeySym> PUNCTUATION[] = { { ' ', XK_space }, { '/', XK_slash },
        { '.', XK_period }, { '-', XK_minus }, { '_', XK_underscore }, { ',', XK_comma }, { ':', XK_colon } };
    for (const char c : text) {
        const char name[2] = { c, 0 };
        KeySym symbol = XStringToKeysym(name);
        for (const auto& [character, named] : PUNCTUATION)
            if (character == c)
                symbol = named;
        // Shift is passed as false even for capitals, since keysym_press adds it where the key
        // needs it.
        keysym_press(symbol, false, false, false);
    }
}

std::vector<uint32_t> JourneyDisplay::pixels(int x, int y, int width, int height)
{
    Display* display = native(m_display);
    std::vector<uint32_t> out;
    if (width <= 0 || height <= 0)
        return out;
    // Only the part on the screen can be read (a window may reach past its edge, as a maximised one
    // with its frame does); the rest reads as black.
    const int screen_width = DisplayWidth(display, DefaultScreen(display));
    const int screen_height = DisplayHeight(display, DefaultScreen(display));
    // Clips to the screen while the result keeps the full size asked for. With x = -10 and width =
    // 100, columns 0 to 89 are read, and column 0 lands at index 10 of its row.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width, screen_width), bottom = std::min(y + height, screen_height);
    out.assign(size_t(width) * size_t(height), 0);
    if (right <= left || bottom <= top)
        return out;
    // Read from the root, so the image holds what is visible there, whichever window it belongs
    // to.
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, unsigned(right - left),
        unsigned(bottom - top), AllPlanes, ZPixmap);
    if (!image)
        return {};
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column)
            out[size_t(row - y) * size_t(width) + size_t(column - x)]
                = uint32_t(XGetPixel(image, column - left, row - top) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
}

bool JourneyDisplay::png_write(const std::string& path, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) {
        Display* display = native(m_display);
        XWindowAttributes root {};
        XGetWindowAttributes(display, DefaultRootWindow(display), &root);
        x = y = 0;
        width = root.width;
        height = root.height;
    }
    std::vector<uint32_t> rgb = pixels(x, y, width, height);
    // A failed read gives an empty vector, which would not match the size; cairo must not be given
    // a buffer smaller than the picture.
    if (rgb.size() != size_t(width) * size_t(height))
        return false;
    // Cairo uses the vector's memory without copying it, so `rgb` must outlive the surface and
    // stay unchanged in size. A row is width * 4 bytes, one uint32_t for each pixel, and the
    // format ignores the top byte.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(rgb.data()), CAIRO_FORMAT_RGB24, width, height, width * 4);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

// Finds the key that carries the symbol and presses it with its modifiers held. On a US layout "A"
// shares a key with "a", which is the unshifted symbol, so Shift is added for it.
void JourneyDisplay::keysym_press(unsigned long symbol, bool shift, bool control, bool alt)
{
    Display* display = native(m_display);
    const KeyCode code = XKeysymToKeycode(display, symbol);
    ASSERT_NE(code, 0) << "no key for " << symbol;
    // A character on the shifted level of its key needs Shift.
    if (!shift && XkbKeycodeToKeysym(display, code, 0, 0) != symbol
        && XkbKeycodeToKeysym(display, code, 0, 1) == symbol)
        shift = true;
    // A modifier that is not wanted is left as key code 0, which the two loops below skip.
    const KeyCode modifiers[] = { control ? XKeysymToKeycode(display, XK_Control_L) : KeyCode(0),
        alt ? XKeysymToKeycode(display, XK_Alt_L) : KeyCode(0),
        shift ? XKeysymToKeycode(display, XK_Shift_L) : KeyCode(0) };
    for (const KeyCode modifier : modifiers)
        if (modifier)
            XTestFakeKeyEvent(display, modifier, True, 0);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    // The modifiers are released only after the key, so the program sees both the press and the
    // release with them held; left down, they would alter all later input.
    for (const KeyCode modifier : modifiers)
        if (modifier)
            XTestFakeKeyEvent(display, modifier, False, 0);
    settle();
}

void JourneyDisplay::settle()
{
    // Waits until the server has processed the requests sent so far, not until the program has
    // reacted to them; for that the tests need the waits above. False keeps queued events.
    XSync(native(m_display), False);
}

} // namespace journey
