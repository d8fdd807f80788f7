#pragma once
// Window icons and icons in the notification area (the system tray).
//
// A window's icon is what the desktop shows for it in task lists and window switchers (under X11 the
// _NET_WM_ICON property). A notification-area icon belongs to a window and an id; mouse actions on it
// are posted to that window as its callback message, with the id in wParam and the mouse message
// (WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN,
// WM_MBUTTONUP) in lParam. Under X11 the icon docks into the freedesktop system tray through XEmbed;
// without a tray adding fails. When a tray starts later, every top-level window of ours receives the
// registered message "TaskbarCreated", so that its owner adds its icons again.
//
// Taskbar progress (a progress bar drawn over a window's taskbar button) has no counterpart on the
// Linux desktop: taskbar_progress_available says so.

#include "framework/os/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace os {

// An icon image: pixels 0xAARRGGBB with straight alpha, row by row from the top.
struct IconImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;

    bool is_empty() const
    {
        return width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height);
    }
    friend bool operator==(const IconImage&, const IconImage&) = default;
};

// Sets the small (task lists, captions) or the large (window switchers) icon of a top-level window of
// this process; an empty image removes it. The desktop is offered both sizes that are set. False for
// another window.
bool window_icon_set(WindowHandle window, const IconImage& image, bool large = false);
IconImage window_icon_get(WindowHandle window, bool large = false);

constexpr std::uint32_t NIM_ADD = 0;
constexpr std::uint32_t NIM_MODIFY = 1;
constexpr std::uint32_t NIM_DELETE = 2;

constexpr std::uint32_t NIF_MESSAGE = 0x1;
constexpr std::uint32_t NIF_ICON = 0x2;
constexpr std::uint32_t NIF_TIP = 0x4;

// The longest tip kept, in UTF-16 units; a longer one is cut.
constexpr std::size_t NOTIFY_ICON_TIP_MAX = 127;

struct NotifyIconData {
    WindowHandle window {};
    std::uint32_t id = 0;
    std::uint32_t flags = 0; // which of the fields below count (NIF_*)
    std::uint32_t callback_message = 0;
    IconImage icon;
    std::u16string tip;
};

// Adds (NIM_ADD), changes (NIM_MODIFY) or removes (NIM_DELETE) the icon of (window, id). Adding fails
// when the window is not a window of this process, the icon exists already or there is no notification
// area; changing and removing fail for an icon that does not exist.
bool notify_icon(std::uint32_t action, const NotifyIconData& data);

// The icons this process shows, in the order added.
std::vector<NotifyIconData> notify_icons_get();

// Headless backend: a mouse message on the icon of (window, id), as the notification area reports it.
// False when there is no such icon.
bool notify_icon_mouse_simulate(WindowHandle window, std::uint32_t id, std::uint32_t mouse_message);

// Always false: no Linux desktop offers progress on a taskbar button.
bool taskbar_progress_available();

} // namespace os
