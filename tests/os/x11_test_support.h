#pragma once

// Helpers of the tests that run a second process against our windows on the X server: the peer process
// and its report lines, a message loop that runs until a condition holds, and a tray manager to play.
//
// It brings Xlib, whose macros (None, Bool, Status) clash with the test framework's names, so the test
// framework comes first.
#include <gtest/gtest.h>
// Then the rest.
#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace x11_test {

// Windows of other clients vanish at any moment: the server destroys those of a process that ended
// when it comes to its closed connection, which may be while a peer is walking the window tree. An
// error about such a window is expected and skipped; Xlib's default handler would end the peer.
inline int vanished_windows_tolerated(Display*, XErrorEvent*)
{
    return 0;
}

inline os::LResult plain_procedure(
    os::WindowHandle window, std::uint32_t message, os::WParam wparam, os::LParam lparam)
{
    return os::default_window_procedure(window, message, wparam, lparam);
}

// One line to the test process, from the peer.
inline void report(int fd, const std::string& text)
{
    std::string line = text + "\n";
    ssize_t written = write(fd, line.data(), line.size());
    (void)written;
}

// A second process, forked at construction, running `body` with the write end of a pipe; it is waited
// for at destruction.
class Peer {
public:
    explicit Peer(std::function<void(int)> body)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            XSetErrorHandler(vanished_windows_tolerated);
            body(fds[1]);
            _exit(0);
        }
        close(fds[1]);
        m_fd = fds[0];
    }
    // A peer still running 30 s after its test is done is stuck: it is killed and the test fails, so a
    // fault shows as a failure instead of a run that never ends.
    ~Peer()
    {
        int status = 0;
        if (m_pid > 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            pid_t ended = 0;
            while ((ended = waitpid(m_pid, &status, WNOHANG)) == 0
                && std::chrono::steady_clock::now() < deadline)
                usleep(10000);
            if (ended == 0) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                ADD_FAILURE() << "the peer process did not end and was killed";
            }
        }
        close(m_fd);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // The lines the peer wrote so far, without waiting.
    std::vector<std::string> lines()
    {
        take_available();
        std::vector<std::string> out;
        std::size_t start = 0, end = 0;
        while ((end = m_buffer.find('\n', start)) != std::string::npos) {
            out.push_back(m_buffer.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }

    // True once the peer has written this line, waiting at most wait_ms for it.
    bool said(const std::string& line, int wait_ms = 0)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        for (;;) {
            take_available();
            if (("\n" + m_buffer).find("\n" + line + "\n") != std::string::npos)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            usleep(10000);
        }
    }

private:
    void take_available()
    {
        pollfd p { m_fd, POLLIN, 0 };
        while (poll(&p, 1, 0) > 0) {
            char chunk[4096];
            ssize_t got = read(m_fd, chunk, sizeof chunk);
            if (got <= 0)
                break;
            m_buffer.append(chunk, std::size_t(got));
        }
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_buffer;
};

// True when the top-level window the server shows at a screen point belongs to the process (by its
// _NET_WM_PID): one of its windows is mapped there and takes the pointer.
inline bool process_window_shown_at(os::Point at, long pid)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    ::Window root = DefaultRootWindow(d), child = 0;
    int x = 0, y = 0;
    bool ours = false;
    if (XTranslateCoordinates(d, root, root, at.x, at.y, &x, &y, &child) && child) {
        Atom type = 0;
        unsigned long items = 0, after = 0;
        int format = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, child, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, AnyPropertyType,
                &type, &format, &items, &after, &data)
                == Success
            && data && items == 1)
            ours = *reinterpret_cast<long*>(data) == pid;
        if (data)
            XFree(data);
    }
    XCloseDisplay(d);
    return ours;
}

// The same for a window of this process.
inline bool own_window_shown_at(os::Point at)
{
    return process_window_shown_at(at, long(getpid()));
}

// The connection's next event, waiting for it until the deadline; false when none came in time.
inline bool x11_event_next(Display* d, std::chrono::steady_clock::time_point deadline, XEvent& e)
{
    while (!XPending(d)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pollfd p { ConnectionNumber(d), POLLIN, 0 };
        poll(&p, 1, 50);
    }
    XNextEvent(d, &e);
    return true;
}

// Runs the message loop until `done` holds or the time is up; a short timer keeps the loop turning.
inline bool pump_until(os::WindowHandle ticker, const std::function<bool()>& done, int timeout_ms = 8000)
{
    os::timer_set(ticker, 4242, 20);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    os::Message m;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        if (os::message_get(m) <= 0)
            break;
        os::message_dispatch(m);
    }
    os::timer_kill(ticker, 4242);
    return done();
}

// The receiving program of a drag test, run in a peer: a window of the peer's own window system, 200
// by 200 pixels around `at`, with `target` as its drop target. Reports "ready" once the window shows,
// moves the pointer onto it as soon as a drag has taken the XdndSelection, and runs until `done`
// holds. False, with "no display" or "not shown" reported, when it cannot begin; the window system
// is still running on return when it could start.
inline bool drop_peer_run(int fd, os::Point at, os::DropTarget& target, const std::function<bool()>& done)
{
    if (!os::window_system_start(os::BackendKind::X11)) {
        report(fd, "no display");
        return false;
    }
    os::WindowClass c;
    c.name = u"Drag Target";
    c.procedure = plain_procedure;
    (void)os::window_class_register(c);
    os::WindowCreate create;
    create.class_name = u"Drag Target";
    create.title = u"Drag Target";
    create.style = os::WS_POPUP | os::WS_VISIBLE;
    create.position = { at.x - 100, at.y - 100 };
    create.size = { 200, 200 };
    os::WindowHandle w = os::window_create(create);
    os::drop_target_register(w, &target);
    if (!pump_until(w, [at] { return own_window_shown_at(at); })) {
        report(fd, "not shown");
        return false;
    }
    report(fd, "ready");
    Display* d = XOpenDisplay(nullptr);
    Atom selection = XInternAtom(d, "XdndSelection", False);
    bool moved = false;
    bool finished = pump_until(w, [&] {
        if (!moved && XGetSelectionOwner(d, selection) != 0) {
            moved = true;
            os::input_mouse_move_send(at);
        }
        return done();
    });
    XCloseDisplay(d);
    return finished;
}

// Whether the server's input focus is on the window titled `title` (asked on a connection of the
// test's own, so that it sees what the server decided).
inline bool focus_has_title(Display* display, const std::string& title)
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* name = nullptr;
    bool ours = focus > 1
        && XGetWindowProperty(display, focus, XA_WM_NAME, 0, 64, False, AnyPropertyType, &type, &format,
               &items, &after, &name)
            == Success
        && name && std::string(reinterpret_cast<char*>(name), items) == title;
    if (name)
        XFree(name);
    return ours;
}

// Whether a top-level window of the display carries the title (_NET_WM_NAME).
inline bool window_named_exists(Display* d, const std::string& title)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, children[i], XInternAtom(d, "_NET_WM_NAME", False), 0, 64, False,
            AnyPropertyType, &type, &format, &items, &after, &data);
        found = data && std::string(reinterpret_cast<char*>(data), items) == title;
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

// The tray manager: a blue window at (500, 500) that owns _NET_SYSTEM_TRAY_S<screen>, announced with
// MANAGER (with `late`, only once our window exists). Reports "ready", then "dock <version> <flags>"
// and "mapped" for a docked icon, "gone" when the icon window is destroyed.
inline void fake_tray(int fd, bool late)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        report(fd, "no display");
        return;
    }
    auto A = [d](const char* n) { return XInternAtom(d, n, False); };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (late && !window_named_exists(d, "Tray Owner") && std::chrono::steady_clock::now() < deadline)
        usleep(20000);
    ::Window root = DefaultRootWindow(d);
    std::string selection_name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d));
    Atom selection = A(selection_name.c_str());
    ::Window manager = XCreateSimpleWindow(d, root, 500, 500, 100, 40, 0, 0, 0x0000FF);
    XMapWindow(d, manager);
    XSetSelectionOwner(d, selection, manager, CurrentTime);
    XEvent announce {};
    announce.xclient.type = ClientMessage;
    announce.xclient.window = root;
    announce.xclient.message_type = A("MANAGER");
    announce.xclient.format = 32;
    announce.xclient.data.l[0] = CurrentTime;
    announce.xclient.data.l[1] = long(selection);
    announce.xclient.data.l[2] = long(manager);
    XSendEvent(d, root, False, StructureNotifyMask, &announce);
    XSync(d, False);
    report(fd, "ready");
    XEvent e;
    while (x11_event_next(d, deadline, e)) {
        if (e.type == ClientMessage && e.xclient.message_type == A("_NET_SYSTEM_TRAY_OPCODE")
            && e.xclient.data.l[1] == 0) {
            ::Window icon = ::Window(e.xclient.data.l[2]);
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(d, icon, A("_XEMBED_INFO"), 0, 2, False, AnyPropertyType, &type, &format,
                &items, &after, &data);
            const long* info = reinterpret_cast<const long*>(data);
            report(fd,
                items == 2 ? "dock " + std::to_string(info[0]) + " " + std::to_string(info[1])
                           : "dock without info");
            if (data)
                XFree(data);
            XSelectInput(d, icon, StructureNotifyMask);
            XReparentWindow(d, icon, manager, 0, 0);
            XResizeWindow(d, icon, 24, 24);
            XMapWindow(d, icon);
            XSync(d, False);
            report(fd, "mapped");
        } else if (e.type == DestroyNotify) {
            report(fd, "gone");
            break;
        }
    }
    XCloseDisplay(d);
}

// The deepest X window under a screen point and the screen position of its top-left corner, as the
// server has them.
inline std::pair<::Window, os::Point> native_at(Display* display, os::Point screen)
{
    ::Window root = DefaultRootWindow(display), at = root, below = 0;
    int x = 0, y = 0;
    while (XTranslateCoordinates(display, root, at, screen.x, screen.y, &x, &y, &below) && below)
        at = below;
    XTranslateCoordinates(display, at, root, 0, 0, &x, &y, &below);
    return { at, os::Point { x, y } };
}

} // namespace x11_test
