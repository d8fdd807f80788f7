#pragma once
// Deleting the drawing objects that the holders of pens, brushes and regions own, and the warning shown
// when the platform cannot make one.

#include "framework/os/drawing/gdi_handles.h"

// Deletes the held object, if any, and empties the holder's handle.
template <typename Handle> void gdi_object_delete(Handle& handle);
// As gdi_object_delete, returning whether the object was deleted (false for an empty handle).
template <typename Handle> bool gdi_object_release(Handle& handle);

bool gdi_object_delete_raw(os::ObjectHandle object);

template <typename Handle> bool gdi_object_release(Handle& handle)
{
    if (os::is_null(handle))
        return false;
    const bool deleted = gdi_object_delete_raw(os::object_of(handle));
    handle = Handle {};
    return deleted;
}

template <typename Handle> void gdi_object_delete(Handle& handle)
{
    gdi_object_release(handle);
}

// The window system shows the warning: it installs the function that shows a system-modal message box
// with the given title and text. The warning is given once per process; later calls are silent.
using ResourcesLowShow = void (*)(const char* title, const char* text);
void resources_low_show_install(ResourcesLowShow show);
void resources_low_warn();
// Clears the once-per-process mark (for tests).
void resources_low_warned_reset();
