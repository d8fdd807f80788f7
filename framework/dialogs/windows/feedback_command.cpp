// The Contact Us command opens the feedback form (a unit of its own: the command list of the window
// layer and the controls' command constants do not mix).

#include "framework/dialogs/windows/net_windows.h"
#include "framework/window/command_dispatch.h"

void feedback_opener_install()
{
    interface_tool_opener_set(
        COMMAND_CONTACT, [](WindowBase& window) { feedback_dialog_run(&window, String(), String()); });
}
