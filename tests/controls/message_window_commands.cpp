// The window's message display and the framework command a message window test runs, kept apart from
// the control headers.

#include "framework/controls/error_box.h"
#include "framework/window/command_dispatch.h"
#include "framework/window/window_base.h"

void message_display_install(bool on)
{
    if (on)
        message_windows_install();
    else
        WindowBase::message_show_display_set(nullptr);
}

void render_speed_command_run(WindowBase& window)
{
    window.command_default(COMMAND_RENDER_SPEED_TEST);
}
