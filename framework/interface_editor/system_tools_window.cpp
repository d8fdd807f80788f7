// The System Tools window: the stock tools in a list, the last one run current.

#include "framework/dialogs/windows/choice_windows.h"
#include "framework/interface_editor/interface_menu.h"
#include "framework/persistence/framework_folders.h"

// The caption serves as the key: it is matched against the remembered name and passed on to
// system_tool_run.
void system_tools_show(WindowBase& window)
{
    std::vector<String> captions;
    for (const SystemTool& tool : system_tools())
        captions.push_back(String(tool.caption));
    String last;
    int32_t selection = 0;
    // With no remembered name, or one that matches no caption, the first entry stays current.
    if (global_ini_read_string(SYSTEM_TOOLS_SECTION, SYSTEM_TOOLS_LAST_KEY, last))
        for (size_t i = 0; i < captions.size(); ++i)
            if (captions[i].equals(last))
                selection = int32_t(i);
    if (!list_choice_run(&window, String("System Tools"), String("Double-click a tool to run it."), captions,
            selection, 0, nullptr))
        return;
    // An empty list leaves selection at 0, which the range test rejects.
    if (selection >= 0 && selection < int32_t(captions.size()))
        (void)system_tool_run(window, captions[size_t(selection)]);
}
