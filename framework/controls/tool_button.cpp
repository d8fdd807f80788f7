// The tool button.

#include "framework/controls/tool_button.h"

// Sets up a picture button that does not take focus on clicks.
ToolButtonControl::ToolButtonControl()
{
    flags_set(button_flags::PICTURE_ALWAYS, true);
    click_focus_set(false, false);
}
