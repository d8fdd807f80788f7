/*
 * Reports the optional display features in use: none without a backend, a fixed set when headless,
 * otherwise the backend's own flags.
 */
#include "framework/os/window/capabilities.h"

#include "framework/os/window/window_system_internal.h"

namespace os {

std::uint32_t display_capabilities_get()
{
    detail::State* s = detail::state_get();
    if (!s || !s->backend)
        return 0;
    if (s->kind == BackendKind::Headless)
        return DISPLAY_MONITORS | DISPLAY_SYNTHETIC_INPUT | DISPLAY_OPACITY;
    return s->backend->capabilities();
}

} // namespace os
