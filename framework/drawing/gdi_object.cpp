/*
 * Deletes drawing objects for the holder templates and hands the low-resources warning to the
 * installed function, at most once until the mark is reset.
 */
#include "framework/drawing/gdi_object.h"

#include "framework/os/drawing/gdi.h"

namespace {

ResourcesLowShow g_show = nullptr;
bool g_warned = false;

constexpr const char* RESOURCES_LOW_TITLE = "Potential Problem";
constexpr const char* RESOURCES_LOW_TEXT = "Warning:  system resources are low.\r\n\r\nThis can be caused by "
                                           "not enough memory, not enough hard drive "
                                           "space, the computer has not been rebooted in a long time, or a "
                                           "faulty program is leaking resources.  Your "
                                           "machine may behave strangely until it is rebooted.";

} // namespace

bool gdi_object_delete_raw(os::ObjectHandle object)
{
    return !os::is_null(object) && os::object_delete(object);
}

void resources_low_show_install(ResourcesLowShow show)
{
    g_show = show;
}

void resources_low_warn()
{
    if (g_warned)
        return;
    // Set before the call, so a warning raised while the message is showing returns at once. It is
    // set without an installed function too.
    g_warned = true;
    if (g_show)
        g_show(RESOURCES_LOW_TITLE, RESOURCES_LOW_TEXT);
}

void resources_low_warned_reset()
{
    g_warned = false;
}
