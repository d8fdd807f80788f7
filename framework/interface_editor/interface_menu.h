#pragma once
// The "&Interface" menu every application window adds to its menu bar: the Interface Editor and the
// Skin Browser, enlarging and shrinking the interface, the installed skins, the boolean preferences,
// and the framework's stock tools. The commands are carried out by every window's framework command
// handling; the menu only lists them.
//
// Also here: the System Tools window's action. On this system the System Tools window lists the stock
// tools of this menu; activating one remembers it as the last tool and runs it.

#include "framework/core/string.h"
#include "framework/interface_editor/interface_openers.h"

#include <cstdint>
#include <vector>

class Menu;
class MenuBar;
class WindowBase;

// One item of the Interface menu; an empty text is a separator, a submenu id (the skins or the
// preferences) a submenu filled when it opens.
struct InterfaceMenuItem {
    const char* text;
    int32_t id;
};
std::vector<InterfaceMenuItem> interface_menu_items();

// Appends "&Interface" to the menu bar and fills it; answers the submenu.
Menu* interface_menu_add(MenuBar& bar);
// Fills a menu with the Interface menu's items; nothing for a null menu.
void interface_menu_fill(Menu* menu);

// The pixels the mouse wheel scrolls a window for a number of notches: the system's wheel line count
// (3 when it gives none) per notch, each line one control-font height of the window.
int32_t wheel_scroll_distance(int32_t notches, WindowBase& window);

// ---- System tools ----
inline constexpr const char* SYSTEM_TOOLS_SECTION = "SystemTools";
inline constexpr const char* SYSTEM_TOOLS_LAST_KEY = "LastTool";
struct SystemTool {
    const char* caption;
    int32_t command;
};
// The tools the System Tools window lists, in list order.
const std::vector<SystemTool>& system_tools();
// Runs a tool for the window: remembers its caption as "LastTool" in globals.ini [SystemTools], then
// sends its command to the window. False for an unknown caption.
bool system_tool_run(WindowBase& window, const String& caption);

// Installs the openers of the Skin Browser (11390) and the System Tools window (11460), and the first-
// run window of the debug window.
void interface_tools_install();
