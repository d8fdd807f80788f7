#pragma once
// The window menu every framework window carries in place of the system's window menu, its dynamic
// submenus (interface options, skins, the "&Window" menu of a menu bar), and capturing the window's
// image to the clipboard, a file or the printer. WindowBase declares the operations; this file holds
// their flags, the capture choice with its checks, the hooks to the layers above, and the flat
// wrappers over a window's menu.

#include "framework/core/string.h"
#include "framework/os/types.h"

#include <cstdint>

class Menu;
class MenuWindow;
class WindowBase;

// Command ids of the window menu not among the framework commands.
inline constexpr int32_t COMMAND_DEBUG_STATISTICS = 11229;
inline constexpr int32_t COMMAND_INTERFACE_OPTIONS = 11181;
// The system close command; on a window menu it names the close option (Exit).
inline constexpr int32_t SYSTEM_COMMAND_CLOSE = 0xF060;
// The largest id an option added to the window menu may have.
inline constexpr int32_t WINDOW_MENU_ID_LAST = 18025;

// Flags of the capture operations.
enum CaptureFlag : uint32_t {
    CAPTURE_REPORT_SUCCESS = 0x1, // saving: tell the user it worked
    CAPTURE_QUIET_FAILURE = 0x2, // saving: do not report a failure
    CAPTURE_ANTIALIASED = 0x4, // antialiased instead of subpixel text
    CAPTURE_FILL_MONITOR = 0x10, // render enlarged to fill the monitor (not available: ignored)
    CAPTURE_CLIENT_ONLY = 0x20, // the client area only
    CAPTURE_THREE_QUARTERS = 0x80, // scale the image by 0.75
};

// What the capture dialog asks for.
enum class CaptureDestination : int32_t { Clipboard = 0, Print = 1, File = 2 };
struct CaptureChoice {
    CaptureDestination destination = CaptureDestination::Clipboard;
    String path; // narrow path of the image file
    bool no_cleartype = true; // "Disable ClearType anti-aliasing"
    bool client_only = false; // "Client area only"
    bool resize = false; // "Resize by factor:"
    double factor = 1.0;
};
// The dialog's starting state: the last file path from section "Capture", key "Filepath" of the
// framework's global INI file.
CaptureChoice capture_choice_default();
// The message that keeps the dialog open for the choice ("The scale is invalid.", "The image filepath
// must be specified."); null when the choice can be carried out.
const char* capture_choice_check(const CaptureChoice& choice);
// Carries out a checked choice: clipboard (with the capture sound), printer or file (the path written
// back to "Capture"/"Filepath" on success). False when nothing was produced.
bool capture_choice_run(WindowBase& window, const CaptureChoice& choice);

// Fills the interface options ("Preferences") submenu: one check option per boolean setting marked as a
// menu toggle, its caption in title case, sorted by caption; the option's id is 14000 plus the setting.
void interface_options_fill(Menu& menu);

// What the window menu and the capture need from higher layers; each may be null.
struct WindowMenuHooks {
    // Runs the capture dialog on the window: fills the choice, true on OK. The dialog keeps itself open
    // while capture_choice_check gives a message. Null: no dialog, and the dialog's untouched choice
    // (copy to the clipboard) is carried out.
    bool (*capture_dialog_run)(WindowBase& window, CaptureChoice& choice) = nullptr;
    // The framework's debug mode (the debug options of the window menu).
    bool (*debug_mode_get)() = nullptr;
};
void window_menu_hooks_set(const WindowMenuHooks& hooks);
const WindowMenuHooks& window_menu_hooks_get();

// When the menu is the skins submenu, highlights its option whose text is the current skin's name;
// other menus are left alone.
void skins_menu_current_highlight(MenuWindow* window, Menu* menu);

namespace wnd {

// The window menu of a framework window; null for a handle no framework window has.
Menu* system_menu_get(os::WindowHandle window);
// Enables or greys an option of a menu by id; on a window menu the close ids (0xF060 and Exit) go to
// window_close_enable. False when the menu has no such option.
bool menu_item_enable(Menu* menu, int32_t id, bool enable);
// Enables or greys the close option of a window's menu (with it Alt+F4 and the caption's close
// button); false for a handle no framework window has.
bool window_close_enable(os::WindowHandle window, bool enable);

} // namespace wnd
