#pragma once
// Command dispatch: commands are integer ids delivered to a window as WM_COMMAND. The window's own
// `command` takes its ids first; what reaches the bottom is `WindowBase::command_default`, which
// carries out the framework's window commands (ids 11000-11560) and offers any other id to the
// extra command handlers, in the order they were added. The interface command handler is one of
// them: stock skins, the interface size, the framework's tools and boolean settings.
//
// Bad ids are no error: an id that no handler takes returns silently.

#include "framework/core/string.h"
#include "framework/desktop/window_services.h" // COMMAND_CANCEL, COMMAND_HELP

#include <cstdint>

class WindowBase;

// Framework command ids.
enum FrameworkCommand : int32_t {
    COMMAND_NONE = 11000,
    COMMAND_FRAME_REPAINT = 11011,
    COMMAND_OK = 11021,
    COMMAND_RECENT_FIRST = 11023,
    COMMAND_RENDER_SPEED_TEST = 11054,
    COMMAND_TO_PRIMARY_MONITOR = 11076,
    COMMAND_PEERS_NOTIFY = 11079,
    COMMAND_TRANSPARENCY_APPLY = 11085,
    COMMAND_LAYOUT = 11088,
    COMMAND_SKIN_NEXT = 11098,
    COMMAND_SKIN_PREVIOUS = 11099,
    COMMAND_LAYOUT_IF_NEEDED = 11112,
    COMMAND_INVALIDATE = 11113,
    COMMAND_FONT_LARGER = 11121,
    COMMAND_FONT_SMALLER = 11122,
    COMMAND_INTERFACE_EDITOR = 11126,
    COMMAND_MAXIMIZE = 11133,
    COMMAND_MINIMIZE = 11134,
    COMMAND_MINIMIZE_TO_TRAY = 11135,
    COMMAND_UNMAXIMIZE = 11136,
    COMMAND_REFRESH = 11137,
    COMMAND_PRINT_IMAGE = 11139,
    COMMAND_EXIT = 11140,
    COMMAND_CALCULATOR = 11155,
    COMMAND_CALENDAR = 11156,
    COMMAND_CHARACTER_MAP = 11162,
    COMMAND_UNICODE_CHARACTER_MAP = 11163,
    COMMAND_ABOVE_ALL = 11177,
    COMMAND_UNMINIMIZE = 11188,
    COMMAND_INTERFACE_HELP = 11191,
    COMMAND_ENLARGE = 11199,
    COMMAND_SHRINK = 11201,
    COMMAND_TYPE_KEY = 11223,
    COMMAND_RESTORE_AND_NOTIFY = 11225,
    COMMAND_REVISION_HISTORY = 11276,
    COMMAND_COLOR_PICKER = 11302,
    COMMAND_TRANSIENTS_CLOSE = 11316,
    COMMAND_CONTACT = 11348,
    COMMAND_WEBSITE = 11349,
    COMMAND_CAPTURE = 11371,
    COMMAND_SKIN_BROWSER = 11390,
    COMMAND_MAXIMIZE_LEFT = 11401,
    COMMAND_MAXIMIZE_RIGHT = 11402,
    COMMAND_UNMINIMIZE_ACTIVATE = 11413,
    COMMAND_MENU_BAR_ITEM = 11419,
    COMMAND_FONTS_RESET = 11451,
    COMMAND_FOCUS_TAKE = 11457,
    COMMAND_RESTORE_AND_ACTIVATE = 11458,
    COMMAND_SYSTEM_TOOLS = 11460,
    COMMAND_END_SESSION = 11501,
    COMMAND_IGNORED = 11508,
    COMMAND_CURSOR_UPDATE = 11512,
    COMMAND_CLIENT_SIZE_REFRESH = 11517,
    COMMAND_CENTRE = 11518,
    COMMAND_POSITION_RESTORE = 11523,
    COMMAND_CLIENT_SIZE_NOTIFY = 11529,
    COMMAND_CLIPBOARD_EMPTY = 11530,
    COMMAND_NOTIFY_AND_LAYOUT = 11531,
    COMMAND_AFTER_LAYOUT = 11532,
    COMMAND_ACTIVATE_ON_OPEN = 11534,
    COMMAND_IMAGE_TO_CLIPBOARD = 11536,
    COMMAND_CLIPBOARD_INSPECTOR = 11537,
    COMMAND_CLIENT_SIZE_APPLY = 11540,
    COMMAND_FRAME_CHANGED = 11541,
    COMMAND_FRAME_MOUSE = 11542,
    COMMAND_FIT_ON_SCREEN = 11549,
    COMMAND_REGEX_TESTER = 11551,
    COMMAND_REGION_REBUILD = 11552,
    COMMAND_STOCK_SKIN_FIRST = 13000,
    COMMAND_STOCK_SKIN_LAST = 13999,
    COMMAND_SETTING_TOGGLE_FIRST = 14000,
    COMMAND_SETTING_TOGGLE_LAST = 14124,
};

// An extra command handler: true when it took the id.
using ExtraCommandHandler = bool (*)(WindowBase* window, int32_t id);
// Appends a handler; handlers are consulted in the order added.
void command_handler_add(ExtraCommandHandler handler);
// Runs the handlers until one takes the id; false when none did.
bool extra_command_handlers_run(WindowBase* window, int32_t id);

// The interface command handler (added at start-up): false without a window or for an id it does
// not handle.
bool interface_command_handle(WindowBase* window, int32_t id);
// Adds the interface command handler once (the start-up step).
void interface_command_handler_add();

// The tools the interface commands open (the Interface Editor, calculator, calendar, character maps,
// colour picker, feedback form, skin browser, system tools, clipboard inspector, regular-expression
// tester) live in higher layers, which register an opener for their command id. Without one the
// command is not handled.
using InterfaceToolOpener = void (*)(WindowBase& window);
void interface_tool_opener_set(int32_t command, InterfaceToolOpener opener);

// What some framework commands need from other layers; each may be null. The stock skins' two are the
// skin layer's by default.
struct FrameworkCommandHooks {
    // Applies the next (+1) or previous (-1) stock skin; false with fewer than two stock skins.
    bool (*stock_skin_step)(int32_t direction) = nullptr;
    // Imports the stock skin of a skin menu command (13000-13999); reports its own failure, and answers
    // false for a command that names no stock skin.
    bool (*stock_skin_import)(WindowBase& window, int32_t command) = nullptr;
    // Stores the interface font settings (proportional and fixed-pitch face names).
    void (*interface_fonts_store)(const String& proportional, const String& fixed) = nullptr;
};
void framework_command_hooks_set(const FrameworkCommandHooks& hooks);

// The first installed face of a comma-separated list (names trimmed of blanks); "Arial" when none.
String installed_font_first(const char* faces);
