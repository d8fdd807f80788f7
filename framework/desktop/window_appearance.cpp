/*
 * Fades windows through their opacity and holds small rules that window classes share: telling
 * other instances about changed options, deciding whether the program is quitting, finding menu
 * mnemonics and timing icon frames. A fade is a small state machine: start records the time and
 * sets a timer, each tick turns elapsed time into a translucency, and end stops the timer. Times
 * are passed in by the caller, so start and tick must use the same millisecond clock.
 */
#include "framework/desktop/window_appearance.h"

#include "framework/desktop/message_pumps.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/process.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unistd.h>

namespace {

bool g_shutting_down = false;

} // namespace

// ---- Fading ----------------------------------------------------------------------------------------------

uint8_t translucency_alpha(double translucency)
{
    // Truncation rounds towards transparent: translucency 0.3 gives 178.5 and so 178. The negated
    // test below sends NaN to 0.
    const double a = std::trunc((1.0 - translucency) * 255.0);
    if (!(a > 0))
        return 0;
    return a >= 255 ? 255 : static_cast<uint8_t>(a);
}

bool window_translucency_set(os::WindowHandle window, double translucency)
{
    if (window == os::WindowHandle {} || !os::window_is_valid(window))
        return false;
    const uint8_t alpha = translucency_alpha(translucency);
    // The layered style goes on before the opacity is set, and for a fully opaque window it comes
    // off only after the opacity has reached 255.
    if (alpha != 255)
        wnd::window_exstyle_change(window, os::WS_EX_LAYERED, os::WS_EX_LAYERED);
    if (!os::window_opacity_set(window, alpha)) {
        wnd::window_exstyle_change(window, 0, os::WS_EX_LAYERED);
        return false;
    }
    if (alpha == 255)
        wnd::window_exstyle_change(window, 0, os::WS_EX_LAYERED);
    return true;
}

// The curve is quadratic, and v is the share of the way from invisible to the configured
// transparency. At 20 percent, a fade-in at x = 0.5 has v = 0.25 and gives 1 - 0.8 x 0.25 = 0.8; a
// fade-out there has v = 0.75 and gives 0.4.
double WindowFade::translucency_at(FadeKind kind, double x, int32_t transparency_percent)
{
    const double p = transparency_percent * 0.01;
    const double v = kind == FadeKind::In ? x * x : 1.0 - x * x;
    return 1.0 + (p - 1.0) * v;
}

void WindowFade::start(bool fade_out, uint32_t now, bool translucent_ok)
{
    if (!translucent_ok) {
        m_kind = FadeKind::None;
        return;
    }
    // Made invisible before the first timer tick, so that the window does not appear at full
    // strength for a moment.
    if (!fade_out)
        window_translucency_set(m_window, 1.0);
    m_kind = fade_out ? FadeKind::Out : FadeKind::In;
    m_start = now;
    if (m_window != os::WindowHandle {})
        os::timer_set(m_window, FADE_TIMER_ID, FADE_TIMER_MS);
}

double WindowFade::tick(uint32_t now, uint32_t fade_in_ms, uint32_t fade_out_ms)
{
    if (m_kind == FadeKind::None)
        return -1;
    const uint32_t duration = m_kind == FadeKind::Out ? fade_out_ms : fade_in_ms;
    // The unsigned difference stays right when the tick counter wraps. A duration of 0 ends the
    // fade at its first tick, and a 200 ms fade is half done 100 ms after start.
    const double x = duration == 0 ? 1.0 : double(now - m_start) / duration;
    if (x >= 1.0 || x < 0) {
        end();
        return -1;
    }
    const double t = translucency_at(m_kind, x, m_transparency);
    window_translucency_set(m_window, t);
    return t;
}

void WindowFade::end()
{
    if (m_kind == FadeKind::None)
        return;
    if (m_window != os::WindowHandle {})
        os::timer_kill(m_window, FADE_TIMER_ID);
    // A fade-in lands exactly on the configured transparency even if it is cut short. A fade-out
    // keeps the last opacity it was given.
    if (m_kind == FadeKind::In)
        window_translucency_set(m_window, m_transparency * 0.01);
    m_kind = FadeKind::None;
}

bool visual_effects_allowed()
{
    return wnd::dwm_composition_enabled();
}

// ---- Instances
// ----------------------------------------------------------------------------------------------

uint32_t own_message_register(const char* name)
{
    return wnd::window_message_register(name);
}

bool peer_instances_notify(
    os::WindowHandle window, uint32_t own_message, const std::function<void()>& options_store)
{
    if (own_message == 0 || window == os::WindowHandle {})
        return false;
    // Options are stored before the message goes out, because receivers reload them on its arrival
    // and would otherwise read the old values.
    if (options_store)
        options_store();
    return wnd::message_broadcast(own_message, uintptr_t(getpid()), 0);
}

// The broadcast also reaches the sender's own windows; comparing process ids keeps this process
// from reloading what it has just stored.
bool peer_message_receive(uint32_t wparam, const std::function<void()>& options_reload)
{
    if (wparam == uint32_t(getpid()))
        return false;
    if (options_reload)
        options_reload();
    return true;
}

void framework_shutting_down_set(bool shutting_down)
{
    g_shutting_down = shutting_down;
}

bool quit_pending()
{
    return wnd::pump_quit_get() || g_shutting_down || system_shutting_down();
}

// ---- Menu texts
// ---------------------------------------------------------------------------------------------

char menu_mnemonic_get(const String& title)
{
    const char* text = title.data();
    const int32_t n = title.length();
    // Stops one short of the end, so a trailing '&' with nothing after it gives no mnemonic. "Save
    // && E&xit" gives 'X'.
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i; // a literal ampersand
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

int32_t menu_mnemonic_find(const std::vector<String>& titles, char character)
{
    const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    for (size_t i = 0; i < titles.size(); ++i) {
        const char m = menu_mnemonic_get(titles[i]);
        // Titles without a mnemonic return 0, which must not match a wanted character of 0.
        if (m != 0 && m == wanted)
            return int32_t(i);
    }
    return -1;
}

// ---- Records
// --------------------------------------------------------------------------------------------------

bool WindowIconSpec::set_file(const String& icon_path)
{
    if (icon_path.is_empty())
        return false;
    kind = 5;
    path = icon_path;
    return true;
}

// ---- Animated icons ---------------------------------------------------------------------------------------

int32_t AnimatedIcon::interval_get(int32_t index) const
{
    if (index < 0 || index >= int32_t(frame_intervals_ms.size()) || frame_intervals_ms[size_t(index)] < 0)
        return default_interval_ms;
    return frame_intervals_ms[size_t(index)];
}

bool AnimatedIcon::frame_due(uint32_t now)
{
    if (stopped || current < 0 || current >= int32_t(frame_intervals_ms.size()))
        return false;
    const int32_t interval = interval_get(current);
    // Widened to 64 bits so that a clock that wrapped or went back shows as negative. The frame
    // then counts as due instead of waiting for the old time to come round again.
    const int64_t elapsed = int64_t(now) - int64_t(last_change);
    if (elapsed >= interval || elapsed < 0) {
        // Takes the present time, not the old one plus the interval, so a late timer causes one
        // change and no burst of catching up.
        last_change = now;
        return true;
    }
    return false;
}

int32_t AnimatedIcon::frame_advance()
{
    if (frame_intervals_ms.empty())
        return current = 0;
    current = current + 1 >= int32_t(frame_intervals_ms.size()) ? 0 : current + 1;
    return current;
}
