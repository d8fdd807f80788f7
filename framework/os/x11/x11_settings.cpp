// The caret's blink from the desktop's settings (XSETTINGS, read by x11_screen.cpp).

#include "framework/os/x11/backend_x11_internal.h"

namespace os::detail {

namespace {

    // Half of GTK's default blink cycle of 1200 ms: each phase lasts this long.
    constexpr std::uint32_t CARET_BLINK_DEFAULT_MS = 600;

} // namespace

std::uint32_t X11Backend::caret_blink_time()
{
    std::optional<XSettings> settings = xsettings_read();
    if (!settings)
        return CARET_BLINK_DEFAULT_MS;
    if (std::optional<std::int32_t> blink = xsetting_integer(*settings, "Net/CursorBlink");
        blink && *blink == 0)
        return INFINITE_BLINK;
    // The setting is the whole cycle, lit and dark.
    std::optional<std::int32_t> cycle = xsetting_integer(*settings, "Net/CursorBlinkTime");
    if (!cycle || *cycle <= 0)
        return CARET_BLINK_DEFAULT_MS;
    return std::uint32_t(*cycle) / 2;
}

} // namespace os::detail
