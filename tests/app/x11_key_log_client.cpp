/*
 * Opens a small X window and turns the key presses and releases sent to it into lines of text. The
 * constructor connects, labels the window with a caption, class and process id, and returns once
 * the window is mapped. After that log_read takes key events off the same connection, and the
 * destructor closes it. A failed connection leaves a null display, so is_valid has to be checked
 * before log_read.
 */
#include "tests/app/x11_key_log_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <unistd.h>

struct KeyLogClient::Connection {
    Display* display = nullptr;
    ::Window window = 0;
};

KeyLogClient::KeyLogClient(const std::string& caption)
    : m(new Connection)
{
    Display*& m_display = m->display;
    ::Window& m_window = m->window;
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return;
    const int screen = DefaultScreen(m_display);
    m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 60, 60, 200, 120, 0,
        BlackPixel(m_display, screen), WhitePixel(m_display, screen));
    XStoreName(m_display, m_window, caption.c_str());
    static const char class_hint[] = "keylog\0TembrolaKeyLog"; // instance and class, each ending in a zero
    // sizeof counts both zeros, 22 bytes in all, where strlen would stop after "keylog".
    XChangeProperty(m_display, m_window, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(class_hint), sizeof class_hint);
    // Xlib takes 32-bit property data as an array of long, even where long has 64 bits.
    long pid = long(::getpid());
    XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    // Selected before mapping, or the MapNotify awaited below could be missed.
    XSelectInput(m_display, m_window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(m_display, m_window);
    XFlush(m_display);
    XEvent event;
    do
        XWindowEvent(m_display, m_window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
}

KeyLogClient::~KeyLogClient()
{
    if (m->display) {
        XDestroyWindow(m->display, m->window);
        XCloseDisplay(m->display);
    }
    delete m;
}

bool KeyLogClient::is_valid() const
{
    return m->display != nullptr;
}

std::vector<std::string> KeyLogClient::log_read(size_t count)
{
    Display* m_display = m->display;
    ::Window m_window = m->window;
    std::vector<std::string> log;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (log.size() < count && std::chrono::steady_clock::now() < deadline) {
        XSync(m_display, False);
        XEvent event;
        if (!XCheckWindowEvent(m_display, m_window, KeyPressMask | KeyReleaseMask, &event)) {
            usleep(5000);
            continue;
        }
        // Index 0 ignores modifiers, so Shift with A is logged as "a".
        KeySym symbol = XLookupKeysym(&event.xkey, 0);
        const char* name = XKeysymToString(symbol);
        log.push_back(std::string(event.type == KeyPress ? "press " : "release ") + (name ? name : "?"));
    }
    return log;
}
