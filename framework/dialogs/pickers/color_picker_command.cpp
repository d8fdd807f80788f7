// The colour picker command opens the picker as a viewer (a unit of its own: the command list of the
// window layer and the controls' command constants do not mix).

#include "framework/window/command_dispatch.h"

// color_picker.h (which cannot be included beside this header).
void color_picker_viewer_show(WindowBase& window);
void color_picker_opener_install();

void color_picker_opener_install()
{
    interface_tool_opener_set(COMMAND_COLOR_PICKER, color_picker_viewer_show);
}
