// The framework commands that open the stock tools (a unit of its own: the command list of the window
// layer and the controls' command constants do not mix).

#include "framework/window/command_dispatch.h"

void stock_tool_openers_install();
void calculator_tool_open(WindowBase& window);
void calendar_tool_open(WindowBase& window);
void character_map_tool_open(WindowBase& window);
void unicode_character_map_tool_open(WindowBase& window);

void stock_tool_openers_install()
{
    interface_tool_opener_set(COMMAND_CALCULATOR, calculator_tool_open);
    interface_tool_opener_set(COMMAND_CALENDAR, calendar_tool_open);
    interface_tool_opener_set(COMMAND_CHARACTER_MAP, character_map_tool_open);
    interface_tool_opener_set(COMMAND_UNICODE_CHARACTER_MAP, unicode_character_map_tool_open);
}
