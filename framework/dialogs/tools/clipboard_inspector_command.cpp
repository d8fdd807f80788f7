// The clipboard inspector as the opener of the interface command (apart from the window's code: the
// window layer's command ids and the controls' share names).

#include "framework/window/command_dispatch.h"

class WindowBase;
void clipboard_inspector_run(WindowBase& caller);

void clipboard_inspector_install()
{
    interface_tool_opener_set(COMMAND_CLIPBOARD_INSPECTOR, clipboard_inspector_run);
}
