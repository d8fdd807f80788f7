#pragma once
// The windows of every program on the display as the X server has them (read in x11_dialog_screen.cpp,
// apart from the framework's names: Xlib has a Window too).

#include "framework/os/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace x11_dialog {

// A top-level window of any program.
struct ServerWindow {
    std::string title; // WM_NAME
    std::string class_name; // WM_CLASS's class
    os::Rect rect {}; // on the screen, right and bottom excluded
};
// The viewable children of the root window (popups and top-level windows), topmost first; empty without
// the display.
std::vector<ServerWindow> server_windows_viewable();
// The title of the top-level window under a screen point as the server holds it: _NET_WM_NAME (UTF-8),
// else WM_NAME as it is; empty without the display or a window there.
std::string server_title_at(os::Point screen);
// The caption of one of the program's top-level windows (shown, not covered at its centre) as the server
// holds it, decoded to UTF-16: what a window manager or a task bar shows.
std::u16string server_caption_of(os::WindowHandle window);
// Where the server shows an X window (by its id), on the screen, right and bottom excluded; false when it
// is not viewable (or without the display).
bool server_window_rect_get(uint64_t native, os::Rect& rect);

} // namespace x11_dialog
