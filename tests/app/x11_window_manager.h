#pragma once
// A window manager for the main window's tests (openbox, started on the test's own X server), and the
// requests a task bar or a pager sends it. Kept apart from Xlib, whose Window type clashes with the
// framework's.

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

namespace x11_window_manager {

// Starts openbox on the display and waits until it has announced itself; its process, or -1.
pid_t start(const std::string& display_name);
// Ends the window manager started.
void stop(pid_t manager);
// A round trip through the window manager on the display: true once it has handled every event the
// server sent it before the call (it answers a _NET_REQUEST_FRAME_EXTENTS about a window of the
// caller's then, after them); false when no answer comes within timeout_ms.
bool caught_up(const std::string& display_name, int timeout_ms = 10000);
// Puts a server that a case used back as a start leaves it, for the next case: lets go of every key and
// button held, puts the pointer in the middle of the screen and, without a window manager, the keyboard
// focus on the pointer's window; then waits until the windows of every client but the window manager
// are gone (a client that closed its connection loses them when the server has read that) and, with
// it, until the window manager has handled all that. False when that does not come about in 10 s.
bool screen_fresh(const std::string& display_name, bool managed);
// The innermost X window at a point of the screen of $DISPLAY; 0 without one.
uint64_t window_at(int32_t x, int32_t y);
// The title (_NET_WM_NAME) of the window that the top-level window at a point of the screen is transient
// for (WM_TRANSIENT_FOR); empty when it is transient for none.
std::string transient_owner_title_at(int32_t x, int32_t y);
// Asks the window manager to give the window back and activate it, as a task bar does
// (_NET_ACTIVE_WINDOW).
bool activate_ask(uint64_t window);
// Asks the window manager to maximise the window both ways (_NET_WM_STATE).
bool maximize_ask(uint64_t window);
// Asks the window manager to give a maximised window its former size again (_NET_WM_STATE), as the
// caption's restore button does.
bool restore_ask(uint64_t window);

// A window manager of the test's own, on a thread and a connection of its own, that carries out each
// request to map, place or size a window a moment after the one before, in their order, as one on a
// busy machine does: a program reads the notify of one request while its later ones still wait.
class SlowManager {
public:
    explicit SlowManager(const std::string& display_name);
    ~SlowManager();
    SlowManager(const SlowManager&) = delete;
    SlowManager& operator=(const SlowManager&) = delete;
    // Whether it took the window manager's part on the display.
    bool is_running() const;

private:
    struct Work;
    std::unique_ptr<Work> m_work;
};

} // namespace x11_window_manager
