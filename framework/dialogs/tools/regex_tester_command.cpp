// Command 11551 opens the regular-expression tester (a unit of its own: the command list of the window
// layer and the controls' command constants do not mix).

#include "framework/window/command_dispatch.h"

void regex_tester_run(WindowBase* owner);

void regex_tester_opener_install()
{
    interface_tool_opener_set(COMMAND_REGEX_TESTER, [](WindowBase& window) { regex_tester_run(&window); });
}
