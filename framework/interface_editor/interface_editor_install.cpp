// The editor as the opener of the framework's "Interface editor" command. Kept apart from the window:
// the command table of the window layer and the controls name the same constants.

#include "framework/interface_editor/interface_editor_install.h"

#include "framework/core/string.h"
#include "framework/window/command_dispatch.h"

// Declared in interface_editor.h, which cannot be included beside the window layer's command table.
class WindowBase;
bool interface_editor_run(WindowBase* owner, const String& page, int32_t setting);
// interface_editor_links.cpp
void interface_editor_links_install();

void interface_editor_install()
{
    interface_tool_opener_set(COMMAND_INTERFACE_EDITOR,
        [](WindowBase& window) { (void)interface_editor_run(&window, String(), -1); });
    interface_editor_links_install();
}
