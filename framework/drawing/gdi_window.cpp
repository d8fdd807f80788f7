// The drawing layer's one binding to window contexts: every context of a window is taken and given
// back here.
#include "framework/drawing/gdi_wrappers.h"

#include "framework/os/drawing/gdi.h"
#include "framework/platform/last_error.h"

namespace gdi {

DeviceContextHandle dc_get(WindowHandle window)
{
    if (os::is_null(window))
        return os::dc_create_screen();
    // FIXME: a window's client context needs the platform layer's window-context call; without it a
    // window has no context and callers take the path for a missing one.
    return DeviceContextHandle{};
}

DeviceContextHandle window_dc_get(WindowHandle window, RegionHandle region)
{
    if (os::is_null(window))
        return os::dc_create_screen();
    // FIXME: the whole-window context (limited to `region`) needs the same platform call.
    (void)region;
    return DeviceContextHandle{};
}

bool dc_release(WindowHandle window, DeviceContextHandle dc)
{
    if (os::is_null(dc)) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (os::is_null(window))
        return os::dc_delete(dc);
    return false;
}

} // namespace gdi
