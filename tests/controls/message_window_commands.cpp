// The framework commands a message window test runs, kept apart from the control headers.

#include "framework/controls/error_box.h"
#include "framework/window/command_dispatch.h"
#include "framework/window/window_base.h"

void render_speed_hooks_install(bool on)
{
    FrameworkCommandHooks hooks;
    if (on)
        message_windows_command_hooks_fill(hooks);
    framework_command_hooks_set(hooks);
}

void render_speed_command_run(WindowBase& window) { window.command_default(COMMAND_RENDER_SPEED_TEST); }
