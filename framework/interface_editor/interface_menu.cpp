/*
 * Builds the Interface menu from a flat item table and runs the stock tools by caption. The table
 * is turned into separators, submenus and plain options in one pass, and each option carries only
 * a command id, so choosing one relies on the window's command handling. The System Tools list is
 * a separate table that repeats the seven tool entries of the menu, so a tool added to one does
 * not appear in the other. Openers for two of the menu's commands are registered separately by the
 * install function.
 */
#include "framework/interface_editor/interface_menu.h"

#include "framework/drawing/window_wrappers.h"
#include "framework/persistence/framework_folders.h"
#include "framework/skins/skin_files.h"
#include "framework/window/command_dispatch.h"
#include "framework/window/menu.h"
#include "framework/window/window_base.h"
#include "framework/window/window_menu.h"

namespace {

constexpr int32_t DEFAULT_WHEEL_LINES = 3;

} // namespace

std::vector<InterfaceMenuItem> interface_menu_items()
{
    return {
        { "Interface editor", COMMAND_INTERFACE_EDITOR },
        { "Skin browser", COMMAND_SKIN_BROWSER },
        { "", 0 },
        { "Enlarge interface\tF11", COMMAND_FONT_LARGER },
        { "Shrink interface\tF12", COMMAND_FONT_SMALLER },
        { "Skins", SKIN_COMMAND_SUBMENU },
        { "Preferences", COMMAND_INTERFACE_OPTIONS },
        { "", 0 },
        { "Calculator", COMMAND_CALCULATOR },
        { "Calendar", COMMAND_CALENDAR },
        { "Character map (ASCII)", COMMAND_CHARACTER_MAP },
        { "Character map (Unicode)", COMMAND_UNICODE_CHARACTER_MAP },
        { "Clipboard inspector", COMMAND_CLIPBOARD_INSPECTOR },
        { "Color picker", COMMAND_COLOR_PICKER },
        { "Regex Tester", COMMAND_REGEX_TESTER },
        { "System tools", COMMAND_SYSTEM_TOOLS },
        { "", 0 },
        { "&Help - Interface Menu", COMMAND_INTERFACE_HELP },
    };
}

Menu* interface_menu_add(MenuBar& bar)
{
    Menu* menu = bar.menu_add(String("&Interface"), nullptr);
    interface_menu_fill(menu);
    return menu;
}

void interface_menu_fill(Menu* menu)
{
    if (!menu)
        return;
    for (const InterfaceMenuItem& item : interface_menu_items()) {
        // Tests the first character, so the text must never be null; a separator's id is ignored.
        if (!*item.text) {
            menu->separator_add();
        } else if (item.id == SKIN_COMMAND_SUBMENU || item.id == COMMAND_INTERFACE_OPTIONS) {
            // Filled each time it opens (the window's submenu preparation), so it shows the skins
            // installed and the settings' states at that moment.
            Menu* submenu = menu->submenu_add(String(item.text), nullptr, item.id);
            // Only the preferences are filled here as well; the skins submenu is left as it was
            // added.
            if (submenu && item.id == COMMAND_INTERFACE_OPTIONS)
                interface_options_fill(*submenu);
        } else {
            (void)menu->option_add(String(item.text), item.id, nullptr, 0);
        }
    }
}

int32_t wheel_scroll_distance(int32_t notches, WindowBase& window)
{
    int32_t lines = wnd::wheel_scroll_lines_get();
    // Zero or a negative count would stop or reverse the scrolling.
    if (lines <= 0)
        lines = DEFAULT_WHEEL_LINES;
    // The sign of the notches carries through: 3 lines, -2 notches and a font height of 16 give
    // -96 pixels.
    return lines * notches * window.control_font_height_get();
}

// ---- System tools ----

const std::vector<SystemTool>& system_tools()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<SystemTool> tools = {
        { "Calculator", COMMAND_CALCULATOR },
        { "Calendar", COMMAND_CALENDAR },
        { "Character map (ASCII)", COMMAND_CHARACTER_MAP },
        { "Character map (Unicode)", COMMAND_UNICODE_CHARACTER_MAP },
        { "Clipboard inspector", COMMAND_CLIPBOARD_INSPECTOR },
        { "Color picker", COMMAND_COLOR_PICKER },
        { "Regex Tester", COMMAND_REGEX_TESTER },
    };
    return tools;
}

bool system_tool_run(WindowBase& window, const String& caption)
{
    for (const SystemTool& tool : system_tools()) {
        // The caption doubles as the lookup key, so it must match the table's text.
        if (!caption.equals(String(tool.caption)))
            continue;
        (void)global_ini_write_string(SYSTEM_TOOLS_SECTION, SYSTEM_TOOLS_LAST_KEY, caption);
        // Reached even when saving the caption fails, since that result is discarded.
        window.command_post(tool.command, 0);
        return true;
    }
    return false;
}

void interface_tools_install()
{
    interface_tool_opener_set(COMMAND_SKIN_BROWSER, [](WindowBase& window) { skin_browser_show(&window); });
    interface_tool_opener_set(COMMAND_SYSTEM_TOOLS, [](WindowBase& window) { system_tools_show(window); });
    first_run_greeting_install();
}
