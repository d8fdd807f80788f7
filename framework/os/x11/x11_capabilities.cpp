// What the X server offers: asked once per question, when the framework starts.

#include "framework/os/window/capabilities.h"
#include "framework/os/x11/backend_x11_internal.h"

#include <X11/extensions/shape.h>
#include <string>

namespace os::detail {

std::uint32_t X11Backend::capabilities()
{
    // open() refuses a server without XTest, so synthetic input is always there.
    std::uint32_t flags = DISPLAY_SYNTHETIC_INPUT;
    int event_base = 0, error_base = 0;
    if (XShapeQueryExtension(m_display, &event_base, &error_base))
        flags |= DISPLAY_SHAPE;
    if (m_has_randr)
        flags |= DISPLAY_MONITORS;
    // Opacity takes effect only while a compositing manager owns the screen's selection.
    std::string selection = "_NET_WM_CM_S" + std::to_string(m_screen);
    Atom owner_atom = XInternAtom(m_display, selection.c_str(), False);
    if (XGetSelectionOwner(m_display, owner_atom) != None)
        flags |= DISPLAY_OPACITY;
    return flags;
}

} // namespace os::detail
