// The drawing layer's one binding to window contexts: every context of a window is taken and given
// back here.
#include "framework/drawing/gdi_wrappers.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/drawing/region.h"
#include "framework/os/window/window_dc.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/last_error.h"

namespace gdi {

DeviceContextHandle dc_get(WindowHandle window)
{
    // A null window gives the screen's context, which needs no running window system.
    if (os::is_null(window))
        return os::dc_create_screen();
    return os::window_dc_get(window);
}

DeviceContextHandle window_dc_get(WindowHandle window, RegionHandle region)
{
    if (os::is_null(window))
        return os::dc_create_screen();
    os::Region* limit = os::is_null(region) ? nullptr : os::region_get(region);
    if (!limit)
        return os::window_frame_dc_get(window);
    // The region is in screen coordinates (as the frame's paint message gives it); the context counts
    // from the window's top-left corner.
    os::Region local(*limit);
    const os::Rect frame = os::window_rect_get(window);
    local.offset(-frame.left, -frame.top);
    return os::window_dc_ex_get(window, &local, os::DCX_WINDOW | os::DCX_INTERSECTRGN);
}

bool dc_release(WindowHandle window, DeviceContextHandle dc)
{
    if (os::is_null(dc)) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (os::is_null(window))
        return os::dc_delete(dc);
    return os::window_dc_release(window, dc);
}

} // namespace gdi
