#pragma once
// Drawing contexts on windows. A window context draws straight into the window's pixel store (no
// copy): the client area, the whole window with the frame the framework draws itself, or either of
// them limited to a region. Giving a context back shows on the screen what its drawing changed (the
// bounding rectangle of it, within the context's reach); the paint context shows its whole paint area.
//
// Painting: window_paint_begin (window_system.h) hands out a client context clipped to the invalid
// area in PaintInfo::dc, and window_paint_end gives it back. Contexts belong to the GUI thread.

#include "framework/os/drawing/region.h"
#include "framework/os/types.h"

#include <cstdint>

namespace os {

// Flags of window_dc_ex_get.
inline constexpr std::uint32_t DCX_WINDOW = 0x00000001; // the whole window, frame included
inline constexpr std::uint32_t DCX_CACHE = 0x00000002;
inline constexpr std::uint32_t DCX_NORESETATTRS = 0x00000004;
inline constexpr std::uint32_t DCX_CLIPCHILDREN = 0x00000008;
inline constexpr std::uint32_t DCX_CLIPSIBLINGS = 0x00000010;
inline constexpr std::uint32_t DCX_PARENTCLIP = 0x00000020;
inline constexpr std::uint32_t DCX_EXCLUDERGN = 0x00000040; // leave out the region
inline constexpr std::uint32_t DCX_INTERSECTRGN = 0x00000080; // only inside the region
inline constexpr std::uint32_t DCX_EXCLUDEUPDATE = 0x00000100; // leave out the invalid area
inline constexpr std::uint32_t DCX_INTERSECTUPDATE = 0x00000200; // only inside the invalid area
inline constexpr std::uint32_t DCX_VALIDATE = 0x00200000; // with DCX_INTERSECTUPDATE: validate it

// The client area's context; a null window gives the screen's context (no pixels; the screen's size,
// depth and resolution). Null for a window that is not one of this process's or off the GUI thread.
DeviceContextHandle window_dc_get(WindowHandle window);
// The whole window's context, frame included (device pixel 0, 0 is the window's top-left corner).
DeviceContextHandle window_frame_dc_get(WindowHandle window);
// A context chosen by DCX_* flags; `region` (may be null) is in the context's own device pixels (window
// coordinates with DCX_WINDOW, client coordinates without) and used with DCX_INTERSECTRGN or
// DCX_EXCLUDERGN. Children are windows of their own, so the clip-children and clip-siblings flags ask
// for what always holds.
DeviceContextHandle window_dc_ex_get(WindowHandle window, const Region* region, std::uint32_t flags);
// Gives a context of the calls above back: shows what its drawing changed and deletes it. Pixels
// written into the store directly are shown by window_surface_present. False for a context that did
// not come from the calls above.
bool window_dc_release(WindowHandle window, DeviceContextHandle dc);

} // namespace os
