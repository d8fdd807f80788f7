// openbox for the tests, and the requests of a task bar.

#include "tests/app/x11_window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
// Last: the connection's resource mask, and macros (min, max) that the headers above must not see.
#include <X11/Xlibint.h>
#undef min
#undef max

extern char** environ;

namespace x11_window_manager {

namespace {

    // The window a window manager announced itself with (_NET_SUPPORTING_WM_CHECK); 0 without one.
    ::Window supporting_window(Display* display)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ::Window window = 0;
        if (XGetWindowProperty(display, DefaultRootWindow(display),
                XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW, &type,
                &format, &count, &after, &data)
                == Success
            && data && count == 1)
            window = ::Window(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return window;
    }

    // Whether a window manager has announced itself on the display.
    bool announced(const std::string& display_name)
    {
        Display* display = XOpenDisplay(display_name.c_str());
        if (!display)
            return false;
        const bool found = supporting_window(display) != 0;
        XCloseDisplay(display);
        return found;
    }

    // Sends a tap of Shift through XTest, as the tests' keys come.
    bool xtest_key_tap(const std::string& display_name)
    {
        Display* display = XOpenDisplay(display_name.c_str());
        if (!display)
            return false;
        const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
        const bool sent = shift && XTestFakeKeyEvent(display, shift, True, CurrentTime)
            && XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
        return sent;
    }

    // A client message about a window to the root, as a task bar or a pager sends it (source 2).
    bool client_message_send(uint64_t window, const char* type, long a, const char* b, const char* c)
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = ::Window(window);
        event.xclient.message_type = XInternAtom(display, type, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = a;
        event.xclient.data.l[1] = b ? long(XInternAtom(display, b, False)) : 0;
        event.xclient.data.l[2] = c ? long(XInternAtom(display, c, False)) : 0;
        event.xclient.data.l[3] = 2;
        const Status sent = XSendEvent(display, DefaultRootWindow(display), False,
            SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(display, False);
        XCloseDisplay(display);
        return sent != 0;
    }

} // namespace

pid_t start(const std::string& display_name)
{
    const std::string variable = "DISPLAY=" + display_name;
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0)
            environment.push_back(*e);
    environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    const char* const argv[] = { "openbox", "--sm-disable", nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t manager = -1;
    const int spawned = posix_spawnp(
        &manager, "openbox", &actions, nullptr, const_cast<char* const*>(argv), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!announced(display_name)) {
        if (std::chrono::steady_clock::now() > deadline) {
            stop(manager);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // openbox announces itself before it reads its events, and a window mapped before then is never
    // managed (its client waits for it to show for ever). At the first key that comes through XTest
    // the server's keyboard takes the keymap of the XTest device and tells every client that the
    // keyboard changed; openbox then grabs its key bindings anew, one round trip each, and a binding
    // typed meanwhile (the Tab of Alt+Tab) goes to the focused window instead. A key that no binding
    // holds makes that change now, and the start waits until openbox has read it.
    if (!xtest_key_tap(display_name) || !caught_up(display_name)) {
        stop(manager);
        return -1;
    }
    return manager;
}

bool caught_up(const std::string& display_name, int timeout_ms)
{
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
        return false;
    const ::Window root = DefaultRootWindow(display);
    const ::Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, probe, PropertyChangeMask);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // openbox passes over the requests that come while it starts: the request goes again every quarter
    // of a second until one is answered. Each is sent after the call, so an answer comes after all
    // that came before the call.
    bool answered = false;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeout_ms);
    for (auto next = start; !answered && std::chrono::steady_clock::now() < deadline;) {
        if (std::chrono::steady_clock::now() >= next) {
            XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
            XFlush(display);
            next += std::chrono::milliseconds(250);
        }
        XEvent event;
        while (!answered && XCheckWindowEvent(display, probe, PropertyChangeMask, &event))
            answered = event.xproperty.atom == extents;
        if (!answered)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
    return answered;
}

namespace {

    // Whether a window of a client other than the server and the window manager is in the tree under
    // the window. Each client's windows carry its resource base in their high bits.
    bool foreign_window_in(Display* display, ::Window window, unsigned long mask, unsigned long manager)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return false;
        bool found = false;
        for (unsigned int i = 0; i < count && !found; ++i) {
            const unsigned long base = children[i] & ~mask;
            found = (base != 0 && base != manager) || foreign_window_in(display, children[i], mask, manager);
        }
        if (children)
            XFree(children);
        return found;
    }

} // namespace

bool screen_fresh(const std::string& display_name, bool managed)
{
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
        return false;
    const ::Window root = DefaultRootWindow(display);
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (int code = 8; code < 256; ++code)
        if (keys[code / 8] & (1 << (code % 8)))
            XTestFakeKeyEvent(display, unsigned(code), False, CurrentTime);
    ::Window pointer_root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    XQueryPointer(display, root, &pointer_root, &child, &root_x, &root_y, &x, &y, &buttons);
    for (unsigned int button = 1; button <= 5; ++button)
        if (buttons & (Button1Mask << (button - 1)))
            XTestFakeButtonEvent(display, button, False, CurrentTime);
    const int screen = DefaultScreen(display);
    XTestFakeMotionEvent(
        display, screen, DisplayWidth(display, screen) / 2, DisplayHeight(display, screen) / 2, CurrentTime);
    if (!managed)
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    // The window manager's windows share the resource base of the window it announced itself with.
    const unsigned long mask = display->resource_mask;
    const unsigned long manager = managed ? supporting_window(display) & ~mask : 0;
    bool gone = !managed || manager != 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gone && foreign_window_in(display, root, mask, manager)) {
        gone = std::chrono::steady_clock::now() < deadline;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(display);
    return gone && (!managed || caught_up(display_name));
}

void stop(pid_t manager)
{
    if (manager <= 0)
        return;
    kill(manager, SIGTERM);
    int status = 0;
    waitpid(manager, &status, 0);
}

uint64_t window_at(int32_t x, int32_t y)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    // Each step finds the child of the window found so far that holds the point.
    const ::Window root = DefaultRootWindow(display);
    ::Window inner = root, child = 0;
    int inner_x = 0, inner_y = 0;
    while (XTranslateCoordinates(display, root, inner, x, y, &inner_x, &inner_y, &child) && child)
        inner = child;
    XCloseDisplay(display);
    return inner == root ? 0 : uint64_t(inner);
}

std::string transient_owner_title_at(int32_t x, int32_t y)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    const ::Window root = DefaultRootWindow(display);
    ::Window inner = root, child = 0;
    int inner_x = 0, inner_y = 0;
    while (XTranslateCoordinates(display, root, inner, x, y, &inner_x, &inner_y, &child) && child)
        inner = child;
    // From the innermost window up to the client window that names its owner.
    std::string title;
    for (::Window w = inner; w && w != root;) {
        ::Window owner = 0;
        if (XGetTransientForHint(display, w, &owner) && owner) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, owner, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                    False, XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after, &data)
                    == Success
                && data)
                title.assign(reinterpret_cast<const char*>(data), count);
            if (data)
                XFree(data);
            break;
        }
        ::Window up_root = 0, parent = 0, *children = nullptr;
        unsigned int children_count = 0;
        if (!XQueryTree(display, w, &up_root, &parent, &children, &children_count))
            break;
        if (children)
            XFree(children);
        w = parent;
    }
    XCloseDisplay(display);
    return title;
}

bool activate_ask(uint64_t window)
{
    return client_message_send(window, "_NET_ACTIVE_WINDOW", 2, nullptr, nullptr);
}

bool maximize_ask(uint64_t window)
{
    constexpr long NET_WM_STATE_ADD = 1;
    return client_message_send(window, "_NET_WM_STATE", NET_WM_STATE_ADD, "_NET_WM_STATE_MAXIMIZED_VERT",
        "_NET_WM_STATE_MAXIMIZED_HORZ");
}

bool restore_ask(uint64_t window)
{
    constexpr long NET_WM_STATE_REMOVE = 0;
    return client_message_send(window, "_NET_WM_STATE", NET_WM_STATE_REMOVE, "_NET_WM_STATE_MAXIMIZED_VERT",
        "_NET_WM_STATE_MAXIMIZED_HORZ");
}

struct SlowManager::Work {
    static constexpr int STEP_MS = 40; // between two requests carried out
    Display* display = nullptr;
    std::atomic<bool> stop { false };
    std::thread thread;

    void run()
    {
        // The requests in the order they came: maps and configures alike.
        std::deque<XEvent> waiting;
        auto last = std::chrono::steady_clock::now();
        pollfd watched { ConnectionNumber(display), POLLIN, 0 };
        while (!stop) {
            while (XPending(display)) {
                XEvent event {};
                XNextEvent(display, &event);
                if (event.type == MapRequest || event.type == ConfigureRequest)
                    waiting.push_back(event);
            }
            const auto now = std::chrono::steady_clock::now();
            if (!waiting.empty() && now - last >= std::chrono::milliseconds(STEP_MS)) {
                const XEvent& event = waiting.front();
                if (event.type == MapRequest) {
                    XMapWindow(display, event.xmaprequest.window);
                } else {
                    const XConfigureRequestEvent& request = event.xconfigurerequest;
                    XWindowChanges changes {};
                    changes.x = request.x;
                    changes.y = request.y;
                    changes.width = request.width;
                    changes.height = request.height;
                    changes.border_width = request.border_width;
                    changes.sibling = request.above;
                    changes.stack_mode = request.detail;
                    XConfigureWindow(display, request.window, unsigned(request.value_mask), &changes);
                }
                XFlush(display);
                waiting.pop_front();
                last = now;
            }
            (void)poll(&watched, 1, 10);
        }
    }
};

SlowManager::SlowManager(const std::string& display_name)
    : m_work(std::make_unique<Work>())
{
    m_work->display = XOpenDisplay(display_name.c_str());
    if (!m_work->display)
        return;
    XSelectInput(m_work->display, DefaultRootWindow(m_work->display), SubstructureRedirectMask);
    XSync(m_work->display, False);
    m_work->thread = std::thread([work = m_work.get()] { work->run(); });
}

SlowManager::~SlowManager()
{
    m_work->stop = true;
    if (m_work->thread.joinable())
        m_work->thread.join();
    if (m_work->display)
        XCloseDisplay(m_work->display);
}

bool SlowManager::is_running() const
{
    return m_work->display != nullptr;
}

} // namespace x11_window_manager
