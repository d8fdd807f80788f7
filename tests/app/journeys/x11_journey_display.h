#pragma once
// The test's own connection to the X server, for a journey on the display: the program's windows as the
// server has them, and input as a user gives it (XTest). Xlib stays in x11_journey_display.cpp: its names
// (Window, Region) are the framework's too.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace journey {

// A top-level window of a process on the X server.
struct ServerWindow {
    unsigned long id = 0;
    std::string class_name; // WM_CLASS's class: the framework's window class name
    std::string title; // _NET_WM_NAME
    bool viewable = false; // mapped and shown (XGetWindowAttributes' map_state)
    int x = 0, y = 0, width = 0, height = 0; // on the screen
    unsigned long transient_for = 0; // the window it stands above (WM_TRANSIENT_FOR), 0 for none
};

class JourneyDisplay {
public:
    JourneyDisplay(); // the display DISPLAY names
    ~JourneyDisplay();
    JourneyDisplay(const JourneyDisplay&) = delete;
    JourneyDisplay& operator=(const JourneyDisplay&) = delete;
    bool is_open() const { return m_display != nullptr; }

    // The top-level windows of a process (by _NET_WM_PID).
    std::vector<ServerWindow> windows_of(pid_t pid);
    // Waits for a window of the process that answers `wanted`; nothing when the time ran out or
    // `running` said the process has ended.
    std::optional<ServerWindow> window_await(pid_t pid,
        const std::function<bool(const ServerWindow&)>& wanted, const std::function<bool()>& running,
        int timeout_ms);
    // Whether the keyboard focus is in the window, and a wait for it.
    bool focus_in(const ServerWindow& window);
    bool focus_await(const ServerWindow& window, int timeout_ms);
    // Whether the window shows its contents (painted: more than a few colours).
    bool painted(const ServerWindow& window);
    // Waits until the window holds the focus and shows its contents, as a person waits to see a window
    // before typing into it.
    bool ready_await(const ServerWindow& window, int timeout_ms);
    // Waits until the window is gone (destroyed, not only hidden).
    bool gone_await(pid_t pid, const ServerWindow& window, int timeout_ms);
    // Asks the window to close as a window manager does when a person clicks its close button
    // (WM_DELETE_WINDOW).
    void close_request(const ServerWindow& window);
    // The window's state as the window manager set it (WM_STATE: 1 normal, 3 iconic); 0 without one.
    long wm_state(const ServerWindow& window);
    // Whether the window manager lists the window among its clients (_NET_CLIENT_LIST of the root), as
    // a taskbar and Alt+Tab find it.
    bool client_listed(const ServerWindow& window);

    // A left click at a point of the screen.
    void click(int x, int y);
    // One key with its modifiers: "ctrl+a", "alt+m", "Return", "Escape", "Tab" (X keysym names).
    void key(const std::string& chord);
    // Presses or releases one key alone ("Alt_L", "F4"), as a person holds a key down and lets it go.
    void key_hold(const std::string& name, bool down);
    // Types ASCII text as the US keyboard gives it.
    void type(const std::string& text);
    // A rectangle of the screen, 0x00RRGGBB row by row; empty when it cannot be read.
    std::vector<uint32_t> pixels(int x, int y, int width, int height);
    // Writes a rectangle of the screen (the whole screen for a width or height of 0) as a PNG file, for a
    // person to look at; false when it cannot.
    bool png_write(const std::string& path, int x, int y, int width, int height);

private:
    void keysym_press(unsigned long symbol, bool shift, bool control, bool alt);
    void settle();
    void* m_display = nullptr; // Display*
};

} // namespace journey
