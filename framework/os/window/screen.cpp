// The screen's facts, change notices to the windows, and the session's end on SIGTERM.
//
// SIGTERM's handler only marks the request and writes to the window system's wake descriptor (both
// safe in a handler); the message loop then asks every top-level window with WM_QUERYENDSESSION and
// tells them the outcome with WM_ENDSESSION. When all agree, the loop is asked to quit.

#include "framework/os/window/screen.h"

#include "framework/os/drawing/gdi.h"
#include "framework/os/window/window_system_internal.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <unistd.h>

namespace os {

using namespace detail;

namespace {

    // Set in the signal handler and taken back by session_end_dispatch; atomic because the handler
    // can interrupt any thread.
    std::atomic<bool> g_session_end_requested { false };
    // The descriptor the handler writes to; -1 means there is none and the write is skipped.
    std::atomic<int> g_session_wake_fd { -1 };
    bool g_session_handler_installed = false;
    // The backend's settings as of the last screen_facts_refresh; desktop_settings_get hands out a
    // reference to this object, so a refresh changes what its holders see.
    DesktopSettings g_settings;
    struct sigaction g_previous_sigterm { };

    void sigterm_handler(int)
    {
        // The request is stored before the wake-up, so a loop woken by the write finds it set.
        g_session_end_requested.store(true);
        const int fd = g_session_wake_fd.load();
        if (fd >= 0) {
            std::uint64_t one = 1;
            ssize_t written = write(fd, &one, sizeof one);
            (void)written;
        }
    }

    std::int64_t overlap_area(const Rect& a, const Rect& b)
    {
        const Rect both = rect_intersect(a, b);
        // One side is widened before multiplying, so the area of large rectangles does not
        // overflow int.
        return both.is_empty() ? 0 : std::int64_t(both.width()) * both.height();
    }

    // The squared distance is enough, since the results are only compared with each other.
    // Coordinates are widened before they are added.
    std::int64_t centre_distance(const Rect& a, const Rect& b)
    {
        std::int64_t const dx = (std::int64_t(a.left) + a.right) / 2 - (std::int64_t(b.left) + b.right) / 2;
        std::int64_t const dy = (std::int64_t(a.top) + a.bottom) / 2 - (std::int64_t(b.top) + b.bottom) / 2;
        return dx * dx + dy * dy;
    }

    void top_levels_post(std::uint32_t message, WParam wparam, LParam lparam)
    {
        State* s = state_get();
        if (!s)
            return;
        // The loop runs over a copy, so it does not depend on the live list staying unchanged.
        const std::vector<WindowHandle> tops = s->top_levels;
        for (WindowHandle top : tops)
            message_post(top, message, wparam, lparam);
    }

} // namespace

Monitor monitor_from_rect(const Rect& rect)
{
    const std::vector<Monitor> monitors = monitors_get();
    if (monitors.empty()) {
        // With no monitors reported, the drawing layer's screen size stands in as a single primary
        // monitor at the origin.
        Rect area { 0, 0, screen_device_size_get().width, screen_device_size_get().height };
        return { area, area, true };
    }
    std::size_t best = 0;
    std::int64_t best_area = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        std::int64_t const area = overlap_area(rect, monitors[i].area);
        // The strict comparison lets the first of equals win. For monitors spanning x 0 to 1920
        // and 1920 to 3840, a rectangle from 1800 to 2100 has 120 columns on the first and 180 on
        // the second, so the second is chosen.
        if (area > best_area) {
            best = i;
            best_area = area;
        }
    }
    // Zero means nothing overlapped, which is also the case for an empty rectangle; the nearest
    // centre then decides.
    if (best_area == 0) {
        std::int64_t best_distance = INT64_MAX;
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            std::int64_t const distance = centre_distance(rect, monitors[i].area);
            if (distance < best_distance) {
                best = i;
                best_distance = distance;
            }
        }
    }
    return monitors[best];
}

Monitor monitor_primary_get()
{
    const std::vector<Monitor> monitors = monitors_get();
    for (const Monitor& m : monitors) {
        if (m.primary)
            return m;
    }
    // When no monitor is marked primary, the first one serves.
    if (!monitors.empty())
        return monitors.front();
    Rect area { 0, 0, screen_device_size_get().width, screen_device_size_get().height };
    return { area, area, true };
}

void system_settings_change_announce()
{
    if (State* s = state_get(); s && is_gui_thread())
        s->backend->settings_change_announce();
}

bool virtual_screen_set(const std::vector<Monitor>& monitors, int dpi)
{
    State* s = state_get();
    if (!s || !is_gui_thread())
        return false;
    // Read before the backend changes anything, because system_display_changed refreshes the
    // drawing layer's resolution and the old value would be lost.
    const int dpi_before = screen_dpi_get();
    if (!s->backend->virtual_screen_set(monitors, dpi))
        return false;
    system_display_changed();
    if (dpi != dpi_before)
        top_levels_post(WM_SETTINGCHANGE, 0, 0);
    return true;
}

void detail::screen_facts_refresh()
{
    State* s = state_get();
    if (!s)
        return;
    const ScreenFacts facts = s->backend->screen_facts();
    g_settings = s->backend->desktop_settings();
    screen_dpi_set(facts.dpi);
    // If there are no monitors, monitor_primary_get answers with the current device size, so the
    // line below leaves the size as it was.
    const Monitor primary = monitor_primary_get();
    screen_device_set({ primary.area.width(), primary.area.height() }, facts.bits_per_pixel);
}

const DesktopSettings& detail::desktop_settings_get()
{
    return g_settings;
}

void detail::system_display_changed()
{
    // The facts are refreshed before posting, so a window that handles the message reads the new
    // values.
    screen_facts_refresh();
    const Size size = screen_device_size_get();
    // Width goes in the low 16 bits and height in the next 16: 1920 x 1080 gives 0x04380780.
    top_levels_post(WM_DISPLAYCHANGE, WParam(screen_bits_per_pixel_get()),
        LParam((size.width & 0xFFFF) | ((size.height & 0xFFFF) << 16)));
}

void detail::system_settings_changed()
{
    screen_facts_refresh();
    top_levels_post(WM_SETTINGCHANGE, 0, 0);
}

void detail::session_signals_install(bool on)
{
    State* s = state_get();
    if (on && !g_session_handler_installed && s) {
        // The flag and descriptor are prepared before sigaction, since the signal may arrive as
        // soon as the handler is in place.
        g_session_end_requested.store(false);
        g_session_wake_fd.store(s->wake_fd);
        struct sigaction action { };
        action.sa_handler = sigterm_handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (sigaction(SIGTERM, &action, &g_previous_sigterm) == 0)
            g_session_handler_installed = true;
    } else if (!on && g_session_handler_installed) {
        // The previous handler is put back first; only then is the descriptor withdrawn.
        sigaction(SIGTERM, &g_previous_sigterm, nullptr);
        g_session_handler_installed = false;
        g_session_wake_fd.store(-1);
    }
}

void detail::session_end_dispatch()
{
    // The plain load keeps the usual case cheap; the exchange then consumes the request, so one
    // request starts one round of questions.
    if (!g_session_end_requested.load() || !g_session_end_requested.exchange(false))
        return;
    State* s = state_get();
    if (!s || !is_gui_thread())
        return;
    const std::vector<WindowHandle> tops = s->top_levels;
    bool agreed = true;
    for (WindowHandle top : tops) {
        // Handlers run inside message_send and may destroy other windows, so each handle in the
        // copy is checked before use. The first window to answer 0 refuses for all, and the rest
        // are not asked.
        if (record_get(top) && message_send(top, WM_QUERYENDSESSION, 0, 0) == 0) {
            agreed = false;
            break;
        }
    }
    // The outcome also goes to windows that were never asked, with wParam 0 after a refusal. The
    // quit request follows only when this round is over.
    for (WindowHandle top : tops) {
        if (record_get(top))
            message_send(top, WM_ENDSESSION, agreed ? 1 : 0, 0);
    }
    if (agreed)
        quit_post(0);
}

} // namespace os
