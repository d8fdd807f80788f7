// Asking the CLIPBOARD's owner for its targets with a short wait tells whether it answers at all, so
// that readers give up on a program that holds the selection without serving it.

#include "framework/os/x11/backend_x11_internal.h"

namespace os::detail {

bool X11Backend::clipboard_owner_answers(int timeout_ms)
{
    if (timeout_ms < 0)
        return false;
    if (selection_is_ours() || XGetSelectionOwner(m_display, atom(Atom_CLIPBOARD)) == None)
        return true;
    return selection_convert(atom(Atom_TARGETS), None, CurrentTime, timeout_ms).has_value();
}

} // namespace os::detail
