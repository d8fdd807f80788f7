#pragma once

#include <cstdint>
#include <vector>

// The few desktop services of the window manager (EWMH) that the shell operations need. Each call opens
// its own short connection to $DISPLAY, so it works whichever window backend the program runs on.

// The top-level client windows the window manager lists (_NET_CLIENT_LIST), or the children of parent
// (a window id; XQueryTree). False when there is no display.
bool ewmh_windows_list(uint64_t parent, std::vector<uint64_t>& out);
// Asks the window manager to show the desktop (_NET_SHOWING_DESKTOP 1) or to bring the windows back (0).
// False when there is no display.
bool ewmh_showing_desktop_set(bool showing);
